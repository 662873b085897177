// Window positions, visibility, enabling and invalid areas.
#include <algorithm>
#include <mutex>

#include "platform/wm/accessible.h"
#include "platform/wm/state.h"

using namespace pevrold::platform::wm;
using pevrold::platform::AccessEvent;
using pevrold::platform::AccessHookInstalled;
using pevrold::platform::NotifyAccess;

namespace {

// Exactly one of SWP_SHOW and SWP_HIDE is in the result, which lets WinSetWindowPos read the
// earlier visibility from the old position's flags. It reflects the window's own style; hidden
// parents play no part.
ULONG StateFlags(const Window& window) {
    ULONG fl = (window.style & WS_VISIBLE) ? SWP_SHOW : SWP_HIDE;
    if (window.style & WS_MINIMIZED) {
        fl |= SWP_MINIMIZE;
    }
    if (window.style & WS_MAXIMIZED) {
        fl |= SWP_MAXIMIZE;
    }
    return fl;
}

// Copies the window's current state, so the caller must hold the lock. hwndInsertBehind stays 0,
// as the place in the z-order isn't looked up.
SWP PositionOf(const Window& window) {
    SWP swp{};
    swp.fl = StateFlags(window);
    swp.x = window.x;
    swp.y = window.y;
    swp.cx = window.cx;
    swp.cy = window.cy;
    swp.hwnd = window.hwnd;
    return swp;
}

}  // namespace

// The window may adjust the new position (WM_ADJUSTWINDOWPOS, unless SWP_NOADJUST); then the
// change is made and reported with WM_WINDOWPOSCHANGED, whose default processing sends WM_SIZE,
// WM_MOVE and WM_SHOW.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    State& state = TheState();
    SWP swp{};
    {
        // The lock is held in two separate stretches, with the adjust message between them. A
        // window procedure may call back into functions that take the same mutex, and std::mutex
        // can't be locked again by its holder.
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = state.Find(hwnd);
        if (window == nullptr || window->hwnd == state.desktop || window->hwnd == state.object) {
            SetLastError(PMERR_INVALID_HWND);
            return FALSE;
        }
        // The SWP members run in the order fl, cy, cx, y, x, so the values are listed in reverse
        // of the parameters.
        swp = SWP{fl, cy, cx, y, x, hwndInsertBehind, window->hwnd, 0, 0};
        hwnd = window->hwnd;
    }
    // A frame decides where it goes when it is minimized, maximized or restored.
    if ((fl & SWP_NOADJUST) == 0 &&
        (fl & (SWP_MOVE | SWP_SIZE | SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE)) != 0) {
        // The receiver may rewrite any member of swp, the flags included; what is applied below
        // comes from swp and not from the parameters.
        WinSendMsg(hwnd, WM_ADJUSTWINDOWPOS, &swp, nullptr);
    }
    SWP changed[2];
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // The window is looked up again because the pointer from the first stretch may have gone
        // stale while the lock was released.
        Window* window = state.Find(hwnd);
        if (window == nullptr) {
            return FALSE;  // destroyed while adjusting
        }
        // This snapshot must be taken before the first change: the size comparison, the uncovered
        // area and the reported old position all depend on it.
        const SWP old = PositionOf(*window);
        fl = swp.fl;
        // When several of these flags are given, minimizing wins over maximizing and that over
        // restoring. They change style bits alone; coordinates change just when SWP_MOVE or
        // SWP_SIZE is set as well.
        if (fl & SWP_MINIMIZE) {
            window->style = (window->style | WS_MINIMIZED) & ~WS_MAXIMIZED;
        } else if (fl & SWP_MAXIMIZE) {
            window->style = (window->style | WS_MAXIMIZED) & ~WS_MINIMIZED;
        } else if (fl & SWP_RESTORE) {
            window->style &= ~(WS_MINIMIZED | WS_MAXIMIZED);
        }
        if (fl & SWP_MOVE) {
            window->x = swp.x;
            window->y = swp.y;
        }
        if (fl & SWP_SIZE) {
            // A negative size is stored as 0, so a cx of -5 leaves a window of no width.
            window->cx = std::max(swp.cx, 0);
            window->cy = std::max(swp.cy, 0);
        }
        // Placing a window behind itself is ignored, since it would be unlinked before its own
        // place was looked for. The parent's handle is read before Unlink, so Link doesn't depend
        // on what Unlink leaves in the window.
        if ((fl & SWP_ZORDER) && state.Find(window->parent) != nullptr &&
            swp.hwndInsertBehind != window->hwnd) {
            const HWND parent = window->parent;
            state.Unlink(*window);
            state.Link(*window, parent, swp.hwndInsertBehind);
        }
        // SWP_SHOW takes precedence when both flags are set.
        if (fl & SWP_SHOW) {
            window->style |= WS_VISIBLE;
        } else if (fl & SWP_HIDE) {
            window->style &= ~WS_VISIBLE;
        }
        const bool sizeChanged = old.cx != window->cx || old.cy != window->cy;
        // A plain move doesn't invalidate the window itself: its contents stay the same and just
        // its place changes. A new size, showing or a z-order change invalidates it together with
        // its children.
        if ((fl & SWP_NOREDRAW) == 0 && (sizeChanged || (fl & (SWP_SHOW | SWP_ZORDER)) != 0)) {
            state.Invalidate(*window, nullptr, true);
        }
        if ((fl & (SWP_MOVE | SWP_SIZE | SWP_HIDE)) != 0 && (fl & SWP_NOREDRAW) == 0) {
            // What the window covered before shows its parent again.
            if (Window* parent = state.Find(window->parent)) {
                // The old rectangle is already in the parent's coordinates. A window that was at
                // (10, 10) with size 50 by 30 invalidates {10, 10, 60, 40} in its parent, wherever
                // it has moved to.
                RECTL uncovered{old.x, old.y, old.x + old.cx, old.y + old.cy};
                state.Invalidate(*parent, &uncovered, false);
            }
        }
        // The new position carries the flags that were applied, while the old one keeps the state
        // flags from PositionOf. The receiver can therefore tell what was asked for from what held
        // before.
        changed[0] = PositionOf(*window);
        changed[0].fl = fl;
        changed[0].hwndInsertBehind = swp.hwndInsertBehind;
        changed[1] = old;
    }
    // Sent with the lock released. The two-element array lives on this stack frame, new position
    // first, so it is valid just for the duration of the call.
    WinSendMsg(hwnd, WM_WINDOWPOSCHANGED, changed, nullptr);
    const bool wasShown = (changed[1].fl & SWP_SHOW) != 0;
    // Notices go out on a real change of visibility: hiding a hidden window or showing a shown one
    // reports nothing. A hidden window must not keep the focus, so it is moved on from there.
    if (wasShown && (changed[0].fl & SWP_HIDE) != 0) {
        NotifyAccess(AccessEvent::Hidden, hwnd);
        MoveFocusFrom(hwnd);
    } else if (!wasShown && (changed[0].fl & SWP_SHOW) != 0) {
        NotifyAccess(AccessEvent::Shown, hwnd);
    }
    // A top-level window asked to be activated becomes the active window, when it can take
    // input: shown and enabled.
    if ((fl & SWP_ACTIVATE) != 0 &&
        WinQueryWindow(hwnd, QW_PARENT) == WinQueryDesktopWindow(0, 0) &&
        WinIsWindowVisible(hwnd) && WinIsWindowEnabled(hwnd) &&
        WinQueryActiveWindow(HWND_DESKTOP) != hwnd) {
        // Activation comes last because the visibility test must see the new style, and because
        // the queries in the condition take the lock themselves.
        WinSetActiveWindow(HWND_DESKTOP, hwnd);
    }
    return TRUE;
}

// Without SWP_MOVE, SWP_SIZE or SWP_ZORDER the zeros are not applied, and no WM_ADJUSTWINDOWPOS is
// sent for a plain show or hide.
BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
    return WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    if (pswp == nullptr) {
        SetLastError(PMERR_INVALID_PARAMETERS);
        return FALSE;
    }
    *pswp = PositionOf(*window);
    return TRUE;
}

// The rectangle is in the window's own coordinates, so its lower-left corner is (0, 0) wherever
// the window stands.
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    if (prclDest == nullptr) {
        SetLastError(PMERR_INVALID_PARAMETERS);
        return FALSE;
    }
    *prclDest = RECTL{0, 0, window->cx, window->cy};
    return TRUE;
}

BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.Find(hwndFrom) == nullptr || state.Find(hwndTo) == nullptr) {
        SetLastError(PMERR_INVALID_HWND);
        return FALSE;
    }
    // A null array is accepted when the count is 0; the call then succeeds and changes nothing.
    if (cwpt < 0 || (cwpt > 0 && prgptl == nullptr)) {
        SetLastError(PMERR_INVALID_PARAMETERS);
        return FALSE;
    }
    // Both origins are taken in screen coordinates and their difference is added to the points.
    // From a window at (100, 50) to one at (30, 20), the point (5, 5) becomes (75, 35).
    const POINTL from = state.ScreenOrigin(hwndFrom);
    const POINTL to = state.ScreenOrigin(hwndTo);
    for (LONG i = 0; i < cwpt; ++i) {
        prgptl[i].x += from.x - to.x;
        prgptl[i].y += from.y - to.y;
    }
    return TRUE;
}

HWND WinWindowFromPoint(HWND hwnd, PPOINTL pptl, BOOL fChildren) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.Find(hwnd);
    if (window == nullptr || pptl == nullptr) {
        SetLastError(PMERR_INVALID_HWND);
        return 0;
    }
    POINTL point = *pptl;
    // The point is in hwnd's coordinates, and the right and top edges lie outside. A point outside
    // hwnd gives 0 without an error being set.
    if (point.x < 0 || point.y < 0 || point.x >= window->cx || point.y >= window->cy) {
        return 0;
    }
    // The front-most visible child under the point, and with fChildren its descendants.
    for (bool descended = true; descended;) {
        descended = false;
        for (HWND child : window->children) {
            Window* c = state.Find(child);
            if ((c->style & WS_VISIBLE) != 0 && point.x >= c->x && point.y >= c->y &&
                point.x < c->x + c->cx && point.y < c->y + c->cy) {
                // The point is moved into the child's coordinates before the search goes on in its
                // children: (25, 15) over a child at (10, 10) becomes (15, 5). The loop ends at
                // the first level where no visible child holds the point.
                point.x -= c->x;
                point.y -= c->y;
                window = c;
                descended = fChildren != FALSE;
                if (!fChildren) {
                    return c->hwnd;
                }
                break;
            }
        }
    }
    return window->hwnd;
}

BOOL WinIsWindowVisible(HWND hwnd) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    // One hidden window on the way up is enough for FALSE, so a window with WS_VISIBLE inside a
    // hidden parent isn't visible. Being covered or outside the parent doesn't matter here.
    for (; window != nullptr; window = state.Find(window->parent)) {
        if ((window->style & WS_VISIBLE) == 0) {
            return FALSE;
        }
    }
    return TRUE;
}

// Visible, inside the desktop (not the object window), with some of it inside every parent.
BOOL WinIsWindowShowing(HWND hwnd) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    RECTL area{0, 0, window->cx, window->cy};
    while (window->hwnd != state.desktop) {
        if ((window->style & WS_VISIBLE) == 0 || (window->style & WS_MINIMIZED) != 0) {
            return FALSE;
        }
        Window* parent = state.Find(window->parent);
        if (parent == nullptr || parent->hwnd == state.object) {
            return FALSE;
        }
        // The area is carried up one level at a time and cut to the parent. A 50 by 30 window at
        // (-20, 0) in a 100 by 100 parent gives {-20, 0, 30, 30}, cut to {0, 0, 30, 30}. A window
        // with no width or height fails the test below; siblings lying in front are not
        // considered.
        area = RECTL{area.xLeft + window->x, area.yBottom + window->y, area.xRight + window->x,
                     area.yTop + window->y};
        area.xLeft = std::max(area.xLeft, 0);
        area.yBottom = std::max(area.yBottom, 0);
        area.xRight = std::min(area.xRight, parent->cx);
        area.yTop = std::min(area.yTop, parent->cy);
        if (area.xLeft >= area.xRight || area.yBottom >= area.yTop) {
            return FALSE;
        }
        window = parent;
    }
    return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    // Looks at the window's own style alone; a disabled parent doesn't change the answer.
    return (window->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
    State& state = TheState();
    bool changed;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = state.FindOrFail(hwnd);
        if (window == nullptr) {
            return FALSE;
        }
        const bool wasEnabled = (window->style & WS_DISABLED) == 0;
        // Repeating the present state returns TRUE but causes no repaint, no WM_ENABLE and no
        // notice.
        changed = wasEnabled != (fEnable != FALSE);
        if (fEnable) {
            window->style &= ~WS_DISABLED;
        } else {
            window->style |= WS_DISABLED;
        }
        if (changed) {
            state.Invalidate(*window, nullptr, true);
        }
        hwnd = window->hwnd;
    }
    // Runs after the lock is released, since the message and the calls that follow may need it. A
    // window that has just been disabled gives up the focus.
    if (changed) {
        WinSendMsg(hwnd, WM_ENABLE, MPFROMSHORT(fEnable ? TRUE : FALSE), nullptr);
        NotifyAccess(fEnable ? AccessEvent::Enabled : AccessEvent::Disabled, hwnd);
        if (!fEnable) {
            MoveFocusFrom(hwnd);
        }
    }
    return TRUE;
}

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    // The flag is set before Invalidate is called, so the request is made with updating already
    // on. Turning updates off merely stores the flag.
    window->updateEnabled = fEnable != FALSE;
    if (window->updateEnabled) {
        state.Invalidate(*window, nullptr, true);
    }
    return TRUE;
}

BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    state.Invalidate(*window, prcl, fIncludeChildren != FALSE);
    return TRUE;
}

// Only validating the whole window (or all that is invalid) clears the area; a part validated
// leaves the bounding rectangle as it is.
BOOL WinValidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    // The lambda receives itself as an argument because a lambda has no name to call itself by.
    // With whole set, prcl is null, and testing whole first keeps it from being read.
    auto validate = [&](auto&& self, Window& w, bool whole) -> void {
        const RECTL& u = w.invalidRect;
        if (whole || (prcl->xLeft <= u.xLeft && prcl->yBottom <= u.yBottom &&
                      prcl->xRight >= u.xRight && prcl->yTop >= u.yTop)) {
            // Clears the flag and leaves invalidRect as it was, so the rectangle has meaning just
            // while invalid is set. With {10, 10, 50, 50} invalid, validating {0, 0, 60, 60}
            // clears it, while {0, 0, 40, 60} doesn't reach the right edge and clears nothing.
            w.invalid = false;
        }
        if (fIncludeChildren) {
            for (HWND child : w.children) {
                self(self, *state.Find(child), whole);
            }
        }
    };
    validate(validate, *window, prcl == nullptr);
    return TRUE;
}

BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    // The flag decides, as a validated window still holds its last rectangle. Asking doesn't
    // validate the window, and a null prcl gives just the yes or no.
    if (prcl != nullptr) {
        *prcl = window->invalid ? window->invalidRect : RECTL{0, 0, 0, 0};
    }
    return window->invalid ? TRUE : FALSE;
}
