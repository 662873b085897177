// The window manager driven through its API, with message sequences compared to expected tables.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/pm.h"
#include "tests/support/message_log.h"
#include "tests/support/message_queue_test.h"

namespace {

using pevrold::platform::testing::ExpectedMessage;
using pevrold::platform::testing::kAny;
using pevrold::platform::testing::MessageLog;
using pevrold::platform::testing::SequenceIs;

// Shared by every test and filled from the window procedures, which are plain function pointers
// and so have no test object to reach. Tests that compare whole sequences mostly clear it again
// after their setup, or the creation messages would stand in front of the expected ones.
MessageLog gLog;
// A test's own handling, tried before the default; nullopt-like: return false to fall through.
std::function<bool(HWND, ULONG, MPARAM, MPARAM, MRESULT&)> gHandler;

// Logs before anything can handle the message, so a swallowed message still shows and messages
// sent from inside the handler or the default procedure come after the one that caused them. What
// the handler writes to result counts only when it returns true; otherwise it is dropped and the
// default procedure's answer is returned.
MRESULT LoggingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    gLog.Add(hwnd, msg, mp1, mp2);
    MRESULT result = nullptr;
    // The test for an empty handler is needed because calling an empty std::function throws, and
    // most tests install none.
    if (gHandler && gHandler(hwnd, msg, mp1, mp2, result)) {
        return result;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

constexpr PCSZ kClass = "TestWindow";
constexpr PCSZ kMovingClass = "TestMovingWindow";

class WindowManager : public pevrold::platform::testing::MessageQueueTest {
  protected:
    // The base class goes first because registration needs hab_. The log and the handler outlive a
    // single test, so both are reset here; otherwise a test could see messages from the one before
    // it.
    void SetUp() override {
        MessageQueueTest::SetUp();
        // The 16 extra bytes are the window words that TextsAndWindowWords addresses and
        // SubclassingChainsProcedures reads back as cbWindowData. The moving class has none and
        // differs in CS_MOVENOTIFY, which is what brings it WM_MOVE.
        ASSERT_TRUE(WinRegisterClass(hab_, kClass, LoggingProc, 0, 16));
        ASSERT_TRUE(WinRegisterClass(hab_, kMovingClass, LoggingProc, CS_MOVENOTIFY, 0));
        gLog.Clear();
        gHandler = nullptr;
    }
    void TearDown() override {
        // Cleared before anything else, because several handlers capture locals of the test body
        // by reference. Those are gone by now, and the focus change or the base teardown could
        // still send messages to windows that are left.
        gHandler = nullptr;
        WinSetFocus(HWND_DESKTOP, 0);
        MessageQueueTest::TearDown();
    }

    // Makes a 100 by 50 window at the origin, hidden unless the style says otherwise. HWND_TOP
    // puts each new window in front of its siblings, and the front-to-back orders expected below
    // depend on that. The check is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    HWND Create(HWND parent, HWND owner = 0, ULONG id = 0, ULONG style = 0, PCSZ cls = kClass) {
        HWND hwnd = WinCreateWindow(parent, cls, "", style, 0, 0, 100, 50, owner, HWND_TOP, id,
                                    nullptr, nullptr);
        EXPECT_NE(hwnd, 0u);
        return hwnd;
    }

    // Takes every message waiting in the queue and dispatches it.
    void Drain() {
        QMSG qmsg;
        // Zero for the window and for both ends of the range filters nothing out. Messages posted
        // while dispatching are taken too, and the loop ends only if dispatching a WM_PAINT
        // validates its window, since an invalid window keeps producing paints.
        while (WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE)) {
            WinDispatchMsg(hab_, &qmsg);
        }
    }
};

TEST_F(WindowManager, CreationSendsCreateThenSize) {
    const HWND top = Create(HWND_DESKTOP);
    const HWND child = Create(top, 0, 7, WS_VISIBLE);
    // WM_SIZE carries the new size in mp2, height in the high half: 0x0032 is 50 and 0x0064 is
    // 100. The old size in mp1 is zero at creation. Only the child has WS_VISIBLE, so only it gets
    // a WM_SHOW, after its size.
    EXPECT_TRUE(SequenceIs(gLog.Entries(),
                           {{top, WM_CREATE},
                            {top, WM_SIZE, 0, 0x00320064},
                            {child, WM_CREATE},
                            {child, WM_SIZE, 0, 0x00320064},
                            {child, WM_SHOW, 1}},
                           {{top, "top"}, {child, "child"}}));
    EXPECT_EQ(WinWindowFromID(top, 7), child);
    EXPECT_EQ(WinQueryWindow(child, QW_PARENT), top);
    EXPECT_EQ(WinQueryWindow(top, QW_PARENT), WinQueryDesktopWindow(hab_, 0));
    char name[16];
    // The returned length leaves out the terminator: "TestWindow" has 10 characters.
    EXPECT_EQ(WinQueryClassName(child, sizeof name, name), 10);
    EXPECT_STREQ(name, kClass);
}

TEST_F(WindowManager, ARefusedCreationDestroysTheWindow) {
    // TRUE from WM_CREATE refuses the window. The handler writes that result for every message but
    // claims only WM_CREATE, so the WM_DESTROY that follows goes to the default procedure as
    // usual.
    gHandler = [](HWND, ULONG msg, MPARAM, MPARAM, MRESULT& result) {
        result = reinterpret_cast<MRESULT>(TRUE);
        return msg == WM_CREATE;
    };
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, kClass, "", 0, 0, 0, 10, 10, 0, HWND_TOP, 0, nullptr,
                              nullptr),
              0u);
    // WM_CREATE and WM_DESTROY and nothing between them: a refused window never gets its WM_SIZE.
    // The log is also the only source of the handle here, since the creating call returned 0.
    ASSERT_EQ(gLog.Entries().size(), 2u);
    EXPECT_EQ(gLog.Entries()[1].msg, WM_DESTROY);
    EXPECT_FALSE(WinIsWindow(hab_, gLog.Entries()[0].hwnd));
}

TEST_F(WindowManager, DestructionTakesOwnedWindowsAndChildren) {
    const HWND top = Create(HWND_DESKTOP);
    const HWND first = Create(top);
    const HWND second = Create(top);  // in front of the first
    const HWND grandchild = Create(first);
    const HWND owned = Create(HWND_DESKTOP, top);
    const HWND unrelated = Create(HWND_DESKTOP);
    gLog.Clear();

    ASSERT_TRUE(WinDestroyWindow(top));
    // Owned windows go first, then the window itself, then its children from front to back, each
    // followed by its own children. The second child was created later, so it lies in front and
    // goes before the first one and the grandchild.
    EXPECT_TRUE(SequenceIs(gLog.Entries(),
                           {{owned, WM_DESTROY},
                            {top, WM_DESTROY},
                            {second, WM_DESTROY},
                            {first, WM_DESTROY},
                            {grandchild, WM_DESTROY}},
                           {{top, "top"},
                            {first, "first"},
                            {second, "second"},
                            {grandchild, "grandchild"},
                            {owned, "owned"}}));
    for (HWND gone : {top, first, second, grandchild, owned}) {
        EXPECT_FALSE(WinIsWindow(hab_, gone));
        // A send to a destroyed window reaches no procedure: it returns null and leaves
        // PMERR_INVALID_HWND as the last error.
        EXPECT_EQ(WinSendMsg(gone, WM_USER, nullptr, nullptr), nullptr);
        EXPECT_EQ(WinGetLastError(hab_), PMERR_INVALID_HWND);
    }
    EXPECT_TRUE(WinIsWindow(hab_, unrelated));
    EXPECT_FALSE(WinDestroyWindow(top));
}

TEST_F(WindowManager, DestroyingInsideWmDestroyIsRefused) {
    const HWND top = Create(HWND_DESKTOP);
    // Starts as TRUE so that the test also fails if WM_DESTROY never reaches the handler. The
    // nested call must be refused while the outer one still succeeds.
    BOOL again = TRUE;
    gHandler = [&](HWND hwnd, ULONG msg, MPARAM, MPARAM, MRESULT&) {
        if (msg == WM_DESTROY) {
            again = WinDestroyWindow(hwnd);
        }
        return false;
    };
    EXPECT_TRUE(WinDestroyWindow(top));
    EXPECT_FALSE(again);
}

MRESULT SubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// SubclassProc calls this without a check, so it must be set before the subclassed window gets its
// next message. It is not reset when the test ends, because the window keeps SubclassProc until it
// is destroyed and later messages still pass through here.
PFNWP gOldProc = nullptr;

// Records its own turn as WM_USER + 1 and forwards the message unchanged. One send therefore
// leaves two entries, and their order shows that the subclass ran before the procedure it
// replaced.
MRESULT SubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER) {
        gLog.Add(hwnd, WM_USER + 1, mp1, mp2);  // marks the subclass's turn
    }
    return gOldProc(hwnd, msg, mp1, mp2);
}

TEST_F(WindowManager, SubclassingChainsProcedures) {
    const HWND hwnd = Create(HWND_DESKTOP);
    gOldProc = WinSubclassWindow(hwnd, SubclassProc);
    EXPECT_EQ(gOldProc, &LoggingProc);
    gLog.Clear();
    WinSendMsg(hwnd, WM_USER, MPFROMLONG(5), nullptr);
    EXPECT_TRUE(SequenceIs(gLog.Entries(), {{hwnd, WM_USER + 1, 5}, {hwnd, WM_USER, 5}},
                           {{hwnd, "window"}}));
    EXPECT_EQ(WinQueryWindowPtr(hwnd, QWP_PFNWP), reinterpret_cast<PVOID>(&SubclassProc));
    // A null procedure is refused with a null return. The class information below is read after
    // subclassing to show that only this one window was changed: new windows of the class would
    // still start with LoggingProc.
    EXPECT_EQ(WinSubclassWindow(hwnd, nullptr), nullptr);
    CLASSINFO info{};
    ASSERT_TRUE(WinQueryClassInfo(hab_, kClass, &info));
    EXPECT_EQ(info.pfnWindowProc, &LoggingProc);  // the class keeps its procedure
    EXPECT_EQ(info.cbWindowData, 16u);
}

TEST_F(WindowManager, SendIsSynchronousAndPostIsQueued) {
    const HWND hwnd = Create(HWND_DESKTOP);
    // Doubles mp1, so a send of 21 has to come back as 42. The answer can only be right if the
    // procedure ran before WinSendMsg returned; for posted messages the result goes nowhere.
    gHandler = [](HWND, ULONG msg, MPARAM mp1, MPARAM, MRESULT& result) {
        result = MRFROMLONG(LONGFROMMP(mp1) * 2);
        return msg == WM_USER;
    };
    gLog.Clear();
    EXPECT_EQ(LONGFROMMR(WinSendMsg(hwnd, WM_USER, MPFROMLONG(21), nullptr)), 42u);
    EXPECT_EQ(gLog.Entries().size(), 1u);

    gLog.Clear();
    EXPECT_TRUE(WinPostMsg(hwnd, WM_USER, MPFROMLONG(1), nullptr));
    EXPECT_TRUE(WinPostMsg(hwnd, WM_USER, MPFROMLONG(2), nullptr));
    // Posting alone must not run the procedure. The two messages reach it only through Drain, in
    // the order in which they were posted.
    EXPECT_TRUE(gLog.Entries().empty());
    Drain();
    EXPECT_TRUE(
        SequenceIs(gLog.Entries(), {{hwnd, WM_USER, 1}, {hwnd, WM_USER, 2}}, {{hwnd, "window"}}));
}

TEST_F(WindowManager, SendsNestDeeply) {
    const HWND hwnd = Create(HWND_DESKTOP);
    gHandler = [](HWND self, ULONG msg, MPARAM mp1, MPARAM, MRESULT& result) {
        if (msg != WM_USER) {
            return false;
        }
        const ULONG depth = LONGFROMMP(mp1);
        // Each level sends to its own window with one less and adds 1 on the way back. Depth 2
        // gives 1 + (1 + 0) = 2, so the start value of 500 returns as 500 only if every nested
        // send delivered its own result to the right caller.
        result = depth == 0 ? MRFROMLONG(0)
                            : MRFROMLONG(1 + LONGFROMMR(WinSendMsg(
                                                 self, WM_USER, MPFROMLONG(depth - 1), nullptr)));
        return true;
    };
    EXPECT_EQ(LONGFROMMR(WinSendMsg(hwnd, WM_USER, MPFROMLONG(500), nullptr)), 500u);
}

TEST_F(WindowManager, AFullQueueRefusesPostsAndKeepsWhatItHolds) {
    const HWND hwnd = Create(HWND_DESKTOP);
    // The queue takes 32 posts, and the 33rd fails with PMERR_QUEUE_FULL. WM_QUIT gets no reserved
    // place and is refused as well. The window is hidden, so no paint message mixes with the
    // numbered ones.
    for (ULONG i = 0; i < 32; ++i) {
        ASSERT_TRUE(WinPostMsg(hwnd, WM_USER, MPFROMLONG(i), nullptr)) << i;
    }
    EXPECT_FALSE(WinPostMsg(hwnd, WM_USER, MPFROMLONG(99), nullptr));
    EXPECT_EQ(WinGetLastError(hab_), PMERR_QUEUE_FULL);
    EXPECT_FALSE(WinPostQueueMsg(hmq_, WM_QUIT, nullptr, nullptr));
    // Reading back 0 to 31 in order shows that the refused posts displaced nothing, and the empty
    // peek afterwards shows that neither of them was kept.
    for (ULONG i = 0; i < 32; ++i) {
        QMSG qmsg{};
        ASSERT_TRUE(WinGetMsg(hab_, &qmsg, 0, 0, 0));
        EXPECT_EQ(LONGFROMMP(qmsg.mp1), i);
    }
    QMSG qmsg{};
    EXPECT_FALSE(WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE));
}

TEST_F(WindowManager, PaintComesWhenTheQueueIsIdle) {
    const HWND hwnd = Create(HWND_DESKTOP, 0, 0, WS_VISIBLE);
    Drain();  // the paint after creation
    gLog.Clear();
    // The window is invalidated before either post, yet its WM_PAINT has to come last: it is not
    // queued in order but produced once no posted message is waiting.
    WinInvalidateRect(hwnd, nullptr, FALSE);
    WinPostMsg(hwnd, WM_USER, nullptr, nullptr);
    WinPostQueueMsg(hmq_, WM_QUIT, nullptr, nullptr);
    QMSG qmsg{};
    ASSERT_TRUE(WinGetMsg(hab_, &qmsg, 0, 0, 0));
    EXPECT_EQ(qmsg.msg, WM_USER);
    // WinGetMsg returns FALSE for WM_QUIT but still removes it, so the next call can go on to the
    // paint.
    EXPECT_FALSE(WinGetMsg(hab_, &qmsg, 0, 0, 0));  // WM_QUIT ends a message loop
    EXPECT_EQ(qmsg.msg, WM_QUIT);
    ASSERT_TRUE(WinGetMsg(hab_, &qmsg, 0, 0, 0));
    EXPECT_EQ(qmsg.msg, WM_PAINT);
    EXPECT_EQ(qmsg.hwnd, hwnd);
    // The dispatch matters for the check that follows. LoggingProc passes WM_PAINT to the default
    // procedure, and if the window stayed invalid the peek would find another WM_PAINT.
    WinDispatchMsg(hab_, &qmsg);  // the default procedure validates
    EXPECT_FALSE(WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE));
}

TEST_F(WindowManager, PeekFiltersByWindowAndRange) {
    const HWND a = Create(HWND_DESKTOP);
    const HWND b = Create(HWND_DESKTOP);
    WinPostMsg(a, WM_USER, nullptr, nullptr);
    WinPostMsg(b, WM_USER + 1, nullptr, nullptr);
    WinPostQueueMsg(hmq_, WM_QUIT, nullptr, nullptr);
    QMSG qmsg{};
    // A range of WM_QUIT to WM_QUIT finds the last message behind the other two, and PM_NOREMOVE
    // leaves it in place so that it can be taken again at the end.
    ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    EXPECT_EQ(qmsg.msg, WM_QUIT);
    // Filtering by window takes the second message out from behind the first. The unfiltered peeks
    // then return what is left in its original order, first the message for a and then WM_QUIT.
    ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(qmsg.msg, WM_USER + 1u);
    ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(qmsg.hwnd, a);
    ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(qmsg.msg, WM_QUIT);
}

TEST_F(WindowManager, FocusAndActivationMessages) {
    const HWND a = Create(HWND_DESKTOP);
    const HWND a1 = Create(a);
    const HWND b = Create(HWND_DESKTOP);
    const std::vector<std::pair<HWND, std::string>> names = {{a, "A"}, {a1, "a1"}, {b, "B"}};
    auto focusMessages = [] { return gLog.Only({WM_SETFOCUS, WM_FOCUSCHANGE, WM_ACTIVATE}); };
    gLog.Clear();
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, a1));
    // In WM_SETFOCUS and WM_FOCUSCHANGE, mp1 is the window on the other side of the change and mp2
    // tells gain from loss. Nothing had the focus before, so mp1 is 0. WM_ACTIVATE goes to the
    // top-level window a and not to the child that takes the focus.
    EXPECT_TRUE(SequenceIs(focusMessages(),
                           {{a1, WM_SETFOCUS, 0, TRUE},
                            {a1, WM_FOCUSCHANGE, 0, TRUE},
                            {a, WM_FOCUSCHANGE, 0, TRUE},  // passed up to the parent
                            {a, WM_ACTIVATE, TRUE, a}},
                           names));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), a1);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), a);

    gLog.Clear();
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, b));
    // The losing side is told first: the focus change passes up from a1 to its parent, A is
    // deactivated, and a1 gets WM_SETFOCUS with FALSE. Only then does B hear of its focus and
    // activation. Each side names the other in mp1.
    EXPECT_TRUE(SequenceIs(focusMessages(),
                           {{a1, WM_FOCUSCHANGE, b, FALSE},
                            {a, WM_FOCUSCHANGE, b, FALSE},
                            {a, WM_ACTIVATE, FALSE, a},
                            {a1, WM_SETFOCUS, b, FALSE},
                            {b, WM_SETFOCUS, a1, TRUE},
                            {b, WM_FOCUSCHANGE, a1, TRUE},
                            {b, WM_ACTIVATE, TRUE, b}},
                           names));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), b);
    // On losing the activation, A has stored the child that held the focus. Activating A again
    // reads this value, which is why a1 and not A itself gets the focus below.
    EXPECT_EQ(WinQueryWindowULong(a, QWL_HWNDFOCUSSAVE), a1);

    // Activating A again gives the focus back to the window that had it.
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, a));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), a1);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), a);

    // The focus leaves with a destroyed window.
    WinDestroyWindow(a);
    // Destroying A takes its child a1 along, so the focus falls to no window and a1 can no longer
    // receive it. B does not step in because it was never shown.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), 0u);
    EXPECT_FALSE(WinSetFocus(HWND_DESKTOP, a1));
}

TEST_F(WindowManager, ActivationMayMoveTheFocusOn) {
    // As the framework does: on activation, give the focus to a remembered child.
    const HWND a = Create(HWND_DESKTOP);
    const HWND a1 = Create(a);
    const HWND a2 = Create(a);
    // This runs inside the outer WinSetFocus, as part of its WM_ACTIVATE. The check of mp1 limits
    // it to gaining the activation. The inner change must win over the outer one, so the focus
    // ends on a2, and since both children belong to a there is no second WM_ACTIVATE.
    gHandler = [&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM, MRESULT&) {
        if (msg == WM_ACTIVATE && hwnd == a && SHORT1FROMMP(mp1)) {
            WinSetFocus(HWND_DESKTOP, a2);
        }
        return false;
    };
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, a1));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), a2);
    EXPECT_EQ(gLog.Only({WM_ACTIVATE}).size(), 1u);
}

// Activating a window that a modal dialog holds (disabled, its dialog shown and enabled)
// activates the dialog instead, with the focus it last had: the keyboard never lands in a
// disabled window. With no such dialog the disabled window keeps the old behaviour.
TEST_F(WindowManager, ActivatingAHeldWindowActivatesItsDialog) {
    const HWND main = Create(HWND_DESKTOP);
    const HWND mainButton = Create(main);
    const HWND dialog = Create(HWND_DESKTOP, main);
    const HWND ok = Create(dialog);
    const HWND other = Create(HWND_DESKTOP);
    for (const HWND top : {main, dialog, other}) {
        WinShowWindow(top, TRUE);
    }
    // Each top-level window gets a remembered focus in turn: mainButton for main, then ok for the
    // dialog. The focus then moves to other, so that activating main is a real change and not a
    // request for what is already active.
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, mainButton));
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, ok));
    WinEnableWindow(main, FALSE);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, other));
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, main));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), dialog);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), ok);
    // Once the dialog is gone, the window it held is itself again.
    WinDestroyWindow(dialog);
    // The main window must be enabled again by hand, since destroying the dialog does not do it
    // here. Its own remembered focus has survived the detour through the dialog, so mainButton
    // gets it back.
    WinEnableWindow(main, TRUE);
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, main));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), mainButton);
}

// A top-level window that goes with the focus in it, destroyed or hidden, hands the activation
// to its owner when the owner takes input, else to the front-most other window that does; never
// to a hidden or disabled one, nor to one that goes with it.
TEST_F(WindowManager, TheActivationGoesOnWhenTheActiveWindowGoes) {
    const HWND back = Create(HWND_DESKTOP);
    const HWND hidden = Create(HWND_DESKTOP);
    const HWND disabled = Create(HWND_DESKTOP, 0, 0, WS_DISABLED);
    const HWND owner = Create(HWND_DESKTOP);
    const HWND owned = Create(HWND_DESKTOP, owner);
    const HWND alone = Create(HWND_DESKTOP);
    // All but hidden are shown; it must stay out of this list to serve as the candidate that is
    // passed over for being invisible.
    for (const HWND top : {back, disabled, owner, owned, alone}) {
        WinShowWindow(top, TRUE);
    }
    ASSERT_FALSE(WinIsWindowVisible(hidden));
    // The owned window goes: its owner takes the activation, though another lies in front.
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, owned));
    // Raising alone to the front makes the two rules disagree: going by order alone would pick it,
    // so finding owner active proves that the owner comes first.
    WinSetWindowPos(alone, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    WinDestroyWindow(owned);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), owner);
    // A window with no owner goes: the front-most other one that takes input.
    WinSetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    // Puts the disabled window in front of owner. When alone is hidden next, the search has to
    // step over the disabled one to reach owner.
    WinSetWindowPos(disabled, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, alone));
    WinShowWindow(alone, FALSE);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), owner);
    // An owner destroyed with what it owns passes over them.
    const HWND second = Create(HWND_DESKTOP, owner);
    WinShowWindow(second, TRUE);
    // The owned window second is now the front-most one that takes input, but it goes down with
    // its owner. Of the rest, disabled takes no input and alone and hidden are not visible, which
    // leaves back.
    WinSetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, owner));
    WinDestroyWindow(owner);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), back);
}

// SWP_ACTIVATE makes a shown, enabled top-level window the active one; a hidden or disabled one,
// or a child, is not activated by it.
TEST_F(WindowManager, SwpActivateActivatesAShownEnabledTopLevelWindow) {
    const HWND first = Create(HWND_DESKTOP);
    const HWND second = Create(HWND_DESKTOP);
    const HWND child = Create(second);
    WinShowWindow(first, TRUE);
    WinShowWindow(second, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, first);
    // The cases run in order and build on each other: each starts from the activation, visibility
    // and enabled state that the previous one left, so moving or adding a row can change the
    // outcome of those after it.
    const struct {
        const char* what;
        HWND hwnd;
        ULONG fl;
        std::function<void()> before;
        HWND active;
    } cases[] = {
        {"a child", child, SWP_ACTIVATE, [] {}, first},
        {"disabled", second, SWP_ACTIVATE, [&] { WinEnableWindow(second, FALSE); }, first},
        {"hidden", second, SWP_ACTIVATE,
         [&] {
             // Enabled again before it is hidden, so that being invisible is the only reason left
             // for refusing the activation.
             WinEnableWindow(second, TRUE);
             WinShowWindow(second, FALSE);
         },
         first},
        {"shown with it", second, SWP_ACTIVATE | SWP_SHOW, [] {}, second},
        {"without it", first, SWP_ZORDER, [] {}, second},
        {"the other", first, SWP_ACTIVATE | SWP_ZORDER, [] {}, first},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        EXPECT_TRUE(WinSetWindowPos(c.hwnd, HWND_TOP, 0, 0, 0, 0, c.fl));
        EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), c.active);
    }
}

TEST_F(WindowManager, PresentationParametersInherit) {
    const HWND parent = Create(HWND_DESKTOP);
    const HWND inheriting = Create(parent);
    const HWND own = Create(parent);
    const HWND below = Create(own);
    const LONG white = 0xFFFFFF;
    // Set before the parent gets its colour, so that own already shields itself and below from
    // inheriting when the parent changes.
    ASSERT_TRUE(WinSetPresParam(own, PP_BACKGROUNDCOLOR, sizeof white, const_cast<LONG*>(&white)));
    gLog.Clear();

    const LONG grey = 0xCCCCCC;
    ASSERT_TRUE(WinSetPresParam(parent, PP_BACKGROUNDCOLOR, sizeof grey, const_cast<LONG*>(&grey)));
    // The change is reported to the parent and to the child whose effective colour it alters. The
    // window own has a value itself and below inherits from own, so neither is told.
    EXPECT_TRUE(SequenceIs(gLog.Only({WM_PRESPARAMCHANGED}),
                           {{parent, WM_PRESPARAMCHANGED, PP_BACKGROUNDCOLOR},
                            {inheriting, WM_PRESPARAMCHANGED, PP_BACKGROUNDCOLOR}},
                           {{parent, "parent"}, {inheriting, "inheriting"}, {own, "own"}}));

    struct {
        HWND hwnd;
        ULONG flags;
        ULONG size;
        LONG value;
    } const cases[] = {
        {parent, 0, 4, grey}, {inheriting, 0, 4, grey}, {inheriting, QPF_NOINHERIT, 0, 0},
        {own, 0, 4, white},   {below, 0, 4, white},
    };
    for (const auto& c : cases) {
        LONG value = 0;
        ULONG found = 0;
        EXPECT_EQ(
            WinQueryPresParam(c.hwnd, PP_BACKGROUNDCOLOR, 0, &found, sizeof value, &value, c.flags),
            c.size)
            << c.hwnd;
        EXPECT_EQ(value, c.value);
    }

    // A colour index found for the second id is turned into its RGB value.
    const LONG index = SYSCLR_DIALOGBACKGROUND;
    ASSERT_TRUE(
        WinSetPresParam(below, PP_BACKGROUNDCOLORINDEX, sizeof index, const_cast<LONG*>(&index)));
    LONG rgb = 0;
    ULONG found = 0;
    // QPF_NOINHERIT restricts the search to below itself, so the white held by own cannot answer.
    // Only the index stored under the second id is left, and found names the id that matched while
    // rgb holds the converted colour.
    EXPECT_EQ(WinQueryPresParam(below, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &found,
                                sizeof rgb, &rgb, QPF_ID2COLORINDEX | QPF_NOINHERIT),
              4u);
    EXPECT_EQ(found, PP_BACKGROUNDCOLORINDEX);
    EXPECT_EQ(rgb, WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0));

    gLog.Clear();
    ASSERT_TRUE(WinRemovePresParam(parent, PP_BACKGROUNDCOLOR));
    // Removal is reported like a change, to the parent and the one child that inherited from it.
    // Afterwards the child finds no value at all, and removing the parameter a second time fails
    // because it is no longer there.
    EXPECT_EQ(gLog.Only({WM_PRESPARAMCHANGED}).size(), 2u);
    LONG value = 0;
    EXPECT_EQ(WinQueryPresParam(inheriting, PP_BACKGROUNDCOLOR, 0, nullptr, 4, &value, 0), 0u);
    EXPECT_FALSE(WinRemovePresParam(parent, PP_BACKGROUNDCOLOR));
}

// TRUE tells the caller of the filter that the message has been dealt with. WinSetHook takes the
// function through a cast to PFN, so the compiler cannot check this signature against the hook
// type; it has to be kept in step by hand.
BOOL SwallowUserMessages(HAB, PQMSG pqmsg, ULONG) {
    return pqmsg->msg == WM_USER ? TRUE : FALSE;
}

TEST_F(WindowManager, MessageFilterHookMaySwallow) {
    ASSERT_TRUE(
        WinSetHook(hab_, HMQ_CURRENT, HK_MSGFILTER, reinterpret_cast<PFN>(SwallowUserMessages), 0));
    QMSG user{};
    user.msg = WM_USER;
    QMSG other{};
    other.msg = WM_USER + 1;
    EXPECT_TRUE(WinCallMsgFilter(hab_, &user, MSGF_DIALOGBOX));
    EXPECT_FALSE(WinCallMsgFilter(hab_, &other, MSGF_DIALOGBOX));
    ASSERT_TRUE(WinReleaseHook(hab_, HMQ_CURRENT, HK_MSGFILTER,
                               reinterpret_cast<PFN>(SwallowUserMessages), 0));
    // The same message that was swallowed before now passes, which shows that the release really
    // removed the hook.
    EXPECT_FALSE(WinCallMsgFilter(hab_, &user, MSGF_DIALOGBOX));
    EXPECT_FALSE(WinSetHook(hab_, HMQ_CURRENT, 99, reinterpret_cast<PFN>(SwallowUserMessages), 0));
}

TEST_F(WindowManager, PositionChangesAreAdjustedAndReported) {
    const HWND plain = Create(HWND_DESKTOP);
    const HWND moving = Create(HWND_DESKTOP, 0, 0, 0, kMovingClass);
    // The window holds its width at 80 at most.
    gHandler = [](HWND, ULONG msg, MPARAM mp1, MPARAM, MRESULT&) {
        if (msg == WM_ADJUSTWINDOWPOS) {
            // mp1 points to the position being applied, and the change is made in place. The
            // window manager uses the altered structure afterwards, so the limit takes effect
            // although the handler returns false.
            auto* swp = static_cast<SWP*>(PVOIDFROMMP(mp1));
            swp->cx = std::min(swp->cx, 80);
        }
        return false;
    };
    const std::vector<std::pair<HWND, std::string>> names = {{plain, "plain"}, {moving, "moving"}};
    gLog.Clear();
    ASSERT_TRUE(WinSetWindowPos(plain, 0, 10, 20, 200, 60, SWP_MOVE | SWP_SIZE));
    // The asked width of 200 comes out as 80: WM_SIZE goes from 0x00320064, 50 high and 100 wide,
    // to 0x003C0050, 60 high and 80 wide. The window moved as well, but its class lacks
    // CS_MOVENOTIFY, so there is no WM_MOVE.
    EXPECT_TRUE(SequenceIs(gLog.Entries(),
                           {{plain, WM_ADJUSTWINDOWPOS},
                            {plain, WM_WINDOWPOSCHANGED},
                            {plain, WM_SIZE, 0x00320064, 0x003C0050}},
                           names));
    SWP swp{};
    ASSERT_TRUE(WinQueryWindowPos(plain, &swp));
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy}),
              (std::vector<LONG>{10, 20, 80, 60}));

    gLog.Clear();
    // SWP_NOADJUST leaves out WM_ADJUSTWINDOWPOS, so the handler's limit never applies and the
    // full width of 300, 0x012C, goes through. This class asked for move notices and gets WM_MOVE
    // after WM_SIZE.
    ASSERT_TRUE(WinSetWindowPos(moving, 0, 5, 5, 300, 0, SWP_MOVE | SWP_SIZE | SWP_NOADJUST));
    EXPECT_TRUE(SequenceIs(gLog.Entries(),
                           {{moving, WM_WINDOWPOSCHANGED},
                            {moving, WM_SIZE, 0x00320064, 0x0000012C},
                            {moving, WM_MOVE}},
                           names));

    gLog.Clear();
    ASSERT_TRUE(WinShowWindow(plain, TRUE));
    EXPECT_TRUE(WinIsWindowVisible(plain));
    ASSERT_TRUE(WinShowWindow(plain, FALSE));
    EXPECT_TRUE(
        SequenceIs(gLog.Only({WM_SHOW}), {{plain, WM_SHOW, TRUE}, {plain, WM_SHOW, FALSE}}, names));
}

TEST_F(WindowManager, MappingAndVisibility) {
    const HWND top = WinCreateWindow(HWND_DESKTOP, kClass, "", WS_VISIBLE, 100, 200, 300, 300, 0,
                                     HWND_TOP, 0, nullptr, nullptr);
    const HWND child = WinCreateWindow(top, kClass, "", WS_VISIBLE, 10, 20, 50, 50, 0, HWND_TOP, 1,
                                       nullptr, nullptr);
    POINTL points[2] = {{0, 0}, {5, 5}};
    // Mapping adds the offsets of the child and its parent: 10 + 100 = 110 and 20 + 200 = 220, and
    // the point at 5 becomes 115. Both points are converted in place.
    ASSERT_TRUE(WinMapWindowPoints(child, HWND_DESKTOP, points, 2));
    EXPECT_EQ(points[0].x, 110);
    EXPECT_EQ(points[0].y, 220);
    EXPECT_EQ(points[1].x, 115);
    POINTL inTop{15, 25};
    EXPECT_EQ(WinWindowFromPoint(top, &inTop, TRUE), child);

    EXPECT_TRUE(WinIsWindowShowing(child));
    // Visible and showing differ: visibility depends on the styles of the window and its
    // ancestors, showing on whether any part can be seen. At x 400 the child lies beyond its 300
    // wide parent, so it is visible but not showing. Hiding the parent then ends its visibility
    // too.
    WinSetWindowPos(child, 0, 400, 0, 0, 0, SWP_MOVE);  // outside its parent
    EXPECT_TRUE(WinIsWindowVisible(child));
    EXPECT_FALSE(WinIsWindowShowing(child));
    WinShowWindow(top, FALSE);
    EXPECT_FALSE(WinIsWindowVisible(child));

    const HWND object = WinCreateWindow(HWND_OBJECT, kClass, "", WS_VISIBLE, 0, 0, 10, 10, 0,
                                        HWND_TOP, 0, nullptr, nullptr);
    EXPECT_EQ(WinQueryWindow(object, QW_PARENT), WinQueryObjectWindow(HWND_DESKTOP));
    // Windows under the object window never appear on the screen, so even WS_VISIBLE does not make
    // this one showing.
    EXPECT_FALSE(WinIsWindowShowing(object));

    ASSERT_TRUE(WinEnableWindow(child, FALSE));
    EXPECT_FALSE(WinIsWindowEnabled(child));
    EXPECT_EQ(gLog.Only({WM_ENABLE}).size(), 1u);
    ASSERT_TRUE(WinEnableWindow(child, FALSE));  // no change, no message
    EXPECT_EQ(gLog.Only({WM_ENABLE}).size(), 1u);
}

TEST_F(WindowManager, TextsAndWindowWords) {
    const HWND hwnd = Create(HWND_DESKTOP);
    ASSERT_TRUE(WinSetWindowText(hwnd, "Pevrold"));
    EXPECT_EQ(WinQueryWindowTextLength(hwnd), 7);
    char text[5];
    // A buffer of 5 bytes holds four characters and the terminator. The text is cut to fit, and
    // the count covers only the characters copied.
    EXPECT_EQ(WinQueryWindowText(hwnd, sizeof text, text), 4);
    EXPECT_STREQ(text, "Pevr");
    ASSERT_TRUE(WinSetWindowText(hwnd, nullptr));
    EXPECT_EQ(WinQueryWindowTextLength(hwnd), 0);

    int anything = 0;
    ASSERT_TRUE(WinSetWindowPtr(hwnd, QWL_USER, &anything));
    // The pointer takes the first 8 of the 16 bytes and this value the last 4, offsets 12 to 15,
    // so they do not overlap. Read as a USHORT, offset 12 gives the low half, 0xBEEF, because the
    // low byte is stored first.
    ASSERT_TRUE(WinSetWindowULong(hwnd, 12, 0xDEADBEEF));
    EXPECT_EQ(WinQueryWindowPtr(hwnd, QWL_USER), &anything);
    EXPECT_EQ(WinQueryWindowULong(hwnd, 12), 0xDEADBEEFu);
    EXPECT_EQ(WinQueryWindowUShort(hwnd, 12), 0xBEEF);
    EXPECT_FALSE(WinSetWindowPtr(hwnd, 9, nullptr));  // would run past the 16 bytes
    EXPECT_EQ(WinGetLastError(hab_), PMERR_INVALID_WINDOW_WORD);
    // Four bytes from offset 13 would end at 17, past the 16 there are. An offset of -100 names no
    // window word either, and both are refused.
    EXPECT_FALSE(WinSetWindowULong(hwnd, 13, 0));
    EXPECT_FALSE(WinSetWindowUShort(hwnd, -100, 0));

    ASSERT_TRUE(WinSetWindowUShort(hwnd, QWS_ID, 3000));
    EXPECT_EQ(WinQueryWindowUShort(hwnd, QWS_ID), 3000);
    ASSERT_TRUE(WinSetWindowUShort(hwnd, QWS_FLAGS, FF_DLGDISMISSED));
    EXPECT_EQ(WinQueryWindowUShort(hwnd, QWS_FLAGS), FF_DLGDISMISSED);
    ASSERT_TRUE(WinSetWindowULong(hwnd, QWL_STYLE, WS_CLIPSIBLINGS | WS_TABSTOP));
    EXPECT_EQ(WinQueryWindowULong(hwnd, QWL_STYLE), WS_CLIPSIBLINGS | WS_TABSTOP);
}

TEST_F(WindowManager, EnumerationSkipsDestroyedWindows) {
    const HWND parent = Create(HWND_DESKTOP);
    const HWND first = Create(parent);
    const HWND second = Create(parent);
    const HWND third = Create(parent);
    const HENUM henum = WinBeginEnumWindows(parent);
    ASSERT_NE(henum, 0u);
    EXPECT_EQ(WinGetNextWindow(henum), third);  // front to back
    // The destroyed window was the next one due. The enumeration must go on to first instead of
    // returning a dead handle or stopping early.
    WinDestroyWindow(second);
    EXPECT_EQ(WinGetNextWindow(henum), first);
    EXPECT_EQ(WinGetNextWindow(henum), 0u);
    EXPECT_TRUE(WinEndEnumWindows(henum));
    // Ending the enumeration makes its handle invalid: a second end fails and asking for the next
    // window yields 0.
    EXPECT_FALSE(WinEndEnumWindows(henum));
    EXPECT_EQ(WinGetNextWindow(henum), 0u);
}

TEST_F(WindowManager, BroadcastReachesDescendantsInOrder) {
    const HWND parent = Create(HWND_DESKTOP);
    const HWND first = Create(parent);
    const HWND inner = Create(first);
    const HWND second = Create(parent);
    gLog.Clear();
    ASSERT_TRUE(WinBroadcastMsg(parent, WM_USER, nullptr, nullptr, BMSG_SEND | BMSG_DESCENDANTS));
    // Each child is followed by its own descendants before the next sibling, and siblings go front
    // to back. The parent itself gets nothing. Without BMSG_DESCENDANTS only the two direct
    // children are reached.
    EXPECT_TRUE(SequenceIs(gLog.Entries(), {{second, WM_USER}, {first, WM_USER}, {inner, WM_USER}},
                           {{first, "first"}, {inner, "inner"}, {second, "second"}}));
    gLog.Clear();
    ASSERT_TRUE(WinBroadcastMsg(parent, WM_USER, nullptr, nullptr, BMSG_SEND));
    EXPECT_EQ(gLog.Entries().size(), 2u);
}

TEST_F(WindowManager, UnprocessedCharactersGoToTheOwner) {
    const HWND owner = Create(HWND_DESKTOP);
    const HWND control = Create(owner, owner);
    gLog.Clear();
    // LoggingProc leaves WM_CHAR to the default procedure, which passes it to the owner with both
    // parameters unchanged. The owner has no owner itself, so the chain stops there after two
    // entries.
    WinSendMsg(control, WM_CHAR, MPFROMLONG(1), MPFROMLONG(2));
    EXPECT_TRUE(SequenceIs(gLog.Entries(), {{control, WM_CHAR, 1, 2}, {owner, WM_CHAR, 1, 2}},
                           {{owner, "owner"}, {control, "control"}}));
}

TEST_F(WindowManager, OwnersAndParentsMayNotCycle) {
    const HWND a = Create(HWND_DESKTOP);
    const HWND b = Create(HWND_DESKTOP, a);
    const HWND child = Create(a);
    // b is already owned by a, so owning a by b would close a loop. The same holds for parents: a
    // cannot go under its own child, while moving that child to b is allowed.
    EXPECT_FALSE(WinSetOwner(a, b));
    EXPECT_TRUE(WinSetOwner(b, 0));
    EXPECT_EQ(WinQueryWindow(b, QW_OWNER), 0u);
    EXPECT_FALSE(WinSetParent(a, child, FALSE));
    EXPECT_TRUE(WinSetParent(child, b, FALSE));
    EXPECT_EQ(WinQueryWindow(child, QW_PARENT), b);
}

TEST_F(WindowManager, HelpInstancesAreFoundThroughOwners) {
    const HWND main = Create(HWND_DESKTOP);
    const HWND dialog = Create(HWND_DESKTOP, main);
    const HWND help = Create(HWND_OBJECT);
    EXPECT_TRUE(WinAssociateHelpInstance(0, main));  // nothing to associate: allowed
    // The dialog never has a help instance of its own. The lookup climbs from it to its owner, so
    // it finds nothing until main has one, and finds nothing again once the help window is
    // destroyed.
    EXPECT_EQ(WinQueryHelpInstance(dialog), 0u);
    ASSERT_TRUE(WinAssociateHelpInstance(help, main));
    EXPECT_EQ(WinQueryHelpInstance(dialog), help);
    EXPECT_FALSE(WinAssociateHelpInstance(0x12345678, main));
    EXPECT_FALSE(WinAssociateHelpInstance(help, 0x12345678));
    WinDestroyWindow(help);
    EXPECT_EQ(WinQueryHelpInstance(dialog), 0u);
}

// Every call answers a handle that names nothing with its failure value.
TEST_F(WindowManager, StaleAndMadeUpHandlesFail) {
    const HWND destroyed = Create(HWND_DESKTOP);
    WinDestroyWindow(destroyed);
    // Four ways to be wrong: no handle, one that was valid until just now, an invented one and one
    // with all bits set. The destroyed one shows that a handle stops working with its window.
    for (HWND bad : {HWND(0), destroyed, HWND(0x12345678), HWND(0xFFFFFFFF)}) {
        SCOPED_TRACE(bad);
        SWP swp{};
        RECTL rect{};
        // Starts out non-empty so that the check for "" proves that the failed query wrote an
        // empty string and did not simply leave the buffer alone.
        char text[8] = "x";
        LONG value = 0;
        POINTL point{0, 0};
        EXPECT_EQ(WinSendMsg(bad, WM_USER, nullptr, nullptr), nullptr);
        EXPECT_EQ(WinGetLastError(hab_), PMERR_INVALID_HWND);
        EXPECT_FALSE(WinDestroyWindow(bad));
        EXPECT_FALSE(WinIsWindow(hab_, bad));
        EXPECT_EQ(WinQueryWindow(bad, QW_PARENT), 0u);
        EXPECT_EQ(WinWindowFromID(bad, 1), 0u);
        EXPECT_FALSE(WinSetWindowPos(bad, 0, 0, 0, 1, 1, SWP_SIZE));
        EXPECT_FALSE(WinQueryWindowPos(bad, &swp));
        EXPECT_FALSE(WinQueryWindowRect(bad, &rect));
        EXPECT_FALSE(WinShowWindow(bad, TRUE));
        EXPECT_FALSE(WinEnableWindow(bad, TRUE));
        EXPECT_FALSE(WinIsWindowVisible(bad));
        EXPECT_FALSE(WinIsWindowShowing(bad));
        EXPECT_FALSE(WinSetWindowText(bad, "a"));
        EXPECT_EQ(WinQueryWindowText(bad, sizeof text, text), 0);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(WinQueryWindowTextLength(bad), 0);
        EXPECT_EQ(WinSubclassWindow(bad, LoggingProc), nullptr);
        EXPECT_FALSE(WinSetWindowULong(bad, QWL_STYLE, 0));
        EXPECT_EQ(WinQueryWindowULong(bad, QWL_STYLE), 0u);
        EXPECT_EQ(WinQueryWindowPtr(bad, QWL_USER), nullptr);
        EXPECT_FALSE(WinSetPresParam(bad, PP_FONTNAMESIZE, 1, text));
        EXPECT_EQ(WinQueryPresParam(bad, PP_FONTNAMESIZE, 0, nullptr, 4, &value, 0), 0u);
        EXPECT_FALSE(WinSetOwner(bad, 0));
        EXPECT_FALSE(WinSetParent(bad, HWND_DESKTOP, FALSE));
        EXPECT_FALSE(WinMapWindowPoints(bad, HWND_DESKTOP, &point, 1));
        EXPECT_EQ(WinBeginEnumWindows(bad), 0u);
        EXPECT_FALSE(WinQueryWindowProcess(bad, nullptr, nullptr));
        EXPECT_EQ(WinQueryAnchorBlock(bad), 0u);
        // Zero is replaced for these three calls because it has a meaning there and is no bad
        // handle: it posts to the calling thread's own queue, takes the focus from every window,
        // as TearDown does, or releases the capture.
        EXPECT_FALSE(WinPostMsg(bad == 0 ? HWND(0x12345678) : bad, WM_USER, nullptr, nullptr));
        EXPECT_FALSE(WinSetFocus(HWND_DESKTOP, bad == 0 ? HWND(0x12345678) : bad));
        EXPECT_FALSE(WinSetCapture(HWND_DESKTOP, bad == 0 ? HWND(0x12345678) : bad));
    }
    // The invented value is also tried where other kinds of handle are expected: an enumeration, a
    // queue and an anchor block. The desktop is a real window but may still not be destroyed this
    // way.
    EXPECT_EQ(WinGetNextWindow(0x12345678), 0u);
    EXPECT_FALSE(WinPostQueueMsg(0x12345678, WM_USER, nullptr, nullptr));
    EXPECT_FALSE(WinDestroyMsgQueue(0x12345678));
    EXPECT_FALSE(WinTerminate(0x12345678));
    EXPECT_FALSE(WinDestroyWindow(HWND_DESKTOP));
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "NoSuchClass", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0,
                              nullptr, nullptr),
              0u);
    EXPECT_EQ(WinGetLastError(hab_), PMERR_INVALID_CLASS);
}

// Another thread's windows: their thread is reported, and an owner's destruction takes them along
// unless they are detached first.
TEST_F(WindowManager, WindowsOfAnotherThread) {
    const HWND owner = Create(HWND_DESKTOP);
    HWND foreign = 0;
    HWND detached = 0;
    TID foreignThread = 0;
    // The thread needs its own anchor block and queue before it can create windows. Joining it at
    // once means that the handles and the thread id it writes by reference are complete before
    // they are read.
    std::thread([&] {
        const HAB hab = WinInitialize(0);
        const HMQ hmq = WinCreateMsgQueue(hab, 0);
        foreign = WinCreateWindow(HWND_DESKTOP, kClass, "", 0, 0, 0, 1, 1, owner, HWND_TOP, 0,
                                  nullptr, nullptr);
        detached = WinCreateWindow(HWND_DESKTOP, kClass, "", 0, 0, 0, 1, 1, owner, HWND_TOP, 0,
                                   nullptr, nullptr);
        PTIB tib = nullptr;
        // The call describes the thread that makes it, so the id has to be taken inside the
        // thread. The same call further down gives the test's own id, which must differ from the
        // one reported for the window.
        DosGetInfoBlocks(&tib, nullptr);
        foreignThread = tib->tib_ptib2->tib2_ultid;
        (void)hmq;  // the queue stays, so that its windows live on after this thread
    }).join();
    ASSERT_NE(foreign, 0u);
    TID tid = 0;
    PID pid = 0;
    ASSERT_TRUE(WinQueryWindowProcess(foreign, &pid, &tid));
    EXPECT_EQ(tid, foreignThread);
    PTIB tib = nullptr;
    DosGetInfoBlocks(&tib, nullptr);
    EXPECT_NE(tid, tib->tib_ptib2->tib2_ultid);

    // Both windows start with the same owner. Detaching one before the owner is destroyed is the
    // only difference between them, so it alone decides which one survives.
    ASSERT_TRUE(WinSetOwner(detached, 0));
    ASSERT_TRUE(WinDestroyWindow(owner));
    EXPECT_FALSE(WinIsWindow(hab_, foreign));
    EXPECT_TRUE(WinIsWindow(hab_, detached));
    WinDestroyWindow(detached);
}

}  // namespace
