// The static control: texts, group boxes, icons, bitmaps, rectangles and frames.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/controls/controls.h"
#include "platform/dialogs/dialog_units.h"
#include "platform/dialogs/dialogs.h"
#include "platform/gpi/gpi.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {
namespace {

struct StaticState {
    LHANDLE image = 0;  // the bitmap or pointer an icon or bitmap static shows
};

StaticState* StateOf(HWND hwnd) {
    return static_cast<StaticState*>(WinQueryWindowPtr(hwnd, kControlDataIndex));
}

ULONG Kind(HWND hwnd) {
    return WinQueryWindowULong(hwnd, QWL_STYLE) & SS_KINDMASK;
}

// An icon or bitmap static names its image in its text: "#" and a resource number of the
// program file.
LHANDLE LoadImage(ULONG kind, const char* text) {
    if (text == nullptr || text[0] != '#' || !std::isdigit(static_cast<unsigned char>(text[1]))) {
        return 0;
    }
    const ULONG id = static_cast<ULONG>(std::strtoul(text + 1, nullptr, 10));
    if (kind == SS_ICON) {
        return WinLoadPointer(HWND_DESKTOP, 0, id);
    }
    const HPS hps = WinGetPS(HWND_DESKTOP);
    const HBITMAP hbm = GpiLoadBitmap(hps, 0, id, 0, 0);
    WinReleasePS(hps);
    return hbm;
}

// The size a static of this kind and text needs: the image's, or the text's in the dialog font.
bool ContentSize(HWND hwnd, LONG& cx, LONG& cy) {
    const ULONG kind = Kind(hwnd);
    const StaticState* state = StateOf(hwnd);
    if ((kind == SS_ICON || kind == SS_SYSICON) && state != nullptr && state->image != 0) {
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
        char text[256];
        LONG length = WinQueryWindowText(hwnd, sizeof text, text);
        if (WinQueryWindowULong(hwnd, QWL_STYLE) & DT_MNEMONIC) {
            length -= std::strchr(text, '~') != nullptr ? 1 : 0;
        }
        cx = DialogUnitsToPelsX(4 * length);
        cy = DialogUnitsToPelsY(8);
        return true;
    }
    return false;
}

}  // namespace

bool TextHasMnemonic(const char* text, USHORT ch) {
    const char* tilde = text != nullptr ? std::strchr(text, '~') : nullptr;
    return tilde != nullptr && tilde[1] != '\0' &&
           std::tolower(static_cast<unsigned char>(tilde[1])) == std::tolower(ch & 0xFF);
}

MRESULT StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE: {
            auto state = std::make_unique<StaticState>();
            const auto* create = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
            const ULONG kind = create != nullptr ? create->flStyle & SS_KINDMASK : 0;
            if (kind == SS_ICON || kind == SS_BITMAP) {
                state->image = LoadImage(kind, create->pszText);
            }
            WinSetWindowPtr(hwnd, kControlDataIndex, state.release());
            if (create != nullptr && (create->flStyle & SS_AUTOSIZE) != 0) {
                LONG cx = 0;
                LONG cy = 0;
                if (ContentSize(hwnd, cx, cy)) {
                    WinSetWindowPos(hwnd, 0, 0, 0, cx, cy, SWP_SIZE | SWP_NOADJUST);
                }
            }
            return nullptr;
        }
        case WM_DESTROY:
            delete StateOf(hwnd);
            WinSetWindowPtr(hwnd, kControlDataIndex, nullptr);
            return nullptr;
        case SM_SETHANDLE:
            if (StaticState* state = StateOf(hwnd)) {
                state->image = LONGFROMMP(mp1);
                WinInvalidateRect(hwnd, nullptr, FALSE);
                return reinterpret_cast<MRESULT>(TRUE);
            }
            return nullptr;
        case SM_QUERYHANDLE:
            return MRFROMLONG(StateOf(hwnd) != nullptr ? StateOf(hwnd)->image : 0);
        case WM_QUERYDLGCODE:
            return MRFROMLONG(DLGC_STATIC);
        case WM_HITTEST:
            // Clicks on labels, boxes and pictures belong to the window beneath.
            return MRFROMSHORT(HT_TRANSPARENT);
        case WM_MATCHMNEMONIC: {
            // Text statics and group boxes drawn with DT_MNEMONIC have one.
            const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
            const ULONG kind = style & SS_KINDMASK;
            if ((kind != SS_TEXT && kind != SS_GROUPBOX) || (style & DT_MNEMONIC) == 0) {
                return nullptr;
            }
            char text[256];
            WinQueryWindowText(hwnd, sizeof text, text);
            return reinterpret_cast<MRESULT>(TextHasMnemonic(text, SHORT1FROMMP(mp1)) ? TRUE
                                                                                      : FALSE);
        }
        case WM_SETWINDOWPARAMS: {
            MRESULT result = WinDefWindowProc(hwnd, msg, mp1, mp2);
            if (WinQueryWindowULong(hwnd, QWL_STYLE) & SS_AUTOSIZE) {
                LONG cx = 0;
                LONG cy = 0;
                if (ContentSize(hwnd, cx, cy)) {
                    WinSetWindowPos(hwnd, 0, 0, 0, cx, cy, SWP_SIZE | SWP_NOADJUST);
                }
            }
            return result;
        }
        case WM_ENABLE:
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pevrold::platform::controls
