// Sends between threads: a window procedure runs on the thread that owns its window. The sender
// waits for the answer and meanwhile answers the sends other threads make to its own windows; a
// send to a thread that has no queue, or loses it while the send waits, gives 0.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "platform/base/display_host.h"
#include "platform/pm.h"
#include "tests/support/message_queue_test.h"

namespace {

constexpr PCSZ kClass = "ThreadRecordingWindow";
// Records where WM_CREATE and WM_DESTROY run.
constexpr PCSZ kLifeCycleClass = "LifeCycleRecordingWindow";
// Answers mp1 + 1.
constexpr ULONG kAsk = WM_USER + 1;
// mp1 the other window, mp2 the rallies left: sends kRally back to the other window with one
// fewer and answers how many procedures the rally ran through, this one included.
constexpr ULONG kRally = WM_USER + 2;

// Where a message ran.
struct Call {
    HWND hwnd;
    ULONG msg;
    std::thread::id thread;
    bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Call& call) {
    return out << "{window " << call.hwnd << ", message 0x" << std::hex << call.msg << std::dec
               << ", thread " << call.thread << "}";
}

class CallLog {
  public:
    void Add(HWND hwnd, ULONG msg) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(Call{hwnd, msg, std::this_thread::get_id()});
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }
    std::vector<Call> Calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

  private:
    std::mutex mutex_;
    std::vector<Call> calls_;
};

CallLog gCalls;

MRESULT ThreadRecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case kAsk:
            gCalls.Add(hwnd, msg);
            return MRFROMLONG(LONGFROMMP(mp1) + 1);
        case kRally: {
            gCalls.Add(hwnd, msg);
            const ULONG left = LONGFROMMP(mp2);
            if (left == 0) {
                return MRFROMLONG(1);
            }
            const MRESULT rest =
                WinSendMsg(HWNDFROMMP(mp1), kRally, MPFROMHWND(hwnd), MPFROMLONG(left - 1));
            return MRFROMLONG(LONGFROMMR(rest) + 1);
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT LifeCycleRecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE || msg == WM_DESTROY) {
        gCalls.Add(hwnd, msg);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

HWND CreateRecordingWindow(HWND parent, PCSZ cls = kClass) {
    return WinCreateWindow(parent, cls, "", 0, 0, 0, 10, 10, 0, HWND_TOP, 0, nullptr, nullptr);
}

// How a peer thread reads its queue once its window exists.
using Reader = std::function<void(HAB)>;

void ReadWithGetMsg(HAB hab) {
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0)) {
        WinDispatchMsg(hab, &qmsg);
    }
}

void ReadWithPeekMsg(HAB hab) {
    for (;;) {
        QMSG qmsg;
        if (!WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE)) {
            std::this_thread::yield();
        } else if (qmsg.msg == WM_QUIT) {
            return;
        } else {
            WinDispatchMsg(hab, &qmsg);
        }
    }
}

// What a peer leaves behind when its reader returns.
enum class Ending {
    kDestroyAll,          // its window, its queue and its anchor block
    kKeepWindow,          // destroys its queue, which takes only its top-level windows
    kLeaveQueueToThread,  // nothing: the thread's end takes the queue and leaves the window
};

struct PeerWindow {
    HWND parent = HWND_DESKTOP;
    PCSZ cls = kClass;
    Ending ending = Ending::kDestroyAll;
};

// A second thread with an anchor block, a queue and one recording window; the constructor returns
// once the window exists.
class Peer {
  public:
    explicit Peer(Reader reader, PeerWindow window = {}) {
        std::future<void> created = ready_.get_future();
        thread_ = std::thread([this, reader, window] {
            const HAB hab = WinInitialize(0);
            hmq_ = WinCreateMsgQueue(hab, 0);
            hwnd_ = CreateRecordingWindow(window.parent, window.cls);
            ready_.set_value();
            reader(hab);
            if (window.ending == Ending::kDestroyAll) {
                WinDestroyWindow(hwnd_);
            }
            if (window.ending != Ending::kLeaveQueueToThread) {
                WinDestroyMsgQueue(hmq_);
                WinTerminate(hab);
            }
        });
        id_ = thread_.get_id();
        created.wait();
    }
    ~Peer() { Join(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    HWND Window() const { return hwnd_; }
    HMQ Queue() const { return hmq_; }
    std::thread::id Id() const { return id_; }
    // Ends a reader that reads until WM_QUIT.
    void Quit() const { WinPostQueueMsg(hmq_, WM_QUIT, nullptr, nullptr); }
    void Join() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    std::promise<void> ready_;
    std::thread thread_;
    std::thread::id id_;
    HMQ hmq_ = 0;
    HWND hwnd_ = 0;
};

// A display whose input wait ends only when the window manager wakes it (or, as a safety net, after
// a long while, which it counts as a fault).
class WakeOnlyDisplay : public pevrold::platform::DisplayHost {
  public:
    WakeOnlyDisplay() : previous_(pevrold::platform::InstallDisplayHost(this)) {}
    ~WakeOnlyDisplay() override { pevrold::platform::InstallDisplayHost(previous_); }
    WakeOnlyDisplay(const WakeOnlyDisplay&) = delete;
    WakeOnlyDisplay& operator=(const WakeOnlyDisplay&) = delete;

    bool WaitForInput(long timeoutMs) override {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto limit = timeoutMs < 0 ? std::chrono::milliseconds(std::chrono::seconds(30))
                                         : std::chrono::milliseconds(timeoutMs);
        if (!wake_.wait_for(lock, limit, [this] { return woken_; }) && timeoutMs < 0) {
            ++unwoken_;
        }
        woken_ = false;
        return false;
    }
    void WakeInputWait() override {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
        wake_.notify_all();
    }
    int Unwoken() {
        std::lock_guard<std::mutex> lock(mutex_);
        return unwoken_;
    }

  private:
    pevrold::platform::DisplayHost* previous_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
    int unwoken_ = 0;
};

class CrossThreadSend : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        MessageQueueTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, kClass, ThreadRecordingProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab_, kLifeCycleClass, LifeCycleRecordingProc, 0, 0));
        gCalls.Clear();
    }

    const std::thread::id self_ = std::this_thread::get_id();
};

TEST_F(CrossThreadSend, RunsOnTheWindowsThreadWhateverWayItReads) {
    struct {
        const char* name;
        Reader reader;
        bool display;  // the reader waits in a display's input wait
    } const cases[] = {
        {"WinGetMsg", ReadWithGetMsg, false},
        {"WinGetMsg in the display's input wait", ReadWithGetMsg, true},
        {"WinPeekMsg", ReadWithPeekMsg, false},
    };
    const HWND mine = CreateRecordingWindow(HWND_DESKTOP);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gCalls.Clear();
        std::optional<WakeOnlyDisplay> display;
        if (c.display) {
            display.emplace();
        }
        Peer peer(c.reader);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(peer.Window(), kAsk, MPFROMLONG(41), nullptr)), 42u);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(mine, kAsk, MPFROMLONG(7), nullptr)), 8u);
        peer.Quit();
        peer.Join();
        EXPECT_EQ(gCalls.Calls(),
                  (std::vector<Call>{{peer.Window(), kAsk, peer.Id()}, {mine, kAsk, self_}}));
        if (display) {
            EXPECT_EQ(display->Unwoken(), 0);
        }
    }
    WinDestroyWindow(mine);
}

// Each procedure sends on to the other thread's window before it answers: every sender answers
// while it waits, so neither thread blocks the other.
TEST_F(CrossThreadSend, SendsBackAndForthBetweenTwoThreads) {
    const HWND mine = CreateRecordingWindow(HWND_DESKTOP);
    Peer peer(ReadWithGetMsg);
    const MRESULT answer = WinSendMsg(peer.Window(), kRally, MPFROMHWND(mine), MPFROMLONG(4));
    peer.Quit();
    peer.Join();
    EXPECT_EQ(LONGFROMMR(answer), 5u);
    const Call theirs{peer.Window(), kRally, peer.Id()};
    const Call ours{mine, kRally, self_};
    EXPECT_EQ(gCalls.Calls(), (std::vector<Call>{theirs, ours, theirs, ours, theirs}));
    WinDestroyWindow(mine);
}

// Both threads send to each other at once; each answers the other's send while it waits for its
// own answer.
TEST_F(CrossThreadSend, CrossingSendsBothComplete) {
    const HWND mine = CreateRecordingWindow(HWND_DESKTOP);
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    ULONG theirAnswer = 0;
    // Each side reads its queue after its own send until the other side's send is answered too.
    Peer peer([&, started](HAB hab) {
        started.wait();
        theirAnswer = LONGFROMMR(WinSendMsg(mine, kAsk, MPFROMLONG(100), nullptr));
        WinPostQueueMsg(hmq_, WM_QUIT, nullptr, nullptr);
        ReadWithGetMsg(hab);
    });
    go.set_value();
    const ULONG ourAnswer = LONGFROMMR(WinSendMsg(peer.Window(), kAsk, MPFROMLONG(200), nullptr));
    RunUntilQuit();
    peer.Quit();
    peer.Join();
    EXPECT_EQ(ourAnswer, 201u);
    EXPECT_EQ(theirAnswer, 101u);
    std::vector<Call> calls = gCalls.Calls();
    ASSERT_EQ(calls.size(), 2u);
    if (calls[0].hwnd != mine) {
        std::swap(calls[0], calls[1]);
    }
    EXPECT_EQ(calls, (std::vector<Call>{{mine, kAsk, self_}, {peer.Window(), kAsk, peer.Id()}}));
    WinDestroyWindow(mine);
}

TEST_F(CrossThreadSend, BroadcastSendsRunOnEachWindowsThread) {
    const HWND top = CreateRecordingWindow(HWND_DESKTOP);
    const HWND ourChild = CreateRecordingWindow(top);
    Peer peer(ReadWithGetMsg, {.parent = top});  // its window is the child in front
    EXPECT_TRUE(WinBroadcastMsg(top, kAsk, nullptr, nullptr, BMSG_SEND | BMSG_DESCENDANTS));
    peer.Quit();
    peer.Join();
    EXPECT_EQ(gCalls.Calls(),
              (std::vector<Call>{{peer.Window(), kAsk, peer.Id()}, {ourChild, kAsk, self_}}));
    WinDestroyWindow(top);
}

// A thread without a queue of its own may send too; it only waits.
TEST_F(CrossThreadSend, ASenderWithoutAQueueWaitsForTheAnswer) {
    const HWND mine = CreateRecordingWindow(HWND_DESKTOP);
    ULONG answer = 0;
    std::thread sender([&] {
        answer = LONGFROMMR(WinSendMsg(mine, kAsk, MPFROMLONG(5), nullptr));
        WinPostQueueMsg(hmq_, WM_QUIT, nullptr, nullptr);
    });
    RunUntilQuit();
    sender.join();
    EXPECT_EQ(answer, 6u);
    EXPECT_EQ(gCalls.Calls(), (std::vector<Call>{{mine, kAsk, self_}}));
    WinDestroyWindow(mine);
}

// A window's creation and destruction messages run on the thread that created it, also when
// another thread's window takes it along.
TEST_F(CrossThreadSend, CreationAndDestructionRunOnTheCreatorsThread) {
    const HWND top = CreateRecordingWindow(HWND_DESKTOP, kLifeCycleClass);
    Peer peer(ReadWithGetMsg, {.parent = top, .cls = kLifeCycleClass});
    EXPECT_TRUE(WinDestroyWindow(top));
    peer.Quit();
    peer.Join();
    EXPECT_EQ(gCalls.Calls(), (std::vector<Call>{{top, WM_CREATE, self_},
                                                 {peer.Window(), WM_CREATE, peer.Id()},
                                                 {top, WM_DESTROY, self_},
                                                 {peer.Window(), WM_DESTROY, peer.Id()}}));
}

// The window outlives its thread's queue: a send to it has no thread to run on.
TEST_F(CrossThreadSend, SendToAWindowWhoseThreadHasNoQueueGivesZero) {
    const HWND top = CreateRecordingWindow(HWND_DESKTOP);
    struct {
        const char* name;
        HWND parent;
        Ending ending;
    } const cases[] = {
        {"the thread destroyed its queue", top, Ending::kKeepWindow},
        {"the thread ended without destroying its queue", HWND_DESKTOP,
         Ending::kLeaveQueueToThread},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gCalls.Clear();
        Peer peer([](HAB) {}, {.parent = c.parent, .ending = c.ending});
        peer.Join();
        ASSERT_TRUE(WinIsWindow(hab_, peer.Window()));
        EXPECT_EQ(WinSendMsg(peer.Window(), kAsk, MPFROMLONG(1), nullptr), nullptr);
        EXPECT_TRUE(gCalls.Calls().empty());
        EXPECT_TRUE(WinDestroyWindow(peer.Window()));
    }
    WinDestroyWindow(top);
}

// A sender waits for a thread that stops reading and then loses its queue: the send gives 0 and
// the window never sees it.
TEST_F(CrossThreadSend, SendWaitingWhenItsTargetLosesItsQueueGivesZero) {
    const struct {
        const char* name;
        Ending ending;
    } cases[] = {
        {"the target destroys its queue", Ending::kDestroyAll},
        {"the target's thread ends", Ending::kLeaveQueueToThread},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gCalls.Clear();
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        Peer target([released](HAB) { released.wait(); }, {.ending = c.ending});
        MRESULT answer = MRFROMLONG(0xBAD);
        // The sender reads its queue only while its send waits: once it has answered ours, its
        // own send is on its way to the target.
        Peer sender([&](HAB) { answer = WinSendMsg(target.Window(), kAsk, nullptr, nullptr); });
        EXPECT_EQ(LONGFROMMR(WinSendMsg(sender.Window(), kAsk, MPFROMLONG(1), nullptr)), 2u);
        release.set_value();
        target.Join();
        sender.Join();
        EXPECT_EQ(answer, nullptr);
        EXPECT_EQ(gCalls.Calls(), (std::vector<Call>{{sender.Window(), kAsk, sender.Id()}}));
        if (WinIsWindow(hab_, target.Window())) {
            WinDestroyWindow(target.Window());
        }
    }
}

}  // namespace
