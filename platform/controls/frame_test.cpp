// Frames maximized, minimized and restored by the pointer and the keyboard, and their buttons
// at every display scale.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display/headless.h"
#include "platform/pm.h"
#include "platform/wm/display_scale.h"
#include "platform/wm/input.h"
#include "platform/wm/work_area.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::platform;

// The one number serves as the template's id, under which Load asks for it, and as the frame
// window's own id.
constexpr ULONG kFrame = 720;

// SetUp only registers the client class and the dialog template. Each test calls Load itself, so
// it can set the work area or the display scale before the frame is created.
class Frames : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        MessageQueueTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, "PlainClient", WinDefWindowProc, 0, 0));
        const FRAMECDATA data{
            sizeof(FRAMECDATA),
            FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_DLGBORDER, 0, 0};
        DialogItem frame{.className = WC_FRAME,
                         .id = kFrame,
                         .text = "Frame",
                         .style = FS_DLGBORDER | FS_SCREENALIGN,
                         .x = 60,
                         .y = 80,
                         .cx = 160,
                         .cy = 80};
        // The frame procedure gets this data with WM_CREATE and builds its title bar, system menu
        // and min/max menu from the flags in it.
        frame.controlData = ControlDataOf(data);
        // The id is what makes this child the client: the frame looks up FID_CLIENT when it lays
        // itself out and when it passes messages on.
        frame.children.push_back(DialogItem{.className = "PlainClient",
                                            .id = FID_CLIENT,
                                            .style = WS_VISIBLE,
                                            .cx = 160,
                                            .cy = 80});
        RegisterDialogTemplate(0, kFrame, frame);
    }
    void TearDown() override {
        WinSetFocus(HWND_DESKTOP, 0);
        // The scale test destroys its frames itself, so the handle kept here may no longer name a
        // window.
        if (WinIsWindow(0, frame_)) {
            WinDestroyWindow(frame_);
        }
        // The work area and the scale outlive the frame, so they are put back for the next test.
        wm::SetWorkArea(RECTL{0, 0, 0, 0});
        wm::ApplyDisplayScale(1.0);
        MessageQueueTest::TearDown();
    }

    HWND Load() {
        frame_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, 0, kFrame, nullptr);
        return frame_;
    }
    SWP Position() const {
        SWP swp{};
        WinQueryWindowPos(frame_, &swp);
        return swp;
    }
    HWND MinMax() const { return WinWindowFromID(frame_, FID_MINMAX); }
    // The maximise button and the restore button are one menu item whose id changes, so asking for
    // an id tells which of the two is showing.
    bool HasItem(USHORT id) const {
        MENUITEM item{};
        return WinSendMsg(MinMax(), MM_QUERYITEM, MPFROM2SHORT(id, FALSE), &item) != nullptr;
    }
    // WM_QUIT is posted as the last step, so the loop ends only after the steps given to the
    // display before it.
    void Run() {
        display_.Do([] { WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, nullptr, nullptr); });
        RunUntilQuit();
    }

    HWND frame_ = 0;
    HeadlessDisplay display_;
};

// Maximized, the frame fills the work area (here the screen less a panel along its bottom) and
// its maximise button becomes a restore button; minimized and restored it is maximized again;
// restored, it is back where it was.
TEST_F(Frames, MaximizeFillsTheWorkAreaAndRestoreGoesBack) {
    // The y axis runs up from the bottom, so the panel takes y 0 to 39 and the height left is 768
    // - 40 = 728.
    const RECTL work{0, 40, 1024, 768};
    wm::SetWorkArea(work);
    ASSERT_NE(Load(), 0u);
    WinShowWindow(frame_, TRUE);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(frame_, FID_CLIENT));
    // The expected place is read from the loaded frame, not taken from the template's numbers.
    const SWP before = Position();
    auto expectMaximized = [&](const char* how) {
        const SWP now = Position();
        EXPECT_TRUE(now.fl & SWP_MAXIMIZE) << how;
        EXPECT_EQ((std::vector<LONG>{now.x, now.y, now.cx, now.cy}),
                  (std::vector<LONG>{0, 40, 1024, 728}))
            << how;
        EXPECT_TRUE(HasItem(SC_RESTORE)) << how;
        EXPECT_FALSE(HasItem(SC_MAXIMIZE)) << how;
        SWP client{};
        WinQueryWindowPos(WinWindowFromID(frame_, FID_CLIENT), &client);
        // The client is 1024 wide less a border on each side, so the check leaves room for borders
        // of up to 11.
        EXPECT_GT(client.cx, 1000) << how;  // the client grew with the frame
    };
    // The maximise button, pressed with the pointer.
    POINTL centre{};
    display_.Do([&] {
        RECTL button{};
        ASSERT_TRUE(
            WinSendMsg(MinMax(), MM_QUERYITEMRECT, MPFROM2SHORT(SC_MAXIMIZE, FALSE), &button));
        // The item's rectangle is relative to the min/max menu, so its centre is mapped to the
        // desktop before the pointer is sent there.
        centre = POINTL{(button.xLeft + button.xRight) / 2, (button.yBottom + button.yTop) / 2};
        WinMapWindowPoints(MinMax(), HWND_DESKTOP, &centre, 1);
        PostButton(1, true, centre.x, centre.y, 0);
    });
    display_.Do([&] { PostButton(1, false, centre.x, centre.y, 0); });
    display_.Do([&] {
        expectMaximized("by its button");
        WinPostMsg(frame_, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), nullptr);
    });
    display_.Do([&] {
        EXPECT_TRUE(Position().fl & SWP_MINIMIZE);
        // The frame was maximized when it was minimized, so AdjustPosition turns this SWP_RESTORE
        // into SWP_MAXIMIZE.
        WinPostMsg(frame_, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), nullptr);
    });
    display_.Do([&] { expectMaximized("restored from minimized"); });
    // Restored from the keyboard: Alt+Space and the system menu's "~Restore".
    display_.Key(VK_SPACE, KC_ALT);
    // The letter after the tilde in "~Restore" picks the item, which needs the submenu that
    // Alt+Space has just opened.
    display_.Type("r");
    Run();
    const SWP after = Position();
    EXPECT_FALSE(after.fl & (SWP_MAXIMIZE | SWP_MINIMIZE));
    // The second maximize came from the minimized state, which leaves the saved place alone, so
    // the frame returns to where it first stood.
    EXPECT_EQ((std::vector<LONG>{after.x, after.y, after.cx, after.cy}),
              (std::vector<LONG>{before.x, before.y, before.cx, before.cy}));
    EXPECT_TRUE(HasItem(SC_MAXIMIZE));
}

// The minimise and maximise buttons lie whole inside the frame's border, side by side, at every
// scale of the display.
TEST_F(Frames, MinMaxButtonsLieWholeInsideTheBorderAtEveryScale) {
    for (double scale : {1.0, 1.5, 2.0}) {
        // The scale comes before Load so that the frame is created and laid out with the system
        // values of that scale.
        wm::ApplyDisplayScale(scale);
        ASSERT_NE(Load(), 0u);
        const SWP frame = Position();
        SWP row{};
        WinQueryWindowPos(MinMax(), &row);
        // This is the width BorderWidth uses for a frame with FS_DLGBORDER, read again because it
        // is compared at each scale.
        const LONG border = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
        EXPECT_LE(row.x + row.cx, frame.cx - border) << scale;
        EXPECT_LE(row.y + row.cy, frame.cy - border) << scale;
        RECTL minimize{};
        RECTL maximize{};
        ASSERT_TRUE(
            WinSendMsg(MinMax(), MM_QUERYITEMRECT, MPFROM2SHORT(SC_MINIMIZE, FALSE), &minimize));
        ASSERT_TRUE(
            WinSendMsg(MinMax(), MM_QUERYITEMRECT, MPFROM2SHORT(SC_MAXIMIZE, FALSE), &maximize));
        // Item rectangles are in the menu's own coordinates, so the two must follow each other
        // between 0 and row.cx.
        EXPECT_GE(minimize.xLeft, 0) << scale;
        EXPECT_LE(minimize.xRight, maximize.xLeft) << scale;
        EXPECT_LE(maximize.xRight, row.cx) << scale;
        EXPECT_GT(maximize.xRight - maximize.xLeft, 0) << scale;
        EXPECT_LE(maximize.yTop, row.cy) << scale;
        WinDestroyWindow(frame_);
    }
}

}  // namespace
