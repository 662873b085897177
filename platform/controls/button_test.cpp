// Buttons driven by messages, the keyboard and the mouse.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/display/headless.h"
#include "platform/pm.h"
#include "tests/support/message_log.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::platform;
using pevrold::platform::testing::MessageLog;
using pevrold::platform::testing::SequenceIs;

// OwnerProc fills this log and the tests read it. Being global, it outlives a test, so SetUp
// empties it.
MessageLog gOwnerLog;

// The low word fills bits 0 to 15 and the high word bits 16 to 31, so (2, 1) gives 0x00010002.
// Widening before the shift keeps a high word of 0x8000 or more from overflowing a signed int.
constexpr ULONG MAKELONG_(USHORT low, USHORT high) {
    return static_cast<ULONG>(low) | (static_cast<ULONG>(high) << 16);
}

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Logged messages end here with a null reply; the rest go to the default procedure.
    if (msg == WM_CONTROL || msg == WM_COMMAND) {
        gOwnerLog.Add(hwnd, msg, mp1, mp2);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class Buttons : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        MessageQueueTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, "ButtonOwner", OwnerProc, 0, 0));
        // The pointer tests count on this position: desktop point (120, 110) is (20, 10) in the
        // owner, inside a 40 by 20 button at x 0, while (250, 250) is in the owner but off its
        // buttons.
        owner_ = WinCreateWindow(HWND_DESKTOP, "ButtonOwner", "", WS_VISIBLE, 100, 100, 300, 200, 0,
                                 HWND_TOP, 0, nullptr, nullptr);
        gOwnerLog.Clear();
    }
    void TearDown() override {
        // Focus leaves the test's windows before the base fixture is torn down.
        WinSetFocus(HWND_DESKTOP, 0);
        MessageQueueTest::TearDown();
    }

    // HWND_BOTTOM puts each new button behind its earlier siblings, so creation order is sibling
    // order, which radio groups follow. Buttons left at x 0 cover the same spot. A failed creation
    // is reported with EXPECT_NE because a fatal assertion can't be used in a function that
    // returns a value.
    HWND Button(ULONG id, ULONG style, PCSZ text = "", LONG x = 0, PVOID data = nullptr) {
        const HWND hwnd = WinCreateWindow(owner_, WC_BUTTON, text, style | WS_VISIBLE, x, 0, 40, 20,
                                          owner_, HWND_BOTTOM, id, data, nullptr);
        EXPECT_NE(hwnd, 0u);
        return hwnd;
    }
    USHORT Check(HWND hwnd) {
        return SHORT1FROMMR(WinSendMsg(hwnd, BM_QUERYCHECK, nullptr, nullptr));
    }
    // Dispatches what is waiting and returns once the queue is empty, without blocking. This is
    // how posted commands and pending paints reach the window procedures in tests that run no
    // message loop.
    void Drain() {
        QMSG qmsg;
        while (WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE)) {
            WinDispatchMsg(hab_, &qmsg);
        }
    }

    HWND owner_ = 0;
};

// A spin arrow (a bitmap push button that sends a command) held down repeats its command after
// a first delay, while the pointer stays on it; other push buttons click once, at the release.
TEST_F(Buttons, SpinArrowsRepeatWhileHeldDown) {
    using std::chrono::milliseconds;
    struct {
        const char* name;
        ULONG style;
        bool leaves;  // the pointer moves off the button while it is held
        milliseconds held;
        // Both bounds are inclusive; a range leaves room for timers that run late.
        std::size_t fewest;
        // For 700 ms, one command at the press plus seven from 400 to 700 ms makes 8.
        std::size_t most;
    } const cases[] = {
        // At the press, at 400 ms and then every 50 ms: eight by 700 ms, never more.
        {"a spin arrow held down", BS_PUSHBUTTON | BS_BITMAP, false, milliseconds(700), 3, 8},
        {"a spin arrow clicked", BS_PUSHBUTTON | BS_BITMAP, false, milliseconds(0), 1, 1},
        {"a spin arrow the pointer left", BS_PUSHBUTTON | BS_BITMAP, true, milliseconds(700), 1, 1},
        {"a push button held down", BS_PUSHBUTTON, false, milliseconds(700), 1, 1},
    };
    for (const auto& c : cases) {
        // Each case has its own button at the same spot, destroyed at the end of the pass, so the
        // next case's pointer meets the next button.
        const HWND button = Button(10, c.style, "#1");
        HeadlessDisplay display;
        display.Press(120, 110);
        if (c.leaves) {
            display.MoveTo(250, 250);
        }
        display.Pause(c.held);
        display.Release(c.leaves ? 250 : 120, c.leaves ? 250 : 110);
        // As the last step of the script, the quit is posted after the release, so commands
        // already posted stand ahead of it in the queue.
        display.Do([] { WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, nullptr, nullptr); });
        gOwnerLog.Clear();
        RunUntilQuit();
        const std::size_t commands = gOwnerLog.Only({WM_COMMAND}).size();
        EXPECT_GE(commands, c.fewest) << c.name;
        EXPECT_LE(commands, c.most) << c.name;
        WinDestroyWindow(button);
    }
}

TEST_F(Buttons, AutomaticRadioButtonsCheckOneOfTheirGroup) {
    // WS_GROUP starts a group that runs up to the next sibling with WS_GROUP, so a, b and c belong
    // together.
    const HWND a = Button(1, BS_AUTORADIOBUTTON | WS_GROUP);
    const HWND b = Button(2, BS_AUTORADIOBUTTON);
    const HWND c = Button(3, BS_AUTORADIOBUTTON);
    const HWND other = Button(4, BS_AUTORADIOBUTTON | WS_GROUP);  // the next group
    // Setting a check by message does not notify the owner: the log checked below has no entry for
    // id 4.
    WinSendMsg(other, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    WinSendMsg(b, BM_CLICK, nullptr, nullptr);
    EXPECT_EQ((std::vector<USHORT>{Check(a), Check(b), Check(c), Check(other)}),
              (std::vector<USHORT>{0, 1, 0, 1}));
    WinSendMsg(c, BM_CLICK, nullptr, nullptr);
    EXPECT_EQ((std::vector<USHORT>{Check(a), Check(b), Check(c), Check(other)}),
              (std::vector<USHORT>{0, 0, 1, 1}));
    // Each click gives one notification, with the id in the low word and the code in the high word
    // of mp1, and the button's handle in mp2. Losing its check to c adds none for b.
    EXPECT_TRUE(SequenceIs(gOwnerLog.Entries(),
                           {{owner_, WM_CONTROL, MAKELONG_(2, BN_CLICKED), b},
                            {owner_, WM_CONTROL, MAKELONG_(3, BN_CLICKED), c}},
                           {{owner_, "owner"}, {b, "b"}, {c, "c"}}));
}

TEST_F(Buttons, CheckBoxesByKind) {
    struct {
        ULONG style;
        std::vector<USHORT> afterClicks;  // the check after each of three clicks
    } const cases[] = {
        {BS_AUTOCHECKBOX, {1, 0, 1}},
        {BS_AUTO3STATE, {1, 2, 0}},
        {BS_CHECKBOX, {0, 0, 0}},  // the owner decides
        {BS_RADIOBUTTON, {0, 0, 0}},
    };
    ULONG id = 10;
    for (const auto& c : cases) {
        // A group of its own keeps each button's check independent of the others.
        const HWND hwnd = Button(++id, c.style | WS_GROUP);
        std::vector<USHORT> checks;
        for (int i = 0; i < 3; ++i) {
            WinSendMsg(hwnd, BM_CLICK, nullptr, nullptr);
            checks.push_back(Check(hwnd));
        }
        EXPECT_EQ(checks, c.afterClicks) << c.style;
        // The owner hears of all three clicks even where the check stays 0, which is what lets it
        // decide. The log is then emptied so the next kind counts from zero.
        EXPECT_EQ(gOwnerLog.Only({WM_CONTROL}).size(), 3u);
        gOwnerLog.Clear();
    }
    const HWND box = Button(20, BS_3STATE);
    // BM_SETCHECK replies with the state it replaces: setting 2 on a new box returns 0, and
    // setting 1 after that returns 2.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(box, BM_SETCHECK, MPFROMSHORT(2), nullptr)), 0);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(box, BM_SETCHECK, MPFROMSHORT(1), nullptr)), 2);
    EXPECT_EQ(Check(box), 1);
    const HWND push = Button(21, BS_PUSHBUTTON);
    WinSendMsg(push, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    EXPECT_EQ(Check(push), 0);  // a push button has no check

    // Control data gives the state to start with.
    BTNCDATA data{sizeof(BTNCDATA), 1, 0, 0};
    EXPECT_EQ(Check(Button(22, BS_AUTOCHECKBOX, "", 0, &data)), 1);
}

TEST_F(Buttons, PushButtonsCommandTheirOwner) {
    const HWND ok = Button(DID_OK, BS_PUSHBUTTON | BS_DEFAULT, "~OK");
    const HWND cancel = Button(DID_CANCEL, BS_PUSHBUTTON, "Cancel");
    WinSendMsg(ok, BM_CLICK, nullptr, nullptr);
    EXPECT_TRUE(gOwnerLog.Entries().empty());  // posted, not sent
    Drain();
    // mp1 carries the button's id; the low word of mp2 names the source, and its high word is 0
    // because no pointer was involved.
    EXPECT_TRUE(SequenceIs(gOwnerLog.Entries(),
                           {{owner_, WM_COMMAND, DID_OK, MAKELONG_(CMDSRC_PUSHBUTTON, 0)}},
                           {{owner_, "owner"}}));
    auto code = [](HWND hwnd) {
        return LONGFROMMR(WinSendMsg(hwnd, WM_QUERYDLGCODE, nullptr, nullptr));
    };
    EXPECT_EQ(code(ok), DLGC_BUTTON | DLGC_PUSHBUTTON | DLGC_DEFAULT);
    EXPECT_EQ(code(cancel), DLGC_BUTTON | DLGC_PUSHBUTTON);
    // The default mark is moved with one message to each button, and the dialog code shows the
    // result in its DLGC_DEFAULT bit.
    WinSendMsg(ok, BM_SETDEFAULT, MPFROMSHORT(FALSE), nullptr);
    WinSendMsg(cancel, BM_SETDEFAULT, MPFROMSHORT(TRUE), nullptr);
    EXPECT_EQ(code(ok) & DLGC_DEFAULT, 0u);
    EXPECT_NE(code(cancel) & DLGC_DEFAULT, 0u);

    auto matches = [](HWND hwnd, char ch) {
        return WinSendMsg(hwnd, WM_MATCHMNEMONIC, MPFROMSHORT(ch), nullptr) != nullptr;
    };
    // The tilde in "~OK" marks the O, which matches in either case; the K is in the text but
    // unmarked.
    EXPECT_TRUE(matches(ok, 'o'));
    EXPECT_TRUE(matches(ok, 'O'));
    EXPECT_FALSE(matches(ok, 'k'));
    EXPECT_FALSE(matches(cancel, 'c'));  // no mnemonic marked
}

TEST_F(Buttons, ClickedByMouseAndSpace) {
    HeadlessDisplay display;
    const HWND push = Button(30, BS_PUSHBUTTON, "Push", 0);
    // At x 50 the box lies clear of the push button, which spans desktop x 100 to 139.
    const HWND box = Button(31, BS_AUTOCHECKBOX, "Box", 50);
    // Press and release inside: a click, and the button takes the focus.
    display.Click(110, 110);
    // Press inside, release outside: no click.
    display.MoveTo(115, 105);
    display.Press(115, 105);
    display.MoveTo(250, 250);
    display.Release(250, 250);
    // Space on the focused check box toggles it.
    display.Do([box] { WinSetFocus(HWND_DESKTOP, box); });
    display.Type(" ");
    RunUntilQuit();
    EXPECT_EQ(gOwnerLog.Only({WM_COMMAND}).size(), 1u);
    EXPECT_EQ(Check(box), 1);
    EXPECT_EQ(gOwnerLog.Only({WM_CONTROL}).size(), 1u);
    // No button may still hold the mouse capture, even after a release outside its bounds.
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    (void)push;
}

std::vector<USERBUTTON> gUserPaints;

MRESULT UserButtonOwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == BN_PAINT) {
        // The structure is copied so that the test can read it after the message has returned.
        gUserPaints.push_back(*static_cast<const USERBUTTON*>(PVOIDFROMMP(mp2)));
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A user button draws nothing of its own: each time it is painted its owner gets BN_PAINT with
// the button, a space to draw in, and its state now and at the last BN_PAINT.
TEST_F(Buttons, UserButtonsAreDrawnByTheirOwner) {
    ASSERT_TRUE(WinRegisterClass(hab_, "UserButtonOwner", UserButtonOwnerProc, 0, 0));
    const HWND owner = WinCreateWindow(HWND_DESKTOP, "UserButtonOwner", "", WS_VISIBLE, 0, 0, 100,
                                       100, 0, HWND_TOP, 0, nullptr, nullptr);
    const HWND user = WinCreateWindow(owner, WC_BUTTON, "", BS_USERBUTTON | BS_DEFAULT | WS_VISIBLE,
                                      0, 0, 40, 20, owner, HWND_TOP, 7, nullptr, nullptr);
    // Cleared before the first Drain, so that the button's first paint is counted.
    gUserPaints.clear();
    Drain();
    // Each change is followed by its own Drain; otherwise pending paints would merge and fewer
    // than three would arrive.
    WinSendMsg(user, BM_SETHILITE, MPFROMSHORT(TRUE), nullptr);
    Drain();
    WinEnableWindow(user, FALSE);
    Drain();
    // This must be fatal: the loop below indexes states by the paint count, and a fourth paint
    // would read past its three rows.
    ASSERT_EQ(gUserPaints.size(), 3u);
    // Each row is the state now, then the old state, which equals the row before; the first paint
    // has 0 as its old state.
    const ULONG states[][2] = {
        {BDS_DEFAULT, 0},
        {BDS_DEFAULT | BDS_HILITED, BDS_DEFAULT},
        {BDS_DEFAULT | BDS_HILITED | BDS_DISABLED, BDS_DEFAULT | BDS_HILITED}};
    for (std::size_t i = 0; i < gUserPaints.size(); ++i) {
        EXPECT_EQ(gUserPaints[i].hwnd, user);
        EXPECT_NE(gUserPaints[i].hps, 0u);
        EXPECT_EQ(gUserPaints[i].fsState, states[i][0]) << i;
        EXPECT_EQ(gUserPaints[i].fsStateOld, states[i][1]) << i;
    }
    WinDestroyWindow(owner);
}

TEST_F(Buttons, DisabledButtonsIgnoreThePointer) {
    HeadlessDisplay display;
    const HWND push = Button(40, BS_PUSHBUTTON | WS_DISABLED, "Off");
    display.Click(110, 110);  // the click goes to the owner, which ignores it
    RunUntilQuit();
    EXPECT_TRUE(gOwnerLog.Only({WM_COMMAND}).empty());
    EXPECT_NE(WinQueryFocus(HWND_DESKTOP), push);
}

}  // namespace

namespace {

// Zero means that PointerOwnerProc accepts the control's proposal, which arrives in mp2.
HPOINTER gChosen = 0;

MRESULT PointerOwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROLPOINTER) {
        return gChosen != 0 ? MRFROMLONG(gChosen) : mp2;  // the proposal, unless one is chosen
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Buttons, TheOwnerChoosesThePointerOverItsControls) {
    ASSERT_TRUE(WinRegisterClass(hab_, "PointerOwner", PointerOwnerProc, 0, 0));
    const HWND owner = WinCreateWindow(HWND_DESKTOP, "PointerOwner", "", WS_VISIBLE, 500, 500, 100,
                                       100, 0, HWND_TOP, 0, nullptr, nullptr);
    const HWND field = WinCreateWindow(owner, WC_ENTRYFIELD, "", WS_VISIBLE, 0, 0, 50, 20, owner,
                                       HWND_TOP, 1, nullptr, nullptr);
    const HWND push = WinCreateWindow(owner, WC_BUTTON, "", WS_VISIBLE, 0, 50, 50, 20, owner,
                                      HWND_TOP, 2, nullptr, nullptr);
    // The moves are sent straight to the controls, so no display script is needed.
    WinSendMsg(field, WM_MOUSEMOVE, MPFROM2SHORT(5, 5), nullptr);
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, FALSE));
    WinSendMsg(push, WM_MOUSEMOVE, MPFROM2SHORT(5, 5), nullptr);
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
    gChosen = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    WinSendMsg(field, WM_MOUSEMOVE, MPFROM2SHORT(5, 5), nullptr);
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), gChosen);
    // Reset because the variable outlives this test.
    gChosen = 0;
}

}  // namespace
