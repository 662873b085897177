// The scroll bar: a position within a range; keys, clicks and the wheel ask the owner to scroll.
// An arrow or the track held down asks again and again, as long as the pointer stays on it.
#include <algorithm>

#include "platform/controls/control_procs.h"
#include "platform/controls/control_state.h"
#include "platform/controls/paint.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {
namespace {

constexpr ULONG kRepeatTimer = 0x8102;

struct ScrollState {
    SHORT position = 0;
    SHORT first = 0;
    SHORT last = 0;
    bool dragging = false;  // the thumb held with button 1
    bool holding = false;   // an arrow or the track held with button 1
    ScrollPart held = ScrollPart::LineBack;
};

bool IsVertical(HWND hwnd) {
    return (WinQueryWindowULong(hwnd, QWL_STYLE) & SBS_VERT) != 0;
}

void SetPosition(HWND hwnd, ScrollState& s, SHORT position) {
    // The bounds are sorted because std::clamp needs the lower one first, and a range may arrive
    // reversed.
    const SHORT clamped =
        std::clamp(position, std::min(s.first, s.last), std::max(s.first, s.last));
    // An owner that repeats the current position causes no repaint.
    if (clamped != s.position) {
        s.position = clamped;
        WinInvalidateRect(hwnd, nullptr, FALSE);
    }
}

// The owner does the scrolling and sets the position back. Slider commands carry the position
// the thumb was dragged to.
void Ask(HWND hwnd, const ScrollState&, USHORT command, SHORT position) {
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    // A bar without an owner drops the request, as nobody else would scroll for it.
    if (owner != 0) {
        WinSendMsg(owner, IsVertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
                   MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
                   MPFROM2SHORT(static_cast<USHORT>(position), command));
    }
}

// For commands other than a drag. The position is read at the time of the call, so an SB_ENDSCROLL
// sent after a line command already carries what the owner has set in reply.
void Ask(HWND hwnd, const ScrollState& s, USHORT command) {
    Ask(hwnd, s, command, s.position);
}

// A mouse position as pels along the bar's axis (from the left, or down from the top).
LONG AlongAxis(HWND hwnd, MPARAM mp1, RECTL& rect) {
    WinQueryWindowRect(hwnd, &rect);
    // The top row counts as 0: in a bar 100 high, y 99 gives 0 and y 0 gives 99. The SHORT casts
    // keep coordinates negative when a captured mouse leaves the window on the left or below.
    return IsVertical(hwnd) ? rect.yTop - 1 - static_cast<SHORT>(SHORT2FROMMP(mp1))
                            : static_cast<SHORT>(SHORT1FROMMP(mp1));
}

ScrollPart PartAt(HWND hwnd, const ScrollState& s, MPARAM mp1) {
    RECTL rect{};
    const LONG along = AlongAxis(hwnd, mp1, rect);
    return ScrollPartAt(ScrollGeometryOf(rect, IsVertical(hwnd), s.position, s.first, s.last),
                        along);
}

// The position that puts the thumb's middle under the pointer.
SHORT PositionAt(HWND hwnd, const ScrollState& s, MPARAM mp1) {
    RECTL rect{};
    const LONG along = AlongAxis(hwnd, mp1, rect);
    // Only the lengths of the arrows and the thumb are used here, and they don't depend on the
    // position, so first stands in for it.
    const ScrollGeometry g = ScrollGeometryOf(rect, IsVertical(hwnd), s.first, s.first, s.last);
    const LONG thumb = g.thumbEnd - g.thumbStart;
    const LONG track = g.length - 2 * g.arrow - thumb;
    // With no room for the thumb to move, or an empty or reversed range, the position stays as it
    // is and the division below is avoided.
    if (track <= 0 || s.last <= s.first) {
        return s.position;
    }
    // Adding half the track rounds to the nearest position. With arrows and thumb of 16 in a bar
    // of 100, the track is 52; a pointer at 44 gives offset 20, and for range 0 to 10 (200 + 26) /
    // 52 = 4.
    const LONG offset = std::clamp<LONG>(along - g.arrow - thumb / 2, 0, track);
    return static_cast<SHORT>(s.first +
                              (static_cast<long>(offset) * (s.last - s.first) + track / 2) / track);
}

MRESULT OnCreate(HWND hwnd) {
    WinSetWindowPtr(hwnd, kControlDataIndex, new ScrollState());
    // A zero reply to WM_CREATE lets the creation go on.
    return nullptr;
}

MRESULT OnDestroy(HWND hwnd, ScrollState* s) {
    delete s;
    // Clearing the pointer sends later messages down the default path in ScrollBarProc.
    WinSetWindowPtr(hwnd, kControlDataIndex, nullptr);
    return nullptr;
}

// mp1: the position; mp2: the first and the last position of the range.
MRESULT OnSetScrollBar(HWND hwnd, ScrollState& s, MPARAM mp1, MPARAM mp2) {
    s.first = static_cast<SHORT>(SHORT1FROMMP(mp2));
    s.last = static_cast<SHORT>(SHORT2FROMMP(mp2));
    s.position = s.first;
    SetPosition(hwnd, s, static_cast<SHORT>(SHORT1FROMMP(mp1)));
    // The thumb and the arrow colour depend on the range as well, so the bar is repainted even
    // when the position has not changed.
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT OnSetPos(HWND hwnd, ScrollState& s, MPARAM mp1) {
    SetPosition(hwnd, s, static_cast<SHORT>(SHORT1FROMMP(mp1)));
    return reinterpret_cast<MRESULT>(TRUE);
}

// The arrow keys along the bar scroll by a line, Page Up and Page Down by a page.
MRESULT OnChar(HWND hwnd, ScrollState& s, MPARAM mp1, MPARAM mp2) {
    const USHORT flags = SHORT1FROMMP(mp1);
    // Only presses of virtual keys scroll; releases and character keys take the default path.
    if ((flags & KC_KEYUP) || (flags & KC_VIRTUALKEY) == 0) {
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    const bool vertical = IsVertical(hwnd);
    switch (SHORT2FROMMP(mp2)) {
        case VK_UP:
        case VK_LEFT:
            // True when the key runs across the bar: Up on a horizontal bar or Left on a vertical
            // one is passed on.
            if ((SHORT2FROMMP(mp2) == VK_UP) != vertical) {
                return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
            }
            Ask(hwnd, s, SB_LINEUP);
            break;
        case VK_DOWN:
        case VK_RIGHT:
            if ((SHORT2FROMMP(mp2) == VK_DOWN) != vertical) {
                return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
            }
            Ask(hwnd, s, SB_LINEDOWN);
            break;
        case VK_PAGEUP:
            Ask(hwnd, s, SB_PAGEUP);
            break;
        case VK_PAGEDOWN:
            Ask(hwnd, s, SB_PAGEDOWN);
            break;
        default:
            return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    // Each handled key press is a complete scroll, closed at once instead of on release.
    Ask(hwnd, s, SB_ENDSCROLL);
    return reinterpret_cast<MRESULT>(TRUE);
}

void Repeat(HWND hwnd, LONG sysValue) {
    WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer,
                  static_cast<ULONG>(WinQuerySysValue(HWND_DESKTOP, sysValue)));
}

void AskFor(HWND hwnd, const ScrollState& s, ScrollPart part) {
    static constexpr USHORT kCommands[] = {SB_LINEUP, SB_PAGEUP, 0, SB_PAGEDOWN, SB_LINEDOWN};
    Ask(hwnd, s, kCommands[static_cast<int>(part)]);
}

// On the thumb a drag begins; on an arrow or the track the owner is asked to scroll, and asked
// again while the button stays down there, first after SV_FIRSTSCROLLRATE, then at every
// SV_SCROLLRATE.
MRESULT OnButton1Down(HWND hwnd, ScrollState& s, MPARAM mp1, MPARAM mp2) {
    WinDefWindowProc(hwnd, WM_BUTTON1DOWN, mp1, mp2);
    const ScrollPart part = PartAt(hwnd, s, mp1);
    WinSetCapture(HWND_DESKTOP, hwnd);
    if (part == ScrollPart::Thumb) {
        s.dragging = true;
        return reinterpret_cast<MRESULT>(TRUE);
    }
    s.holding = true;
    s.held = part;
    AskFor(hwnd, s, part);
    Repeat(hwnd, SV_FIRSTSCROLLRATE);
    return reinterpret_cast<MRESULT>(TRUE);
}

// The part held is asked for again while the pointer is on it: the track's page steps end when
// the thumb reaches the pointer.
MRESULT OnTimer(HWND hwnd, ScrollState& s, MPARAM mp1, MPARAM mp2) {
    if (SHORT1FROMMP(mp1) != kRepeatTimer) {
        return WinDefWindowProc(hwnd, WM_TIMER, mp1, mp2);
    }
    if (!s.holding) {
        WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer);
        return nullptr;
    }
    POINTL pointer{};
    WinQueryPointerPos(HWND_DESKTOP, &pointer);
    WinMapWindowPoints(HWND_DESKTOP, hwnd, &pointer, 1);
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    const MPARAM at = MPFROM2SHORT(static_cast<USHORT>(pointer.x), static_cast<USHORT>(pointer.y));
    if (WinPtInRect(0, &rect, &pointer) && PartAt(hwnd, s, at) == s.held) {
        AskFor(hwnd, s, s.held);
    }
    Repeat(hwnd, SV_SCROLLRATE);
    return nullptr;
}

// The wheel over the bar does what its arrows do.
MRESULT OnWheel(HWND hwnd, const ScrollState& s, MPARAM mp2) {
    const USHORT command = SHORT2FROMMP(mp2);
    if (command == SB_LINEUP || command == SB_LINEDOWN || command == SB_ENDSCROLL) {
        Ask(hwnd, s, command);
    }
    return nullptr;
}

MRESULT OnMouseMove(HWND hwnd, ScrollState& s, MPARAM mp1, MPARAM mp2) {
    if (s.dragging) {
        // The state is left alone during the drag; the thumb follows only if the owner sets the
        // position in reply.
        Ask(hwnd, s, SB_SLIDERTRACK, PositionAt(hwnd, s, mp1));
        return reinterpret_cast<MRESULT>(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2);
}

MRESULT OnButton1Up(HWND hwnd, ScrollState& s, MPARAM mp1, MPARAM mp2) {
    if (!s.dragging && !s.holding) {
        return WinDefWindowProc(hwnd, WM_BUTTON1UP, mp1, mp2);
    }
    WinSetCapture(HWND_DESKTOP, 0);
    if (s.dragging) {
        Ask(hwnd, s, SB_SLIDERPOSITION, PositionAt(hwnd, s, mp1));
    }
    WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer);
    s.dragging = false;
    s.holding = false;
    Ask(hwnd, s, SB_ENDSCROLL);
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT OnPaint(HWND hwnd, const ScrollState& s) {
    PaintScope paint(hwnd);
    PaintScrollBar(paint.hps(), paint.rect(), IsVertical(hwnd), s.position, s.first, s.last,
                   WinIsWindowEnabled(hwnd) != FALSE);
    return nullptr;
}

MRESULT OnEnable(HWND hwnd) {
    // Enabling or disabling changes the arrow colour and whether the thumb is drawn.
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return nullptr;
}

}  // namespace

MRESULT ScrollBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ScrollState* s = ControlStateOf<ScrollState>(hwnd);
    if (s == nullptr && msg != WM_CREATE) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    switch (msg) {
        case WM_QUERYACCESSIBLE:
            return AnswerAccessible(mp1, AccessibleKind::ScrollBar);
        case WM_CREATE:
            return OnCreate(hwnd);
        case WM_DESTROY:
            return OnDestroy(hwnd, s);
        case SBM_SETSCROLLBAR:
            return OnSetScrollBar(hwnd, *s, mp1, mp2);
        case SBM_SETPOS:
            return OnSetPos(hwnd, *s, mp1);
        case SBM_QUERYPOS:
            return MRFROMSHORT(static_cast<USHORT>(s->position));
        case SBM_QUERYRANGE:
            return MRFROM2SHORT(static_cast<USHORT>(s->first), static_cast<USHORT>(s->last));
        case SBM_SETTHUMBSIZE:
            return reinterpret_cast<MRESULT>(TRUE);
        case WM_CHAR:
            return OnChar(hwnd, *s, mp1, mp2);
        case WM_BUTTON1DOWN:
            return OnButton1Down(hwnd, *s, mp1, mp2);
        case WM_MOUSEMOVE:
            return OnMouseMove(hwnd, *s, mp1, mp2);
        case WM_BUTTON1UP:
            return OnButton1Up(hwnd, *s, mp1, mp2);
        case WM_TIMER:
            return OnTimer(hwnd, *s, mp1, mp2);
        case WM_VSCROLL:
        case WM_HSCROLL:
            return OnWheel(hwnd, *s, mp2);
        case WM_PAINT:
            return OnPaint(hwnd, *s);
        case WM_ENABLE:
            return OnEnable(hwnd);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pevrold::platform::controls
