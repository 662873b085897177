/*
 * Keeps the window manager's shared state: the window tree, the message queues, the system values
 * and each thread's last error. The single State is built on first use, with its system values set
 * before the two root windows that take their size from them. Its methods do no locking, so the
 * caller holds State::mutex around them; ApplyDisplayScale, SetWorkArea and WorkArea take that
 * mutex themselves and must not be called with it held. Windows refer to each other by handle and
 * are looked up again at every step up or down the tree. Posting and invalidating both end in
 * WakeReader, which gets the owning thread to look at its queue.
 */
#include "platform/wm/state.h"
#include "platform/base/rect.h"
#include "platform/wm/work_area.h"

#include <algorithm>
#include <cmath>

#include "platform/base/handle_tags.h"
#include "platform/dos/dos.h"
#include "platform/gpi/objects.h"
#include "platform/gpi/raster.h"
#include "platform/wm/display_scale.h"

namespace pevrold::platform::wm {
namespace {

// One per thread, so a failure on one thread does not replace the error another has yet to read; 0
// means none.
thread_local ERRORID tLastError = 0;

// Fills all SV_CSYSVALUES entries, with 0 for those not named here. These are the unscaled sizes,
// which ApplyDisplayScale starts from again on each call.
void DefaultSysValues(LONG* values) {
    std::fill(values, values + SV_CSYSVALUES, 0);
    values[SV_DBLCLKTIME] = 500;
    values[SV_CXDBLCLK] = 4;
    values[SV_CYDBLCLK] = 4;
    values[SV_CXSIZEBORDER] = 4;
    values[SV_CYSIZEBORDER] = 4;
    values[SV_ALARM] = 1;
    values[SV_CURSORRATE] = 530;
    values[SV_FIRSTSCROLLRATE] = 200;
    values[SV_SCROLLRATE] = 50;
    values[SV_CXSCREEN] = 1024;
    values[SV_CYSCREEN] = 768;
    values[SV_CXVSCROLL] = 16;
    values[SV_CYHSCROLL] = 16;
    values[SV_CYTITLEBAR] = 20;
    values[SV_CXBORDER] = 1;
    values[SV_CYBORDER] = 1;
    values[SV_CXDLGFRAME] = 3;
    values[SV_CYDLGFRAME] = 3;
    values[SV_CXICON] = 32;
    values[SV_CYICON] = 32;
    values[SV_CXPOINTER] = 32;
    values[SV_CYPOINTER] = 32;
    values[SV_CXMINMAXBUTTON] = 18;
    values[SV_CYMINMAXBUTTON] = 18;
}

// The desktop and object windows answer with the default procedure.
MRESULT DesktopProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

State::State()
    : windows(tags::kWindow),
      queues(tags::kQueue),
      anchors(tags::kAnchor),
      enumerations(tags::kEnumeration) {
    DefaultSysValues(sysValues);
    gpi::SetScreenSize(SIZEL{sysValues[SV_CXSCREEN], sysValues[SV_CYSCREEN]});
    // The standard classes; the controls' own procedures replace these placeholders when the
    // controls register. Every standard class keeps a pointer-sized QWL_USER word.
    for (PCSZ name : {WC_FRAME, WC_COMBOBOX, WC_BUTTON, WC_MENU, WC_STATIC, WC_ENTRYFIELD,
                      WC_LISTBOX, WC_SCROLLBAR, WC_TITLEBAR, WC_MLE}) {
        classes[name] = WindowClass{name, DesktopProc, CS_PUBLIC, 8};
    }
    // Has to follow the loop, which assigns whole WindowClass entries and would wipe the added
    // flag.
    classes[WC_FRAME].style |= CS_FRAME;

    PTIB tib = nullptr;
    PPIB pib = nullptr;
    DosGetInfoBlocks(&tib, &pib);
    auto makeRoot = [&](const char* className) {
        auto window = std::make_unique<Window>();
        window->className = className;
        window->proc = DesktopProc;
        window->style = WS_VISIBLE;
        window->cx = sysValues[SV_CXSCREEN];
        window->cy = sysValues[SV_CYSCREEN];
        window->pid = pib->pib_ulpid;
        const HWND hwnd = windows.Add(std::move(window));
        // The handle exists only once the table has taken the window, and the move has emptied the
        // local pointer, so the window is looked up to be told its own handle.
        windows.Find(hwnd)->hwnd = hwnd;
        return hwnd;
    };
    desktop = makeRoot("#32766");
    object = makeRoot("#32767");
}

Window* State::Find(HWND hwnd) {
    return windows.Find(Resolve(hwnd));
}

// A successful lookup leaves an earlier error as it was.
Window* State::FindOrFail(HWND hwnd) {
    Window* window = Find(hwnd);
    if (window == nullptr) {
        SetLastError(PMERR_INVALID_HWND);
    }
    return window;
}

// Any other handle comes back unchanged, whether or not a window has it; Find does that check.
HWND State::Resolve(HWND hwnd) const {
    if (hwnd == HWND_DESKTOP) {
        return desktop;
    }
    if (hwnd == HWND_OBJECT) {
        return object;
    }
    return hwnd;
}

Queue* State::CurrentQueue() {
    const TID self = CallingThread();
    Queue* found = nullptr;
    queues.ForEach([&](std::uint32_t, Queue* queue) {
        if (queue->tid == self) {
            found = queue;
        }
    });
    return found;
}

// A window directly under either root is its own top-level window. The roots themselves give 0.
HWND State::TopLevel(HWND hwnd) {
    Window* window = Find(hwnd);
    while (window != nullptr && window->parent != desktop && window->parent != object) {
        window = Find(window->parent);
    }
    return window != nullptr && window->hwnd != desktop && window->hwnd != object ? window->hwnd
                                                                                  : 0;
}

// The test starts at the window's parent, so a window is not its own descendant. The ancestor is
// resolved first because parent fields hold real handles, not HWND_DESKTOP or HWND_OBJECT.
bool State::IsDescendant(HWND hwnd, HWND ancestor) {
    ancestor = Resolve(ancestor);
    for (Window* window = Find(hwnd); window != nullptr; window = Find(window->parent)) {
        if (window->parent == ancestor) {
            return true;
        }
    }
    return false;
}

bool State::TakesInput(HWND hwnd) {
    Window* window = Find(hwnd);
    // Without this check a root would pass, since the loop below would end before testing
    // anything.
    if (window == nullptr || window->hwnd == desktop || window->hwnd == object) {
        return false;
    }
    for (; window != nullptr && window->hwnd != desktop && window->hwnd != object;
         window = Find(window->parent)) {
        if ((window->style & WS_VISIBLE) == 0 || (window->style & WS_DISABLED) != 0) {
            return false;
        }
    }
    return true;
}

// Adds up the positions on the way to the desktop: a child at (10, 20) in a frame at (100, 50)
// gives (110, 70). An unknown handle gives (0, 0).
POINTL State::ScreenOrigin(HWND hwnd) {
    POINTL origin{0, 0};
    for (Window* window = Find(hwnd); window != nullptr && window->hwnd != desktop;
         window = Find(window->parent)) {
        origin.x += window->x;
        origin.y += window->y;
    }
    return origin;
}

void State::Unlink(Window& window) {
    if (Window* parent = Find(window.parent)) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window.hwnd), siblings.end());
    }
    window.parent = 0;
}

// The parent must exist, as it is used without a check. The window is not taken off a former
// parent's list here; that is Unlink's part, and it comes first.
void State::Link(Window& window, HWND parentHandle, HWND insertBehind) {
    Window* parent = Find(parentHandle);
    window.parent = parent->hwnd;
    auto& siblings = parent->children;
    auto position = siblings.begin();
    if (insertBehind == HWND_BOTTOM) {
        position = siblings.end();
    } else if (insertBehind != HWND_TOP && insertBehind != 0) {
        auto behind = std::find(siblings.begin(), siblings.end(), insertBehind);
        // With children A, B, C, inserting behind B gives A, B, window, C. A handle that is not
        // among the siblings puts the window in front.
        position = behind == siblings.end() ? siblings.begin() : behind + 1;
    }
    siblings.insert(position, window.hwnd);
}

namespace {

bool PostTo(Queue& queue, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG time, POINTL ptl,
            bool input) {
    // A full queue refuses the message and keeps what it has; the caller sees false and the
    // thread's last error is set.
    if (queue.messages.size() >= queue.capacity) {
        SetLastError(PMERR_QUEUE_FULL);
        return false;
    }
    QMSG qmsg{};
    qmsg.hwnd = hwnd;
    qmsg.msg = msg;
    qmsg.mp1 = mp1;
    qmsg.mp2 = mp2;
    qmsg.time = time;
    qmsg.ptl = ptl;
    queue.messages.push_back(Queue::Posted{qmsg, input});
    WakeReader(queue);
    return true;
}

}  // namespace

bool State::Post(Queue& queue, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return PostTo(queue, hwnd, msg, mp1, mp2, MessageTime(), pointerPos, false);
}

bool State::PostInput(Queue& queue, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG time,
                      POINTL ptl) {
    if (!PostTo(queue, hwnd, msg, mp1, mp2, time, ptl, true)) {
        return false;
    }
    // Counted only once the message is really queued. A count for a refused message would never be
    // taken back, and input routing waits for the count to fall.
    ++inputPending;
    return true;
}

// Marks the part of rect inside the window, in the window's own coordinates, or the whole window
// for null. An area wholly outside changes nothing and wakes nobody. Repeated calls grow one
// bounding rectangle, which may cover more than the areas given.
void State::Invalidate(Window& window, const RECTL* rect, bool includeChildren) {
    const RECTL whole{0, 0, window.cx, window.cy};
    const RECTL area = Intersection(rect != nullptr ? *rect : whole, whole);
    if (IsEmpty(area)) {
        return;
    }
    window.invalidRect = window.invalid ? Union(window.invalidRect, area) : area;
    window.invalid = true;
    if (Queue* queue = queues.Find(window.hmq)) {
        WakeReader(*queue);
    }
    // A window that paints over its children (no WS_CLIPCHILDREN) or over the siblings in front
    // of it (no WS_CLIPSIBLINGS) makes them invalid too, so that they are painted again on top.
    if ((window.style & WS_CLIPSIBLINGS) == 0 && window.parent != desktop &&
        window.parent != object) {
        if (Window* parent = Find(window.parent)) {
            for (HWND sibling : parent->children) {
                // Children are listed front first, so those before this window are the ones in
                // front of it; the ones behind are not touched.
                if (sibling == window.hwnd) {
                    break;
                }
                Window* s = Find(sibling);
                if (s == nullptr || (s->style & WS_VISIBLE) == 0) {
                    continue;
                }
                // In the sibling's coordinates; it takes only what lies inside it.
                const RECTL overlap = Offset(area, window.x - s->x, window.y - s->y);
                // With the window at x 100, the sibling at x 130 and an area from 0 to 50, the
                // overlap is -30 to 20, which the call cuts to 0 to 20. The recursion ends because
                // it goes only to siblings further forward and to children.
                Invalidate(*s, &overlap, true);
            }
        }
    }
    // Unlike the siblings above, hidden children are marked as well.
    if (includeChildren || (window.style & WS_CLIPCHILDREN) == 0) {
        for (HWND child : window.children) {
            if (Window* c = Find(child)) {
                const RECTL childArea = Offset(area, -c->x, -c->y);
                Invalidate(*c, &childArea, true);
            }
        }
    }
}

void ApplyDisplayScale(double scale) {
    gpi::SetDisplayScale(scale);
    // Reads back the scale gpi holds, so that the sizes follow that one rather than the argument.
    const double applied = gpi::DisplayScale();
    LONG defaults[SV_CSYSVALUES];
    DefaultSysValues(defaults);
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (LONG index :
         {SV_CXSIZEBORDER, SV_CYSIZEBORDER, SV_CXVSCROLL, SV_CYHSCROLL, SV_CYTITLEBAR, SV_CXBORDER,
          SV_CYBORDER, SV_CXDLGFRAME, SV_CYDLGFRAME, SV_CXMINMAXBUTTON, SV_CYMINMAXBUTTON}) {
        // Scaling the defaults, not the current values, keeps repeated calls from compounding. At
        // 1.25 the title bar goes from 20 to 25 and a min/max button from 18 to 23 (22.5 rounded
        // away from zero).
        state.sysValues[index] = static_cast<LONG>(std::lround(defaults[index] * applied));
    }
}

void SetWorkArea(const RECTL& area) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.workArea = area;
}

RECTL WorkArea() {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    const RECTL& area = state.workArea;
    // An area without width or height, such as the initial all-zero one, means none was set, and
    // the whole screen is given instead.
    if (area.xRight > area.xLeft && area.yTop > area.yBottom) {
        return area;
    }
    return RECTL{0, 0, state.sysValues[SV_CXSCREEN], state.sysValues[SV_CYSCREEN]};
}

void WakeReader(Queue& queue) {
    queue.wake.notify_all();
    // A thread waking its own queue is running, not waiting for input, so the display's wait is
    // left alone.
    if (queue.tid != CallingThread()) {
        WakeInputWait();
    }
}

// Counts from the steady clock's epoch, not wall time, and the cast drops the high bits, so the
// value can wrap: compare times by their unsigned difference.
ULONG MessageTime() {
    return static_cast<ULONG>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
}

// The first call builds the state, safely even when threads race to it. State's constructor must
// therefore not call this function.
State& TheState() {
    static State state;
    return state;
}

TID CallingThread() {
    PTIB tib = nullptr;
    DosGetInfoBlocks(&tib, nullptr);
    return tib->tib_ptib2->tib2_ultid;
}

void SetLastError(ERRORID error) {
    tLastError = error;
}

}  // namespace pevrold::platform::wm

ERRORID WinGetLastError(HAB) {
    using pevrold::platform::wm::tLastError;
    const ERRORID error = tLastError;
    // Reading clears the error, so a second call without a new failure gives 0.
    tLastError = 0;
    return error;
}
