// Anchor blocks, queues, sending and posting, the queue reader, hooks and timers.
#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/base/display_host.h"
#include "platform/dos/dos.h"
#include "platform/wm/accessible.h"
#include "platform/wm/state.h"

using namespace pevrold::platform::wm;
using Clock = std::chrono::steady_clock;

namespace {

constexpr LONG kDefaultQueueSize = 32;

// A message matches a filter when it is for hwndFilter or one of its descendants (0: any window)
// and its number lies in [first, last] (both 0: any; first > last: outside (last, first)).
bool Matches(State& state, const QMSG& qmsg, HWND hwndFilter, ULONG first, ULONG last) {
    if (hwndFilter != 0 && qmsg.hwnd != state.Resolve(hwndFilter) &&
        !state.IsDescendant(qmsg.hwnd, hwndFilter)) {
        return false;
    }
    if (first == 0 && last == 0) {
        return true;
    }
    if (first <= last) {
        return qmsg.msg >= first && qmsg.msg <= last;
    }
    return qmsg.msg >= first || qmsg.msg <= last;
}

// Whether a message of the system's input (WM_CHAR, the mouse's messages from WM_MOUSEMOVE to
// WM_BUTTON3DBLCLK, and the wheel's WM_VSCROLL) can match the filter's numbers: a reader that
// asks only for others leaves the input where it is.
bool InputMayMatch(ULONG first, ULONG last) {
    if (first == 0 && last == 0) {
        return true;
    }
    const auto inRange = [&](ULONG msg) {
        return first <= last ? msg >= first && msg <= last : msg >= first || msg <= last;
    };
    for (ULONG msg = WM_MOUSEMOVE; msg <= WM_CHAR; ++msg) {
        if (inRange(msg)) {
            return true;
        }
    }
    return inRange(WM_VSCROLL);  // the wheel
}

bool NeedsPaint(State& state, const Queue& queue, Window& window, HWND hwndFilter, ULONG first,
                ULONG last, QMSG& out) {
    QMSG paint{};
    paint.msg = WM_PAINT;
    paint.hwnd = window.hwnd;
    if (window.hmq == queue.hmq && window.invalid && window.updateEnabled &&
        Matches(state, paint, hwndFilter, first, last)) {
        out = paint;
        return true;
    }
    return false;
}

// WM_PAINT goes in painting order: a parent before its children, siblings from the back to the
// front, so that what is in front is painted last. Windows outside the desktop's tree follow.
bool NextPaint(State& state, const Queue& queue, QMSG& out, HWND hwndFilter, ULONG first,
               ULONG last) {
    auto walk = [&](auto&& self, Window& window) -> bool {
        if (NeedsPaint(state, queue, window, hwndFilter, first, last, out)) {
            return true;
        }
        for (auto it = window.children.rbegin(); it != window.children.rend(); ++it) {
            Window* child = state.Find(*it);
            if (child != nullptr && self(self, *child)) {
                return true;
            }
        }
        return false;
    };
    if (Window* desktop = state.Find(state.desktop); desktop != nullptr && walk(walk, *desktop)) {
        return true;
    }
    bool found = false;
    state.windows.ForEach([&](std::uint32_t, Window* window) {
        if (!found && NeedsPaint(state, queue, *window, hwndFilter, first, last, out)) {
            found = true;
        }
    });
    return found;
}

// The next message for the filter, under the lock: posted messages in order, then the system's
// input (each event given to its window only now, when nothing posted comes before it), then
// WM_PAINT for an invalid window of this queue, then a due WM_TIMER. Giving input to its window
// releases the lock for a while; false also when the queue went meanwhile.
bool NextMessage(State& state, std::unique_lock<std::mutex>& lock, HMQ hmq, QMSG& out,
                 HWND hwndFilter, ULONG first, ULONG last, bool remove) {
    Queue* queue = state.queues.Find(hmq);
    for (;;) {
        if (queue == nullptr) {
            return false;
        }
        for (auto it = queue->messages.begin(); it != queue->messages.end(); ++it) {
            if (Matches(state, it->qmsg, hwndFilter, first, last)) {
                out = it->qmsg;
                if (remove) {
                    if (it->input) {
                        // The input is this thread's to handle now: the next waits for it.
                        --state.inputPending;
                        state.inputHolder = CallingThread();
                    }
                    queue->messages.erase(it);
                    if (!TranslateAccelLocked(state, *queue, out)) {
                        TranslateSystemKeyLocked(state, *queue, out);
                    }
                }
                return true;
            }
        }
        if (!InputMayMatch(first, last) || !RouteNextInput(state, lock)) {
            break;
        }
        queue = state.queues.Find(hmq);
    }
    if (NextPaint(state, *queue, out, hwndFilter, first, last)) {
        return true;
    }
    const auto now = Clock::now();
    for (Timer& timer : queue->timers) {
        QMSG tick{};
        tick.hwnd = timer.hwnd;
        tick.msg = WM_TIMER;
        tick.mp1 = MPFROMSHORT(static_cast<USHORT>(timer.id));
        if (timer.due <= now && Matches(state, tick, hwndFilter, first, last)) {
            if (remove) {
                timer.due = now + timer.interval;
            }
            out = tick;
            return true;
        }
    }
    return false;
}

// Under the lock: a thread that reads its queue again is done with the input it took last (its
// handler has returned, or runs a loop of its own), and the next input may go to its window.
void ReadingAgain(State& state) {
    if (state.inputHolder == CallingThread()) {
        state.inputHolder = 0;
    }
}

// Under the lock: runs the oldest send waiting in the calling thread's queue, with the lock
// released while the procedure runs, and hands the answer to its sender. False when none waits.
bool AnswerOneSent(State& state, std::unique_lock<std::mutex>& lock) {
    Queue* queue = state.CurrentQueue();
    if (queue == nullptr || queue->sent.empty()) {
        return false;
    }
    SentMessage* sent = queue->sent.front();
    queue->sent.pop_front();
    const Window* window = state.Find(sent->hwnd);
    const PFNWP proc = window != nullptr ? window->proc : nullptr;  // 0 for a destroyed window
    lock.unlock();
    const MRESULT result =
        proc != nullptr ? proc(sent->hwnd, sent->msg, sent->mp1, sent->mp2) : nullptr;
    lock.lock();
    sent->result = result;
    sent->answered = true;
    state.sendsMoved.notify_all();
    return true;
}

// Under the lock: the sends still waiting in a queue that goes away fail, and their senders get 0.
void FailWaitingSends(State& state, Queue& queue) {
    for (SentMessage* sent : queue.sent) {
        sent->result = nullptr;
        sent->answered = true;
    }
    queue.sent.clear();
    state.sendsMoved.notify_all();
}

// Under the lock: hands the send to the queue of the window's thread and waits for the answer,
// answering meanwhile the sends that other threads make to this thread's windows.
MRESULT SendToOtherThread(State& state, std::unique_lock<std::mutex>& lock, Queue& queue,
                          SentMessage& sent) {
    queue.sent.push_back(&sent);
    WakeReader(queue);              // a reader in WinGetMsg or in the display's input wait
    state.sendsMoved.notify_all();  // a thread waiting for an answer of its own
    while (!sent.answered) {
        if (!AnswerOneSent(state, lock)) {
            state.sendsMoved.wait(lock);
        }
    }
    return sent.result;
}

Queue* QueueOf(State& state, HAB hab) {
    Anchor* anchor = state.anchors.Find(hab);
    if (anchor == nullptr) {
        SetLastError(PMERR_INVALID_HAB);
        return nullptr;
    }
    Queue* queue = state.queues.Find(anchor->hmq);
    if (queue == nullptr) {
        SetLastError(PMERR_NO_MSG_QUEUE);
    }
    return queue;
}

}  // namespace

namespace {

// A thread that ends without destroying its queue leaves no queue or anchor block behind: the
// host may give a later thread the same identifier. Its windows stay; posting to them fails.
struct ThreadCleanup {
    ~ThreadCleanup() {
        State& state = TheState();
        std::lock_guard<std::mutex> lock(state.mutex);
        const TID self = CallingThread();
        std::vector<std::uint32_t> queues;
        std::vector<std::uint32_t> anchors;
        state.queues.ForEach([&](std::uint32_t handle, Queue* queue) {
            if (queue->tid == self) {
                queues.push_back(handle);
            }
        });
        state.anchors.ForEach([&](std::uint32_t handle, Anchor* anchor) {
            if (anchor->tid == self) {
                anchors.push_back(handle);
            }
        });
        for (std::uint32_t handle : queues) {
            FailWaitingSends(state, *state.queues.Find(handle));
            state.queues.Remove(handle);
        }
        for (std::uint32_t handle : anchors) {
            state.anchors.Remove(handle);
        }
    }
};

}  // namespace

HAB pevrold::platform::wm::InitializeThread() {
    thread_local ThreadCleanup cleanup;
    (void)cleanup;
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    const TID self = CallingThread();
    HAB existing = 0;
    state.anchors.ForEach([&](std::uint32_t handle, Anchor* anchor) {
        if (anchor->tid == self) {
            existing = handle;
        }
    });
    if (existing != 0) {
        return existing;
    }
    auto anchor = std::make_unique<Anchor>();
    anchor->tid = self;
    const HAB hab = state.anchors.Add(std::move(anchor));
    if (hab == 0) {
        SetLastError(PMERR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    state.anchors.Find(hab)->hab = hab;
    return hab;
}

BOOL WinTerminate(HAB hab) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Anchor* anchor = state.anchors.Find(hab);
    if (anchor == nullptr || anchor->tid != CallingThread()) {
        SetLastError(PMERR_INVALID_HAB);
        return FALSE;
    }
    state.anchors.Remove(hab);
    return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, LONG cmsg) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Anchor* anchor = state.anchors.Find(hab);
    if (anchor == nullptr || anchor->tid != CallingThread()) {
        SetLastError(PMERR_INVALID_HAB);
        return 0;
    }
    if (state.queues.Find(anchor->hmq) != nullptr) {
        SetLastError(PMERR_MSG_QUEUE_ALREADY_EXISTS);
        return 0;
    }
    if (cmsg < 0) {
        SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
        return 0;
    }
    auto queue = std::make_unique<Queue>();
    queue->hab = hab;
    queue->tid = anchor->tid;
    queue->capacity = static_cast<std::size_t>(cmsg == 0 ? kDefaultQueueSize : cmsg);
    const HMQ hmq = state.queues.Add(std::move(queue));
    if (hmq == 0) {
        SetLastError(PMERR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    state.queues.Find(hmq)->hmq = hmq;
    anchor->hmq = hmq;
    return hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    State& state = TheState();
    std::vector<HWND> owned;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Queue* queue = state.queues.Find(hmq);
        if (queue == nullptr || queue->tid != CallingThread()) {
            SetLastError(PMERR_INVALID_HMQ);
            return FALSE;
        }
        state.windows.ForEach([&](std::uint32_t handle, Window* window) {
            if (window->hmq == hmq && state.TopLevel(handle) == handle) {
                owned.push_back(handle);
            }
        });
    }
    // The queue's windows go with it.
    for (HWND hwnd : owned) {
        WinDestroyWindow(hwnd);
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    std::unique_ptr<Queue> queue = state.queues.Remove(hmq);
    if (queue == nullptr) {
        SetLastError(PMERR_INVALID_HMQ);  // destroyed by one of its windows' procedures
        return FALSE;
    }
    FailWaitingSends(state, *queue);
    // Input routed to it that it never took no longer holds up the input behind it.
    for (const Queue::Posted& posted : queue->messages) {
        state.inputPending -= posted.input ? 1 : 0;
    }
    ReadingAgain(state);
    if (Anchor* anchor = state.anchors.Find(queue->hab)) {
        anchor->hmq = 0;
    }
    return TRUE;
}

HAB WinQueryAnchorBlock(HWND hwnd) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    if (window == nullptr) {
        return 0;
    }
    Queue* queue = state.queues.Find(window->hmq);
    if (queue == nullptr) {
        // The desktop and object windows belong to every thread.
        queue = state.CurrentQueue();
    }
    return queue != nullptr ? queue->hab : 0;
}

BOOL WinCancelShutdown(HMQ hmq, BOOL fCancelAlways) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Queue* queue = hmq == HMQ_CURRENT ? state.CurrentQueue() : state.queues.Find(hmq);
    if (queue == nullptr) {
        SetLastError(PMERR_INVALID_HMQ);
        return FALSE;
    }
    queue->shutdownCancelled = fCancelAlways != FALSE;
    return TRUE;
}

// A send on the window's own thread is a call; the desktop and object windows, which belong to
// every thread, are called on the sender's thread too. Any other send runs on the window's thread.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    State& state = TheState();
    std::unique_lock<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    if (window == nullptr) {
        return nullptr;
    }
    const HWND target = window->hwnd;
    if (window->hmq != 0 && window->tid != CallingThread()) {
        Queue* queue = state.queues.Find(window->hmq);
        if (queue == nullptr) {
            return nullptr;  // its thread destroyed its queue, or ended
        }
        SentMessage sent{target, msg, mp1, mp2};
        return SendToOtherThread(state, lock, *queue, sent);
    }
    const PFNWP proc = window->proc;
    lock.unlock();
    return proc != nullptr ? proc(target, msg, mp1, mp2) : nullptr;
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Queue* queue;
    if (hwnd == 0) {
        queue = state.CurrentQueue();  // a message for the thread, not for a window
    } else {
        Window* window = state.FindOrFail(hwnd);
        if (window == nullptr) {
            return FALSE;
        }
        hwnd = window->hwnd;
        queue = state.queues.Find(window->hmq);
        if (queue == nullptr) {
            queue = state.CurrentQueue();  // the desktop and object windows
        }
    }
    if (queue == nullptr) {
        SetLastError(PMERR_NO_MSG_QUEUE);
        return FALSE;
    }
    return state.Post(*queue, hwnd, msg, mp1, mp2) ? TRUE : FALSE;
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Queue* queue = hmq == HMQ_CURRENT ? state.CurrentQueue() : state.queues.Find(hmq);
    if (queue == nullptr) {
        SetLastError(PMERR_INVALID_HMQ);
        return FALSE;
    }
    return state.Post(*queue, 0, msg, mp1, mp2) ? TRUE : FALSE;
}

BOOL WinBroadcastMsg(HWND hwndParent, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG rgf) {
    State& state = TheState();
    // The windows to reach, in order: each child front to back, and with BMSG_DESCENDANTS its
    // own descendants right after it.
    std::vector<HWND> targets;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.Find(hwndParent) == nullptr) {
            SetLastError(PMERR_INVALID_HWND);
            return FALSE;
        }
        auto collect = [&](auto&& self, HWND parent) -> void {
            for (HWND child : state.Find(parent)->children) {
                Window* window = state.Find(child);
                if ((rgf & BMSG_FRAMEONLY) == 0 || (window->classStyle & CS_FRAME) != 0) {
                    targets.push_back(child);
                }
                if (rgf & BMSG_DESCENDANTS) {
                    self(self, child);
                }
            }
        };
        collect(collect, hwndParent);
    }
    for (HWND hwnd : targets) {
        if (rgf & BMSG_SEND) {
            WinSendMsg(hwnd, msg, mp1, mp2);
        } else {
            WinPostMsg(hwnd, msg, mp1, mp2);
        }
    }
    return TRUE;
}

BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast,
                ULONG fl) {
    State& state = TheState();
    std::unique_lock<std::mutex> lock(state.mutex);
    Queue* queue = QueueOf(state, hab);
    if (queue == nullptr || pqmsg == nullptr) {
        return FALSE;
    }
    ReadingAgain(state);
    // Sent messages are answered first, whatever the filter; they are never returned.
    const HMQ hmq = queue->hmq;
    while (AnswerOneSent(state, lock)) {
    }
    queue = state.queues.Find(hmq);
    if (queue == nullptr) {
        SetLastError(PMERR_INVALID_HMQ);
        return FALSE;
    }
    QMSG found{};
    if (!NextMessage(state, lock, hmq, found, hwndFilter, msgFilterFirst, msgFilterLast,
                     (fl & PM_REMOVE) != 0)) {
        return FALSE;
    }
    *pqmsg = found;
    return TRUE;
}

BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast) {
    State& state = TheState();
    std::unique_lock<std::mutex> lock(state.mutex);
    Queue* queue = QueueOf(state, hab);
    if (queue == nullptr || pqmsg == nullptr) {
        return FALSE;
    }
    ReadingAgain(state);
    const HMQ hmq = queue->hmq;
    QMSG found{};
    // Sent messages are answered as they come, whatever the filter; they are never returned.
    for (;;) {
        queue = state.queues.Find(hmq);  // a procedure or the wait may have destroyed it
        if (queue == nullptr) {
            SetLastError(PMERR_INVALID_HMQ);
            return FALSE;
        }
        if (AnswerOneSent(state, lock)) {
            continue;
        }
        if (NextMessage(state, lock, hmq, found, hwndFilter, msgFilterFirst, msgFilterLast, true)) {
            break;
        }
        queue = state.queues.Find(hmq);
        if (queue == nullptr) {
            continue;
        }
        auto due = Clock::time_point::max();
        for (const Timer& timer : queue->timers) {
            due = std::min(due, timer.due);
        }
        long timeoutMs = -1;
        if (due != Clock::time_point::max()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
            timeoutMs = std::max<long>(0, static_cast<long>(left.count()));
        }
        if (pevrold::platform::DisplayHost* host = pevrold::platform::TheDisplayHost()) {
            lock.unlock();
            host->WaitForInput(timeoutMs);
            lock.lock();
        } else if (timeoutMs < 0) {
            queue->wake.wait(lock);
        } else {
            queue->wake.wait_until(lock, due);
        }
    }
    *pqmsg = found;
    return found.msg != WM_QUIT;
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg) {
    if (pqmsg == nullptr || pqmsg->hwnd == 0) {
        return nullptr;
    }
    if (pqmsg->msg == WM_ACCESSWORK) {
        RunAccessWork(*pqmsg);
        return nullptr;
    }
    return WinSendMsg(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

BOOL WinSetHook(HAB hab, HMQ hmq, LONG iHook, PFN pfnHook, HMODULE) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (iHook != HK_MSGFILTER || pfnHook == nullptr) {
        SetLastError(PMERR_INVALID_HOOK);
        return FALSE;
    }
    auto hook = reinterpret_cast<PFNMSGFILTERHOOK>(pfnHook);
    if (hmq == 0) {
        state.systemMsgFilterHooks.insert(state.systemMsgFilterHooks.begin(), hook);
        return TRUE;
    }
    Queue* queue = hmq == HMQ_CURRENT ? QueueOf(state, hab) : state.queues.Find(hmq);
    if (queue == nullptr) {
        SetLastError(PMERR_INVALID_HMQ);
        return FALSE;
    }
    queue->msgFilterHooks.insert(queue->msgFilterHooks.begin(), hook);
    return TRUE;
}

BOOL WinReleaseHook(HAB hab, HMQ hmq, LONG iHook, PFN pfnHook, HMODULE) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto hook = reinterpret_cast<PFNMSGFILTERHOOK>(pfnHook);
    std::vector<PFNMSGFILTERHOOK>* hooks = &state.systemMsgFilterHooks;
    if (hmq != 0) {
        Queue* queue = hmq == HMQ_CURRENT ? QueueOf(state, hab) : state.queues.Find(hmq);
        if (queue == nullptr) {
            SetLastError(PMERR_INVALID_HMQ);
            return FALSE;
        }
        hooks = &queue->msgFilterHooks;
    }
    auto it = std::find(hooks->begin(), hooks->end(), hook);
    if (iHook != HK_MSGFILTER || it == hooks->end()) {
        SetLastError(PMERR_INVALID_HOOK);
        return FALSE;
    }
    hooks->erase(it);
    return TRUE;
}

BOOL WinCallMsgFilter(HAB hab, PQMSG pqmsg, ULONG msgf) {
    State& state = TheState();
    std::vector<PFNMSGFILTERHOOK> hooks;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (Anchor* anchor = state.anchors.Find(hab)) {
            if (Queue* queue = state.queues.Find(anchor->hmq)) {
                hooks = queue->msgFilterHooks;
            }
        }
        hooks.insert(hooks.end(), state.systemMsgFilterHooks.begin(),
                     state.systemMsgFilterHooks.end());
    }
    for (PFNMSGFILTERHOOK hook : hooks) {
        if (hook(hab, pqmsg, msgf)) {
            return TRUE;
        }
    }
    return FALSE;
}

ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Queue* queue = QueueOf(state, hab);
    Window* window = state.Find(hwnd);
    if (queue == nullptr || window == nullptr || window->hmq != queue->hmq) {
        SetLastError(queue == nullptr ? PMERR_INVALID_HAB : PMERR_INVALID_HWND);
        return 0;
    }
    const auto interval = std::chrono::milliseconds(std::max<ULONG>(dtTimeout, 1));
    for (Timer& timer : queue->timers) {
        if (timer.hwnd == window->hwnd && timer.id == idTimer) {
            timer.interval = interval;
            timer.due = Clock::now() + interval;
            return idTimer;
        }
    }
    queue->timers.push_back(Timer{window->hwnd, idTimer, interval, Clock::now() + interval});
    WakeReader(*queue);
    return idTimer;
}

BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Queue* queue = QueueOf(state, hab);
    if (queue == nullptr) {
        return FALSE;
    }
    const HWND target = state.Resolve(hwnd);
    auto& timers = queue->timers;
    const auto before = timers.size();
    timers.erase(
        std::remove_if(timers.begin(), timers.end(),
                       [&](const Timer& t) { return t.hwnd == target && t.id == idTimer; }),
        timers.end());
    return timers.size() != before ? TRUE : FALSE;
}
