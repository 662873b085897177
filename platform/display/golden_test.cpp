// Golden images of the control demo, rendered headless and compared pel for pel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/demo/demo_dialog.h"
#include "platform/display/headless.h"
#include "platform/pm.h"
#include "platform/wm/display_scale.h"
#include "platform/wm/input.h"
#include "tests/support/golden.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::platform;

class GoldenTest : public pevrold::platform::testing::MessageQueueTest {
  protected:
    // Renders the demo after the script given and compares the dialog with the golden image.
    void ExpectGolden(const std::string& name, const std::function<void(HWND)>& script) {
        const HWND dialog = demo::LoadDemoDialog();
        ASSERT_NE(dialog, 0u);
        script(dialog);
        Image actual;
        display_.Do([&] { actual = display_.Capture(dialog); });
        WinProcessDlg(dialog);
        WinDestroyWindow(dialog);
        Compare(name, actual);
    }

    void Compare(const std::string& name, const Image& actual) {
        pevrold::platform::testing::ExpectMatchesGolden(PEVROLD_GOLDEN_DIR, name, actual);
    }

    POINTL CentreOf(HWND dialog, ULONG id) {
        const HWND control = WinWindowFromID(dialog, id);
        SWP swp{};
        WinQueryWindowPos(control, &swp);
        POINTL centre{swp.cx / 2, swp.cy / 2};
        WinMapWindowPoints(control, HWND_DESKTOP, &centre, 1);
        return centre;
    }

    HeadlessDisplay display_;
};

TEST_F(GoldenTest, DemoAtStart) {
    ExpectGolden("demo_start", [](HWND) {});
}

TEST_F(GoldenTest, DemoTypedAndFocusOnCheckBox) {
    ExpectGolden("demo_typed", [&](HWND) {
        display_.Type("Hello");
        display_.Key(VK_TAB);
        display_.Type(" ");  // unchecks "Checked"
    });
}

TEST_F(GoldenTest, DemoButtonHeldDown) {
    ExpectGolden("demo_pressed", [&](HWND dialog) {
        const POINTL copy = CentreOf(dialog, demo::kCopy);
        display_.Press(copy.x, copy.y);
    });
}

// The system menu opens as a popup below its button; choosing Close there closes the dialog.
TEST_F(GoldenTest, SystemMenuOpensAndClosesTheDialog) {
    const HWND dialog = demo::LoadDemoDialog();
    const POINTL sysMenu = CentreOf(dialog, FID_SYSMENU);
    display_.Click(sysMenu.x, sysMenu.y);
    Image screen;
    HWND popup = 0;
    display_.Do([&] {
        popup = WinQueryCapture(HWND_DESKTOP);
        screen = display_.Capture();
        // The last item, Close, pressed and released where it is.
        SWP swp{};
        WinQueryWindowPos(popup, &swp);
        PostButton(1, true, swp.x + swp.cx / 2, swp.y + 6, 0);
    });
    display_.Do([&] { PostButton(1, false, 0, 0, 0); });
    EXPECT_EQ(WinProcessDlg(dialog), DID_CANCEL);
    EXPECT_EQ(display_.QuitsPosted(), 0);
    EXPECT_FALSE(WinIsWindow(hab_, popup));
    WinDestroyWindow(dialog);
    Compare("demo_system_menu", screen);
}

// A message box: its icon, its text broken into lines, its button.
TEST_F(GoldenTest, MessageBox) {
    Image box;
    display_.Do([&] { box = display_.Capture(WinQueryActiveWindow(HWND_DESKTOP)); });
    display_.Key(VK_NEWLINE);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP,
                            "ErrCode: 00000004\nSubCode: 00000000 \nCause: Window not created.",
                            "Runtime Error", 0, MB_OK | MB_ERROR | MB_MOVEABLE),
              MBID_OK);
    Compare("message_box", box);
}

// At twice the scale the fonts, dialog units and system sizes double: the dialog keeps its
// proportions instead of shrinking on a high-density screen.
TEST_F(GoldenTest, DemoAtDoubleScale) {
    wm::ApplyDisplayScale(2.0);
    ExpectGolden("demo_scale_200", [](HWND) {});
    wm::ApplyDisplayScale(1.0);
}

// The desktop's scale doubled while the dialog is shown: the dialog doubles about its top-left
// corner (kept on the screen), every control in it doubles in place, the frame lays its title bar
// out at the new system height; and halved again, everything is as it was.
TEST_F(GoldenTest, DemoRescaledWhileShownKeepsItsLayout) {
    wm::ApplyDisplayScale(1.0);
    const HWND dialog = demo::LoadDemoDialog();
    ASSERT_NE(dialog, 0u);
    auto placeOf = [&](HWND hwnd) {
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    };
    const SWP before = placeOf(dialog);
    std::vector<std::pair<ULONG, SWP>> controls;
    for (ULONG id = demo::kNameLabel; id <= demo::kEcho; ++id) {
        if (const HWND control = WinWindowFromID(dialog, id)) {
            controls.emplace_back(id, placeOf(control));
        }
    }
    ASSERT_FALSE(controls.empty());
    const LONG titleBefore = placeOf(WinWindowFromID(dialog, FID_TITLEBAR)).cy;
    display_.Do([&] {
        wm::ChangeDisplayScale(2.0);
        const SWP after = placeOf(dialog);
        EXPECT_NEAR(after.cx, 2 * before.cx, 1);
        EXPECT_NEAR(after.cy, 2 * before.cy, 1);
        // Its top where it was, unless that would take its bottom off the screen.
        EXPECT_EQ(after.x, before.x);
        EXPECT_EQ(after.y + after.cy, std::max(before.y + before.cy, after.cy));
        EXPECT_GE(after.y, 0);
        for (const auto& [id, was] : controls) {
            SCOPED_TRACE(id);
            const SWP now = placeOf(WinWindowFromID(dialog, id));
            EXPECT_NEAR(now.x, 2 * was.x, 1);
            EXPECT_NEAR(now.y, 2 * was.y, 1);
            EXPECT_NEAR(now.cx, 2 * was.cx, 2);
            EXPECT_NEAR(now.cy, 2 * was.cy, 2);
        }
        EXPECT_EQ(placeOf(WinWindowFromID(dialog, FID_TITLEBAR)).cy,
                  WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR));
        EXPECT_NEAR(WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR), 2 * titleBefore, 1);
        wm::ChangeDisplayScale(1.0);
        const SWP back = placeOf(dialog);
        EXPECT_EQ(back.cx, before.cx);
        EXPECT_EQ(back.cy, before.cy);
        for (const auto& [id, was] : controls) {
            SCOPED_TRACE(id);
            const SWP now = placeOf(WinWindowFromID(dialog, id));
            EXPECT_EQ(now.x, was.x);
            EXPECT_EQ(now.y, was.y);
            EXPECT_EQ(now.cx, was.cx);
            EXPECT_EQ(now.cy, was.cy);
        }
    });
    WinProcessDlg(dialog);
    WinDestroyWindow(dialog);
}

// A multi-line field with both scroll bars inside its border, scrolled down and sideways to its
// cursor, a selection shown while it has the focus; lines longer than the field end at its
// margin.
TEST_F(GoldenTest, MultiLineFieldWithItsScrollBars) {
    const HWND field = WinCreateWindow(HWND_DESKTOP, WC_MLE, "",
                                       WS_VISIBLE | MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL, 20, 20,
                                       180, 100, 0, HWND_TOP, 8, nullptr, nullptr);
    std::string text;
    for (int i = 1; i <= 12; ++i) {
        text += "Line " + std::to_string(i) +
                (i % 3 == 0 ? " is longer than the field shows" : "") + "\n";
    }
    WinSetWindowText(field, text.c_str());
    WinSetFocus(HWND_DESKTOP, field);
    display_.Key(VK_PAGEDOWN);
    display_.Key(VK_DOWN);
    display_.Key(VK_DOWN);
    display_.Key(VK_END);
    for (int i = 0; i < 5; ++i) {
        display_.Key(VK_LEFT, KC_SHIFT);
    }
    Image actual;
    display_.Do([&] {
        actual = display_.Capture(field);
        WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, nullptr, nullptr);
    });
    RunUntilQuit();
    WinDestroyWindow(field);
    Compare("mle_scroll_bars", actual);
}

}  // namespace
