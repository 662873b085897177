#include "platform/wm/input.h"

#include <mutex>
#include <utility>

#include "platform/wm/state.h"

namespace pevrold::platform {
namespace {

std::mutex gWaitLock;
InputWait gWait;

// The window a mouse message at a desktop point goes to, and the point in its coordinates: the
// capture if there is one, else the front-most visible window under the point; a disabled window
// passes it to its nearest enabled ancestor.
bool MouseTarget(wm::State& state, LONG x, LONG y, HWND& target, POINTL& local) {
    HWND hwnd = state.capture;
    if (hwnd == 0) {
        wm::Window* window = state.Find(state.desktop);
        POINTL point{x, y};
        for (bool descended = true; descended;) {
            descended = false;
            for (HWND child : window->children) {
                wm::Window* c = state.Find(child);
                if ((c->style & WS_VISIBLE) != 0 && point.x >= c->x && point.y >= c->y &&
                    point.x < c->x + c->cx && point.y < c->y + c->cy) {
                    point.x -= c->x;
                    point.y -= c->y;
                    window = c;
                    descended = true;
                    break;
                }
            }
        }
        while (window != nullptr && (window->style & WS_DISABLED) != 0) {
            window = state.Find(window->parent);
        }
        if (window == nullptr || window->hwnd == state.desktop) {
            return false;
        }
        hwnd = window->hwnd;
    }
    const POINTL origin = state.ScreenOrigin(hwnd);
    local = POINTL{x - origin.x, y - origin.y};
    target = hwnd;
    return true;
}

bool PostMouse(ULONG msg, LONG x, LONG y, USHORT fsFlags) {
    wm::State& state = wm::TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.pointerPos = POINTL{x, y};
    HWND target = 0;
    POINTL local{};
    if (!MouseTarget(state, x, y, target, local)) {
        return false;
    }
    wm::Queue* queue = state.queues.Find(state.Find(target)->hmq);
    if (queue == nullptr) {
        return false;
    }
    return state.Post(*queue, target, msg,
                      MPFROM2SHORT(static_cast<USHORT>(local.x), static_cast<USHORT>(local.y)),
                      MPFROM2SHORT(HT_NORMAL, fsFlags));
}

}  // namespace

InputWait SetInputWait(InputWait wait) {
    std::lock_guard<std::mutex> lock(gWaitLock);
    std::swap(gWait, wait);
    return wait;
}

namespace wm {

// The installed wait, for the queue reader.
InputWait CurrentInputWait() {
    std::lock_guard<std::mutex> lock(gWaitLock);
    return gWait;
}

}  // namespace wm

bool PostKey(USHORT fsFlags, UCHAR repeat, UCHAR scan, USHORT ch, USHORT vk) {
    wm::State& state = wm::TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    wm::Window* focus = state.Find(state.focus);
    if (focus == nullptr) {
        return false;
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

}  // namespace pevrold::platform
