// The graphics objects behind the handles, behind one lock of their own. The window manager's
// lock is never taken while this one is held.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/handle_table.h"
#include "platform/gpi/gpi.h"
#include "platform/gpi/raster.h"

namespace pevrold::platform::gpi {

// Pixels in the bitmap's own format: rows from the bottom up, each RowBytes long; a colour table
// (0x00RRGGBB) for 1, 4 and 8 bits per pel.
struct Bitmap {
    LONG cx = 0;
    LONG cy = 0;
    USHORT bitCount = 24;
    std::vector<ULONG> palette;
    std::vector<BYTE> bits;
    HPS selectedIn = 0;
    bool system = false;  // shared; not deleted by its users
};

struct DeviceContext {
    LONG type = 0;
    HPS associated = 0;
};

struct PresentationSpace {
    HWND hwnd = 0;       // a window's space (WinGetPS, WinBeginPaint), or 0
    HDC hdc = 0;         // the device it is associated with
    HBITMAP bitmap = 0;  // selected into a memory space
    bool rgbMode = false;
    std::vector<ULONG> colorTable;  // the logical colour table of index mode
    bool painting = false;          // made by WinBeginPaint
    SIZEL size{0, 0};

    // Drawing. A window's space draws on the surface of its top-level window, at the window's
    // origin and through its clip as they were when the space was made; a memory space draws on
    // its selected bitmap.
    HWND top = 0;
    SIZEL topSize{0, 0};
    POINTL origin{0, 0};
    Region clip;
    POINTL current{0, 0};
    LONG color = CLR_DEFAULT;
    LONG backColor = CLR_BACKGROUND;
    std::string fontName;  // a presentation-parameter font name; empty: the default
    std::map<LONG, std::string> logicalFonts;  // GpiCreateLogFont, by local identifier
    LONG charSet = 0;                          // the selected one; 0: fontName
    LONG lineType = 0;                         // LINETYPE_*
    int linePhase = 0;  // where the dash pattern goes on; a move starts it again
    // Between GpiBeginArea and GpiEndArea: the figures drawn meanwhile, filled at the end.
    bool inArea = false;
    ULONG areaOptions = 0;
    std::vector<std::vector<POINTL>> figures;
};

struct Pointer {
    POINTERINFO info{};  // with the pointer's own bitmaps
    bool system = false;
};

struct Objects {
    Objects();
    std::mutex mutex;
    HandleTable<Bitmap> bitmaps;
    HandleTable<DeviceContext> contexts;
    HandleTable<PresentationSpace> spaces;
    HandleTable<Pointer> pointers;
    std::vector<HPOINTER> systemPointers;               // by SPTR_* index, made on first use
    std::map<HWND, std::unique_ptr<Surface>> surfaces;  // of top-level windows
};

Objects& TheObjects();

std::size_t RowBytes(USHORT bitCount, LONG cx);
bool IsSupportedBitCount(USHORT bitCount);
// The default colour table for a bit count: black and white; the sixteen standard colours; a
// colour cube with greys.
std::vector<ULONG> DefaultPalette(USHORT bitCount);
ULONG PixelRgb(const Bitmap& bitmap, LONG x, LONG y);
void SetPixelRgb(Bitmap& bitmap, LONG x, LONG y, ULONG rgb);
// A copy with new pixel storage (for pointers, which keep their own bitmaps). Under the lock.
HBITMAP CopyBitmapLocked(Objects& objects, HBITMAP hbm);

// The surface of a top-level window of the given size, made or resized (to black) as needed.
Surface& SurfaceLocked(Objects& objects, HWND top, SIZEL size);

// The sixteen colours of the default colour table (CLR_BACKGROUND 0 to CLR_PALEGRAY 15), which
// a space starts with and presentation parameters' colour indexes name.
inline constexpr ULONG kDefaultColorTable[16] = {
    0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x000000,
    0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000, 0xCCCCCC};

// The display's scale (1.0 at 96 dots per inch); the display sets it.
void SetDisplayScale(double scale);
double DisplayScale();

// The screen's size in pels, which the window manager keeps as SV_CXSCREEN by SV_CYSCREEN and
// tells the graphics (device capabilities, image files that hold one image per screen size).
void SetScreenSize(SIZEL size);
SIZEL ScreenSize();

// The system colours (RGB, by SYSCLR_* index), which colour indexes -50 to -10 and CLR_DEFAULT
// resolve to. Behind a lock of their own, so they may be read under either lock.
LONG SystemColor(LONG sysclr);
// False, changing nothing, unless every index from first on is a system colour.
bool SetSystemColors(LONG first, const LONG* rgb, ULONG count);

// A space with the default colour table, not yet added.
std::unique_ptr<PresentationSpace> NewSpace();
HPS AddSpace(std::unique_ptr<PresentationSpace> space);

// WinDrawPointer at cx by cy pels (0 and 0: as WinDrawPointer draws it), for pointers shown at a
// size that grows with the display, such as the frame's icon on its system menu.
BOOL DrawPointerSized(HPS hps, LONG x, LONG y, HPOINTER hptr, LONG cx, LONG cy, ULONG fs);

}  // namespace pevrold::platform::gpi
