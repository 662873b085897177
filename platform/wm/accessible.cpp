// The accessibility hook and the work it posts to windows' threads.
#include "platform/wm/accessible.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/wm/state.h"

namespace pevrold::platform {

namespace {

std::atomic<AccessHook> gHook{nullptr};

// Work posted with PostAccessWork, by the serial its WM_ACCESSWORK message carries.
std::mutex gWorkLock;
// A message parameter has no room for a function object, so the work waits here and WM_ACCESSWORK
// carries its key. An entry leaves when its message is run or when the posting fails.
std::map<ULONG, std::function<void()>> gWork;
ULONG gNextWork = 1;

// The notices AccessNoticeHold keeps back on this thread, and how many holds there are.
thread_local int tHolds = 0;
thread_local std::vector<AccessNotice> tHeld;

bool IsFieldNotice(AccessEvent event) {
    return event == AccessEvent::TextInserted || event == AccessEvent::TextRemoved ||
           event == AccessEvent::CaretMoved || event == AccessEvent::TextChanged;
}

}  // namespace

AccessNoticeHold::AccessNoticeHold() {
    ++tHolds;
}

AccessNoticeHold::~AccessNoticeHold() {
    if (--tHolds > 0) {
        return;
    }
    // The list is emptied before the hook runs. The hook may cause new notices or open another
    // hold on this thread, and adding to a vector while it is walked would spoil the loop.
    std::vector<AccessNotice> held = std::exchange(tHeld, {});
    for (const AccessNotice& notice : held) {
        NotifyAccess(notice);
    }
}

AccessibleKind QueryAccessibleKind(HWND hwnd) {
    if (hwnd == 0) {
        return AccessibleKind::Unknown;
    }
    AccessibleFacts facts;
    WinSendMsg(hwnd, WM_QUERYACCESSIBLE, &facts, nullptr);
    return facts.kind;
}

AccessHook SetAccessHook(AccessHook hook) {
    return gHook.exchange(hook);
}

bool AccessHookInstalled() {
    return gHook.load(std::memory_order_relaxed) != nullptr;
}

void NotifyAccess(const AccessNotice& notice) {
    // Loaded once into a local, so that a hook removed by another thread after the test cannot
    // turn the call into one through a null pointer.
    if (AccessHook hook = gHook.load()) {
        if (tHolds > 0 && IsFieldNotice(notice.event)) {
            tHeld.push_back(notice);
            return;
        }
        hook(notice);
    }
}

bool PostAccessWork(HWND hwnd, std::function<void()> work) {
    if (!WinIsWindow(0, hwnd)) {
        return false;
    }
    ULONG serial;
    {
        std::lock_guard<std::mutex> lock(gWorkLock);
        serial = gNextWork++;
        gWork.emplace(serial, std::move(work));
    }
    // The entry is stored before the message is posted, because the window's thread may take the
    // message before this call returns.
    if (!WinPostMsg(hwnd, WM_ACCESSWORK, MPFROMLONG(serial), nullptr)) {
        std::lock_guard<std::mutex> lock(gWorkLock);
        gWork.erase(serial);
        return false;
    }
    return true;
}

namespace wm {

void RunAccessWork(const QMSG& qmsg) {
    std::function<void()> work;
    {
        std::lock_guard<std::mutex> lock(gWorkLock);
        const auto found = gWork.find(static_cast<ULONG>(LONGFROMMP(qmsg.mp1)));
        if (found == gWork.end()) {
            return;
        }
        // Taken out under the lock but run after it is released: work that calls PostAccessWork
        // takes the same mutex, which is not recursive.
        work = std::move(found->second);
        gWork.erase(found);
    }
    if (WinIsWindow(0, qmsg.hwnd)) {
        work();
    }
}

}  // namespace wm

}  // namespace pevrold::platform
