// Focus, activation, capture and the pointer.
//
// A focus change sends, in this order:
//   WM_FOCUSCHANGE (new, FALSE) to the window losing the focus;
//   WM_ACTIVATE (FALSE, old top) to its top-level window, when the top-level window changes
//     (the focus is still where it was, so the window can remember it);
//   WM_SETFOCUS (new, FALSE) to the window losing the focus;
//   - the focus and the active window change -
//   WM_SETFOCUS (old, TRUE) and then WM_FOCUSCHANGE (old, TRUE) to the window receiving it;
//   WM_ACTIVATE (TRUE, new top) to the new top-level window, which may move the focus on within
//     itself.
// A window destroyed on the way receives nothing further.
#include <atomic>
#include <mutex>

#include "platform/wm/accessible.h"
#include "platform/wm/state.h"

using namespace pevrold::platform::wm;
using pevrold::platform::AccessEvent;
using pevrold::platform::AccessHookInstalled;
using pevrold::platform::AccessNoticeHold;
using pevrold::platform::NotifyAccess;

namespace {

struct Change {
    HWND oldFocus = 0;
    HWND newFocus = 0;
    HWND oldTop = 0;
    HWND newTop = 0;
};

bool ResolveTarget(State& state, HWND hwndNewFocus, HWND& target) {
    if (hwndNewFocus == 0 || state.Resolve(hwndNewFocus) == state.desktop) {
        target = 0;  // no window has the focus
        return true;
    }
    Window* window = state.Find(hwndNewFocus);
    if (window == nullptr || window->hwnd == state.object) {
        SetLastError(PMERR_INVALID_HWND);
        return false;
    }
    target = window->hwnd;
    return true;
}

// The front-most top-level window that takes input and that `top` owns, directly or through
// windows it owns; 0 when there is none. Under the lock.
HWND FrontOwnedTakingInput(State& state, HWND top) {
    const Window* desktop = state.Find(state.desktop);
    if (desktop == nullptr) {
        return 0;
    }
    auto ownedBy = [&](HWND candidate) {
        for (int depth = 0; depth < 64 && candidate != 0; ++depth) {
            const Window* window = state.Find(candidate);
            const HWND owner = window != nullptr ? state.TopLevel(window->owner) : 0;
            if (owner == top) {
                return true;
            }
            candidate = owner;
        }
        return false;
    };
    for (const HWND child : desktop->children) {
        if (child != top && state.TakesInput(child) && ownedBy(child)) {
            return child;
        }
    }
    return 0;
}

}  // namespace

BOOL WinSetFocus(HWND hwndDesktop, HWND hwndNewFocus) {
    State& state = TheState();
    Change change;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.Resolve(hwndDesktop) != state.desktop) {
            SetLastError(PMERR_INVALID_HWND);
            return FALSE;
        }
        if (!ResolveTarget(state, hwndNewFocus, change.newFocus)) {
            return FALSE;
        }
        change.oldFocus = state.focus;
        if (change.oldFocus == change.newFocus) {
            return TRUE;
        }
        change.oldTop = state.TopLevel(change.oldFocus);
        change.newTop = state.TopLevel(change.newFocus);
    }
    const bool topChanges = change.oldTop != change.newTop;
    const AccessNoticeHold hold;  // what the windows do on the way is told after the focus
    if (change.oldFocus != 0) {
        WinSendMsg(change.oldFocus, WM_FOCUSCHANGE, MPFROMHWND(change.newFocus),
                   MPFROM2SHORT(FALSE, 0));
    }
    if (topChanges && change.oldTop != 0) {
        WinSetWindowULong(change.oldTop, QWL_HWNDFOCUSSAVE, change.oldFocus);
        WinSendMsg(change.oldTop, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(change.oldTop));
    }
    if (change.oldFocus != 0) {
        WinSendMsg(change.oldFocus, WM_SETFOCUS, MPFROMHWND(change.newFocus), MPFROMSHORT(FALSE));
    }
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (change.newFocus != 0 && state.Find(change.newFocus) == nullptr) {
            state.focus = 0;  // destroyed by one of the handlers above
            return FALSE;
        }
        state.focus = change.newFocus;
        if (topChanges) {
            if (Window* old = state.Find(change.oldTop)) {
                old->flags &= static_cast<USHORT>(~FF_ACTIVE);
            }
            if (Window* top = state.Find(change.newTop)) {
                top->flags |= FF_ACTIVE;
            }
            state.active = change.newTop;
        }
    }
    if (change.newFocus != 0) {
        WinSendMsg(change.newFocus, WM_SETFOCUS, MPFROMHWND(change.oldFocus), MPFROMSHORT(TRUE));
        WinSendMsg(change.newFocus, WM_FOCUSCHANGE, MPFROMHWND(change.oldFocus),
                   MPFROM2SHORT(TRUE, 0));
    }
    if (topChanges && change.newTop != 0) {
        WinSendMsg(change.newTop, WM_ACTIVATE, MPFROMSHORT(TRUE), MPFROMHWND(change.newTop));
    }
    if (AccessHookInstalled()) {
        // A handler above may have moved the focus on; that move told its own story.
        if (topChanges && WinQueryActiveWindow(HWND_DESKTOP) == change.newTop) {
            NotifyAccess(AccessEvent::ActiveChanged, change.newTop);
        }
        if (WinQueryFocus(HWND_DESKTOP) == change.newFocus) {
            NotifyAccess(AccessEvent::FocusChanged, change.newFocus);
        }
    }
    return TRUE;
}

HWND WinQueryFocus(HWND hwndDesktop) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.Resolve(hwndDesktop) != state.desktop) {
        SetLastError(PMERR_INVALID_HWND);
        return 0;
    }
    return state.focus;
}

// Activating a top-level window gives the focus back to the window that had it when the top-level
// window was last deactivated, if that is still one of its descendants, or else to the window.
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd) {
    State& state = TheState();
    HWND target;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.Resolve(hwndDesktop) != state.desktop) {
            SetLastError(PMERR_INVALID_HWND);
            return FALSE;
        }
        HWND top = state.TopLevel(hwnd);
        if (top == 0) {
            SetLastError(PMERR_INVALID_HWND);
            return FALSE;
        }
        if (!state.TakesInput(top)) {
            // A window a modal dialog holds takes no input: the dialog it waits for is activated
            // in its place, so that the keyboard never lands in a disabled window.
            if (const HWND holder = FrontOwnedTakingInput(state, top)) {
                top = holder;
            }
        }
        if (state.active == top) {
            return TRUE;
        }
        const HWND saved = state.Find(top)->focusSave;
        target = state.Find(saved) != nullptr && state.IsDescendant(saved, top) ? saved : top;
    }
    return WinSetFocus(HWND_DESKTOP, target);
}

HWND WinQueryActiveWindow(HWND hwndDesktop) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.Resolve(hwndDesktop) != state.desktop) {
        SetLastError(PMERR_INVALID_HWND);
        return 0;
    }
    return state.active;
}

BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.Resolve(hwndDesktop) != state.desktop) {
        SetLastError(PMERR_INVALID_HWND);
        return FALSE;
    }
    if (hwnd == 0) {
        state.capture = 0;
        return TRUE;
    }
    Window* window = state.Find(hwnd);
    if (window == nullptr || window->hwnd == state.desktop || window->hwnd == state.object) {
        SetLastError(PMERR_INVALID_HWND);
        return FALSE;
    }
    state.capture = window->hwnd;
    return TRUE;
}

HWND WinQueryCapture(HWND hwndDesktop) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.Resolve(hwndDesktop) == state.desktop ? state.capture : 0;
}

BOOL WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.Resolve(hwndDesktop) != state.desktop || pptl == nullptr) {
        SetLastError(PMERR_INVALID_HWND);
        return FALSE;
    }
    *pptl = state.pointerPos;
    return TRUE;
}

BOOL WinSetPointerPos(HWND hwndDesktop, LONG x, LONG y) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.Resolve(hwndDesktop) != state.desktop) {
        SetLastError(PMERR_INVALID_HWND);
        return FALSE;
    }
    state.pointerPos = POINTL{x, y};
    return TRUE;
}

BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptrNew) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.Resolve(hwndDesktop) != state.desktop) {
        SetLastError(PMERR_INVALID_HWND);
        return FALSE;
    }
    state.pointer = hptrNew;
    return TRUE;
}

HPOINTER WinQueryPointer(HWND hwndDesktop) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.Resolve(hwndDesktop) == state.desktop ? state.pointer : 0;
}

namespace pevrold::platform::wm {
namespace {

std::atomic<FocusSuccessor> gSuccessor{nullptr};

}  // namespace

void SetFocusSuccessor(FocusSuccessor successor) {
    gSuccessor = successor;
}

void ActivateInsteadOf(HWND top) {
    State& state = TheState();
    HWND next = 0;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        const Window* window = state.Find(top);
        const HWND owner = window != nullptr ? state.TopLevel(window->owner) : 0;
        if (owner != 0 && owner != top && state.TakesInput(owner) &&
            !state.Find(owner)->destroying) {
            next = owner;
        } else if (const Window* desktop = state.Find(state.desktop)) {
            for (const HWND other : desktop->children) {
                const Window* candidate = state.Find(other);
                if (other != top && candidate != nullptr && !candidate->destroying &&
                    candidate->className != "#4" && state.TakesInput(other)) {
                    next = other;  // the front-most: children go front to back
                    break;
                }
            }
        }
    }
    if (next != 0) {
        WinSetActiveWindow(HWND_DESKTOP, next);
    } else {
        WinSetFocus(HWND_DESKTOP, 0);
    }
}

void MoveFocusFrom(HWND hwnd) {
    State& state = TheState();
    HWND top = 0;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = state.Find(hwnd);
        if (window == nullptr || state.focus == 0 ||
            (state.focus != window->hwnd && !state.IsDescendant(state.focus, window->hwnd))) {
            return;
        }
        hwnd = window->hwnd;
        top = state.TopLevel(hwnd);
        // A disabled top-level window keeps the focus (no key reaches it); one that is hidden
        // gives it away.
        if (top == hwnd && (window->style & WS_VISIBLE) != 0) {
            return;
        }
    }
    if (top == hwnd) {
        ActivateInsteadOf(top);
        return;
    }
    WinSetFocus(HWND_DESKTOP, FocusAfter(hwnd));
}

HWND FocusAfter(HWND hwnd) {
    State& state = TheState();
    HWND top = 0;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        top = state.TopLevel(hwnd);
    }
    const FocusSuccessor successor = gSuccessor;
    HWND next = successor != nullptr ? successor(hwnd) : 0;
    std::lock_guard<std::mutex> lock(state.mutex);
    if (next == 0 || !state.TakesInput(next) || state.TopLevel(next) != top ||
        state.Resolve(next) == state.Resolve(hwnd) || state.IsDescendant(next, hwnd)) {
        next = state.TakesInput(top) ? top : 0;
    }
    return next;
}

bool WindowTakesInput(HWND hwnd) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.TakesInput(hwnd);
}

}  // namespace pevrold::platform::wm
