#include "platform/wm/input.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/display_host.h"
#include "platform/wm/state.h"

namespace pevrold::platform {
namespace {

// Input the program has not read yet is bounded: a display that reports more than this before the
// program comes to read it loses the rest, as keys typed into a program that hangs are lost.
constexpr std::size_t kInputCapacity = 128;

// Every visible window under the point, the front-most first: a window's children front to back,
// each after the windows inside it, and the window after all its children. A window that passes
// the pointer on thus hands it to what lies beneath it: a sibling behind it, or its parent.
void CollectUnder(wm::State& state, wm::Window& window, POINTL point, std::vector<HWND>& out) {
    for (HWND child : window.children) {
        wm::Window* c = state.Find(child);
        if (c != nullptr && (c->style & WS_VISIBLE) != 0 && point.x >= c->x && point.y >= c->y &&
            point.x < c->x + c->cx && point.y < c->y + c->cy) {
            CollectUnder(state, *c, POINTL{point.x - c->x, point.y - c->y}, out);
            out.push_back(c->hwnd);
        }
    }
}

// The windows under a desktop point, the front-most and deepest first, then each parent up to
// the top-level window; the capture alone when there is one. Under the lock.
std::vector<HWND> WindowsUnder(wm::State& state, LONG x, LONG y, HWND top) {
    if (state.capture != 0) {
        return {state.capture};
    }
    std::vector<HWND> under;
    if (top != 0) {
        // Only what lies inside the window the host named.
        wm::Window* t = state.Find(top);
        if (t != nullptr && (t->style & WS_VISIBLE) != 0) {
            const POINTL origin = state.ScreenOrigin(top);
            const POINTL local{x - origin.x, y - origin.y};
            if (local.x >= 0 && local.y >= 0 && local.x < t->cx && local.y < t->cy) {
                CollectUnder(state, *t, local, under);
                under.push_back(top);
            }
        }
        return under;
    }
    if (wm::Window* desktop = state.Find(state.desktop)) {
        CollectUnder(state, *desktop, POINTL{x, y}, under);
    }
    return under;
}

bool TakesInput(HWND hwnd) {
    wm::State& state = wm::TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.TakesInput(hwnd);
}

POINTL LocalPoint(HWND hwnd, LONG x, LONG y) {
    wm::State& state = wm::TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    const POINTL origin = state.ScreenOrigin(hwnd);
    return POINTL{x - origin.x, y - origin.y};
}

MPARAM PointParam(POINTL point) {
    return MPFROM2SHORT(static_cast<USHORT>(point.x), static_cast<USHORT>(point.y));
}

// The window a mouse event at a desktop point goes to (in top alone when a top-level window is
// named): the capture, or the first window of those under the point that is enabled and does not
// pass the pointer on (WM_HITTEST answering HT_TRANSPARENT); 0 when an answer of HT_DISCARD or
// HT_ERROR drops the event or nothing takes it. *hit is the answer.
HWND MouseTarget(LONG x, LONG y, HWND top, USHORT* hit) {
    wm::State& state = wm::TheState();
    std::vector<HWND> candidates;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        candidates = WindowsUnder(state, x, y, top);
    }
    *hit = HT_NORMAL;
    if (candidates.size() == 1 && WinQueryCapture(HWND_DESKTOP) == candidates[0]) {
        return candidates[0];
    }
    HWND skipTo = 0;
    for (HWND hwnd : candidates) {
        if (skipTo != 0 && hwnd != skipTo) {
            continue;
        }
        skipTo = 0;
        if (!TakesInput(hwnd)) {
            // A disabled window leaves the pointer to its parent; inside a disabled dialog or
            // frame nothing takes it.
            skipTo = WinQueryWindow(hwnd, QW_PARENT);
            continue;
        }
        *hit =
            SHORT1FROMMR(WinSendMsg(hwnd, WM_HITTEST, PointParam(LocalPoint(hwnd, x, y)), nullptr));
        if (*hit == HT_TRANSPARENT) {
            continue;
        }
        return *hit == HT_DISCARD || *hit == HT_ERROR ? 0 : hwnd;
    }
    return 0;
}

// What became of an event routed: posted to its window's queue, dropped (no window takes it),
// or left waiting because that queue is full.
enum class Routed { Posted, Dropped, QueueFull };

// Posts to the queue of the window's thread, with the input's time and point. Under the lock.
Routed PostInputLocked(wm::State& state, HWND target, const wm::InputEvent& event, ULONG msg,
                       MPARAM mp1, MPARAM mp2) {
    wm::Window* window = state.Find(target);
    wm::Queue* queue = window != nullptr ? state.queues.Find(window->hmq) : nullptr;
    if (queue == nullptr) {
        return Routed::Dropped;
    }
    return state.PostInput(*queue, target, msg, mp1, mp2, event.time, event.point)
               ? Routed::Posted
               : Routed::QueueFull;
}

Routed RouteMouse(const wm::InputEvent& event) {
    USHORT hit = HT_NORMAL;
    const HWND target = MouseTarget(event.point.x, event.point.y, event.top, &hit);
    if (target == 0) {
        return Routed::Dropped;
    }
    const POINTL local = LocalPoint(target, event.point.x, event.point.y);
    wm::State& state = wm::TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return PostInputLocked(state, target, event, event.msg, PointParam(local),
                           MPFROM2SHORT(hit, event.fsFlags));
}

// The wheel, as the old system's later versions delivered it: each notch three WM_VSCROLL lines
// (SB_LINEUP away from the user, SB_LINEDOWN towards), then SB_ENDSCROLL, with no scroll bar
// named in mp1, to the window a click at the point would reach. The event carries its lines;
// as many go as the window's queue has room for with their end, and the rest waits at the head
// of the input queue for its turn.
Routed RouteWheel(const wm::InputEvent& event) {
    USHORT hit = HT_NORMAL;
    const HWND target = MouseTarget(event.point.x, event.point.y, event.top, &hit);
    const auto lines = static_cast<LONG>(LONGFROMMP(event.mp1));
    if (target == 0 || lines == 0) {
        return Routed::Dropped;
    }
    wm::State& state = wm::TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    wm::Window* window = state.Find(target);
    wm::Queue* queue = window != nullptr ? state.queues.Find(window->hmq) : nullptr;
    if (queue == nullptr) {
        return Routed::Dropped;
    }
    const auto room =
        static_cast<LONG>(queue->capacity) - static_cast<LONG>(queue->messages.size());
    if (room < 2) {
        return Routed::QueueFull;
    }
    const LONG now = std::min(std::abs(lines), room - 1);
    const USHORT command = lines > 0 ? SB_LINEUP : SB_LINEDOWN;
    for (LONG i = 0; i < now; ++i) {
        PostInputLocked(state, target, event, WM_VSCROLL, nullptr, MPFROM2SHORT(0, command));
    }
    PostInputLocked(state, target, event, WM_VSCROLL, nullptr, MPFROM2SHORT(0, SB_ENDSCROLL));
    if (now < std::abs(lines)) {
        wm::InputEvent rest = event;
        if (rest.top != 0) {
            rest.point = rest.inTop;  // in its window's coordinates, as it was queued
        }
        rest.mp1 = MPFROMLONG(static_cast<ULONG>(lines > 0 ? lines - now : lines + now));
        state.input.push_front(rest);
    }
    return Routed::Posted;
}

// A key goes to the window with the focus, unless it cannot take input (it, or a window around
// it, is disabled or hidden).
Routed RouteKey(const wm::InputEvent& event) {
    wm::State& state = wm::TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    wm::Window* focus = state.Find(state.focus);
    if (focus == nullptr || !state.TakesInput(focus->hwnd)) {
        return Routed::Dropped;
    }
    return PostInputLocked(state, focus->hwnd, event, WM_CHAR, event.mp1, event.mp2);
}

// Puts an event at the end of the system's input queue; false when the queue is full. Every
// reader is woken, since which window the event is for is known only when it comes to be read.
bool QueueInput(wm::InputEvent event, bool pointerMoved) {
    wm::State& state = wm::TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.input.size() >= kInputCapacity) {
        return false;
    }
    if (pointerMoved) {
        if (event.top == 0) {
            state.pointerPos = event.point;
        }
    } else {
        event.point = state.pointerPos;
    }
    event.time = wm::MessageTime();
    if (event.msg == WM_MOUSEMOVE && !state.input.empty() &&
        state.input.back().msg == WM_MOUSEMOVE && state.input.back().top == event.top &&
        state.input.back().fsFlags == event.fsFlags) {
        // A move not yet read is overtaken by the next: the pointer is where it went last, and
        // a flood of moves while the program is busy cannot push out a release behind it.
        state.input.back() = event;
        return true;
    }
    state.input.push_back(event);
    state.queues.ForEach([](std::uint32_t, wm::Queue* queue) { wm::WakeReader(*queue); });
    return true;
}

}  // namespace

namespace wm {

void WakeInputWait() {
    if (DisplayHost* host = TheDisplayHost()) {
        host->WakeInputWait();
    }
}

bool RouteNextInput(State& state, std::unique_lock<std::mutex>& lock) {
    const TID me = CallingThread();
    if (state.input.empty() || state.routing || state.inputPending > 0 ||
        (state.inputHolder != 0 && state.inputHolder != me)) {
        return false;
    }
    const InputEvent queued = state.input.front();
    InputEvent event = queued;
    state.input.pop_front();
    if (event.top != 0) {
        // A point in a top-level window is placed on the desktop where the window stands when its
        // turn comes; for a window gone meanwhile only a capture can still take it.
        if (state.Find(event.top) != nullptr) {
            const POINTL origin = state.ScreenOrigin(event.top);
            event.inTop = event.point;
            event.point = POINTL{event.point.x + origin.x, event.point.y + origin.y};
            state.pointerPos = event.point;
        } else if (state.capture == 0) {
            return true;
        } else {
            event.top = 0;
            event.point = state.pointerPos;
        }
    }
    state.routing = true;
    lock.unlock();
    Routed routed = Routed::Dropped;
    if (event.msg == WM_CHAR) {
        routed = RouteKey(event);
    } else if (event.msg == WM_VSCROLL) {
        routed = RouteWheel(event);
    } else {
        routed = RouteMouse(event);
    }
    lock.lock();
    state.routing = false;
    if (routed == Routed::QueueFull) {
        state.input.push_front(queued);  // its turn again once the queue has room
        return false;
    }
    return true;
}

}  // namespace wm

bool PostKey(USHORT fsFlags, UCHAR repeat, UCHAR scan, USHORT ch, USHORT vk) {
    const ULONG mp1 = static_cast<ULONG>(fsFlags) | (static_cast<ULONG>(repeat) << 16) |
                      (static_cast<ULONG>(scan) << 24);
    wm::InputEvent event;
    event.msg = WM_CHAR;
    event.mp1 = MPFROMLONG(mp1);
    event.mp2 = MPFROM2SHORT(ch, vk);
    return QueueInput(event, false);
}

bool PostPointerMove(LONG x, LONG y, USHORT fsFlags) {
    wm::InputEvent event;
    event.msg = WM_MOUSEMOVE;
    event.point = POINTL{x, y};
    event.fsFlags = fsFlags;
    return QueueInput(event, true);
}

bool PostButton(int button, bool down, LONG x, LONG y, USHORT fsFlags) {
    static constexpr ULONG kDown[] = {WM_BUTTON1DOWN, WM_BUTTON2DOWN, WM_BUTTON3DOWN};
    static constexpr ULONG kUp[] = {WM_BUTTON1UP, WM_BUTTON2UP, WM_BUTTON3UP};
    if (button < 1 || button > 3) {
        return false;
    }
    wm::InputEvent event;
    event.msg = down ? kDown[button - 1] : kUp[button - 1];
    event.point = POINTL{x, y};
    event.fsFlags = fsFlags;
    return QueueInput(event, true);
}

bool PostWheel(LONG x, LONG y, LONG notches) {
    constexpr LONG kLinesPerNotch = 3;
    if (notches == 0) {
        return false;
    }
    wm::InputEvent event;
    event.msg = WM_VSCROLL;
    event.mp1 = MPFROMLONG(static_cast<ULONG>(notches * kLinesPerNotch));
    event.point = POINTL{x, y};
    return QueueInput(event, true);
}

bool PostPointerMoveIn(HWND top, LONG x, LONG y, USHORT fsFlags) {
    wm::InputEvent event;
    event.msg = WM_MOUSEMOVE;
    event.point = POINTL{x, y};
    event.top = top;
    event.fsFlags = fsFlags;
    return top != 0 && QueueInput(event, true);
}

bool PostButtonIn(HWND top, int button, bool down, LONG x, LONG y, USHORT fsFlags) {
    static constexpr ULONG kDown[] = {WM_BUTTON1DOWN, WM_BUTTON2DOWN, WM_BUTTON3DOWN};
    static constexpr ULONG kUp[] = {WM_BUTTON1UP, WM_BUTTON2UP, WM_BUTTON3UP};
    if (top == 0 || button < 1 || button > 3) {
        return false;
    }
    wm::InputEvent event;
    event.msg = down ? kDown[button - 1] : kUp[button - 1];
    event.point = POINTL{x, y};
    event.top = top;
    event.fsFlags = fsFlags;
    return QueueInput(event, true);
}

bool PostWheelIn(HWND top, LONG x, LONG y, LONG notches) {
    constexpr LONG kLinesPerNotch = 3;
    if (top == 0 || notches == 0) {
        return false;
    }
    wm::InputEvent event;
    event.msg = WM_VSCROLL;
    event.mp1 = MPFROMLONG(static_cast<ULONG>(notches * kLinesPerNotch));
    event.point = POINTL{x, y};
    event.top = top;
    return QueueInput(event, true);
}

}  // namespace pevrold::platform
