// Presentation spaces, device contexts, colour tables, bitmaps and pointers.
//
// Bitmaps keep real pixels in the format they were made in (1, 4, 8, 24 or 32 bits per pel, rows
// from the bottom up, each padded to four bytes, with a colour table below 24 bits) and convert
// when read in another format. Drawing into presentation spaces comes with the display; here a
// space carries its colour mode, its device and the bitmap selected into it.
#pragma once

#include "platform/base/types.h"

using HMF = LHANDLE;

// Bitmap headers: the first form (cbFix 12) and the second (cbFix 16 to 64: a prefix of it).
struct BITMAPINFOHEADER {
    ULONG cbFix;
    USHORT cx;
    USHORT cy;
    USHORT cPlanes;
    USHORT cBitCount;
};
using PBITMAPINFOHEADER = BITMAPINFOHEADER*;

struct BITMAPINFOHEADER2 {
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
};
using PBITMAPINFOHEADER2 = BITMAPINFOHEADER2*;

struct RGB {
    BYTE bBlue;
    BYTE bGreen;
    BYTE bRed;
};
struct RGB2 {
    BYTE bBlue;
    BYTE bGreen;
    BYTE bRed;
    BYTE fcOptions;
};

// A header followed by its colour table: RGB entries after a first-form header, RGB2 entries
// after a second-form one. The table starts at cbFix.
struct BITMAPINFO {
    ULONG cbFix;
    USHORT cx;
    USHORT cy;
    USHORT cPlanes;
    USHORT cBitCount;
    RGB argbColor[1];
};
struct BITMAPINFO2 {
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
    RGB2 argbColor[1];
};
using PBITMAPINFO2 = BITMAPINFO2*;

struct POINTERINFO {
    ULONG fPointer;  // TRUE: a pointer; FALSE: an icon
    LONG xHotspot;
    LONG yHotspot;
    HBITMAP hbmPointer;  // 1 bit per pel, twice the height: the AND mask above the XOR mask
    HBITMAP hbmColor;    // 0 for a monochrome pointer
    HBITMAP hbmMiniPointer;
    HBITMAP hbmMiniColor;
};
using PPOINTERINFO = POINTERINFO*;

inline constexpr LONG GPI_ERROR = 0;
inline constexpr LONG GPI_OK = 1;
inline constexpr LONG GPI_ALTERROR = -1;
inline constexpr HBITMAP HBM_ERROR = 0xFFFFFFFFu;

// GpiCreateBitmap.
inline constexpr ULONG CBM_INIT = 0x0004;

// GpiCreatePS.
inline constexpr ULONG PU_ARBITRARY = 0x0004;
inline constexpr ULONG PU_PELS = 0x0008;
inline constexpr ULONG GPIT_NORMAL = 0x0000;
inline constexpr ULONG GPIT_MICRO = 0x1000;
inline constexpr ULONG GPIA_NOASSOC = 0x0000;
inline constexpr ULONG GPIA_ASSOC = 0x4000;

// DevOpenDC.
inline constexpr LONG OD_QUEUED = 2;
inline constexpr LONG OD_DIRECT = 5;
inline constexpr LONG OD_INFO = 6;
inline constexpr LONG OD_METAFILE = 7;
inline constexpr LONG OD_MEMORY = 8;

// DevQueryCaps.
inline constexpr LONG CAPS_FAMILY = 0;
inline constexpr LONG CAPS_HEIGHT = 4;
inline constexpr LONG CAPS_WIDTH = 5;
inline constexpr LONG CAPS_VERTICAL_RESOLUTION = 8;
inline constexpr LONG CAPS_HORIZONTAL_RESOLUTION = 9;
inline constexpr LONG CAPS_CHAR_HEIGHT = 10;
inline constexpr LONG CAPS_CHAR_WIDTH = 11;
inline constexpr LONG CAPS_COLORS = 14;
inline constexpr LONG CAPS_COLOR_PLANES = 15;
inline constexpr LONG CAPS_COLOR_BITCOUNT = 16;
inline constexpr LONG CAPS_MOUSE_BUTTONS = 18;
inline constexpr LONG CAPS_PHYS_COLORS = 33;
inline constexpr LONG CAPS_HORIZONTAL_FONT_RES = 37;
inline constexpr LONG CAPS_VERTICAL_FONT_RES = 38;
inline constexpr LONG CAPS_COUNT = 39;

// Colour tables.
inline constexpr ULONG LCOL_RESET = 0x0001;
inline constexpr ULONG LCOL_REALIZABLE = 0x0002;
inline constexpr ULONG LCOL_PURECOLOR = 0x0004;
inline constexpr LONG LCOLF_DEFAULT = 0;
inline constexpr LONG LCOLF_INDRGB = 1;
inline constexpr LONG LCOLF_CONSECRGB = 2;
inline constexpr LONG LCOLF_RGB = 3;
inline constexpr ULONG LCOLOPT_REALIZED = 0x0001;
inline constexpr ULONG LCOLOPT_INDEX = 0x0002;

// Colour indexes.
inline constexpr LONG CLR_FALSE = -5;
inline constexpr LONG CLR_TRUE = -4;
inline constexpr LONG CLR_DEFAULT = -3;
inline constexpr LONG CLR_WHITE = -2;
inline constexpr LONG CLR_BLACK = -1;
inline constexpr LONG CLR_BACKGROUND = 0;
inline constexpr LONG CLR_BLUE = 1;
inline constexpr LONG CLR_RED = 2;
inline constexpr LONG CLR_PINK = 3;
inline constexpr LONG CLR_GREEN = 4;
inline constexpr LONG CLR_CYAN = 5;
inline constexpr LONG CLR_YELLOW = 6;
inline constexpr LONG CLR_NEUTRAL = 7;
inline constexpr LONG CLR_DARKGRAY = 8;
inline constexpr LONG CLR_DARKBLUE = 9;
inline constexpr LONG CLR_DARKRED = 10;
inline constexpr LONG CLR_DARKPINK = 11;
inline constexpr LONG CLR_DARKGREEN = 12;
inline constexpr LONG CLR_DARKCYAN = 13;
inline constexpr LONG CLR_BROWN = 14;
inline constexpr LONG CLR_PALEGRAY = 15;

// System colours (-50 .. -1).
inline constexpr LONG SYSCLR_SHADOWHILITEBGND = -50;
inline constexpr LONG SYSCLR_SHADOWHILITEFGND = -49;
inline constexpr LONG SYSCLR_SHADOWTEXT = -48;
inline constexpr LONG SYSCLR_ENTRYFIELD = -47;
inline constexpr LONG SYSCLR_MENUDISABLEDTEXT = -46;
inline constexpr LONG SYSCLR_MENUHILITE = -45;
inline constexpr LONG SYSCLR_MENUHILITEBGND = -44;
inline constexpr LONG SYSCLR_PAGEBACKGROUND = -43;
inline constexpr LONG SYSCLR_FIELDBACKGROUND = -42;
inline constexpr LONG SYSCLR_BUTTONLIGHT = -41;
inline constexpr LONG SYSCLR_BUTTONMIDDLE = -40;
inline constexpr LONG SYSCLR_BUTTONDARK = -39;
inline constexpr LONG SYSCLR_BUTTONDEFAULT = -38;
inline constexpr LONG SYSCLR_TITLEBOTTOM = -37;
inline constexpr LONG SYSCLR_SHADOW = -36;
inline constexpr LONG SYSCLR_ICONTEXT = -35;
inline constexpr LONG SYSCLR_DIALOGBACKGROUND = -34;
inline constexpr LONG SYSCLR_HILITEFOREGROUND = -33;
inline constexpr LONG SYSCLR_HILITEBACKGROUND = -32;
inline constexpr LONG SYSCLR_INACTIVETITLETEXTBGND = -31;
inline constexpr LONG SYSCLR_ACTIVETITLETEXTBGND = -30;
inline constexpr LONG SYSCLR_INACTIVETITLETEXT = -29;
inline constexpr LONG SYSCLR_ACTIVETITLETEXT = -28;
inline constexpr LONG SYSCLR_OUTPUTTEXT = -27;
inline constexpr LONG SYSCLR_WINDOWSTATICTEXT = -26;
inline constexpr LONG SYSCLR_SCROLLBAR = -25;
inline constexpr LONG SYSCLR_BACKGROUND = -24;
inline constexpr LONG SYSCLR_ACTIVETITLE = -23;
inline constexpr LONG SYSCLR_INACTIVETITLE = -22;
inline constexpr LONG SYSCLR_MENU = -21;
inline constexpr LONG SYSCLR_WINDOW = -20;
inline constexpr LONG SYSCLR_WINDOWFRAME = -19;
inline constexpr LONG SYSCLR_MENUTEXT = -18;
inline constexpr LONG SYSCLR_WINDOWTEXT = -17;
inline constexpr LONG SYSCLR_TITLETEXT = -16;
inline constexpr LONG SYSCLR_ACTIVEBORDER = -15;
inline constexpr LONG SYSCLR_INACTIVEBORDER = -14;
inline constexpr LONG SYSCLR_APPWORKSPACE = -13;
inline constexpr LONG SYSCLR_HELPBACKGROUND = -12;
inline constexpr LONG SYSCLR_HELPTEXT = -11;
inline constexpr LONG SYSCLR_HELPHILITE = -10;
inline constexpr LONG SYSCLR_CSYSCOLORS = 41;

// System pointers and bitmaps.
inline constexpr LONG SPTR_ARROW = 1;
inline constexpr LONG SPTR_TEXT = 2;
inline constexpr LONG SPTR_WAIT = 3;
inline constexpr LONG SPTR_SIZE = 4;
inline constexpr LONG SPTR_MOVE = 5;
inline constexpr LONG SPTR_SIZENWSE = 6;
inline constexpr LONG SPTR_SIZENESW = 7;
inline constexpr LONG SPTR_SIZEWE = 8;
inline constexpr LONG SPTR_SIZENS = 9;
inline constexpr LONG SPTR_APPICON = 10;
inline constexpr LONG SPTR_ICONINFORMATION = 11;
inline constexpr LONG SPTR_ICONQUESTION = 12;
inline constexpr LONG SPTR_ICONERROR = 13;
inline constexpr LONG SPTR_ICONWARNING = 14;
inline constexpr LONG SPTR_ILLEGAL = 18;
inline constexpr LONG SPTR_CPTR = 22;
inline constexpr ULONG SBMP_CHECKBOXES = 48;
inline constexpr ULONG SBMP_SYSMENU = 1;
inline constexpr ULONG SBMP_MINBUTTON = 5;
inline constexpr ULONG SBMP_MAXBUTTON = 6;
inline constexpr ULONG SBMP_RESTOREBUTTON = 7;

// Presentation spaces (a window's own: WinGetPS and WinBeginPaint of the window manager).
HPS GpiCreatePS(HAB hab, HDC hdc, PSIZEL psizlSize, ULONG flOptions);
BOOL GpiDestroyPS(HPS hps);
BOOL GpiAssociate(HPS hps, HDC hdc);
HDC GpiQueryDevice(HPS hps);

// Device contexts: a memory context, or the screen for every other type.
HDC DevOpenDC(HAB hab, LONG lType, PCSZ pszToken, LONG lCount, PVOID pdopData, HDC hdcComp);
HMF DevCloseDC(HDC hdc);
// Font resolutions are 96 dots per inch times the display's scale.
BOOL DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray);

// Colours. A space starts with the default colour table (CLR_* indexes); LCOLF_RGB makes colour
// values RGB.
BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount,
                            PLONG alTable);
LONG GpiQueryRGBColor(HPS hps, ULONG flOptions, LONG lColorIndex);
LONG GpiQueryColorIndex(HPS hps, ULONG flOptions, LONG lRgbColor);
LONG GpiQueryNearestColor(HPS hps, ULONG flOptions, LONG lRgbIn);

// Bitmaps.
HBITMAP GpiCreateBitmap(HPS hps, PBITMAPINFOHEADER2 pbmpNew, ULONG flOptions, PBYTE pbInitData,
                        PBITMAPINFO2 pbmiInfoTable);
HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG id, LONG cx, LONG cy);
BOOL GpiDeleteBitmap(HBITMAP hbm);
// Selects the bitmap into a memory space (0 deselects); returns the previous one, HBM_ERROR on
// failure. A bitmap is selected into one space at a time.
HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm);
BOOL GpiQueryBitmapParameters(HBITMAP hbm, PBITMAPINFOHEADER pbmpData);
BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData);
// Reads lScans rows from lScanStart of the space's bitmap in the format pbmi asks for (its
// cBitCount) and fills pbmi's colour table; returns the rows read, GPI_ALTERROR on error.
LONG GpiQueryBitmapBits(HPS hps, LONG lScanStart, LONG lScans, PBYTE pbBuffer, PBITMAPINFO2 pbmi);
HBITMAP WinGetSysBitmap(HWND hwndDesktop, ULONG ibm);

// Pointers and icons. A pointer keeps its own copies of the bitmaps it was made from.
HPOINTER WinCreatePointerIndirect(HWND hwndDesktop, PPOINTERINFO pptri);
BOOL WinQueryPointerInfo(HPOINTER hptr, PPOINTERINFO pPointerInfo);
BOOL WinDestroyPointer(HPOINTER hptr);
HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);
// fCopy: a pointer of the caller's own, to be destroyed; otherwise the shared one.
HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fCopy);
