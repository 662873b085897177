// The Wayland display in this process, on a weston compositor nested in a virtual X server: the
// clipboard both ways with texts far larger than a pipe holds, a key held down repeated by the
// program at the compositor's rate, and menus within menus opened as popups on their items and
// closed together. Keys come from the X tools, which weston's X backend passes on as a keyboard.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/demo/demo_dialog.h"
#include "platform/display/wayland/host.h"
#include "platform/pm.h"
#include "platform/wm/placement.h"
#include "platform/wm/popup.h"
#include "platform/wm/resources.h"
#include "tests/e2e/x_session.h"
#include "tests/support/queue_runner.h"

namespace {

using namespace pevrold::e2e;
using namespace pevrold::platform;

constexpr milliseconds kLimit(10000);
constexpr milliseconds kToolLimit(20000);
constexpr ULONG kTick = 1;
constexpr ULONG kMenuFrame = 950;

class WaylandDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "weston", "wl-copy", "wl-paste"}) {
            if (FindProgram(tool).empty()) {
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps)";
            }
        }
        std::string error;
        x_ = VirtualDisplay::Start(1024, 768, &error);
        ASSERT_TRUE(x_) << error;
        std::optional<NestedWeston> weston = NestedWeston::Start(*x_, 1024, 768, &error);
        ASSERT_TRUE(weston) << error;
        weston_.emplace(std::move(*weston));
        env_ = weston_->ClientEnvironment();
        for (const auto& [name, value] : env_) {
            if (value.empty()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        unsetenv("PEVROLD_SCALE");
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        display_ = wayland::Host::Open(&error);
        ASSERT_NE(display_, nullptr) << error;
        // The keys the tools send go to the X window under the pointer: weston's.
        ASSERT_TRUE(XTool({"xdotool", "mousemove", "1000", "750"}).Succeeded());
    }

    void TearDown() override {
        if (window_ != 0) {
            WinDestroyWindow(window_);
        }
        display_.reset();
        if (hmq_ != 0) {
            WinDestroyMsgQueue(hmq_);
            WinTerminate(hab_);
        }
    }

    ToolResult XTool(const std::vector<std::string>& argv) {
        return RunTool(argv, x_->ClientEnvironment(), kToolLimit);
    }
    ToolResult WaylandTool(const std::vector<std::string>& argv) {
        return RunTool(argv, env_, kToolLimit);
    }

    // Runs the window system's queue (and so the display's wait) until done() holds or the limit
    // passes; false then.
    bool RunUntil(const std::function<bool()>& done, milliseconds limit = kLimit) {
        return pevrold::platform::testing::RunQueueUntil(hab_, done, limit);
    }

    // Runs the queue while the tool runs on another thread; its result.
    ToolResult RunWhile(const std::function<ToolResult()>& tool) {
        ToolResult result;
        pevrold::platform::testing::RunQueueWhile(
            hab_, [&] { result = tool(); }, kToolLimit + milliseconds(1000));
        return result;
    }

    // Runs the queue a while, for what the compositor answers.
    void Settle(milliseconds time = milliseconds(300)) {
        RunUntil([] { return false; }, time);
    }

    // The window shown and given the keyboard by the compositor, with a key pressed in it: the
    // compositor takes a copy or a grab only from a client that has had input.
    void ShowAndType(HWND window, HWND focus) {
        window_ = window;
        ASSERT_NE(window_, 0u);
        WinShowWindow(window_, TRUE);
        WinSetFocus(HWND_DESKTOP, focus);
        WinStartTimer(hab_, window_, kTick, 20);
        Settle(milliseconds(500));
        ASSERT_TRUE(RunWhile([&] { return XTool({"xdotool", "key", "shift"}); }).Succeeded());
        Settle();
    }

    void ShowDemo() {
        const HWND dialog = demo::LoadDemoDialog();
        ShowAndType(dialog, WinWindowFromID(dialog, demo::kName));
    }

    std::string NameField() {
        char text[256] = {};
        WinQueryWindowText(WinWindowFromID(window_, demo::kName), sizeof text, text);
        return text;
    }

    std::optional<VirtualDisplay> x_;
    std::optional<NestedWeston> weston_;  // stopped before the X server it runs in
    Environment env_;
    HAB hab_ = 0;
    HMQ hmq_ = 0;
    std::unique_ptr<wayland::Host> display_;
    HWND window_ = 0;
};

std::string TextOf(std::size_t size) {
    std::string text;
    for (int i = 0; text.size() < size; ++i) {
        text += "line " + std::to_string(i) + " of the text\n";
    }
    text.resize(size);
    return text;
}

// Five megabytes the program copies reach another client whole, written through the pipe as the
// reader takes them while the program goes on; a megabyte another client copies arrives whole;
// and the program's own copy pastes from memory, without asking the compositor.
TEST_F(WaylandDisplayTest, TheClipboardTakesAndGivesLargeTexts) {
    ASSERT_NO_FATAL_FAILURE(ShowDemo());
    const std::string large = TextOf(5u << 20);
    ASSERT_TRUE(display_->SetClipboardText(large));
    EXPECT_EQ(display_->ClipboardText(), large);
    const ToolResult pasted = RunWhile([&] { return WaylandTool({"wl-paste", "--no-newline"}); });
    ASSERT_TRUE(pasted.Succeeded()) << pasted.error;
    EXPECT_EQ(pasted.output.size(), large.size());
    EXPECT_TRUE(pasted.output == large) << "the text read differs from the one copied";

    const std::string megabyte = TextOf(1u << 20);
    const std::string file = ::testing::TempDir() + "/pevrold-wayland-copy.txt";
    {
        FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(megabyte.data(), 1, megabyte.size(), out);
        std::fclose(out);
    }
    ASSERT_TRUE(RunWhile([&] {
                    return WaylandTool({"sh", "-c", "wl-copy < \"$0\"", file});
                }).Succeeded());
    // wl-copy serves the text from a process of its own once it has the selection.
    std::optional<std::string> read;
    ASSERT_TRUE(RunUntil([&] {
        read = display_->ClipboardText();
        return read && read->size() == megabyte.size();
    })) << "the clipboard held "
        << (read ? read->size() : 0) << " bytes";
    EXPECT_TRUE(*read == megabyte) << "the text pasted differs from the one copied";
    std::remove(file.c_str());
}

// A key held down repeats at the compositor's rate (weston: 400 ms, then 40 a second), as presses
// of a key already down, and stops at its release.
TEST_F(WaylandDisplayTest, AKeyHeldDownRepeatsAtTheCompositorsRate) {
    ASSERT_NO_FATAL_FAILURE(ShowDemo());
    WinSetWindowText(WinWindowFromID(window_, demo::kName), "");
    ASSERT_TRUE(RunWhile([&] { return XTool({"xdotool", "keydown", "a"}); }).Succeeded());
    const auto down = Clock::now();
    ASSERT_TRUE(RunUntil([&] { return NameField().size() >= 10; }))
        << "the held key did not repeat: " << NameField();
    ASSERT_TRUE(RunWhile([&] { return XTool({"xdotool", "keyup", "a"}); }).Succeeded());
    const double heldMs = std::chrono::duration<double, std::milli>(Clock::now() - down).count();
    const std::size_t typed = NameField().size();
    Settle(milliseconds(500));
    EXPECT_EQ(NameField().size(), typed) << "the key went on repeating after its release";
    const double expected = 1 + (heldMs - 400) / 25;
    EXPECT_GT(typed, 0.5 * expected) << "held " << heldMs << " ms";
    EXPECT_LT(typed, 1.5 * expected + 3) << "held " << heldMs << " ms";
    EXPECT_EQ(NameField().find_first_not_of('a'), std::string::npos) << NameField();
}

// A frame with a menu bar: File holds Recent, which holds One and Two. Opened from the keyboard,
// each popup stands where the window system asked, against its item (the bar's below it, the
// popup's beside it), as the compositor shows it; closing the menu closes both popups at once,
// the newest first, as the protocol requires (anything else is a protocol error that would end
// the program).
TEST_F(WaylandDisplayTest, MenusWithinMenusOpenOnTheirItemsAndCloseTogether) {
    MenuTemplate bar;
    bar.items.push_back(MenuItemTemplate{
        .text = "~File",
        .id = 1,
        .submenu = {MenuItemTemplate{.text = "~Open", .id = 10},
                    MenuItemTemplate{.text = "~Recent",
                                     .id = 12,
                                     .submenu = {MenuItemTemplate{.text = "~One", .id = 120},
                                                 MenuItemTemplate{.text = "~Two", .id = 121}}}}});
    RegisterMenuResource(0, kMenuFrame, bar);
    const FRAMECDATA data{sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER | FCF_MENU,
                          0, 0};
    DialogItem frame{.className = WC_FRAME,
                     .id = kMenuFrame,
                     .text = "Menus",
                     .style = FS_DLGBORDER,
                     .x = 100,
                     .y = 100,
                     .cx = 300,
                     .cy = 200};
    frame.controlData = ControlDataOf(data);
    DialogItem client{.className = WC_STATIC, .id = FID_CLIENT, .style = WS_VISIBLE | SS_TEXT};
    frame.children.push_back(client);
    RegisterDialogTemplate(0, kMenuFrame, frame);
    const HWND loaded = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, 0, kMenuFrame, nullptr);
    ASSERT_NO_FATAL_FAILURE(ShowAndType(loaded, loaded));
    const HWND menuBar = WinWindowFromID(loaded, FID_MENU);
    ASSERT_NE(menuBar, 0u);

    // File's popup, then Recent's beside it.
    ASSERT_TRUE(
        RunWhile([&] {
            return XTool({"xdotool", "key", "--delay", "100", "F10", "Down", "Down", "Right"});
        }).Succeeded());
    std::vector<HWND> popups;
    ASSERT_TRUE(RunUntil([&] {
        popups.clear();
        for (HWND top : wm::TopLevelWindows()) {
            if (wm::PopupRequestOf(top)) {
                popups.push_back(top);
            }
        }
        return popups.size() == 2;
    })) << popups.size()
        << " popups are open";
    Settle();
    for (HWND popup : popups) {
        const std::optional<wm::PopupRequest> request = wm::PopupRequestOf(popup);
        ASSERT_TRUE(request);
        SWP at{};
        SWP owner{};
        WinQueryWindowPos(popup, &at);
        WinQueryWindowPos(request->owner, &owner);
        const LONG left = at.x - owner.x;
        const LONG top = at.y - owner.y + at.cy;
        if (request->side == wm::PopupSide::Below) {
            EXPECT_EQ(request->owner, loaded);
            EXPECT_EQ(left, request->anchor.xLeft);
            EXPECT_EQ(top, request->anchor.yBottom);
        } else {
            EXPECT_EQ(request->owner, popups.front());
            EXPECT_EQ(left, request->anchor.xRight);
            EXPECT_EQ(top, request->anchor.yTop);
        }
    }
    // Both go in one step of the display.
    WinSendMsg(menuBar, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);
    Settle();
    for (HWND top : wm::TopLevelWindows()) {
        EXPECT_FALSE(wm::PopupRequestOf(top)) << "a popup stayed open";
    }
    // The program still runs, its connection whole: a key still reaches the frame's menu.
    ASSERT_TRUE(RunWhile([&] { return XTool({"xdotool", "key", "F10", "Down"}); }).Succeeded());
    EXPECT_TRUE(RunUntil([&] {
        for (HWND top : wm::TopLevelWindows()) {
            if (wm::PopupRequestOf(top)) {
                return true;
            }
        }
        return false;
    })) << "the menu did not open again";
}

}  // namespace
