// The scroll bar: a position within a range; keys and clicks ask the owner to scroll.
#include <algorithm>

#include "platform/controls/controls.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {
namespace {

struct ScrollState {
    SHORT position = 0;
    SHORT first = 0;
    SHORT last = 0;
};

ScrollState* StateOf(HWND hwnd) {
    return static_cast<ScrollState*>(WinQueryWindowPtr(hwnd, kControlDataIndex));
}

bool IsVertical(HWND hwnd) {
    return (WinQueryWindowULong(hwnd, QWL_STYLE) & SBS_VERT) != 0;
}

void SetPosition(HWND hwnd, ScrollState& s, SHORT position) {
    const SHORT clamped =
        std::clamp(position, std::min(s.first, s.last), std::max(s.first, s.last));
    if (clamped != s.position) {
        s.position = clamped;
        WinInvalidateRect(hwnd, nullptr, FALSE);
    }
}

// The owner does the scrolling and sets the position back.
void Ask(HWND hwnd, const ScrollState& s, USHORT command) {
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner != 0) {
        WinSendMsg(owner, IsVertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
                   MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
                   MPFROM2SHORT(static_cast<USHORT>(s.position), command));
    }
}

}  // namespace

MRESULT ScrollBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ScrollState* s = StateOf(hwnd);
    if (s == nullptr && msg != WM_CREATE) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    switch (msg) {
        case WM_CREATE:
            WinSetWindowPtr(hwnd, kControlDataIndex, new ScrollState());
            return nullptr;
        case WM_DESTROY:
            delete s;
            WinSetWindowPtr(hwnd, kControlDataIndex, nullptr);
            return nullptr;
        case SBM_SETSCROLLBAR:
            s->first = static_cast<SHORT>(SHORT1FROMMP(mp2));
            s->last = static_cast<SHORT>(SHORT2FROMMP(mp2));
            s->position = s->first;
            SetPosition(hwnd, *s, static_cast<SHORT>(SHORT1FROMMP(mp1)));
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return reinterpret_cast<MRESULT>(TRUE);
        case SBM_SETPOS:
            SetPosition(hwnd, *s, static_cast<SHORT>(SHORT1FROMMP(mp1)));
            return reinterpret_cast<MRESULT>(TRUE);
        case SBM_QUERYPOS:
            return MRFROMSHORT(static_cast<USHORT>(s->position));
        case SBM_QUERYRANGE:
            return MRFROM2SHORT(static_cast<USHORT>(s->first), static_cast<USHORT>(s->last));
        case SBM_SETTHUMBSIZE:
            return reinterpret_cast<MRESULT>(TRUE);
        case WM_CHAR: {
            const USHORT flags = SHORT1FROMMP(mp1);
            if ((flags & KC_KEYUP) || (flags & KC_VIRTUALKEY) == 0) {
                return WinDefWindowProc(hwnd, msg, mp1, mp2);
            }
            const bool vertical = IsVertical(hwnd);
            switch (SHORT2FROMMP(mp2)) {
                case VK_UP:
                case VK_LEFT:
                    if ((SHORT2FROMMP(mp2) == VK_UP) != vertical) {
                        return WinDefWindowProc(hwnd, msg, mp1, mp2);
                    }
                    Ask(hwnd, *s, SB_LINEUP);
                    break;
                case VK_DOWN:
                case VK_RIGHT:
                    if ((SHORT2FROMMP(mp2) == VK_DOWN) != vertical) {
                        return WinDefWindowProc(hwnd, msg, mp1, mp2);
                    }
                    Ask(hwnd, *s, SB_LINEDOWN);
                    break;
                case VK_PAGEUP:
                    Ask(hwnd, *s, SB_PAGEUP);
                    break;
                case VK_PAGEDOWN:
                    Ask(hwnd, *s, SB_PAGEDOWN);
                    break;
                default:
                    return WinDefWindowProc(hwnd, msg, mp1, mp2);
            }
            Ask(hwnd, *s, SB_ENDSCROLL);
            return reinterpret_cast<MRESULT>(TRUE);
        }
        case WM_BUTTON1DOWN: {
            // A click before the middle scrolls back a page, after it forward.
            WinDefWindowProc(hwnd, msg, mp1, mp2);
            RECTL rect{};
            WinQueryWindowRect(hwnd, &rect);
            const bool vertical = IsVertical(hwnd);
            const LONG at = vertical ? static_cast<SHORT>(SHORT2FROMMP(mp1))
                                     : static_cast<SHORT>(SHORT1FROMMP(mp1));
            const LONG middle = vertical ? rect.yTop / 2 : rect.xRight / 2;
            const bool back = vertical ? at > middle : at < middle;
            Ask(hwnd, *s, back ? SB_PAGEUP : SB_PAGEDOWN);
            Ask(hwnd, *s, SB_ENDSCROLL);
            return reinterpret_cast<MRESULT>(TRUE);
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pevrold::platform::controls
