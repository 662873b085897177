// The control demo on a virtual X display, driven as a user would drive it: typed into with the
// keyboard, a button clicked with the mouse, text copied to the host clipboard, closed with
// Alt+F4. Its window must show exactly the pels the headless display renders for the same input.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/display/demo/demo_dialog.h"
#include "platform/display/headless.h"
#include "platform/pm.h"
#include "tests/e2e/image_compare.h"
#include "tests/e2e/x_session.h"
#include "tests/e2e/xwd.h"
#include "tests/support/artifacts.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::e2e;
using namespace pevrold::platform;
using pevrold::platform::testing::ArtifactPath;

constexpr LONG kScreenWidth = 1024;
constexpr LONG kScreenHeight = 768;
constexpr milliseconds kToolTimeout(10000);
// How long the demo may take to show what it was sent, checked again and again until then.
constexpr milliseconds kSettleTimeout(10000);

// The demo as the headless display renders it after the test's input, with the places the test
// clicks at as pixels of the window (top-left origin).
struct Reference {
    Image image;
    SWP dialog{};
    POINTL copyButton{};
    POINTL readOnlyField{};
};

class DemoOnXTest : public pevrold::platform::testing::MessageQueueTest {
  protected:
    Reference RenderHeadless() {
        HeadlessDisplay display(kScreenWidth, kScreenHeight);
        Reference reference;
        const HWND dialog = demo::LoadDemoDialog();
        EXPECT_NE(dialog, 0u);
        WinQueryWindowPos(dialog, &reference.dialog);
        const POINTL copy = CentreInDialog(dialog, demo::kCopy);
        reference.copyButton = WindowPixel(reference.dialog, copy);
        reference.readOnlyField =
            WindowPixel(reference.dialog, CentreInDialog(dialog, demo::kReadOnly));
        display.Type("Hello");
        display.Click(reference.dialog.x + copy.x, reference.dialog.y + copy.y);
        display.Do([&] { CaptureWindow(dialog, reference.image); });
        WinProcessDlg(dialog);
        WinDestroyWindow(dialog);
        return reference;
    }

    // Xvfb, the demo on it and the demo's window, found by its title once it is mapped (after
    // its first frame).
    struct DemoRun {
        std::optional<VirtualDisplay> x;
        Environment env;
        Process demo;
        std::string window;
    };

    void StartDemo(DemoRun& run) {
        std::string error;
        run.x = VirtualDisplay::Start(kScreenWidth, kScreenHeight, &error);
        ASSERT_TRUE(run.x) << error;
        run.env = run.x->ClientEnvironment();
        Environment demoEnv = run.env;
        demoEnv.emplace_back("PEVROLD_SCALE", "1");  // the headless rendering's scale
        demoEnv.push_back(HostLibraryLeakOptions(PEVROLD_LSAN_SUPPRESSIONS));
        ASSERT_TRUE(run.demo.Start({PEVROLD_DEMO}, SpawnOptions{.env = demoEnv}, &error)) << error;
        const ToolResult search = RunTool(
            {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Pevrold control demo$"},
            run.env, kToolTimeout);
        ASSERT_TRUE(search.Succeeded())
            << "the demo's window did not appear: " << search.error
            << (run.demo.WaitFor(milliseconds(0)) ? " (the demo ended)" : "");
        run.window = search.output.substr(0, search.output.find('\n'));
    }

    static POINTL CentreInDialog(HWND dialog, ULONG id) {
        const HWND control = WinWindowFromID(dialog, id);
        SWP swp{};
        WinQueryWindowPos(control, &swp);
        POINTL centre{swp.cx / 2, swp.cy / 2};
        WinMapWindowPoints(control, dialog, &centre, 1);
        return centre;
    }

    static POINTL WindowPixel(const SWP& dialog, POINTL inDialog) {
        return POINTL{inDialog.x, dialog.cy - 1 - inDialog.y};
    }
};

struct Geometry {
    long x = -1, y = -1, width = -1, height = -1;
};

// `xdotool getwindowgeometry --shell` prints X=, Y=, WIDTH=, HEIGHT= lines.
Geometry ParseGeometry(const std::string& text) {
    Geometry g;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, eq);
        const long value = std::strtol(line.c_str() + eq + 1, nullptr, 10);
        if (key == "X") {
            g.x = value;
        } else if (key == "Y") {
            g.y = value;
        } else if (key == "WIDTH") {
            g.width = value;
        } else if (key == "HEIGHT") {
            g.height = value;
        }
    }
    return g;
}

TEST_F(DemoOnXTest, TypedClickedCopiedAndClosedLikeTheHeadlessRendering) {
    if (FindProgram("Xvfb").empty()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    for (const char* tool : {"xdotool", "xwd", "xclip"}) {
        ASSERT_FALSE(FindProgram(tool).empty())
            << tool << " is not installed (scripts/install-deps)";
    }
    const Reference reference = RenderHeadless();
    ASSERT_GT(reference.image.width, 0);

    DemoRun run;
    ASSERT_NO_FATAL_FAILURE(StartDemo(run));
    const std::string& window = run.window;
    auto tool = [&](std::vector<std::string> argv) { return RunTool(argv, run.env, kToolTimeout); };

    // The host window lies where the window system placed the dialog, y turned over.
    const ToolResult geometryText = tool({"xdotool", "getwindowgeometry", "--shell", window});
    ASSERT_TRUE(geometryText.Succeeded());
    const Geometry geometry = ParseGeometry(geometryText.output);
    EXPECT_EQ(geometry.x, reference.dialog.x);
    EXPECT_EQ(geometry.y, kScreenHeight - (reference.dialog.y + reference.dialog.cy));
    ASSERT_EQ(geometry.width, reference.dialog.cx);
    ASSERT_EQ(geometry.height, reference.dialog.cy);

    // No window manager runs: the keyboard is given to the window directly. The name field has
    // the focus from the start.
    ASSERT_TRUE(tool({"xdotool", "windowfocus", "--sync", window}).Succeeded());
    ASSERT_TRUE(tool({"xdotool", "type", "--delay", "20", "Hello"}).Succeeded());
    auto clickAt = [&](POINTL pixel) {
        return tool({"xdotool", "mousemove", "--sync", std::to_string(geometry.x + pixel.x),
                     std::to_string(geometry.y + pixel.y), "click", "1"})
            .Succeeded();
    };
    ASSERT_TRUE(clickAt(reference.copyButton));

    Image shown;
    std::string readError;
    const auto deadline = Clock::now() + kSettleTimeout;
    do {
        const ToolResult dump = tool({"xwd", "-silent", "-id", window});
        ASSERT_TRUE(dump.Succeeded()) << "xwd failed";
        ASSERT_TRUE(ReadXwd(dump.output, shown, &readError)) << readError;
        if (shown == reference.image) {
            break;
        }
        std::this_thread::sleep_for(milliseconds(50));
    } while (Clock::now() < deadline);
    if (shown != reference.image) {
        WritePng(ArtifactPath("demo_e2e_expected.png"), reference.image);
        WritePng(ArtifactPath("demo_e2e_shown.png"), shown);
        ADD_FAILURE() << "the window differs from the headless rendering: "
                      << DifferingPels(shown, reference.image) << " pels differ (" << shown.width
                      << "x" << shown.height << " shown, " << reference.image.width << "x"
                      << reference.image.height << " expected); see "
                      << ArtifactPath("demo_e2e_shown.png") << " and "
                      << ArtifactPath("demo_e2e_expected.png");
    }

    // The read-only field now holds the name; it can be selected and copied to the host.
    ASSERT_TRUE(clickAt(reference.readOnlyField));
    ASSERT_TRUE(tool({"xdotool", "key", "Home", "shift+End", "ctrl+c"}).Succeeded());
    std::string clipboard;
    const auto copyDeadline = Clock::now() + kSettleTimeout;
    do {
        const ToolResult paste = tool({"xclip", "-selection", "clipboard", "-o"});
        clipboard = paste.Succeeded() ? paste.output : "";
        if (clipboard == "Hello") {
            break;
        }
        std::this_thread::sleep_for(milliseconds(50));
    } while (Clock::now() < copyDeadline);
    EXPECT_EQ(clipboard, "Hello");

    ASSERT_TRUE(tool({"xdotool", "key", "alt+F4"}).Succeeded());
    const std::optional<int> status = run.demo.WaitFor(kSettleTimeout);
    ASSERT_TRUE(status) << "Alt+F4 did not end the demo";
    EXPECT_EQ(*status, 0);
}

TEST_F(DemoOnXTest, EndsWhenTheHostAsksItToClose) {
    if (FindProgram("Xvfb").empty()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    ASSERT_FALSE(FindProgram("xdotool").empty())
        << "xdotool is not installed (scripts/install-deps)";
    const struct {
        const char* name;
        std::function<bool(DemoRun&, std::string*)> close;
    } closers[] = {
        {"the window manager's close",
         [](DemoRun& run, std::string* error) {
             return SendCloseRequest(run.x->name(), std::stoul(run.window), error);
         }},
        {"SIGTERM", [](DemoRun& run, std::string*) { return kill(run.demo.pid(), SIGTERM) == 0; }},
    };
    for (const auto& closer : closers) {
        SCOPED_TRACE(closer.name);
        DemoRun run;
        ASSERT_NO_FATAL_FAILURE(StartDemo(run));
        std::string error;
        ASSERT_TRUE(closer.close(run, &error)) << error;
        const std::optional<int> status = run.demo.WaitFor(kSettleTimeout);
        ASSERT_TRUE(status) << "the demo did not end";
        EXPECT_EQ(*status, 0);
    }
}

}  // namespace
