// Creating and destroying windows, the window tree and its enumeration.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/dos/dos.h"
#include "platform/gpi/surfaces.h"
#include "platform/wm/accessible.h"
#include "platform/wm/state.h"

using namespace pevrold::platform::wm;
using pevrold::platform::AccessEvent;
using pevrold::platform::AccessHookInstalled;
using pevrold::platform::NotifyAccess;

namespace {

// Applies the PARAM records of a PRESPARAMS block; a record that runs past the block ends it.
void ApplyPresParams(Window& window, const PRESPARAMS* params) {
    if (params == nullptr) {
        return;
    }
    const BYTE* data = reinterpret_cast<const BYTE*>(params->aparam);
    ULONG offset = 0;
    constexpr ULONG kHeader = 2 * sizeof(ULONG);
    // A record is read only when its whole header fits, so up to seven stray bytes at the end are
    // ignored.
    while (offset + kHeader <= params->cb) {
        ULONG id;
        ULONG cb;
        std::memcpy(&id, data + offset, sizeof id);
        std::memcpy(&cb, data + offset + sizeof id, sizeof cb);
        // Compared by subtraction, so that a huge cb cannot wrap a sum round to a small value. The
        // loop's condition keeps the right side from going below zero.
        if (cb > params->cb - offset - kHeader) {
            break;
        }
        const BYTE* value = data + offset + kHeader;
        auto& list = window.presParams;
        // A later record replaces an earlier one with the same id, so the list holds one value for
        // an id.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [id](const PresParam& p) { return p.id == id; }),
                   list.end());
        list.push_back(PresParam{id, std::vector<BYTE>(value, value + cb)});
        // A value of 5 bytes takes up 8 after its header.
        offset += kHeader + ((cb + 3) & ~3u);  // records are aligned to four bytes
    }
}

// The windows that destroying hwnd takes along, in the order they receive WM_DESTROY: first the
// windows it owns that are not its descendants, then the window, then its children front to back,
// each followed by its own.
void DestructionOrder(State& state, HWND hwnd, std::vector<HWND>& order) {
    // The caller holds state.mutex and passes a live window. A window can be reached both through
    // its owner and through its parent; this check lists it once and ends the recursion.
    if (std::find(order.begin(), order.end(), hwnd) != order.end()) {
        return;
    }
    std::vector<HWND> owned;
    state.windows.ForEach([&](std::uint32_t handle, Window* window) {
        // Descendants are left to the loop over the children below. A window already marked is
        // part of a destruction under way.
        if (window->owner == hwnd && !state.IsDescendant(handle, hwnd) && !window->destroying) {
            owned.push_back(handle);
        }
    });
    for (HWND other : owned) {
        DestructionOrder(state, other, order);
    }
    // A frame F with a child C that owns a dialog D with a button B gives the order D, B, F, C.
    order.push_back(hwnd);
    for (HWND child : state.Find(hwnd)->children) {
        DestructionOrder(state, child, order);
    }
}

// Takes a window and all below it out of the state, children first, and clears what still refers
// to it. The caller holds state.mutex.
void ReleaseWindow(State& state, HWND hwnd) {
    Window* window = state.Find(hwnd);
    // Expected, not an error: WinDestroyWindow's list names parents before their children, and
    // releasing the parent has already taken the children.
    if (window == nullptr) {
        return;
    }
    // A copy, because releasing a child unlinks it from this very list.
    for (HWND child : std::vector<HWND>(window->children)) {
        ReleaseWindow(state, child);
    }
    state.Unlink(*window);
    // Windows that outlive their owner become ownerless instead of keeping a dead handle.
    state.windows.ForEach([&](std::uint32_t, Window* other) {
        if (other->owner == hwnd) {
            other->owner = 0;
        }
    });
    if (state.focus == hwnd) {
        state.focus = 0;
    }
    if (state.active == hwnd) {
        state.active = 0;
    }
    if (state.capture == hwnd) {
        state.capture = 0;
    }
    // Every queue is searched, so that no timer is left to fire for a window that is gone.
    state.queues.ForEach([&](std::uint32_t, Queue* queue) {
        auto& timers = queue->timers;
        timers.erase(std::remove_if(timers.begin(), timers.end(),
                                    [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                     timers.end());
    });
    pevrold::platform::gpi::DropSurface(hwnd);  // a top-level window's pels
    DropAccelTableOf(hwnd);
    // Comes last: Unlink above needs the record, and from here on the handle finds nothing.
    state.windows.Remove(hwnd);
}

}  // namespace

// Works in two stages. The window is built, entered in the table and linked into the tree under
// state.mutex; then its procedure gets WM_CREATE, WM_SIZE and WM_SHOW with the mutex free. The
// procedure may call any function here, and these lock the same mutex, which is not recursive, so
// calling it under the lock would deadlock.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams) {
    State& state = TheState();
    HWND hwnd;
    PFNWP proc;
    CREATESTRUCT create{};
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* parent = state.Find(hwndParent);
        // An owner of 0 means none, but a parent must exist.
        if (parent == nullptr || (hwndOwner != 0 && state.Find(hwndOwner) == nullptr)) {
            SetLastError(PMERR_INVALID_HWND);
            return 0;
        }
        auto cls = pszClass != nullptr ? state.classes.find(pszClass) : state.classes.end();
        if (cls == state.classes.end()) {
            SetLastError(PMERR_INVALID_CLASS);
            return 0;
        }
        Queue* queue = state.CurrentQueue();
        if (queue == nullptr) {
            SetLastError(PMERR_NO_MSG_QUEUE);
            return 0;
        }
        auto window = std::make_unique<Window>();
        window->className = cls->second.name;
        window->proc = cls->second.proc;
        window->classStyle = cls->second.style;
        // Only these class bits pass into the window's own style; the full set stays in
        // classStyle.
        window->style =
            flStyle | (cls->second.style & (CS_CLIPCHILDREN | CS_CLIPSIBLINGS | CS_PARENTCLIP |
                                            CS_SAVEBITS | CS_SYNCPAINT));
        // Cut to 16 bits, as WinWindowFromID does when it compares: 0x10005 is stored as 5.
        // WM_CREATE still sees the full value.
        window->id = static_cast<USHORT>(id);
        // Kept as the real handle, since DestructionOrder and ReleaseWindow compare owners with
        // real handles.
        window->owner = state.Resolve(hwndOwner);
        window->x = x;
        window->y = y;
        window->cx = cx;
        window->cy = cy;
        window->text = pszName != nullptr ? pszName : "";
        window->words.assign(cls->second.cbWindowData, 0);
        // The window belongs to the queue and thread that create it.
        window->hmq = queue->hmq;
        window->tid = queue->tid;
        PPIB pib = nullptr;
        DosGetInfoBlocks(nullptr, &pib);
        window->pid = pib->pib_ulpid;
        // Done before WM_CREATE, so the procedure can already query the parameters there.
        ApplyPresParams(*window, static_cast<const PRESPARAMS*>(pPresParams));
        hwnd = state.windows.Add(std::move(window));
        if (hwnd == 0) {
            SetLastError(PMERR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        // The table owns the record after the move and the local pointer is empty, so the window
        // is looked up again.
        Window* raw = state.windows.Find(hwnd);
        raw->hwnd = hwnd;
        state.Link(*raw, parent->hwnd, hwndInsertBehind);
        // Copied out because the record must not be read once the lock is released.
        proc = raw->proc;
        // The values follow CREATESTRUCT's member order, cy before cx and y before x. Both strings
        // are the caller's pointers, not copies.
        create =
            CREATESTRUCT{pPresParams, pCtlData, id,      hwndInsertBehind, raw->owner,  cy, cx, y,
                         x,           flStyle,  pszName, pszClass,         parent->hwnd};
    }
    // A non-zero answer to WM_CREATE refuses the window.
    if (proc(hwnd, WM_CREATE, pCtlData, &create) != nullptr) {
        // Takes the usual way out, so a window that refuses its creation still receives
        // WM_DESTROY.
        WinDestroyWindow(hwnd);
        return 0;
    }
    if (!WinIsWindow(0, hwnd)) {
        return 0;  // destroyed during its own creation
    }
    // A window created with no size in either direction gets no WM_SIZE. The first parameter is
    // the old size, 0 by 0.
    if (cx != 0 || cy != 0) {
        WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(0, 0),
                   MPFROM2SHORT(static_cast<USHORT>(cx), static_cast<USHORT>(cy)));
    }
    if (flStyle & WS_VISIBLE) {
        WinSendMsg(hwnd, WM_SHOW, MPFROMSHORT(TRUE), nullptr);
        std::lock_guard<std::mutex> lock(state.mutex);
        // Looked up again because the procedure may have destroyed the window while handling
        // WM_SHOW.
        if (Window* window = state.Find(hwnd)) {
            state.Invalidate(*window, nullptr, true);
        }
    }
    NotifyAccess(AccessEvent::Created, hwnd);
    return hwnd;
}

// Three stages: under the mutex the list is fixed and its windows marked; without it the focus
// moves on and WM_DESTROY is sent; under it again the windows are released. They all keep their
// records until every one in the list has had its message, so a procedure can still query its
// children while it handles WM_DESTROY.
BOOL WinDestroyWindow(HWND hwnd) {
    State& state = TheState();
    std::vector<HWND> order;
    bool holdsFocus = false;
    bool focusInside = false;
    HWND focusTop = 0;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = state.Find(hwnd);
        if (window == nullptr || window->hwnd == state.desktop || window->hwnd == state.object ||
            window->destroying) {
            SetLastError(PMERR_INVALID_HWND);
            return FALSE;
        }
        DestructionOrder(state, window->hwnd, order);
        // Marked before the mutex is released: a second call for one of these windows, from its
        // own WM_DESTROY or from another thread, then fails instead of starting over.
        for (HWND h : order) {
            state.Find(h)->destroying = true;
        }
        // The handle passed in may be one that Find resolves; from here on the real one is needed
        // for comparisons.
        hwnd = window->hwnd;
        const HWND top = state.TopLevel(state.focus);
        // True when the whole top-level window with the focus goes, even if it is not hwnd:
        // closing a frame while the focus is in a dialog it owns counts. If only a panel inside a
        // surviving frame goes, focusInside is set instead.
        holdsFocus = top != 0 && std::find(order.begin(), order.end(), top) != order.end();
        focusTop = top;
        focusInside = !holdsFocus && state.focus != 0 &&
                      (state.focus == hwnd || state.IsDescendant(state.focus, hwnd));
    }
    // The activation leaves a top-level window that goes with the focus in it, as it leaves one
    // that is hidden; the focus leaves a child that goes with it for the next item, as it leaves
    // one that is disabled.
    if (holdsFocus) {
        ActivateInsteadOf(focusTop);
    } else if (focusInside) {
        MoveFocusFrom(hwnd);
    }
    // The events go out before WM_DESTROY, while the windows can still be queried.
    if (AccessHookInstalled()) {
        for (HWND h : order) {
            NotifyAccess(AccessEvent::Destroyed, h);
        }
    }
    for (HWND h : order) {
        WinSendMsg(h, WM_DESTROY, nullptr, nullptr);
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    for (HWND h : order) {
        ReleaseWindow(state, h);  // also anything created under them meanwhile
    }
    return TRUE;
}

HWND WinQueryDesktopWindow(HAB, HDC) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.desktop;
}

HWND WinQueryObjectWindow(HWND hwndDesktop) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Compared after resolving, so HWND_DESKTOP and the desktop's real handle both pass.
    if (state.Resolve(hwndDesktop) != state.desktop) {
        SetLastError(PMERR_INVALID_HWND);
        return 0;
    }
    return state.object;
}

BOOL WinIsWindow(HAB, HWND hwnd) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Sets no error: a dead handle is an ordinary answer here.
    return state.Find(hwnd) != nullptr ? TRUE : FALSE;
}

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    if (window == nullptr) {
        return 0;
    }
    Window* parent = state.Find(window->parent);
    const std::vector<HWND> none;
    // Without a parent the list is empty, self equals its end, and QW_NEXT and QW_PREV give 0.
    const std::vector<HWND>& siblings = parent != nullptr ? parent->children : none;
    auto self = std::find(siblings.begin(), siblings.end(), window->hwnd);
    switch (cmd) {
        case QW_PARENT:
            return window->parent;
        case QW_OWNER:
            return window->owner;
        case QW_FRAMEOWNER: {
            Window* owner = state.Find(window->owner);
            // An owner counts here only when it is a sibling, under the same parent.
            return owner != nullptr && owner->parent == window->parent ? owner->hwnd : 0;
        }
        case QW_NEXT:
            // Children run front to back, so with A, B, C the next after B is C, behind it, and
            // the previous is A. Past either end the answer is 0 without an error.
            return self != siblings.end() && self + 1 != siblings.end() ? *(self + 1) : 0;
        case QW_PREV:
            return self != siblings.end() && self != siblings.begin() ? *(self - 1) : 0;
        case QW_TOP:
            return window->children.empty() ? 0 : window->children.front();
        case QW_BOTTOM:
            return window->children.empty() ? 0 : window->children.back();
        default:
            SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
            return 0;
    }
}

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* parent = state.FindOrFail(hwndParent);
    if (parent == nullptr) {
        return 0;
    }
    for (HWND child : parent->children) {
        // Looks at direct children only, and the frontmost wins when ids repeat. The result of
        // Find is used unchecked because ReleaseWindow unlinks a window before removing it, so the
        // list names live windows.
        if (state.Find(child)->id == static_cast<USHORT>(id)) {
            return child;
        }
    }
    return 0;
}

BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.Find(hwnd);
    Window* parent = state.Find(hwndNewParent);
    // A window may not go under itself or one of its descendants: that would cut the branch off
    // the tree and close it into a loop.
    if (window == nullptr || parent == nullptr || window->hwnd == state.desktop ||
        window->hwnd == state.object || parent->hwnd == window->hwnd ||
        state.IsDescendant(parent->hwnd, window->hwnd)) {
        SetLastError(PMERR_INVALID_HWND);
        return FALSE;
    }
    state.Unlink(*window);
    // The window arrives in front of its new siblings.
    state.Link(*window, parent->hwnd, HWND_TOP);
    if (fRedraw) {
        state.Invalidate(*window, nullptr, true);
    }
    return TRUE;
}

BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.Find(hwnd);
    if (window == nullptr || window->hwnd == state.desktop || window->hwnd == state.object) {
        SetLastError(PMERR_INVALID_HWND);
        return FALSE;
    }
    if (hwndNewOwner == 0) {
        window->owner = 0;
        return TRUE;
    }
    // No owner chain may come back to the window: owners are followed upwards for input.
    for (Window* owner = state.Find(hwndNewOwner); owner != nullptr;
         owner = state.Find(owner->owner)) {
        // If B owns A, making A the owner of B is refused: the walk goes from A to B and meets the
        // window. It starts at the new owner itself, so a window cannot own itself either.
        if (owner->hwnd == window->hwnd) {
            SetLastError(PMERR_INVALID_HWND);
            return FALSE;
        }
    }
    // An unknown handle passes the loop without a single step and is turned away here.
    Window* owner = state.FindOrFail(hwndNewOwner);
    if (owner == nullptr) {
        return FALSE;
    }
    window->owner = owner->hwnd;
    return TRUE;
}

BOOL WinIsChild(HWND hwnd, HWND hwndParent) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // A dead handle gives FALSE with an error, two live but unrelated windows FALSE without one.
    if (state.Find(hwnd) == nullptr || state.Find(hwndParent) == nullptr) {
        SetLastError(PMERR_INVALID_HWND);
        return FALSE;
    }
    return state.IsDescendant(hwnd, hwndParent) ? TRUE : FALSE;
}

BOOL WinQueryWindowProcess(HWND hwnd, PPID ppid, TID* ptid) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    // Either pointer may be null when the caller wants just the other value.
    if (ppid != nullptr) {
        *ppid = window->pid;
    }
    if (ptid != nullptr) {
        *ptid = window->tid;
    }
    return TRUE;
}

HENUM WinBeginEnumWindows(HWND hwnd) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    if (window == nullptr) {
        return 0;
    }
    try {
        auto enumeration = std::make_unique<Enumeration>();
        // A copy, so windows created or reordered later do not disturb the walk. It stays in the
        // table until WinEndEnumWindows removes it.
        enumeration->windows = window->children;
        return state.enumerations.Add(std::move(enumeration));
    } catch (const std::bad_alloc&) {
        SetLastError(PMERR_NOT_ENOUGH_MEMORY);  // the walk's copy of the children
        return 0;
    }
}

HWND WinGetNextWindow(HENUM henum) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Enumeration* enumeration = state.enumerations.Find(henum);
    if (enumeration == nullptr) {
        SetLastError(PMERR_INVALID_HENUM);
        return 0;
    }
    // Windows destroyed since the enumeration began are skipped.
    while (enumeration->next < enumeration->windows.size()) {
        // The position moves on before the check, so a dead handle is passed once. With A, B, C
        // and B destroyed after A was returned, the next call gives C and the one after it 0.
        const HWND hwnd = enumeration->windows[enumeration->next++];
        if (state.Find(hwnd) != nullptr) {
            return hwnd;
        }
    }
    return 0;
}

BOOL WinEndEnumWindows(HENUM henum) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Null means that the handle names no enumeration.
    if (state.enumerations.Remove(henum) == nullptr) {
        SetLastError(PMERR_INVALID_HENUM);
        return FALSE;
    }
    return TRUE;
}

BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwndApp);
    // A help instance of 0 is accepted and clears the association.
    if (window == nullptr || (hwndHelpInstance != 0 && state.Find(hwndHelpInstance) == nullptr)) {
        return FALSE;
    }
    window->helpInstance = hwndHelpInstance;
    return TRUE;
}

HWND WinQueryHelpInstance(HWND hwndApp) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // The instance of the window or of the nearest owner that has one.
    for (Window* window = state.Find(hwndApp); window != nullptr;
         window = state.Find(window->owner)) {
        // Checked when used, because ReleaseWindow does not clear this field in other windows. A
        // dead instance is passed over and the search goes on with the owner; it ends because
        // WinSetOwner refuses circular chains.
        if (window->helpInstance != 0 && state.Find(window->helpInstance) != nullptr) {
            return window->helpInstance;
        }
    }
    return 0;
}
