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

// The windows under a desktop point, the front-most and deepest first, then each parent up to
// the top-level window; the capture alone when there is one. Under the lock.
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

std::vector<HWND> WindowsUnder(wm::State& state, LONG x, LONG y) {
    if (state.capture != 0) {
        return {state.capture};
    }
    std::vector<HWND> under;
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

// The window a mouse message goes to: the capture, or the first window of those under the point
// that is enabled and does not pass the pointer on (WM_HITTEST answering HT_TRANSPARENT). An
// answer of HT_DISCARD or HT_ERROR drops the message.
bool PostMouse(ULONG msg, LONG x, LONG y, USHORT fsFlags) {
    wm::State& state = wm::TheState();
    std::vector<HWND> candidates;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.pointerPos = POINTL{x, y};
        candidates = WindowsUnder(state, x, y);
    }
    const bool captured = candidates.size() == 1 && WinQueryCapture(HWND_DESKTOP) == candidates[0];
    HWND target = 0;
    USHORT hit = HT_NORMAL;
    HWND skipTo = 0;
    for (HWND hwnd : candidates) {
        if (skipTo != 0 && hwnd != skipTo) {
            continue;
        }
        skipTo = 0;
        if (!captured && !TakesInput(hwnd)) {
            // A disabled window leaves the pointer to its parent; inside a disabled dialog or
            // frame nothing takes it.
            skipTo = WinQueryWindow(hwnd, QW_PARENT);
            continue;
        }
        hit = captured ? HT_NORMAL
                       : SHORT1FROMMR(WinSendMsg(hwnd, WM_HITTEST,
                                                 PointParam(LocalPoint(hwnd, x, y)), nullptr));
        if (hit == HT_TRANSPARENT) {
            continue;
        }
        if (hit == HT_DISCARD || hit == HT_ERROR) {
            return false;
        }
        target = hwnd;
        break;
    }
    if (target == 0) {
        return false;
    }
    const POINTL local = LocalPoint(target, x, y);
    std::lock_guard<std::mutex> lock(state.mutex);
    wm::Window* window = state.Find(target);
    wm::Queue* queue = window != nullptr ? state.queues.Find(window->hmq) : nullptr;
    if (queue == nullptr) {
        return false;
    }
    return state.Post(*queue, target, msg, PointParam(local), MPFROM2SHORT(hit, fsFlags));
}

}  // namespace

namespace wm {

void WakeInputWait() {
    if (DisplayHost* host = TheDisplayHost()) {
        host->WakeInputWait();
    }
}

}  // namespace wm

bool PostKey(USHORT fsFlags, UCHAR repeat, UCHAR scan, USHORT ch, USHORT vk) {
    wm::State& state = wm::TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    wm::Window* focus = state.Find(state.focus);
    if (focus == nullptr || !state.TakesInput(focus->hwnd)) {
        return false;  // a disabled or hidden window, or one in a disabled frame, takes no key
    }
    wm::Queue* queue = state.queues.Find(focus->hmq);
    if (queue == nullptr) {
        return false;
    }
    const ULONG mp1 = static_cast<ULONG>(fsFlags) | (static_cast<ULONG>(repeat) << 16) |
                      (static_cast<ULONG>(scan) << 24);
    return state.Post(*queue, focus->hwnd, WM_CHAR, MPFROMLONG(mp1), MPFROM2SHORT(ch, vk));
}

bool PostPointerMove(LONG x, LONG y, USHORT fsFlags) {
    return PostMouse(WM_MOUSEMOVE, x, y, fsFlags);
}

bool PostButton(int button, bool down, LONG x, LONG y, USHORT fsFlags) {
    static constexpr ULONG kDown[] = {WM_BUTTON1DOWN, WM_BUTTON2DOWN, WM_BUTTON3DOWN};
    static constexpr ULONG kUp[] = {WM_BUTTON1UP, WM_BUTTON2UP, WM_BUTTON3UP};
    if (button < 1 || button > 3) {
        return false;
    }
    return PostMouse(down ? kDown[button - 1] : kUp[button - 1], x, y, fsFlags);
}

bool PostWheel(LONG x, LONG y, LONG notches) {
    constexpr LONG kLinesPerNotch = 3;
    // The window a click at the point would reach, chosen as PostMouse chooses it.
    auto target = [x, y]() -> HWND {
        wm::State& state = wm::TheState();
        std::vector<HWND> candidates;
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            candidates = WindowsUnder(state, x, y);
        }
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
                skipTo = WinQueryWindow(hwnd, QW_PARENT);
                continue;
            }
            const USHORT hit = SHORT1FROMMR(
                WinSendMsg(hwnd, WM_HITTEST, PointParam(LocalPoint(hwnd, x, y)), nullptr));
            if (hit != HT_TRANSPARENT) {
                return hit == HT_DISCARD || hit == HT_ERROR ? 0 : hwnd;
            }
        }
        return 0;
    }();
    wm::State& state = wm::TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    wm::Window* window = state.Find(target);
    wm::Queue* queue = window != nullptr ? state.queues.Find(window->hmq) : nullptr;
    if (queue == nullptr || notches == 0) {
        return false;
    }
    const USHORT command = notches > 0 ? SB_LINEUP : SB_LINEDOWN;
    bool posted = true;
    for (LONG i = 0; i < kLinesPerNotch * std::abs(notches) && posted; ++i) {
        posted = state.Post(*queue, target, WM_VSCROLL, nullptr, MPFROM2SHORT(0, command));
    }
    return posted && state.Post(*queue, target, WM_VSCROLL, nullptr, MPFROM2SHORT(0, SB_ENDSCROLL));
}

}  // namespace pevrold::platform
