// Tracking a rectangle from the keyboard and with the pointer: WinTrackRect, which shows it
// inverted in a presentation space, and a window tracked as its own rectangle (TrackWindow). One
// modal loop serves both.
#include "platform/wm/tracking.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/base/display_host.h"
#include "platform/gpi/drawing.h"

namespace pevrold::platform::wm {
namespace {

using Show = std::function<void(const RECTL&)>;

enum class Outcome { Going, Kept, Cancelled };

struct Tracking {
    TRACKINFO& info;
    const Show& show;
    RECTL start;
    ULONG edges;     // the edges that follow
    POINTL pointer;  // where the pointer was last seen, on the desktop
    bool pressed;    // button 1 went down while tracking: its release ends it
};

// One axis of the rectangle: its two ends, and which of them follow.
struct Span {
    LONG& low;
    LONG& high;
    bool lowFollows;
    bool highFollows;
};

POINTL PointerNow() {
    POINTL at{0, 0};
    WinQueryPointerPos(HWND_DESKTOP, &at);
    return at;
}

// Keeps the span in the boundary's [first, last): wholly, or with at least a pel inside. A span
// that moves is shifted; an end that follows alone is stopped.
void Bound(Span s, LONG first, LONG last, ULONG fs) {
    const bool all = (fs & TF_ALLINBOUNDARY) != 0;
    const bool part = !all && (fs & TF_PARTINBOUNDARY) != 0;
    if (s.lowFollows && s.highFollows) {
        const LONG length = s.high - s.low;
        if (all) {
            s.low = std::max(first, std::min(s.low, last - length));
        } else if (part) {
            s.low = std::max(first + 1 - length, std::min(s.low, last - 1));
        }
        s.high = s.low + length;
        return;
    }
    if (s.lowFollows) {
        s.low = all ? std::max(s.low, first) : part ? std::min(s.low, last - 1) : s.low;
    }
    if (s.highFollows) {
        s.high = all ? std::min(s.high, last) : part ? std::max(s.high, first + 1) : s.high;
    }
}

// Keeps the length of a span that is being sized (one end follows) within [least, most].
void Limit(Span s, LONG least, LONG most) {
    if (s.lowFollows == s.highFollows) {
        return;
    }
    const LONG length = std::clamp(s.high - s.low, least, std::max(least, most));
    if (s.lowFollows) {
        s.low = s.high - length;
    } else {
        s.high = s.low + length;
    }
}

void Hold(TRACKINFO& info, ULONG edges) {
    RECTL& r = info.rclTrack;
    const Span across{r.xLeft, r.xRight, (edges & TF_LEFT) != 0, (edges & TF_RIGHT) != 0};
    const Span up{r.yBottom, r.yTop, (edges & TF_BOTTOM) != 0, (edges & TF_TOP) != 0};
    Bound(across, info.rclBoundary.xLeft, info.rclBoundary.xRight, info.fs);
    Bound(up, info.rclBoundary.yBottom, info.rclBoundary.yTop, info.fs);
    // The size limits come last: they are the window's own and always hold.
    Limit(across, info.ptlMinTrackSize.x, info.ptlMaxTrackSize.x);
    Limit(up, info.ptlMinTrackSize.y, info.ptlMaxTrackSize.y);
}

void Follow(Tracking& t, LONG dx, LONG dy) {
    RECTL& r = t.info.rclTrack;
    r.xLeft += (t.edges & TF_LEFT) != 0 ? dx : 0;
    r.xRight += (t.edges & TF_RIGHT) != 0 ? dx : 0;
    r.yBottom += (t.edges & TF_BOTTOM) != 0 ? dy : 0;
    r.yTop += (t.edges & TF_TOP) != 0 ? dy : 0;
    Hold(t.info, t.edges);
    t.show(r);
}

// Along an axis none of whose edges follows yet, an arrow picks the edge it points to; along one
// that has, it moves what follows by the keyboard step, once for each repeat.
void Arrow(Tracking& t, USHORT vk, LONG repeat) {
    const bool across = vk == VK_LEFT || vk == VK_RIGHT;
    if ((t.edges & (across ? (TF_LEFT | TF_RIGHT) : (TF_TOP | TF_BOTTOM))) == 0) {
        t.edges |= vk == VK_LEFT    ? TF_LEFT
                   : vk == VK_RIGHT ? TF_RIGHT
                   : vk == VK_UP    ? TF_TOP
                                    : TF_BOTTOM;
        return;
    }
    const LONG sign = vk == VK_LEFT || vk == VK_DOWN ? -1 : 1;
    const LONG step = sign * repeat * (across ? t.info.cxKeyboard : t.info.cyKeyboard);
    Follow(t, across ? step : 0, across ? 0 : step);
}

Outcome Key(Tracking& t, MPARAM mp1, MPARAM mp2) {
    const USHORT flags = SHORT1FROMMP(mp1);
    if ((flags & KC_KEYUP) != 0 || (flags & KC_VIRTUALKEY) == 0) {
        return Outcome::Going;
    }
    switch (const USHORT vk = SHORT2FROMMP(mp2)) {
        case VK_ENTER:
        case VK_NEWLINE:
            return Outcome::Kept;
        case VK_ESC:
            return Outcome::Cancelled;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            Arrow(t, vk, std::max<LONG>(CHAR3FROMMP(mp1), 1));
            return Outcome::Going;
        default:
            return Outcome::Going;
    }
}

void PointerMoved(Tracking& t) {
    const POINTL now = PointerNow();
    const LONG dx = now.x - t.pointer.x;
    const LONG dy = now.y - t.pointer.y;
    t.pointer = now;
    if ((dx != 0 || dy != 0) && t.edges != 0) {
        Follow(t, dx, dy);
    }
}

// A message taken from the queue while tracking: keys and the pointer are the tracking's, a
// command the queue reader made of a key (an accelerator, the menu keys, F1) does nothing, and
// anything else is dispatched.
Outcome Take(Tracking& t, HAB hab, QMSG& qmsg) {
    switch (qmsg.msg) {
        case WM_CHAR:
            return Key(t, qmsg.mp1, qmsg.mp2);
        case WM_MOUSEMOVE:
            PointerMoved(t);
            return Outcome::Going;
        case WM_BUTTON1DOWN:
        case WM_BUTTON1DBLCLK:
            t.pressed = true;
            return Outcome::Going;
        case WM_BUTTON1UP:
            return t.pressed ? Outcome::Kept : Outcome::Going;
        case WM_BUTTON2DOWN:
        case WM_BUTTON2UP:
        case WM_BUTTON2DBLCLK:
        case WM_BUTTON3DOWN:
        case WM_BUTTON3UP:
        case WM_BUTTON3DBLCLK:
            return Outcome::Going;
        case WM_COMMAND:
        case WM_SYSCOMMAND:
        case WM_HELP:
            if (SHORT1FROMMP(qmsg.mp2) == CMDSRC_ACCELERATOR) {
                return Outcome::Going;
            }
            break;
        default:
            break;
    }
    WinDispatchMsg(hab, &qmsg);
    return Outcome::Going;
}

// The modal loop: until a key or a click ends it, or `watched` goes (then FALSE, and nothing is
// put back). capture, when not 0, has the pointer meanwhile.
BOOL Track(HWND watched, HWND capture, TRACKINFO& info, const Show& show) {
    const HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
    Tracking t{info, show, info.rclTrack, info.fs & TF_MOVE, PointerNow(), false};
    if (capture != 0) {
        WinSetCapture(HWND_DESKTOP, capture);
    }
    show(info.rclTrack);
    Outcome outcome = Outcome::Going;
    while (outcome == Outcome::Going) {
        QMSG qmsg{};
        const bool more = WinGetMsg(hab, &qmsg, 0, 0, 0);
        if (WinCallMsgFilter(hab, &qmsg, MSGF_TRACK)) {
            continue;
        }
        if (!more) {
            // The loops around this one end as well.
            WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, qmsg.mp1, qmsg.mp2);
            outcome = Outcome::Cancelled;
            break;
        }
        outcome = Take(t, hab, qmsg);
        if (!WinIsWindow(0, watched)) {
            return FALSE;
        }
    }
    if (capture != 0 && WinQueryCapture(HWND_DESKTOP) == capture) {
        WinSetCapture(HWND_DESKTOP, 0);
    }
    if (outcome == Outcome::Cancelled) {
        info.rclTrack = t.start;
    }
    return outcome == Outcome::Kept ? TRUE : FALSE;
}

// The rectangle shown inverted in a presentation space; each new place first inverts the last one
// back.
class Outline {
  public:
    Outline(HPS hps, const TRACKINFO& info)
        : hps_(hps), cx_(std::max<LONG>(info.cxBorder, 1)), cy_(std::max<LONG>(info.cyBorder, 1)) {}
    void Show(const RECTL& r) {
        Erase();
        Invert(r);
        shown_ = r;
    }
    void Erase() {
        if (shown_) {
            Invert(*shown_);
            shown_.reset();
        }
    }

  private:
    void Invert(const RECTL& r) const {
        if (hps_ == 0 || r.xRight <= r.xLeft || r.yTop <= r.yBottom) {
            return;
        }
        // The sides do not overlap, so that no pel is inverted twice.
        const LONG bottom = std::min(r.yBottom + cy_, r.yTop);
        const LONG top = std::max(r.yTop - cy_, bottom);
        const LONG left = std::min(r.xLeft + cx_, r.xRight);
        const LONG right = std::max(r.xRight - cx_, left);
        RECTL sides[] = {{r.xLeft, r.yBottom, r.xRight, bottom},
                         {r.xLeft, top, r.xRight, r.yTop},
                         {r.xLeft, bottom, left, top},
                         {right, bottom, r.xRight, top}};
        for (RECTL& side : sides) {
            if (side.xRight > side.xLeft && side.yTop > side.yBottom) {
                WinInvertRect(hps_, &side);
            }
        }
    }

    HPS hps_;
    LONG cx_;
    LONG cy_;
    std::optional<RECTL> shown_;
};

}  // namespace

bool HostPlacesWindows() {
    const DisplayHost* host = TheDisplayHost();
    return host != nullptr && host->HostPlacesWindows();
}

BOOL TrackWindow(HWND hwnd, TRACKINFO& info) {
    if (HostPlacesWindows() || !WinIsWindow(0, hwnd)) {
        return FALSE;
    }
    const Show place = [hwnd](const RECTL& r) {
        WinSetWindowPos(hwnd, 0, r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom,
                        SWP_MOVE | SWP_SIZE);
    };
    const BOOL kept = Track(hwnd, hwnd, info, place);
    if (!kept && WinIsWindow(0, hwnd)) {
        place(info.rclTrack);  // back where it was
    }
    return kept;
}

}  // namespace pevrold::platform::wm

BOOL WinTrackRect(HWND hwnd, HPS hps, PTRACKINFO pti) {
    using namespace pevrold::platform::wm;
    if (pti == nullptr || !WinIsWindow(0, hwnd)) {
        return FALSE;
    }
    const bool desktop = WinQueryDesktopWindow(0, 0) == hwnd || hwnd == HWND_DESKTOP;
    Outline outline(hps, *pti);
    const BOOL kept =
        Track(hwnd, desktop ? 0 : hwnd, *pti, [&outline](const RECTL& r) { outline.Show(r); });
    outline.Erase();
    return kept;
}
