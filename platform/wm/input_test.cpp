// Scripted host input through the headless display, as a modal loop takes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/headless.h"
#include "platform/pm.h"
#include "platform/wm/input.h"
#include "platform/wm/state.h"
#include "tests/support/message_log.h"
#include "tests/support/message_queue_test.h"

namespace {

using pevrold::platform::HeadlessDisplay;
using pevrold::platform::testing::MessageLog;
using pevrold::platform::testing::SequenceIs;

// Window procedures are plain functions with no pointer to the fixture, so they record into this
// global. SetUp empties it, and a test reads it once RunLoop has returned.
MessageLog gInput;

MRESULT InputProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CHAR || msg == WM_VSCROLL || (msg >= WM_MOUSEMOVE && msg <= WM_BUTTON3DBLCLK)) {
        gInput.Add(hwnd, msg, mp1, mp2);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class ScriptedInput : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        MessageQueueTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, "InputWindow", InputProc, 0, 0));
        gInput.Clear();
    }
    // Capture and focus are held for the desktop rather than by the fixture, so both are given up
    // here, before the base class tears down what it set up.
    void TearDown() override {
        WinSetCapture(HWND_DESKTOP, 0);
        WinSetFocus(HWND_DESKTOP, 0);
        MessageQueueTest::TearDown();
    }

    // The position is relative to the parent: a child at (10, 10) in a window at (100, 100) starts
    // at (110, 110) on the desktop. HWND_TOP puts each new window in front of its siblings.
    HWND Create(HWND parent, LONG x, LONG y, LONG cx, LONG cy, ULONG style = WS_VISIBLE) {
        return WinCreateWindow(parent, "InputWindow", "", style, x, y, cx, cy, 0, HWND_TOP, 0,
                               nullptr, nullptr);
    }

    // The program's message loop; it ends on the WM_QUIT posted when the script has ended.
    void RunLoop() {
        QMSG qmsg;
        // An empty queue makes WinGetMsg wait through the display, which is where the script moves
        // on. Messages already posted are therefore dispatched before the next step runs.
        while (WinGetMsg(hab_, &qmsg, 0, 0, 0)) {
            WinDispatchMsg(hab_, &qmsg);
        }
    }

    HeadlessDisplay display_;
};

TEST_F(ScriptedInput, KeysGoToTheFocusWindowOfTheirMoment) {
    const HWND a = Create(HWND_DESKTOP, 0, 0, 10, 10);
    const HWND b = Create(HWND_DESKTOP, 20, 0, 10, 10);
    WinSetFocus(HWND_DESKTOP, a);
    display_.Type("x");
    // The focus change has to be a step of the script. Called directly, it would take effect
    // before the loop starts, and b would get the x as well.
    display_.Do([b] { WinSetFocus(HWND_DESKTOP, b); });
    display_.Key(VK_TAB, KC_SHIFT);
    RunLoop();
    EXPECT_TRUE(display_.ScriptEnded());
    EXPECT_EQ(display_.QuitsPosted(), 1);
    // The flags fill the low 16 bits of mp1 and the repeat count of 1 lies just above them, hence
    // 1u << 16.
    const auto down = MPFROMLONG(KC_CHAR | (1u << 16));
    const auto up = MPFROMLONG(KC_CHAR | KC_KEYUP | KC_PREVDOWN | (1u << 16));
    const auto tabDown = MPFROMLONG(KC_VIRTUALKEY | KC_SHIFT | (1u << 16));
    const auto tabUp = MPFROMLONG(KC_VIRTUALKEY | KC_SHIFT | KC_KEYUP | KC_PREVDOWN | (1u << 16));
    // In mp2 the character is the low half and the virtual key the high half, so Tab, which has no
    // character here, is VK_TAB << 16.
    EXPECT_TRUE(SequenceIs(gInput.Entries(),
                           {{a, WM_CHAR, LONGFROMMP(down), 'x'},
                            {a, WM_CHAR, LONGFROMMP(up), 'x'},
                            {b, WM_CHAR, LONGFROMMP(tabDown), VK_TAB << 16},
                            {b, WM_CHAR, LONGFROMMP(tabUp), VK_TAB << 16}},
                           {{a, "a"}, {b, "b"}}));
}

TEST_F(ScriptedInput, ClicksGoToTheWindowUnderThePointer) {
    const HWND top = Create(HWND_DESKTOP, 100, 100, 200, 100);
    const HWND child = Create(top, 10, 10, 50, 50);
    const HWND disabled = Create(top, 100, 10, 50, 50, WS_VISIBLE | WS_DISABLED);
    display_.Click(115, 115);
    // The disabled window covers x from 200 to 249 and y from 110 to 159, so this point is inside
    // it. Relative to top it is (205 - 100, 115 - 100) = (105, 15).
    display_.Click(205, 115);
    RunLoop();
    // Packs x into the low half and y into the high half. Both must be from 0 to 65535, since a
    // negative x would set the bits of y too.
    const auto at = [](LONG x, LONG y) {
        return (static_cast<ULONG>(y) << 16) | static_cast<ULONG>(x);
    };
    EXPECT_TRUE(SequenceIs(gInput.Entries(),
                           {{child, WM_MOUSEMOVE, at(5, 5)},
                            {child, WM_BUTTON1DOWN, at(5, 5)},
                            {child, WM_BUTTON1UP, at(5, 5)},
                            // The disabled window's parent takes its clicks.
                            {top, WM_MOUSEMOVE, at(105, 15)},
                            {top, WM_BUTTON1DOWN, at(105, 15)},
                            {top, WM_BUTTON1UP, at(105, 15)}},
                           {{top, "top"}, {child, "child"}, {disabled, "disabled"}}));
    // The click activated the top-level window.
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), top);
    POINTL pointer{};
    WinQueryPointerPos(HWND_DESKTOP, &pointer);
    EXPECT_EQ(pointer.x, 205);
}

TEST_F(ScriptedInput, TheCaptureTakesEveryMouseMessage) {
    const HWND a = Create(HWND_DESKTOP, 100, 100, 50, 50);
    Create(HWND_DESKTOP, 300, 300, 50, 50);
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, a));
    // The point is over neither window, so only the capture can bring the move to a, as (310 -
    // 100, 90 - 100) = (210, -10).
    display_.MoveTo(310, 90);
    RunLoop();
    ASSERT_EQ(gInput.Entries().size(), 1u);
    EXPECT_EQ(gInput.Entries()[0].hwnd, a);
    EXPECT_EQ(static_cast<SHORT>(gInput.Entries()[0].mp1 & 0xFFFF), 210);
    // Each coordinate travels as 16 bits, -10 as 0xFFF6. Without the cast to SHORT it would
    // compare as 65526.
    EXPECT_EQ(static_cast<SHORT>(gInput.Entries()[0].mp1 >> 16), -10);  // below the window
}

// A host that names the window the pointer is over (a Wayland compositor) is believed, wherever
// the window system thinks the windows stand: here one covers the other on its desktop.
TEST_F(ScriptedInput, PointerInputForANamedWindowGoesIntoIt) {
    const HWND lower = Create(HWND_DESKTOP, 100, 100, 200, 100);
    const HWND child = Create(lower, 10, 10, 50, 50);
    const HWND upper = Create(HWND_DESKTOP, 100, 100, 200, 100);
    const HWND gone = Create(HWND_DESKTOP, 400, 400, 50, 50);
    const HWND captor = Create(HWND_DESKTOP, 0, 300, 50, 50);
    display_.Do([&] {
        pevrold::platform::PostButtonIn(lower, 1, true, 15, 15, 0);
        pevrold::platform::PostButtonIn(lower, 1, false, 15, 15, 0);
        pevrold::platform::PostPointerMoveIn(upper, 20, 30, 0);
        // Input for a window that is gone when its turn comes goes nowhere; what follows it
        // still arrives.
        pevrold::platform::PostButtonIn(gone, 1, true, 5, 5, 0);
        WinDestroyWindow(gone);
        pevrold::platform::PostWheelIn(lower, 15, 15, -1);
    });
    display_.Do([&] { WinSetCapture(HWND_DESKTOP, captor); });
    // The capture takes it, in its own coordinates, from where the named window stands.
    display_.Do([&] { pevrold::platform::PostPointerMoveIn(upper, 1, 2, 0); });
    RunLoop();
    const auto at = [](LONG x, LONG y) {
        return (static_cast<ULONG>(static_cast<USHORT>(y)) << 16) |
               static_cast<ULONG>(static_cast<USHORT>(x));
    };
    EXPECT_TRUE(
        SequenceIs(gInput.Entries(),
                   {{child, WM_BUTTON1DOWN, at(5, 5)},
                    {child, WM_BUTTON1UP, at(5, 5)},
                    {upper, WM_MOUSEMOVE, at(20, 30)},
                    {child, WM_VSCROLL, 0, ULONG{SB_LINEDOWN} << 16},
                    {child, WM_VSCROLL, 0, ULONG{SB_LINEDOWN} << 16},
                    {child, WM_VSCROLL, 0, ULONG{SB_LINEDOWN} << 16},
                    {child, WM_VSCROLL, 0, ULONG{SB_ENDSCROLL} << 16},
                    {captor, WM_MOUSEMOVE, at(101, -198)}},
                   {{lower, "lower"}, {child, "child"}, {upper, "upper"}, {captor, "captor"}}));
    POINTL pointer{};
    WinQueryPointerPos(HWND_DESKTOP, &pointer);
    EXPECT_EQ(pointer.x, 101);  // on the desktop, where the named window stands
    EXPECT_EQ(pointer.y, 102);
}

// Moves the program has not read yet are overtaken by the next: however many come while it is
// busy, the input queue keeps room for the release behind them, and the window sees the pointer
// where it went last.
TEST_F(ScriptedInput, AFloodOfMovesCannotPushOutTheReleaseBehindIt) {
    const HWND window = Create(HWND_DESKTOP, 0, 0, 400, 400);
    bool releaseKept = false;
    display_.Do([&] {
        pevrold::platform::PostButton(1, true, 5, 5, 0);
        for (LONG i = 0; i < 1000; ++i) {
            pevrold::platform::PostPointerMove(5 + i % 300, 5, 0);
        }
        pevrold::platform::PostPointerMove(300, 7, 0);
        releaseKept = pevrold::platform::PostButton(1, false, 300, 7, 0);
    });
    RunLoop();
    EXPECT_TRUE(releaseKept);
    std::vector<ULONG> msgs;
    for (const auto& entry : gInput.Entries()) {
        msgs.push_back(entry.msg);
    }
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.back(), WM_BUTTON1UP);
    EXPECT_LE(std::count(msgs.begin(), msgs.end(), WM_MOUSEMOVE), 3);
    EXPECT_EQ(gInput.Entries().back().hwnd, window);
    EXPECT_EQ(gInput.Entries().back().mp1, (7u << 16) | 300u);
}

TEST_F(ScriptedInput, InputWithoutATargetIsDropped) {
    // Reported at once, as a display reads them: a key while no window has the focus, a click
    // where only the desktop is; neither reaches a window, and what follows is not held up.
    display_.Do([] {
        EXPECT_TRUE(pevrold::platform::PostKey(KC_CHAR, 1, 0, 'a', 0));
        EXPECT_TRUE(pevrold::platform::PostButton(1, true, 5, 5, 0));
        EXPECT_TRUE(pevrold::platform::PostWheel(5, 5, 1));
    });
    const HWND a = Create(HWND_DESKTOP, 100, 100, 10, 10);
    display_.Do([a] { WinSetFocus(HWND_DESKTOP, a); });
    display_.Type("b");
    RunLoop();
    EXPECT_TRUE(SequenceIs(
        gInput.Entries(),
        {{a, WM_CHAR, LONGFROMMP(MPFROMLONG(KC_CHAR | (1u << 16))), 'b'},
         {a, WM_CHAR, LONGFROMMP(MPFROMLONG(KC_CHAR | KC_KEYUP | KC_PREVDOWN | (1u << 16))), 'b'}},
        {{a, "a"}}));
    EXPECT_FALSE(pevrold::platform::PostButton(4, true, 5, 5, 0));  // no such button
    EXPECT_FALSE(pevrold::platform::PostWheel(5, 5, 0));            // no notch
}

// A window that opens another when "o" is typed, slowly: through two posted messages, as a menu
// or dialog that builds itself before it takes the focus.
constexpr ULONG kOpenStep = WM_USER + 1;
HWND gOpened = 0;

MRESULT OpenerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CHAR && (SHORT1FROMMP(mp1) & KC_KEYUP) == 0 && SHORT1FROMMP(mp2) == 'o') {
        WinPostMsg(hwnd, kOpenStep, MPFROMSHORT(1), nullptr);
    } else if (msg == kOpenStep && SHORT1FROMMP(mp1) == 1) {
        WinPostMsg(hwnd, kOpenStep, MPFROMSHORT(2), nullptr);
    } else if (msg == kOpenStep) {
        gOpened = WinCreateWindow(HWND_DESKTOP, "InputWindow", "", WS_VISIBLE, 50, 0, 10, 10, 0,
                                  HWND_TOP, 0, nullptr, nullptr);
        WinSetFocus(HWND_DESKTOP, gOpened);
    }
    return InputProc(hwnd, msg, mp1, mp2);
}

TEST_F(ScriptedInput, KeysTypedAheadGoToTheWindowTheKeyBeforeThemOpened) {
    ASSERT_TRUE(WinRegisterClass(hab_, "OpenerWindow", OpenerProc, 0, 0));
    const HWND opener = WinCreateWindow(HWND_DESKTOP, "OpenerWindow", "", WS_VISIBLE, 0, 0, 10, 10,
                                        0, HWND_TOP, 0, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, opener);
    gOpened = 0;
    // All typed before the program reads the first: a display reads them in one go.
    display_.Do([] {
        for (const char c : std::string("oxy")) {
            pevrold::platform::PostKey(KC_CHAR, 1, 0, static_cast<USHORT>(c), 0);
        }
    });
    RunLoop();
    ASSERT_NE(gOpened, 0u);
    std::string atOpener;
    std::string atOpened;
    for (const auto& entry : gInput.Only({WM_CHAR})) {
        (entry.hwnd == opener ? atOpener : atOpened) += static_cast<char>(entry.mp2 & 0xFF);
    }
    EXPECT_EQ(atOpener, "o");
    EXPECT_EQ(atOpened, "xy");
}

// Each notch is three lines and their end, to the window under the pointer whatever has the
// focus: a disabled window passes them to its parent, and the capture takes them all.
TEST_F(ScriptedInput, TheWheelScrollsTheWindowUnderThePointer) {
    const HWND top = Create(HWND_DESKTOP, 100, 100, 200, 100);
    const HWND child = Create(top, 10, 10, 50, 50);
    const HWND disabled = Create(top, 100, 10, 50, 50, WS_VISIBLE | WS_DISABLED);
    const HWND focus = Create(HWND_DESKTOP, 400, 400, 50, 50);
    WinSetFocus(HWND_DESKTOP, focus);
    display_.Wheel(115, 115, -1);
    display_.Wheel(205, 115, 2);
    display_.Do([focus] { WinSetCapture(HWND_DESKTOP, focus); });
    display_.Wheel(115, 115, -1);
    RunLoop();
    const ULONG down = SB_LINEDOWN << 16;
    const ULONG up = SB_LINEUP << 16;
    const ULONG end = SB_ENDSCROLL << 16;
    EXPECT_TRUE(
        SequenceIs(gInput.Entries(),
                   {{child, WM_VSCROLL, 0, down},
                    {child, WM_VSCROLL, 0, down},
                    {child, WM_VSCROLL, 0, down},
                    {child, WM_VSCROLL, 0, end},
                    {top, WM_VSCROLL, 0, up},
                    {top, WM_VSCROLL, 0, up},
                    {top, WM_VSCROLL, 0, up},
                    {top, WM_VSCROLL, 0, up},
                    {top, WM_VSCROLL, 0, up},
                    {top, WM_VSCROLL, 0, up},
                    {top, WM_VSCROLL, 0, end},
                    {focus, WM_VSCROLL, 0, down},
                    {focus, WM_VSCROLL, 0, down},
                    {focus, WM_VSCROLL, 0, down},
                    {focus, WM_VSCROLL, 0, end}},
                   {{top, "top"}, {child, "child"}, {disabled, "disabled"}, {focus, "focus"}}));
}

// Input waits for a window's queue to have room, and a reader that asks for other messages does
// not take the input past what the window's queue holds: sixty keys typed at once all arrive.
TEST_F(ScriptedInput, KeysBeyondWhatAQueueHoldsWaitTheirTurn) {
    const HWND a = Create(HWND_DESKTOP, 0, 0, 10, 10);
    const HWND other = Create(HWND_DESKTOP, 20, 0, 10, 10);
    WinSetFocus(HWND_DESKTOP, a);
    display_.Do([this, other] {
        for (int i = 0; i < 60; ++i) {
            pevrold::platform::PostKey(KC_CHAR, 1, 0, 'k', 0);
        }
        QMSG qmsg;
        WinPeekMsg(hab_, &qmsg, other, 0, 0, PM_NOREMOVE);  // nothing for that window
    });
    RunLoop();
    EXPECT_EQ(gInput.Only({WM_CHAR}).size(), 60u);
}

// A wheel turned far at once scrolls all its lines, however few the window's queue holds, and
// ends them with SB_ENDSCROLL.
TEST_F(ScriptedInput, AFarTurnOfTheWheelKeepsAllItsLines) {
    const HWND a = Create(HWND_DESKTOP, 0, 0, 100, 100);
    display_.Wheel(50, 50, -20);
    RunLoop();
    const auto scrolls = gInput.Only({WM_VSCROLL});
    ASSERT_FALSE(scrolls.empty());
    std::size_t lines = 0;
    for (const auto& entry : scrolls) {
        EXPECT_EQ(entry.hwnd, a);
        lines += (entry.mp2 >> 16) == SB_LINEDOWN ? 1 : 0;
    }
    EXPECT_EQ(lines, 60u);
    EXPECT_EQ(scrolls.back().mp2 >> 16, static_cast<ULONG>(SB_ENDSCROLL));
}

}  // namespace

namespace {

// A window that moves the focus to gNextFocus when "1" is typed.
HWND gNextFocus = 0;
MessageLog gTwoThreads;

MRESULT FocusMoverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CHAR && (SHORT1FROMMP(mp1) & KC_KEYUP) == 0) {
        gTwoThreads.Add(hwnd, msg, mp1, mp2);
        if (SHORT1FROMMP(mp2) == '1') {
            WinSetFocus(HWND_DESKTOP, gNextFocus);
        }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// With a second thread waiting on a queue of its own, keys typed at once still go one at a time:
// the one after a key that moves the focus goes where the focus went, though the other thread
// could have given it its window before the first key's handler ran.
class TwoThreads : public pevrold::platform::testing::MessageQueueTest {};

TEST_F(TwoThreads, InputWaitsForTheKeyBeforeOnAnyThread) {
    ASSERT_TRUE(WinRegisterClass(hab_, "FocusMover", FocusMoverProc, 0, 0));
    auto create = [] {
        return WinCreateWindow(HWND_DESKTOP, "FocusMover", "", WS_VISIBLE, 0, 0, 10, 10, 0,
                               HWND_TOP, 0, nullptr, nullptr);
    };
    const HWND first = create();
    gNextFocus = create();
    gTwoThreads.Clear();
    WinSetFocus(HWND_DESKTOP, first);
    std::atomic<HMQ> otherQueue = 0;
    std::thread other([&otherQueue] {
        const HAB hab = WinInitialize(0);
        otherQueue = WinCreateMsgQueue(hab, 0);
        QMSG qmsg;
        while (WinGetMsg(hab, &qmsg, 0, 0, 0)) {
            WinDispatchMsg(hab, &qmsg);
        }
        WinDestroyMsgQueue(otherQueue);
        WinTerminate(hab);
    });
    while (otherQueue == 0) {
        std::this_thread::yield();
    }
    pevrold::platform::PostKey(KC_CHAR, 1, 0, '1', 0);
    pevrold::platform::PostKey(KC_CHAR, 1, 0, '2', 0);
    // The other thread, woken by the keys, gives the first its window before this one reads; a
    // window manager that let it give the second one too would do so at once after.
    auto waiting = [] {
        pevrold::platform::wm::State& state = pevrold::platform::wm::TheState();
        std::lock_guard<std::mutex> lock(state.mutex);
        return state.input.size();
    };
    while (waiting() == 2) {
        std::this_thread::yield();
    }
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
         waiting() == 1 && std::chrono::steady_clock::now() < until;) {
        std::this_thread::yield();
    }
    // This thread reads until both keys have arrived.
    for (int spins = 0; gTwoThreads.Entries().size() < 2 && spins < 100000; ++spins) {
        QMSG qmsg;
        if (WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE)) {
            WinDispatchMsg(hab_, &qmsg);
        } else {
            std::this_thread::yield();
        }
    }
    WinPostQueueMsg(otherQueue, WM_QUIT, nullptr, nullptr);
    other.join();
    ASSERT_EQ(gTwoThreads.Entries().size(), 2u);
    EXPECT_EQ(gTwoThreads.Entries()[0].hwnd, first);
    EXPECT_EQ(gTwoThreads.Entries()[1].hwnd, gNextFocus) << "the second key went to the old focus";
    WinSetFocus(HWND_DESKTOP, 0);
}

}  // namespace

namespace {

// Read when WM_HITTEST arrives, so a test sets it before it runs the loop.
USHORT gHitAnswer = HT_NORMAL;

// Answers the hit test itself, so the default procedure has no say in it; everything else is
// logged by InputProc.
MRESULT HitTestProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_HITTEST) {
        return MRFROMSHORT(gHitAnswer);
    }
    return InputProc(hwnd, msg, mp1, mp2);
}

TEST_F(ScriptedInput, HitTestingPassesOrDropsTheClick) {
    ASSERT_TRUE(WinRegisterClass(hab_, "HitWindow", HitTestProc, 0, 0));
    const HWND top = Create(HWND_DESKTOP, 100, 100, 200, 100);
    const HWND child = WinCreateWindow(top, "HitWindow", "", WS_VISIBLE, 10, 10, 50, 50, 0,
                                       HWND_TOP, 0, nullptr, nullptr);
    struct {
        USHORT answer;
        HWND expected;  // 0: dropped
    } const cases[] = {{HT_NORMAL, child}, {HT_TRANSPARENT, top}, {HT_DISCARD, 0}};
    for (const auto& c : cases) {
        gHitAnswer = c.answer;
        gInput.Clear();
        // (120, 120) is inside the child, which starts at (110, 110), so the answer alone decides
        // who gets the press. Each pass scripts a new press and runs the loop to its own WM_QUIT.
        display_.Press(120, 120);
        RunLoop();
        // Only the presses count, so a pointer move logged along with them does not affect the
        // result.
        const auto downs = gInput.Only({WM_BUTTON1DOWN});
        if (c.expected == 0) {
            EXPECT_TRUE(downs.empty()) << c.answer;
        } else {
            ASSERT_EQ(downs.size(), 1u) << c.answer;
            EXPECT_EQ(downs[0].hwnd, c.expected) << c.answer;
        }
    }
    gHitAnswer = HT_NORMAL;
}

}  // namespace
