// Message boxes answered through scripted input.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/display/headless.h"
#include "platform/pm.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::platform;

// Answers real message boxes through scripted input and checks the result, the hold on other
// windows and the return of the focus. The box tests queue their keys, clicks and callbacks before
// calling WinMessageBox, because that call blocks and the script plays inside its modal loop.
// Callbacks find the open box through the display's records. The fixture supplies an enabled owner
// window, and the final test uses it to exercise the window list without showing a box.
class MessageBoxes : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        // The base fixture goes first, since registering the class below uses hab_.
        MessageQueueTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, "BoxOwner", WinDefWindowProc, 0, 0));
        owner_ = WinCreateWindow(HWND_DESKTOP, "BoxOwner", "", WS_VISIBLE, 0, 0, 50, 50, 0,
                                 HWND_TOP, 0, nullptr, nullptr);
    }
    void TearDown() override {
        WinSetFocus(HWND_DESKTOP, 0);
        MessageQueueTest::TearDown();
    }
    HWND owner_ = 0;
    // New for every test, so the records counted in one test hold no boxes from another.
    HeadlessDisplay display_;
};

TEST_F(MessageBoxes, AnsweredByTheKeyboard) {
    struct {
        ULONG style;
        std::function<void(HeadlessDisplay&)> answer;
        ULONG expected;
    } const cases[] = {
        {MB_OK | MB_ERROR | MB_MOVEABLE, [](auto& d) { d.Key(VK_ENTER); }, MBID_OK},
        {MB_OK, [](auto& d) { d.Key(VK_ESC); }, MBID_OK},  // a single button answers Escape
        {MB_OKCANCEL, [](auto& d) { d.Key(VK_ESC); }, MBID_CANCEL},
        {MB_YESNO,
         [](auto& d) {
             // Two push buttons and no Cancel make BoxProc drop the Escape, so the box is still
             // open to take the mnemonic n.
             d.Key(VK_ESC);
             d.Type("n");
         },
         MBID_NO},  // no Cancel: Escape does nothing
        {MB_YESNOCANCEL | MB_DEFBUTTON2, [](auto& d) { d.Key(VK_ENTER); }, MBID_NO},
        {MB_YESNO | MB_WARNING,
         [](auto& d) {
             // Yes is the default and has the focus; Tab moves to No and the space bar presses it.
             d.Key(VK_TAB);
             d.Type(" ");
         },
         MBID_NO},
        {MB_ABORTRETRYIGNORE, [](auto& d) { d.Type("i"); }, MBID_IGNORE},
    };
    for (const auto& c : cases) {
        // Has to come before the call below, which does not return until the box is answered.
        c.answer(display_);
        EXPECT_EQ(
            WinMessageBox(HWND_DESKTOP, owner_, "ErrCode: 00000004\nCause: Window not created.",
                          "Runtime Error", 0, c.style),
            c.expected)
            << c.style;
        EXPECT_TRUE(WinIsWindowEnabled(owner_));
    }
    // Each box is reported twice, when shown and when answered, yet leaves one record here,
    // carrying the final result.
    ASSERT_EQ(display_.MessageBoxes().size(), std::size(cases));
    const MessageBoxRecord& first = display_.MessageBoxes()[0];
    EXPECT_EQ(first.caption, "Runtime Error");
    EXPECT_EQ(first.text, "ErrCode: 00000004\nCause: Window not created.");
    EXPECT_EQ(first.style, MB_OK | MB_ERROR | MB_MOVEABLE);
    EXPECT_EQ(first.owner, owner_);
    EXPECT_EQ(first.result, MBID_OK);
    EXPECT_FALSE(WinIsWindow(hab_, first.hwnd));  // gone once answered
}

TEST_F(MessageBoxes, TheBoxIsARealDialog) {
    HWND box = 0;
    // WinMessageBox returns only the answer, so the handle is picked up while the box is open. The
    // next callback uses it too, which makes their order matter.
    display_.Do([&] {
        box = display_.MessageBoxes().back().hwnd;
        char caption[32];
        WinQueryWindowText(box, sizeof caption, caption);
        EXPECT_STREQ(caption, "Question");
        EXPECT_TRUE(WinIsWindowVisible(box));
        EXPECT_FALSE(WinIsWindowEnabled(owner_));  // application-modal
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(box, MBID_YES));
    });
    display_.Do([&] {
        // Clicking the No button with the mouse.
        SWP swp{};
        WinQueryWindowPos(WinWindowFromID(box, MBID_NO), &swp);
        // The button's position is relative to the box, so its x and y are added and the mapping
        // starts from the box.
        POINTL centre{swp.x + swp.cx / 2, swp.y + swp.cy / 2};
        WinMapWindowPoints(box, HWND_DESKTOP, &centre, 1);
        display_.Click(centre.x, centre.y);
    });
    EXPECT_EQ(
        WinMessageBox(HWND_DESKTOP, owner_, "Quit?", "Question", 0, MB_YESNO | MB_ICONQUESTION),
        MBID_NO);
    // The script ended with the box answered: the loop never needed a WM_QUIT.
    EXPECT_EQ(display_.QuitsPosted(), 0);
}

// Global because a window procedure receives no fixture; the test resets it before use.
int gOwnerClicks = 0;

MRESULT ClickCountingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_BUTTON1DOWN) {
        ++gOwnerClicks;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A box owned by the desktop, as the framework's "Runtime Error" box is, holds every other
// top-level window of its thread until it is answered: they take no clicks meanwhile, and each
// is given back as it was, a window already disabled staying so.
TEST_F(MessageBoxes, ABoxOfTheDesktopHoldsTheWholeThread) {
    ASSERT_TRUE(WinRegisterClass(hab_, "ClickCounter", ClickCountingProc, 0, 0));
    const HWND other = WinCreateWindow(HWND_DESKTOP, "ClickCounter", "", WS_VISIBLE, 100, 0, 50, 50,
                                       0, HWND_TOP, 0, nullptr, nullptr);
    // Disabled from the start, so the box must not enable it when it closes.
    const HWND disabled = WinCreateWindow(HWND_DESKTOP, "BoxOwner", "", WS_VISIBLE | WS_DISABLED,
                                          200, 0, 50, 50, 0, HWND_TOP, 0, nullptr, nullptr);
    // Gives the focus to a window other than the owner, so that its return after the box can be
    // checked.
    WinSetFocus(HWND_DESKTOP, other);
    gOwnerClicks = 0;
    display_.Do([&] {
        EXPECT_FALSE(WinIsWindowEnabled(owner_));
        EXPECT_FALSE(WinIsWindowEnabled(other));
        // The window covers 100 to 150 across and 0 to 50 up, so this point is its middle.
        display_.Click(125, 25);  // on the other window
    });
    // Queued after the callback, so the box is still open when the click lands.
    display_.Key(VK_ENTER);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Out of memory", "Runtime Error", 0,
                            MB_OK | MB_ERROR | MB_MOVEABLE),
              MBID_OK);
    EXPECT_EQ(gOwnerClicks, 0);
    EXPECT_TRUE(WinIsWindowEnabled(owner_));
    EXPECT_TRUE(WinIsWindowEnabled(other));
    EXPECT_FALSE(WinIsWindowEnabled(disabled));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), other);
    WinDestroyWindow(other);
    WinDestroyWindow(disabled);
}

TEST_F(MessageBoxes, AlarmsAndTheWindowList) {
    EXPECT_TRUE(WinAlarm(HWND_DESKTOP, WA_ERROR));
    EXPECT_FALSE(WinAlarm(HWND_DESKTOP, 7));
    SWCNTRL entry{};
    entry.hwnd = owner_;
    entry.uchVisibility = SWL_VISIBLE;
    entry.fbJump = SWL_JUMPABLE;
    std::strcpy(entry.szSwtitle, "Pevrold");
    const HSWITCH hsw = WinAddSwitchEntry(&entry);
    ASSERT_NE(hsw, 0u);
    SWCNTRL read{};
    ASSERT_EQ(WinQuerySwitchEntry(hsw, &read), 0u);
    EXPECT_STREQ(read.szSwtitle, "Pevrold");
    EXPECT_EQ(read.hwnd, owner_);
    EXPECT_EQ(WinQuerySwitchHandle(owner_, 0), hsw);
    EXPECT_EQ(WinQuerySwitchHandle(owner_, entry.idProcess + 1), 0u);  // another process's
    EXPECT_EQ(WinRemoveSwitchEntry(hsw), 0u);
    EXPECT_NE(WinQuerySwitchEntry(hsw, &read), 0u);
    EXPECT_EQ(WinQuerySwitchHandle(owner_, 0), 0u);

    // An entry goes with its window: the next one added finds it gone, and no list fills up
    // with the entries of programs run again and again in one process.
    const HWND gone = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, 10, 10, 0, HWND_TOP, 0,
                                      nullptr, nullptr);
    entry.hwnd = gone;
    const HSWITCH stale = WinAddSwitchEntry(&entry);
    ASSERT_NE(stale, 0u);
    WinDestroyWindow(gone);
    entry.hwnd = owner_;
    const HSWITCH kept = WinAddSwitchEntry(&entry);
    EXPECT_NE(WinQuerySwitchEntry(stale, &read), 0u);
    EXPECT_EQ(WinQuerySwitchEntry(kept, &read), 0u);
    WinRemoveSwitchEntry(kept);
}

}  // namespace
