// The static control: texts, group boxes, icons, bitmaps, rectangles and frames.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/controls/control_procs.h"
#include "platform/controls/control_state.h"
#include "platform/controls/paint.h"
#include "platform/gpi/gpi.h"
#include "platform/wm/dialog_units.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {
namespace {

// Shows a label, group box, picture, rectangle or frame, as the kind bits of the window style say.
// The kind and the text are read from the window whenever they are needed, so the image handle is
// the only state kept here. That state is created on WM_CREATE, hangs on the window's data pointer
// and is freed on WM_DESTROY. The image comes from a resource named in the creation text or from
// SM_SETHANDLE. With SS_AUTOSIZE the window is fitted to its content on creation and again after
// its window parameters change.
struct StaticState {
    LHANDLE image = 0;  // the bitmap or pointer an icon or bitmap static shows
};

ULONG Kind(HWND hwnd) {
    // The kind shares the style word with flags such as DT_MNEMONIC and SS_AUTOSIZE, so it has to
    // be masked out before comparing.
    return WinQueryWindowULong(hwnd, QWL_STYLE) & SS_KINDMASK;
}

AccessibleKind AccessibleKindOf(HWND hwnd) {
    switch (Kind(hwnd)) {
        case SS_TEXT:
            return AccessibleKind::Text;
        case SS_GROUPBOX:
            return AccessibleKind::GroupBox;
        default:
            // Rectangles and frames are reported as pictures too, along with icons and bitmaps.
            return AccessibleKind::Picture;
    }
}

// An icon or bitmap static names its image in its text: "#" and a resource number of the
// program file.
LHANDLE LoadImage(ULONG kind, const char* text) {
    // A digit must follow the "#", since strtoul would also accept blanks or a sign. "#12" loads
    // resource 12; "12" and "#x" give 0, which means no image.
    if (text == nullptr || text[0] != '#' || !std::isdigit(static_cast<unsigned char>(text[1]))) {
        return 0;
    }
    const ULONG id = static_cast<ULONG>(std::strtoul(text + 1, nullptr, 10));
    if (kind == SS_ICON) {
        return WinLoadPointer(HWND_DESKTOP, 0, id);
    }
    // The presentation space is needed only for loading; the bitmap handle is returned after the
    // space is released.
    const HPS hps = WinGetPS(HWND_DESKTOP);
    const HBITMAP hbm = GpiLoadBitmap(hps, 0, id, 0, 0);
    WinReleasePS(hps);
    return hbm;
}

// The size a static of this kind and text needs: the image's, or the text's in the dialog font.
bool ContentSize(HWND hwnd, LONG& cx, LONG& cy) {
    const ULONG kind = Kind(hwnd);
    const StaticState* state = ControlStateOf<StaticState>(hwnd);
    if ((kind == SS_ICON || kind == SS_SYSICON) && state != nullptr && state->image != 0) {
        // Icons take the system's icon size, whatever the dimensions of the loaded image.
        cx = WinQuerySysValue(HWND_DESKTOP, SV_CXICON);
        cy = WinQuerySysValue(HWND_DESKTOP, SV_CYICON);
        return true;
    }
    if (kind == SS_BITMAP && state != nullptr && state->image != 0) {
        BITMAPINFOHEADER header{};
        if (!GpiQueryBitmapParameters(state->image, &header)) {
            return false;
        }
        cx = header.cx;
        cy = header.cy;
        return true;
    }
    if (kind == SS_TEXT) {
        char text[256] = {};
        WinQueryWindowText(hwnd, sizeof text, text);
        const SIZEL extent =
            TextExtent(hwnd, text, (WinQueryWindowULong(hwnd, QWL_STYLE) & DT_MNEMONIC) != 0);
        cx = extent.cx + 1;
        // Eight dialog units are the height of one line, so an empty text still keeps a line's
        // height.
        cy = std::max(extent.cy, DialogUnitsToPelsY(8));
        return true;
    }
    return false;
}

// The text style bits a static text or group box takes from its window style.
constexpr ULONG kTextFlags =
    DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_HALFTONE | DT_MNEMONIC | DT_WORDBREAK;

std::string TextOf(HWND hwnd) {
    // The zeroed buffer yields an empty string for a window without text; longer texts are cut to
    // 511 characters.
    char text[512] = {};
    WinQueryWindowText(hwnd, sizeof text, text);
    return text;
}

ULONG Background(HWND hwnd) {
    return PresColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND);
}

// The system default is the caller's choice because texts and frames fall back to different
// colours.
ULONG Foreground(HWND hwnd, LONG sysDefault) {
    return PresColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, sysDefault);
}

// A group box: an etched frame whose top edge runs through the middle of the caption, which
// sits near the left on the dialog's background. The inside is left to what lies beneath.
void PaintGroupBox(HWND hwnd, HPS hps, const RECTL& rect, bool enabled) {
    const std::string text = TextOf(hwnd);
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    const SIZEL extent = TextExtent(hwnd, text.c_str(), (style & DT_MNEMONIC) != 0);
    // With yTop 50 and a caption 16 high the edge runs at 42; without a caption it moves to the
    // top of the window.
    const LONG lineTop = text.empty() ? rect.yTop : rect.yTop - extent.cy / 2;
    const ULONG dark = SysColor(SYSCLR_BUTTONDARK);
    const ULONG light = SysColor(SYSCLR_BUTTONLIGHT);
    // The light outline lies one pel right of and below the dark one. The dark one is drawn second
    // and wins where they cross, which gives the etched look.
    Outline(hps, RECTL{rect.xLeft + 1, rect.yBottom, rect.xRight, lineTop - 1}, light);
    Outline(hps, RECTL{rect.xLeft, rect.yBottom + 1, rect.xRight - 1, lineTop}, dark);
    if (!text.empty()) {
        const LONG indent = 6;
        // The caption's background covers a piece of the frame, so it must be painted after the
        // outlines. The 4 extra pels leave 2 on each side of the text.
        const RECTL caption{rect.xLeft + indent, rect.yTop - extent.cy,
                            rect.xLeft + indent + extent.cx + 4, rect.yTop};
        Fill(hps, caption, Background(hwnd));
        Text(hps, text.c_str(),
             RECTL{caption.xLeft + 2, caption.yBottom, caption.xRight, caption.yTop},
             Foreground(hwnd, SYSCLR_WINDOWSTATICTEXT), DT_LEFT | DT_TOP | (style & DT_MNEMONIC),
             !enabled);
    }
}

void PaintStatic(HWND hwnd) {
    PaintScope paint(hwnd);
    const HPS hps = paint.hps();
    const RECTL& rect = paint.rect();
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    const bool enabled = WinIsWindowEnabled(hwnd) != FALSE;
    StaticState* state = ControlStateOf<StaticState>(hwnd);
    switch (style & SS_KINDMASK) {
        case SS_TEXT:
            Fill(hps, rect, Background(hwnd));
            Text(hps, TextOf(hwnd).c_str(), rect, Foreground(hwnd, SYSCLR_WINDOWSTATICTEXT),
                 style & kTextFlags, !enabled);
            break;
        case SS_GROUPBOX:
            PaintGroupBox(hwnd, hps, rect, enabled);
            break;
        case SS_FGNDRECT:
            Fill(hps, rect, Foreground(hwnd, SYSCLR_WINDOWFRAME));
            break;
        case SS_BKGNDRECT:
            Fill(hps, rect, Background(hwnd));
            break;
        case SS_HALFTONERECT: {
            // Every other pel in the foreground colour, on the background.
            Fill(hps, rect, Background(hwnd));
            // The colour is set after the fill and serves all the pels below.
            GpiSetColor(hps, static_cast<LONG>(Foreground(hwnd, SYSCLR_WINDOWFRAME)));
            for (LONG y = rect.yBottom; y < rect.yTop; ++y) {
                // Odd rows start one pel further right, which makes a checkerboard: from xLeft 0,
                // row 0 has pels 0, 2, 4 and row 1 has 1, 3, 5.
                for (LONG x = rect.xLeft + (y & 1); x < rect.xRight; x += 2) {
                    POINTL p{x, y};
                    GpiSetPel(hps, &p);
                }
            }
            break;
        }
        case SS_FGNDFRAME:
            Outline(hps, rect, Foreground(hwnd, SYSCLR_WINDOWFRAME));
            break;
        case SS_BKGNDFRAME:
            Outline(hps, rect, Background(hwnd));
            break;
        case SS_HALFTONEFRAME:
            // This frame always takes the system colour and ignores the window's presentation
            // parameters.
            Outline(hps, rect, SysColor(SYSCLR_BUTTONDARK));
            break;
        case SS_ICON:
        case SS_SYSICON: {
            HPOINTER icon = state != nullptr ? state->image : 0;
            const std::string text = TextOf(hwnd);
            // A system icon without a handle of its own finds its pointer from the number in the
            // text at each paint. The result isn't stored, so a changed text shows at the next
            // paint.
            if (icon == 0 && (style & SS_KINDMASK) == SS_SYSICON && text.size() > 1 &&
                text[0] == '#') {
                icon = WinQuerySysPointer(HWND_DESKTOP, std::atoi(text.c_str() + 1), FALSE);
            }
            POINTERINFO info{};
            BITMAPINFOHEADER header{};
            if (icon != 0 && WinQueryPointerInfo(icon, &info) &&
                GpiQueryBitmapParameters(info.hbmPointer, &header)) {
                const LONG cx = header.cx;
                // A pointer's bitmap holds its two masks one above the other, so the picture is
                // half as high as the bitmap.
                const LONG cy = header.cy / 2;
                // Centres the icon: a picture 32 wide in a window 40 wide starts at 4.
                WinDrawPointer(hps, (rect.xRight - cx) / 2, (rect.yTop - cy) / 2, icon, DP_NORMAL);
            }
            break;
        }
        case SS_BITMAP: {
            BITMAPINFOHEADER header{};
            if (state != nullptr && state->image != 0 &&
                GpiQueryBitmapParameters(state->image, &header)) {
                // y grows upwards, so this lines up the top edges: a bitmap 30 high in a window
                // 100 high starts at 70. One taller than the window gets a negative y and loses
                // its lower part.
                POINTL at{0, rect.yTop - header.cy};
                WinDrawBitmap(hps, state->image, nullptr, &at, 0, 0, DBM_NORMAL);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

// Compares the character after the first tilde without regard to case, so "~Open" matches both o
// and O. A null text, a text without a tilde and one that ends in its first tilde match nothing.
// Only the low byte of ch counts.
bool TextHasMnemonic(const char* text, USHORT ch) {
    const char* tilde = text != nullptr ? std::strchr(text, '~') : nullptr;
    return tilde != nullptr && tilde[1] != '\0' &&
           std::tolower(static_cast<unsigned char>(tilde[1])) == std::tolower(ch & 0xFF);
}

namespace {

// SS_AUTOSIZE: the static takes the size its content needs.
void FitToContent(HWND hwnd) {
    LONG cx = 0;
    LONG cy = 0;
    // Kinds without a measurable content keep the size they were created with.
    if (ContentSize(hwnd, cx, cy)) {
        // Only SWP_SIZE is given, so the zeros for the position are ignored and the window stays
        // where it is.
        WinSetWindowPos(hwnd, 0, 0, 0, cx, cy, SWP_SIZE | SWP_NOADJUST);
    }
}

MRESULT OnCreate(HWND hwnd, MPARAM mp2) {
    // The unique_ptr owns the state until the window takes it over below.
    auto state = std::make_unique<StaticState>();
    const auto* create = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
    // Without creation data the kind is 0, so no image is loaded and no fitting is done.
    const ULONG kind = create != nullptr ? create->flStyle & SS_KINDMASK : 0;
    if (kind == SS_ICON || kind == SS_BITMAP) {
        state->image = LoadImage(kind, create->pszText);
    }
    // This has to come before FitToContent, which looks up the image through the window's pointer.
    WinSetWindowPtr(hwnd, kControlDataIndex, state.release());
    if (create != nullptr && (create->flStyle & SS_AUTOSIZE) != 0) {
        FitToContent(hwnd);
    }
    return nullptr;
}

MRESULT OnDestroy(HWND hwnd) {
    // Deleting a null pointer does nothing, so a window that never got its state is fine here.
    delete ControlStateOf<StaticState>(hwnd);
    WinSetWindowPtr(hwnd, kControlDataIndex, nullptr);
    return nullptr;
}

MRESULT OnSetHandle(HWND hwnd, MPARAM mp1) {
    // TRUE tells the sender the handle was taken; without state the reply is zero.
    if (StaticState* state = ControlStateOf<StaticState>(hwnd)) {
        state->image = LONGFROMMP(mp1);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return reinterpret_cast<MRESULT>(TRUE);
    }
    return nullptr;
}

MRESULT OnQueryHandle(HWND hwnd) {
    const StaticState* state = ControlStateOf<StaticState>(hwnd);
    // Zero stands both for no image and for no state.
    return MRFROMLONG(state != nullptr ? state->image : 0);
}

// Text statics and group boxes drawn with DT_MNEMONIC have one.
MRESULT OnMatchMnemonic(HWND hwnd, MPARAM mp1) {
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    const ULONG kind = style & SS_KINDMASK;
    // Other kinds use their text as an image name or not at all, so a tilde in it means nothing.
    if ((kind != SS_TEXT && kind != SS_GROUPBOX) || (style & DT_MNEMONIC) == 0) {
        return nullptr;
    }
    char text[256];
    WinQueryWindowText(hwnd, sizeof text, text);
    return reinterpret_cast<MRESULT>(TextHasMnemonic(text, SHORT1FROMMP(mp1)) ? TRUE : FALSE);
}

MRESULT OnSetWindowParams(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    // The default handling comes first because it stores the new text, which FitToContent then
    // reads back from the window. Its result is still the reply.
    MRESULT result = WinDefWindowProc(hwnd, WM_SETWINDOWPARAMS, mp1, mp2);
    if (WinQueryWindowULong(hwnd, QWL_STYLE) & SS_AUTOSIZE) {
        FitToContent(hwnd);
    }
    return result;
}

MRESULT OnEnable(HWND hwnd) {
    // Texts and captions are greyed while disabled, so the change needs a repaint.
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return nullptr;
}

MRESULT OnPaint(HWND hwnd) {
    PaintStatic(hwnd);
    return nullptr;
}

}  // namespace

// There is no common test for missing state here; the handlers that use the state check it for
// null themselves, and a new one has to do the same.
MRESULT StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            return OnCreate(hwnd, mp2);
        case WM_DESTROY:
            return OnDestroy(hwnd);
        case SM_SETHANDLE:
            return OnSetHandle(hwnd, mp1);
        case SM_QUERYHANDLE:
            return OnQueryHandle(hwnd);
        case WM_QUERYDLGCODE:
            // Tells the dialog handling that this is a static item.
            return MRFROMLONG(DLGC_STATIC);
        case WM_QUERYACCESSIBLE:
            return AnswerAccessible(mp1, AccessibleKindOf(hwnd));
        case WM_HITTEST:
            // Clicks on labels, boxes and pictures belong to the window beneath.
            return MRFROMSHORT(HT_TRANSPARENT);
        case WM_MATCHMNEMONIC:
            return OnMatchMnemonic(hwnd, mp1);
        case WM_SETWINDOWPARAMS:
            return OnSetWindowParams(hwnd, mp1, mp2);
        case WM_ENABLE:
            return OnEnable(hwnd);
        case WM_PAINT:
            return OnPaint(hwnd);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pevrold::platform::controls
