// Drawing in presentation spaces: colours, lines and boxes, text, bitmaps and pointers.
//
// Colours are indexes of the space's colour table, or RGB values once the space is in RGB mode;
// system colours (SYSCLR_*) are accepted everywhere. Points are in the window's (or the memory
// space's bitmap's) coordinates, origin lower left. Text is in code page 850, drawn in the
// space's font: the window's PP_FONTNAMESIZE presentation parameter when the space was made,
// the logical font selected with GpiSetCharSet, or "8.Helv".
#pragma once

#include "platform/base/types.h"
#include "platform/gpi/gpi.h"

inline constexpr LONG DRO_FILL = 1;
inline constexpr LONG DRO_OUTLINE = 2;
inline constexpr LONG DRO_OUTLINEFILL = 3;

// GpiQueryTextBox's points.
inline constexpr LONG TXTBOX_TOPLEFT = 0;
inline constexpr LONG TXTBOX_BOTTOMLEFT = 1;
inline constexpr LONG TXTBOX_TOPRIGHT = 2;
inline constexpr LONG TXTBOX_BOTTOMRIGHT = 3;
inline constexpr LONG TXTBOX_CONCAT = 4;
inline constexpr LONG TXTBOX_COUNT = 5;

// WinDrawText.
inline constexpr ULONG DT_LEFT = 0x0000;
inline constexpr ULONG DT_QUERYEXTENT = 0x0002;
inline constexpr ULONG DT_UNDERSCORE = 0x0010;
inline constexpr ULONG DT_STRIKEOUT = 0x0020;
inline constexpr ULONG DT_TEXTATTRS = 0x0040;
inline constexpr ULONG DT_EXTERNALLEADING = 0x0080;
inline constexpr ULONG DT_CENTER = 0x0100;
inline constexpr ULONG DT_RIGHT = 0x0200;
inline constexpr ULONG DT_TOP = 0x0000;
inline constexpr ULONG DT_VCENTER = 0x0400;
inline constexpr ULONG DT_BOTTOM = 0x0800;
inline constexpr ULONG DT_HALFTONE = 0x1000;
inline constexpr ULONG DT_MNEMONIC = 0x2000;
inline constexpr ULONG DT_WORDBREAK = 0x4000;
inline constexpr ULONG DT_ERASERECT = 0x8000;

// WinDrawBitmap.
inline constexpr ULONG DBM_NORMAL = 0x0000;
inline constexpr ULONG DBM_INVERT = 0x0001;
inline constexpr ULONG DBM_HALFTONE = 0x0002;
inline constexpr ULONG DBM_STRETCH = 0x0004;
inline constexpr ULONG DBM_IMAGEATTRS = 0x0008;

// WinDrawPointer.
inline constexpr ULONG DP_NORMAL = 0x0000;
inline constexpr ULONG DP_HALFTONED = 0x0001;
inline constexpr ULONG DP_INVERTED = 0x0002;
inline constexpr ULONG DP_MINI = 0x0004;

// GpiBitBlt raster operations and options.
inline constexpr LONG ROP_SRCCOPY = 0x00CC;
inline constexpr LONG ROP_SRCPAINT = 0x00EE;
inline constexpr LONG ROP_SRCAND = 0x0088;
inline constexpr LONG ROP_SRCINVERT = 0x0066;
inline constexpr LONG ROP_NOTSRCCOPY = 0x0033;
inline constexpr LONG ROP_ZERO = 0x0000;
inline constexpr LONG ROP_ONE = 0x00FF;
inline constexpr LONG ROP_DSTINVERT = 0x0055;
inline constexpr ULONG BBO_OR = 0;
inline constexpr ULONG BBO_AND = 1;
inline constexpr ULONG BBO_IGNORE = 2;

// GpiSetLineType: the dash patterns of one-pel lines.
inline constexpr LONG LINETYPE_DEFAULT = 0;  // solid
inline constexpr LONG LINETYPE_DOT = 1;
inline constexpr LONG LINETYPE_SHORTDASH = 2;
inline constexpr LONG LINETYPE_DASHDOT = 3;
inline constexpr LONG LINETYPE_DOUBLEDOT = 4;
inline constexpr LONG LINETYPE_LONGDASH = 5;
inline constexpr LONG LINETYPE_DASHDOUBLEDOT = 6;
inline constexpr LONG LINETYPE_SOLID = 7;
inline constexpr LONG LINETYPE_INVISIBLE = 8;
inline constexpr LONG LINETYPE_ALTERNATE = 9;

// GpiBeginArea: whether the figures' outlines are drawn too, and the rule that says which pels
// are inside where figures overlap or cross themselves.
inline constexpr ULONG BA_NOBOUNDARY = 0x0000;
inline constexpr ULONG BA_BOUNDARY = 0x0002;
inline constexpr ULONG BA_ALTERNATE = 0x0000;
inline constexpr ULONG BA_WINDING = 0x0004;

// Logical fonts.
struct FATTRS;

BOOL GpiSetColor(HPS hps, LONG lColor);
LONG GpiQueryColor(HPS hps);
BOOL GpiSetBackColor(HPS hps, LONG lColor);
LONG GpiQueryBackColor(HPS hps);
BOOL GpiMove(HPS hps, PPOINTL pptlPoint);
BOOL GpiQueryCurrentPosition(HPS hps, PPOINTL pptlPoint);
// A line from the current position to the point, both ends included, in the space's line type;
// the point becomes current. Within an area the line is a side of the area's figure instead.
LONG GpiLine(HPS hps, PPOINTL pptlPoint);
// Lines from the current position through each point in turn, the dash pattern carried from one
// to the next; the last point becomes current.
LONG GpiPolyLine(HPS hps, LONG lCount, PPOINTL aptlPoints);
BOOL GpiSetLineType(HPS hps, LONG lLineType);
LONG GpiQueryLineType(HPS hps);
// An area: the lines drawn until GpiEndArea (GpiLine, GpiPolyLine) are the sides of figures,
// each begun by GpiMove (or at the current position) and closed back to its start; GpiEndArea
// fills their inside in the current colour (BA_ALTERNATE: the even-odd rule, BA_WINDING: the
// non-zero rule) and, with BA_BOUNDARY, draws their outlines in the line type. Areas do not nest.
BOOL GpiBeginArea(HPS hps, ULONG flOptions);
LONG GpiEndArea(HPS hps);
// A box with corners at the current position and the point (both included), outlined in the
// foreground colour, filled, or both. Rounding is not drawn.
LONG GpiBox(HPS hps, LONG lControl, PPOINTL pptlPoint, LONG lHRound, LONG lVRound);
LONG GpiSetPel(HPS hps, PPOINTL pptlPoint);
// The pel's RGB colour, or CLR_ERROR (-255) outside what the space can draw.
LONG GpiQueryPel(HPS hps, PPOINTL pptlPoint);
// Fills everything the space may draw with its background colour.
BOOL GpiErase(HPS hps);
BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor);
// Inverts every pel of the rectangle.
BOOL WinInvertRect(HPS hps, PRECTL prcl);

// Text with its baseline starting at the point; the point after it becomes current.
LONG GpiCharStringAt(HPS hps, PPOINTL pptlPoint, LONG lCount, PCCH pchString);
// The corners of the text's box and the point where the next text would start, relative to the
// start on the baseline (TXTBOX_* order).
BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCCH pchString, LONG lCount2, PPOINTL aptlPoints);
// One line of text in a rectangle, aligned by the DT_* flags; with DT_WORDBREAK only the words
// that fit are drawn. Returns how many characters were drawn; with DT_QUERYEXTENT nothing is drawn
// and the rectangle becomes the text's extent.
LONG WinDrawText(HPS hps, LONG cchText, PCCH lpchText, PRECTL prcl, LONG clrFore, LONG clrBack,
                 ULONG flCmd);
LONG GpiCreateLogFont(HPS hps, PVOID pName, LONG lLcid, FATTRS* pfatAttrs);
BOOL GpiSetCharSet(HPS hps, LONG llcid);
BOOL GpiDeleteSetId(HPS hps, LONG lLcid);

// Bitmaps. A 1-bit bitmap draws its 1s in the foreground colour and 0s in the background colour.
// With DBM_STRETCH the destination is a rectangle (PRECTL), otherwise a point.
BOOL WinDrawBitmap(HPS hpsDst, HBITMAP hbm, PRECTL pwrcSrc, PPOINTL pptlDst, LONG clrFore,
                   LONG clrBack, ULONG fl);
// From the source space's bitmap to the target: aptl holds the target's lower left and upper
// right (exclusive) and the source's lower left, and with four points the source's upper right
// (exclusive), the source then being stretched to the target.
LONG GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG cPoints, PPOINTL aptlPoints, LONG lRop,
               ULONG flOptions);
BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG fs);

inline constexpr LONG CLR_ERROR = -255;
