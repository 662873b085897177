// The calculator itself on a virtual X display, driven as a person drives it: a statistic typed,
// a distribution clicked, the degrees of freedom typed and spun, the result copied to the host
// clipboard, the window closed. The same steps run headless in this process give the reference:
// the window must show exactly the pels the headless display renders for them, and the copied
// text must be the model's.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "calc/distribution_window.h"
#include "calc/resources.h"
#include "platform/pm.h"
#include "tests/e2e/calculator_reference.h"
#include "tests/e2e/x_session.h"
#include "tests/e2e/xwd.h"
#include "tests/support/artifacts.h"

// Last: Xlib's macros (Bool, None, Status, ...) must not reach the window system's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

using namespace pevrold::e2e;
using namespace pevrold::platform;
using pevrold::platform::testing::ArtifactPath;

constexpr milliseconds kToolTimeout(10000);
// How long the program may take to show what it was sent, checked again and again until then.
constexpr milliseconds kSettleTimeout(10000);

// Xvfb for the length of a test, the program started on it as often as a test needs.
class CalculatorOnXTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (FindProgram("Xvfb").empty()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        for (const char* tool : {"xdotool", "xwd", "xclip"}) {
            ASSERT_FALSE(FindProgram(tool).empty())
                << tool << " is not installed (scripts/install-deps)";
        }
        std::string error;
        x_ = VirtualDisplay::Start(kScreenWidth, kScreenHeight, &error);
        ASSERT_TRUE(x_) << error;
        ASSERT_TRUE(x_->StopKeyRepeat()) << "cannot connect to " << x_->name();
    }

    ToolResult Tool(const std::vector<std::string>& argv) {
        return RunTool(argv, x_->ClientEnvironment(), kToolTimeout);
    }

    // Starts the program and finds its window by its title once it is mapped (after its first
    // frame); the keyboard is given to it directly, as no window manager runs.
    void StartProgram(Process& program, std::string& window, const char* scale = "1") {
        Environment env = x_->ClientEnvironment();
        env.emplace_back("PEVROLD_SCALE", scale);  // "1": the headless rendering's scale
        env.push_back(HostLibraryLeakOptions(PEVROLD_LSAN_SUPPRESSIONS));
        std::string error;
        ASSERT_TRUE(program.Start({PEVROLD_PROGRAM}, SpawnOptions{.env = env}, &error)) << error;
        const ToolResult search =
            Tool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Pevrold$"});
        ASSERT_TRUE(search.Succeeded())
            << "the program's window did not appear: " << search.error
            << (program.WaitFor(milliseconds(0)) ? " (the program ended)" : "");
        window = search.output.substr(0, search.output.find('\n'));
        ASSERT_TRUE(Tool({"xdotool", "windowfocus", "--sync", window}).Succeeded());
    }

    // Starts the program with its standard error kept as the process's output (its standard
    // output goes to nothing), and waits for its window.
    void StartProgramKeepingErrors(Process& program) {
        Environment env = x_->ClientEnvironment();
        env.emplace_back("PEVROLD_SCALE", "1");
        env.push_back(HostLibraryLeakOptions(PEVROLD_LSAN_SUPPRESSIONS));
        std::string error;
        ASSERT_TRUE(program.Start({"sh", "-c", "exec \"$0\" 2>&1 >/dev/null", PEVROLD_PROGRAM},
                                  SpawnOptions{.env = env, .captureOutput = true}, &error))
            << error;
        ASSERT_TRUE(Tool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Pevrold$"})
                        .Succeeded())
            << "the program's window did not appear";
    }

    bool Perform(const Step& step, const Reference& layout, const std::string& window) {
        switch (step.kind) {
            case Step::kKey:
                return Tool({"xdotool", "key", step.x}).Succeeded();
            case Step::kText:
                return Tool({"xdotool", "type", "--delay", "20", step.x}).Succeeded();
            case Step::kClick:
            case Step::kClickMenuItem:
            case Step::kClickAt: {
                const POINTL pixel = step.kind == Step::kClick ? layout.centres.at(step.control)
                                     : step.kind == Step::kClickAt
                                         ? step.point
                                         : layout.menuItems.at(step.control);
                // Waiting for the pointer to arrive would wait for ever when it is already
                // there (a second click on the same control): it leaves the window first.
                if (!Tool({"xdotool", "mousemove", "0", "0"}).Succeeded()) {
                    return false;
                }
                return Tool({"xdotool", "mousemove", "--window", window, "--sync",
                             std::to_string(pixel.x), std::to_string(pixel.y), "click", "1"})
                    .Succeeded();
            }
        }
        return false;
    }

    // Until a program owns the clipboard: xclip serves what it copies from a process of its own,
    // which may take the clipboard only after the command has returned.
    void WaitForClipboardOwner() {
        const auto deadline = Clock::now() + kSettleTimeout;
        while (!Tool({"sh", "-c", "xclip -selection clipboard -o > /dev/null"}).Succeeded()) {
            ASSERT_LT(Clock::now(), deadline) << "nothing owns the clipboard";
            std::this_thread::sleep_for(milliseconds(20));
        }
    }

    // The host clipboard's text once it equals the expected one, or the last read at the end of
    // the wait.
    std::string ClipboardWhenSettled(const std::string& expected) {
        std::string text;
        const auto deadline = Clock::now() + kSettleTimeout;
        do {
            const ToolResult paste = Tool({"xclip", "-selection", "clipboard", "-o"});
            text = paste.Succeeded() ? paste.output : "";
            if (text == expected) {
                break;
            }
            std::this_thread::sleep_for(milliseconds(50));
        } while (Clock::now() < deadline);
        return text;
    }

    // A window's place and size on the screen, by xdotool's names (X, Y, WIDTH, HEIGHT).
    std::map<std::string, int> Geometry(const std::string& window) {
        const ToolResult shell = Tool({"xdotool", "getwindowgeometry", "--shell", window});
        std::map<std::string, int> values;
        std::size_t at = 0;
        while (at < shell.output.size()) {
            const std::size_t end = shell.output.find('\n', at);
            const std::string line = shell.output.substr(at, end - at);
            if (const std::size_t equals = line.find('='); equals != std::string::npos) {
                values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
            }
            at = end == std::string::npos ? shell.output.size() : end + 1;
        }
        return values;
    }

    // The window's size as "WxH" once it equals the expected one, or the last read at the end of
    // the wait.
    std::string SizeWhenSettled(const std::string& window, const std::string& expected) {
        std::string size;
        const auto deadline = Clock::now() + kSettleTimeout;
        do {
            std::map<std::string, int> geometry = Geometry(window);
            size = std::to_string(geometry["WIDTH"]) + "x" + std::to_string(geometry["HEIGHT"]);
            if (size == expected) {
                break;
            }
            std::this_thread::sleep_for(milliseconds(50));
        } while (Clock::now() < deadline);
        return size;
    }

    // The window's WM_STATE as xprop writes it ("Normal", "Iconic").
    std::string WmState(const std::string& window) {
        return Tool({"xprop", "-id", window, "WM_STATE"}).output;
    }

    // The window's WM_STATE once it names the wanted state, or the last read at the end of the
    // wait.
    std::string WmStateWhenSettled(const std::string& window, const char* wanted) {
        const auto deadline = Clock::now() + kSettleTimeout;
        while (WmState(window).find(wanted) == std::string::npos && Clock::now() < deadline) {
            std::this_thread::sleep_for(milliseconds(50));
        }
        return WmState(window);
    }

    // Screenshots of the window until one equals the expected image or the wait is over; on a
    // difference both pictures are written for a look.
    void ExpectWindowShows(const std::string& window, const Image& expected) {
        Image shown;
        std::string readError;
        const auto deadline = Clock::now() + kSettleTimeout;
        do {
            const ToolResult dump = Tool({"xwd", "-silent", "-id", window});
            ASSERT_TRUE(dump.Succeeded()) << "xwd failed";
            ASSERT_TRUE(ReadXwd(dump.output, shown, &readError)) << readError;
            if (shown == expected) {
                return;
            }
            std::this_thread::sleep_for(milliseconds(50));
        } while (Clock::now() < deadline);
        WritePng(ArtifactPath("calculator_e2e_expected.png"), expected);
        WritePng(ArtifactPath("calculator_e2e_shown.png"), shown);
        ADD_FAILURE() << "the window differs from the headless rendering: "
                      << DifferingPels(shown, expected) << " pels differ (" << shown.width << "x"
                      << shown.height << " shown, " << expected.width << "x" << expected.height
                      << " expected); see " << ArtifactPath("calculator_e2e_shown.png") << " and "
                      << ArtifactPath("calculator_e2e_expected.png");
    }

    std::optional<VirtualDisplay> x_;
};

TEST_F(CalculatorOnXTest, ComputesCopiesAndShowsLikeTheHeadlessRun) {
    // Focus starts on "Normal (Z)"; Tab leads to the value field. The radio buttons and spin
    // buttons take no focus when clicked, so the keys go on into the field that has it.
    const std::vector<Step> steps = {
        Key("Tab", VK_TAB),
        Text("2.5"),
        Click(kIdStudentT),
        Click(kIdNumerator),
        Key("Home", VK_HOME),
        Key("shift+End", VK_END, KC_SHIFT),
        Text("10"),
        Click(kIdNumeratorUp),  // 11
        Click(kIdResult),
        Key("Home", VK_HOME),
        Key("shift+End", VK_END, KC_SHIFT),
        Chord("ctrl+c", 'c', KC_CTRL),
    };
    const std::string expected = "0.01475319";  // Student's t, 2.5, 11 degrees of freedom
    const Reference reference = RunHeadless(steps);
    ASSERT_GT(reference.image.width, 0);
    // The reference is the program's own answer, not only a picture of something.
    EXPECT_EQ(reference.result, expected);
    EXPECT_EQ(reference.clipboard, expected);
    EXPECT_EQ(reference.exitCode, 0);

    Process program;
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, window));
    for (const Step& step : steps) {
        ASSERT_TRUE(Perform(step, reference, window)) << "xdotool failed at " << step.x;
    }
    EXPECT_EQ(ClipboardWhenSettled(expected), expected);
    ExpectWindowShows(window, reference.image);

    ASSERT_TRUE(Tool({"xdotool", "key", "alt+F4"}).Succeeded());
    const std::optional<int> status = program.WaitFor(kSettleTimeout);
    ASSERT_TRUE(status) << "Alt+F4 did not end the program";
    EXPECT_EQ(*status, 0);
}

// The whole calculator from the keyboard alone: every distribution chosen with the arrows,
// numbers typed, "two-tailed" marked with Space, a spin arrow pressed with Space, the About box
// and the system menu opened and closed, Tab round the window both ways. After each step the
// answer is read the way a person reads it, by clicking into the result and copying it: it must
// be the model's answer to the question asked, so nothing changed the question on its own. The
// copy leaves the keyboard in the result field; the keys that follow start from there.
TEST_F(CalculatorOnXTest, UsedFromTheKeyboardAloneTheQuestionNeverChangesOnItsOwn) {
    std::vector<Step> steps;
    std::vector<std::string> answers;
    // The answer to the question asked at each point (distribution, statistic, degrees of freedom,
    // two-tailed), as the model gives it for that question.
    auto expect = [&](const char* answer) {
        answers.push_back(answer);
        steps.push_back(Click(kIdResult));
        steps.push_back(CopyExpecting(answers.back()));
    };
    auto keys = [&](std::initializer_list<Step> more) {
        steps.insert(steps.end(), more.begin(), more.end());
    };
    const Step tab = Key("Tab", VK_TAB);
    const Step backTab = Key("shift+Tab", VK_BACKTAB, KC_SHIFT);
    const Step down = Key("Down", VK_DOWN);
    // The keyboard starts on "Normal (Z)"; Tab leads to the value.
    keys({tab, Text("1.96")});
    expect("0.02499790");  // KindNormal, 1.96, 1, 1, false
    // From the result: About, Exit, then the checked radio button; Down chooses the next.
    keys({tab, tab, tab, down});
    expect("0.15017145");                  // KindStudentT, 1.96, 1, 1, false
    keys({tab, tab, tab, down, Space()});  // onto "two-tailed", marked
    expect("0.30034289");                  // KindStudentT, 1.96, 1, 1, true
    keys({backTab, Text("10")});           // back from the result to the numerator, selected whole
    expect("0.07843624");                  // KindStudentT, 1.96, 10, 1, true
    keys({backTab, down, Space()});        // the numerator's up arrow
    expect("0.07581443");                  // KindStudentT, 1.96, 11, 1, true
    keys({tab, tab, tab, down, down});     // past "two-tailed" to "Chi Square"
    expect("0.99863160");                  // KindChiSquare, 1.96, 11, 1, false
    keys({tab, tab, tab, down});
    expect("0.51006931");        // KindFisherF, 1.96, 11, 1, false
    keys({backTab, Text("5")});  // the denominator
    expect("0.23665916");        // KindFisherF, 1.96, 11, 5, false
    // The About box opened with Space and closed with Enter on its OK.
    keys({tab, Space(), Key("Return", VK_NEWLINE)});
    expect("0.23665916");  // KindFisherF, 1.96, 11, 5, false
    // The system menu by Alt+Space, F10 and Alt alone, each left with Escape; then used to
    // maximize the window and to restore it.
    keys({tab, Key("alt+space", VK_SPACE, KC_ALT), Key("Escape", VK_ESC), Key("F10", VK_F10),
          Key("Escape", VK_ESC), Key("alt", VK_ALT), Key("Escape", VK_ESC)});
    Step maximize = Text("x");
    maximize.size = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight);
    keys({Key("alt+space", VK_SPACE, KC_ALT), maximize, Key("alt+space", VK_SPACE, KC_ALT),
          Text("r")});
    expect("0.23665916");  // KindFisherF, 1.96, 11, 5, false
    // Tab once round the window, and back.
    keys({tab, tab, tab, tab, tab, tab});
    expect("0.23665916");  // KindFisherF, 1.96, 11, 5, false
    keys({backTab, backTab, backTab, backTab, backTab, backTab});
    expect("0.23665916");  // KindFisherF, 1.96, 11, 5, false

    const Reference reference = RunHeadless(steps);
    ASSERT_GT(reference.image.width, 0);
    EXPECT_EQ(reference.copied, answers);  // the headless run answers the questions asked
    EXPECT_EQ(reference.exitCode, 0);

    Process program;
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, window));
    std::size_t answer = 0;
    for (const Step& step : steps) {
        ASSERT_TRUE(Perform(step, reference, window)) << "xdotool failed at " << step.x;
        if (!step.copied.empty()) {
            EXPECT_EQ(ClipboardWhenSettled(step.copied), step.copied)
                << "after " << step.x << ", answer " << answer;
            ++answer;
        }
        if (!step.size.empty()) {
            EXPECT_EQ(SizeWhenSettled(window, step.size), step.size) << "after " << step.x;
        }
    }
    ExpectWindowShows(window, reference.image);
    ASSERT_TRUE(Tool({"xdotool", "key", "alt+F4"}).Succeeded());
    const std::optional<int> status = program.WaitFor(kSettleTimeout);
    ASSERT_TRUE(status) << "Alt+F4 did not end the program";
    EXPECT_EQ(*status, 0);
}

// The desktop's own scale: with Xft.dpi at 192 in the X resource database, as GNOME and KDE set
// it at 200 %, the window comes up twice as large as at 96.
// Keys typed straight after one that opens a menu go to the menu, however long it takes to
// open: Alt+Space and the item's letter sent in one go, with no time between them, maximize the
// window and restore it, round after round.
TEST_F(CalculatorOnXTest, KeysTypedAheadReachTheSystemMenu) {
    Process program;
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, window));
    std::map<std::string, int> normal = Geometry(window);
    const std::string normalSize =
        std::to_string(normal["WIDTH"]) + "x" + std::to_string(normal["HEIGHT"]);
    const std::string maximized =
        std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight);
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(Tool({"xdotool", "key", "--delay", "0", "alt+space", "x"}).Succeeded());
        ASSERT_EQ(SizeWhenSettled(window, maximized), maximized) << "round " << round;
        ASSERT_TRUE(Tool({"xdotool", "key", "--delay", "0", "alt+space", "r"}).Succeeded());
        ASSERT_EQ(SizeWhenSettled(window, normalSize), normalSize) << "round " << round;
    }
    ASSERT_TRUE(Tool({"xdotool", "key", "alt+F4"}).Succeeded());
    const std::optional<int> status = program.WaitFor(kSettleTimeout);
    ASSERT_TRUE(status) << "Alt+F4 did not end the program";
    EXPECT_EQ(*status, 0);
}

// With no window manager, "Distribution..." clicked in the system menu gives the keyboard to the
// distribution window it opens, as the keyboard's Alt+Space D does: the end of the menu's grab
// does not give it back to the main window. Alt+F4 then closes the distribution window alone.
TEST_F(CalculatorOnXTest, AWindowOpenedFromTheSystemMenuByAClickTakesTheKeyboard) {
    const std::vector<Step> steps = {Click(FID_SYSMENU),
                                     ClickMenuItem(kIdDistributionWindow, "Distribution...")};
    const Reference layout = RunHeadless(steps);
    Process program;
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, window));
    for (const Step& step : steps) {
        ASSERT_TRUE(Perform(step, layout, window)) << "xdotool failed at " << step.x;
    }
    ASSERT_TRUE(Tool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Distribution$"})
                    .Succeeded())
        << "the distribution window did not appear";
    ASSERT_TRUE(Tool({"xdotool", "key", "alt+F4"}).Succeeded());
    const auto deadline = Clock::now() + kSettleTimeout;
    while (Tool({"xdotool", "search", "--onlyvisible", "--name", "^Distribution$"}).Succeeded() &&
           Clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_FALSE(
        Tool({"xdotool", "search", "--onlyvisible", "--name", "^Distribution$"}).Succeeded())
        << "Alt+F4 did not close the distribution window";
    EXPECT_FALSE(program.WaitFor(milliseconds(200)))
        << "Alt+F4 went to the main window, which ended the program";
    ASSERT_TRUE(Tool({"xdotool", "key", "alt+F4"}).Succeeded());
    const std::optional<int> status = program.WaitFor(kSettleTimeout);
    ASSERT_TRUE(status) << "Alt+F4 did not end the program";
    EXPECT_EQ(*status, 0);
}

TEST_F(CalculatorOnXTest, TakesTheDesktopsScaleFromXftDpi) {
    auto widthOf = [&](const std::string& window) { return Geometry(window)["WIDTH"]; };
    auto close = [&](Process& program) {
        ASSERT_TRUE(Tool({"xdotool", "key", "alt+F4"}).Succeeded());
        const std::optional<int> status = program.WaitFor(kSettleTimeout);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 0);
    };
    Process plain;
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartProgram(plain, window));
    const int designWidth = widthOf(window);
    ASSERT_NO_FATAL_FAILURE(close(plain));
    ASSERT_TRUE(Tool({"sh", "-c", "echo 'Xft.dpi: 192' | xrdb -merge"}).Succeeded());
    Process scaled;
    ASSERT_NO_FATAL_FAILURE(StartProgram(scaled, window, ""));  // PEVROLD_SCALE not set
    const int width = widthOf(window);
    EXPECT_GT(width, designWidth * 19 / 10) << designWidth;
    EXPECT_LT(width, designWidth * 22 / 10) << designWidth;
    ASSERT_NO_FATAL_FAILURE(close(scaled));
}

// Under a real window manager (openbox): the About box is transient for the main window and
// opens over it wherever the main window was dragged; while it is open "Exit" does nothing;
// afterwards the keys reach the value field; the minimise button iconifies the window and it
// comes back working; Alt+F4 ends with code 0.
TEST_F(CalculatorOnXTest, WorksUnderAWindowManager) {
    const Reference layout = RunHeadless(
        std::vector<Step>{Click(kIdValue), Click(kIdResult), Click(kIdExit), Click(kIdAbout)});
    std::string error;
    const std::optional<WindowManager> manager = WindowManager::Start(*x_, &error);
    ASSERT_TRUE(manager) << error;
    Process program;
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, window));
    // The title bar dragged by (150, 100) moves the window by as much.
    auto before = Geometry(window);
    const int titleX = before["X"] + before["WIDTH"] / 2;
    const int titleY = before["Y"] + 8;
    ASSERT_TRUE(
        Tool({"xdotool", "mousemove", "--sync", std::to_string(titleX), std::to_string(titleY),
              "mousedown", "1", "sleep", "0.2", "mousemove", std::to_string(titleX + 150),
              std::to_string(titleY + 100), "sleep", "0.2", "mouseup", "1"})
            .Succeeded());
    std::map<std::string, int> moved;
    const auto dragged = Clock::now() + kSettleTimeout;
    do {
        moved = Geometry(window);
        std::this_thread::sleep_for(milliseconds(50));
    } while ((moved["X"] != before["X"] + 150 || moved["Y"] != before["Y"] + 100) &&
             Clock::now() < dragged);
    EXPECT_EQ(moved["X"], before["X"] + 150);
    EXPECT_EQ(moved["Y"], before["Y"] + 100);

    // The About box: transient for the main window, over it.
    ASSERT_TRUE(Perform(Click(kIdValue), layout, window));
    ASSERT_TRUE(Perform(Click(kIdAbout), layout, window));
    std::string about;
    const auto opened = Clock::now() + kSettleTimeout;
    do {
        const ToolResult found =
            Tool({"xdotool", "search", "--onlyvisible", "--classname", "pevrold"});
        std::size_t at = 0;
        while (about.empty() && at < found.output.size()) {
            const std::size_t end = found.output.find('\n', at);
            const std::string id = found.output.substr(at, end - at);
            if (!id.empty() && id != window) {
                about = id;
            }
            at = end == std::string::npos ? found.output.size() : end + 1;
        }
    } while (about.empty() && Clock::now() < opened);
    ASSERT_FALSE(about.empty()) << "the About box did not appear";
    const ToolResult transient = Tool({"xprop", "-id", about, "WM_TRANSIENT_FOR"});
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(window));
    EXPECT_NE(transient.output.find(hex), std::string::npos) << transient.output;
    // Modal for it, and out of the task bar.
    const ToolResult states = Tool({"xprop", "-id", about, "_NET_WM_STATE"});
    EXPECT_NE(states.output.find("_NET_WM_STATE_MODAL"), std::string::npos) << states.output;
    EXPECT_NE(states.output.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << states.output;
    auto main = Geometry(window);
    auto box = Geometry(about);
    const int boxX = box["X"] + box["WIDTH"] / 2;
    const int boxY = box["Y"] + box["HEIGHT"] / 2;
    EXPECT_TRUE(boxX > main["X"] && boxX < main["X"] + main["WIDTH"] && boxY > main["Y"] &&
                boxY < main["Y"] + main["HEIGHT"])
        << "About at " << box["X"] << "," << box["Y"] << "; main at " << main["X"] << ","
        << main["Y"];

    // "Exit" while the About box is open does nothing.
    ASSERT_TRUE(Perform(Click(kIdExit), layout, window));
    EXPECT_FALSE(program.WaitFor(milliseconds(1000))) << "Exit ended the program under About";
    ASSERT_TRUE(Tool({"xdotool", "windowactivate", "--sync", about}).Succeeded());
    ASSERT_TRUE(Tool({"xdotool", "key", "Return"}).Succeeded());  // its OK
    // Back in the value field, which had the keyboard before.
    ASSERT_TRUE(Tool({"xdotool", "type", "--delay", "20", "1.96"}).Succeeded());
    ASSERT_TRUE(Perform(Click(kIdResult), layout, window));
    ASSERT_TRUE(Perform(Chord("ctrl+c", 'c', KC_CTRL), layout, window));
    const std::string normal = "0.02499790";  // Normal, 1.96
    EXPECT_EQ(ClipboardWhenSettled(normal), normal);

    // The minimise button iconifies; brought back, the window takes keys again.
    const Step minimize{.kind = Step::kClick, .x = "minimise", .control = 0};
    Reference withButton = layout;
    withButton.centres[0] = layout.minimize;
    ASSERT_TRUE(Perform(minimize, withButton, window));
    auto state = [&] { return WmState(window); };
    EXPECT_NE(WmStateWhenSettled(window, "Iconic").find("Iconic"), std::string::npos) << state();
    ASSERT_TRUE(Tool({"xdotool", "windowactivate", "--sync", window}).Succeeded());
    EXPECT_NE(state().find("Normal"), std::string::npos) << state();
    // Minimised by the desktop and brought back, as well.
    ASSERT_TRUE(Tool({"xdotool", "windowminimize", "--sync", window}).Succeeded());
    ASSERT_TRUE(Tool({"xdotool", "windowactivate", "--sync", window}).Succeeded());
    EXPECT_NE(state().find("Normal"), std::string::npos) << state();
    ASSERT_TRUE(Perform(Click(kIdValue), layout, window));
    ASSERT_TRUE(
        Tool({"xdotool", "key", "End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "2"})
            .Succeeded());
    ASSERT_TRUE(Perform(Click(kIdResult), layout, window));
    ASSERT_TRUE(Perform(Chord("ctrl+c", 'c', KC_CTRL), layout, window));
    const std::string two = "0.02275013";  // Normal, 2
    EXPECT_EQ(ClipboardWhenSettled(two), two);

    ASSERT_TRUE(Tool({"xdotool", "key", "alt+F4"}).Succeeded());
    const std::optional<int> status = program.WaitFor(kSettleTimeout);
    ASSERT_TRUE(status) << "Alt+F4 did not end the program";
    EXPECT_EQ(*status, 0);
}

// Under a window manager the distribution window is a window of its own: not transient for the
// main window and in the task bar, so that minimising it from its system menu leaves the main
// window as it was; the help window comes with F1 and goes with Escape, and the main window
// takes keys after each.
TEST_F(CalculatorOnXTest, TheOtherWindowsUnderAWindowManager) {
    std::string error;
    const std::optional<WindowManager> manager = WindowManager::Start(*x_, &error);
    ASSERT_TRUE(manager) << error;
    Process program;
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, window));
    auto shown = [&](const char* title) {
        const ToolResult found = Tool(
            {"xdotool", "search", "--sync", "--onlyvisible", "--name", std::string("^") + title});
        return found.Succeeded() ? found.output.substr(0, found.output.find('\n')) : "";
    };
    ASSERT_TRUE(Tool({"xdotool", "key", "F2"}).Succeeded());
    const std::string distribution = shown("Distribution$");
    ASSERT_FALSE(distribution.empty()) << "F2 showed no distribution window";
    EXPECT_EQ(Tool({"xprop", "-id", distribution, "WM_TRANSIENT_FOR"}).output.find("window id"),
              std::string::npos)
        << "the distribution window is transient for the main window";
    EXPECT_EQ(Tool({"xprop", "-id", distribution, "_NET_WM_STATE"}).output.find("SKIP_TASKBAR"),
              std::string::npos);
    // Minimised from its own system menu: the main window stays.
    ASSERT_TRUE(Tool({"xdotool", "windowactivate", "--sync", distribution}).Succeeded());
    ASSERT_TRUE(Tool({"xdotool", "key", "alt+space", "n"}).Succeeded());
    EXPECT_NE(WmStateWhenSettled(distribution, "Iconic").find("Iconic"), std::string::npos);
    EXPECT_NE(WmState(window).find("Normal"), std::string::npos)
        << "minimising the distribution window minimised the main window: " << WmState(window);
    // F1 in the main window, Escape: the help comes and goes, and the keys reach the value
    // field again (the keyboard starts on "Normal (Z)"; Tab leads to the value).
    ASSERT_TRUE(Tool({"xdotool", "windowactivate", "--sync", window}).Succeeded());
    ASSERT_TRUE(Tool({"xdotool", "key", "F1"}).Succeeded());
    const std::string help = shown("Pevrold Help");
    ASSERT_FALSE(help.empty()) << "F1 showed no help window";
    ASSERT_TRUE(Tool({"xdotool", "key", "Escape"}).Succeeded());
    const auto closed = Clock::now() + kSettleTimeout;
    while (Tool({"xdotool", "search", "--onlyvisible", "--name", "^Pevrold Help"}).Succeeded() &&
           Clock::now() < closed) {
        std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_TRUE(Tool({"xdotool", "key", "Tab"}).Succeeded());
    ASSERT_TRUE(Tool({"xdotool", "type", "--delay", "20", "2"}).Succeeded());
    ASSERT_TRUE(Tool({"xdotool", "key", "shift+Home", "ctrl+c"}).Succeeded());
    EXPECT_EQ(ClipboardWhenSettled("2"), "2") << "the keys did not reach the value field";
    ASSERT_TRUE(Tool({"xdotool", "key", "alt+F4"}).Succeeded());
    const std::optional<int> status = program.WaitFor(kSettleTimeout);
    ASSERT_TRUE(status) << "Alt+F4 did not end the program";
    EXPECT_EQ(*status, 0);
}

// A host window made larger by the desktop (here without a window manager, from outside) keeps
// the window's picture whole, centred, with the desktop's colour around it.
TEST_F(CalculatorOnXTest, APictureTheDesktopEnlargesStaysWholeAndCentred) {
    const Reference start = RunHeadless({});
    Process program;
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, window));
    ASSERT_TRUE(Tool({"xdotool", "windowmove", "--sync", window, "0", "0"}).Succeeded());
    ASSERT_TRUE(Tool({"xdotool", "windowsize", "--sync", window, "600", "400"}).Succeeded());
    Image expected;
    expected.width = 600;
    expected.height = 400;
    expected.pixels.assign(600 * 400, static_cast<std::uint32_t>(
                                          WinQuerySysColor(HWND_DESKTOP, SYSCLR_BACKGROUND, 0)) &
                                          0xFFFFFF);
    const LONG left = (600 - start.image.width) / 2;
    const LONG top = (400 - start.image.height) / 2;
    for (LONG y = 0; y < start.image.height; ++y) {
        std::copy_n(start.image.pixels.begin() + y * start.image.width, start.image.width,
                    expected.pixels.begin() + (top + y) * 600 + left);
    }
    ExpectWindowShows(window, expected);
    // The pointer finds the controls where they are shown: "Exit" ends the program.
    const Reference layout = RunHeadless(std::vector<Step>{Click(kIdExit)});
    Reference shifted = layout;
    shifted.centres[kIdExit].x += left;
    shifted.centres[kIdExit].y += top;
    ASSERT_TRUE(Perform(Click(kIdExit), shifted, window));
    const std::optional<int> status = program.WaitFor(kSettleTimeout);
    ASSERT_TRUE(status) << "Exit, clicked where it is shown, did not end the program";
    EXPECT_EQ(*status, 0);
}

// A beep rings the X server's bell through XKB (which honours the desktop's bell settings, a
// visible bell among them), and nothing is said on standard error. A paste of an empty clipboard
// is refused with a beep.
TEST_F(CalculatorOnXTest, ABeepRingsTheServersBellAndSaysNothing) {
    Display* display = XOpenDisplay(x_->name().c_str());
    ASSERT_NE(display, nullptr);
    int opcode = 0;
    int xkbEvent = 0;
    int xkbError = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    ASSERT_TRUE(XkbQueryExtension(display, &opcode, &xkbEvent, &xkbError, &major, &minor));
    ASSERT_TRUE(XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask));
    XSync(display, False);

    Process program;
    ASSERT_NO_FATAL_FAILURE(StartProgramKeepingErrors(program));
    const ToolResult search = Tool({"xdotool", "search", "--onlyvisible", "--name", "^Pevrold$"});
    const std::string window = search.output.substr(0, search.output.find('\n'));
    ASSERT_TRUE(Tool({"xdotool", "windowfocus", "--sync", window}).Succeeded());
    ASSERT_TRUE(Tool({"xclip", "-selection", "clipboard", "-i", "/dev/null"}).Succeeded());
    ASSERT_NO_FATAL_FAILURE(WaitForClipboardOwner());
    ASSERT_TRUE(Tool({"xdotool", "key", "Tab", "ctrl+v"}).Succeeded());  // in the value field

    bool rang = false;
    const auto deadline = Clock::now() + kSettleTimeout;
    while (!rang && Clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            rang = rang || (event.type == xkbEvent &&
                            reinterpret_cast<XkbAnyEvent*>(&event)->xkb_type == XkbBellNotify);
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    XCloseDisplay(display);
    EXPECT_TRUE(rang) << "the X server's bell did not ring";
    ASSERT_TRUE(Tool({"xdotool", "key", "Return"}).Succeeded());  // Exit, the default button
    const std::optional<int> status = program.WaitFor(kSettleTimeout);
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(program.Output(), "");
}

// A clipboard of a megabyte comes from its owner in pieces; the value field takes as much of it as
// its limit of 11 characters allows, and the program's own copy pastes back as well.
TEST_F(CalculatorOnXTest, ALargeClipboardIsPastedCutToTheFieldsLimit) {
    const TemporaryDirectory scratch;
    ASSERT_FALSE(scratch.path().empty()) << "no temporary directory";
    const std::string large = scratch.path() + "/large.txt";
    std::ofstream(large) << std::string(1 << 20, '7');

    Process program;
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, window));
    ASSERT_TRUE(Tool({"xclip", "-selection", "clipboard", "-i", large}).Succeeded());
    ASSERT_NO_FATAL_FAILURE(WaitForClipboardOwner());
    ASSERT_TRUE(
        Tool({"xdotool", "key", "Tab", "ctrl+v", "Home", "shift+End", "ctrl+c"}).Succeeded());
    EXPECT_EQ(ClipboardWhenSettled("77777777777"), "77777777777");

    // The program's own copy, handed over by its own window while the paste waits for it: typed
    // over by "12", nine of the sevens fit before it.
    ASSERT_TRUE(Tool({"xdotool", "type", "12"}).Succeeded());
    ASSERT_TRUE(
        Tool({"xdotool", "key", "Home", "ctrl+v", "Home", "shift+End", "ctrl+c"}).Succeeded());
    EXPECT_EQ(ClipboardWhenSettled("77777777712"), "77777777712");
    std::filesystem::remove(large);
}

TEST_F(CalculatorOnXTest, EndsWithCodeZero) {
    const Reference layout = RunHeadless(std::vector<Step>{Click(kIdExit)});
    const struct {
        const char* name;
        std::function<bool(Process&, const std::string&)> end;
    } enders[] = {
        {"Exit clicked",
         [&](Process&, const std::string& window) {
             return Perform(Click(kIdExit), layout, window);
         }},
        {"Enter, for the default button Exit",
         [this](Process&, const std::string&) {
             return Tool({"xdotool", "key", "Return"}).Succeeded();
         }},
        {"the window manager's close",
         [this](Process&, const std::string& window) {
             std::string error;
             return SendCloseRequest(x_->name(), std::stoul(window), &error);
         }},
        {"SIGTERM",
         [](Process& program, const std::string&) { return kill(program.pid(), SIGTERM) == 0; }},
    };
    for (const auto& ender : enders) {
        SCOPED_TRACE(ender.name);
        Process program;
        std::string window;
        ASSERT_NO_FATAL_FAILURE(StartProgram(program, window));
        ASSERT_TRUE(ender.end(program, window));
        const std::optional<int> status = program.WaitFor(kSettleTimeout);
        ASSERT_TRUE(status) << "the program did not end";
        EXPECT_EQ(*status, 0);
    }
}

// The X server going away ends the program at once, with a line saying so and a code that is not
// 0; it does not stay behind spinning on a dead connection.
TEST_F(CalculatorOnXTest, EndsOnOneLineWhenTheXServerGoes) {
    Process program;
    ASSERT_NO_FATAL_FAILURE(StartProgramKeepingErrors(program));
    x_->Stop();
    const std::optional<int> status = program.WaitFor(kSettleTimeout);
    ASSERT_TRUE(status) << "the program outlived its X server";
    EXPECT_NE(*status, 0);
    EXPECT_EQ(program.Output().find('\n'), program.Output().size() - 1) << program.Output();
    EXPECT_NE(program.Output().find("connection to the X display"), std::string::npos)
        << program.Output();
}

// What the first frame does not need is not mapped before it: on X neither libwayland (the Wayland
// display's), nor the accessibility bridge, nor fontconfig (the face memory answers a second
// start), nor xkbcommon, which comes with the first key.
TEST_F(CalculatorOnXTest, MapsOnlyWhatItsFirstFrameNeeds) {
    const TemporaryDirectory cache;
    ASSERT_FALSE(cache.path().empty()) << "no temporary directory";
    Environment env = x_->ClientEnvironment();
    env.emplace_back("XDG_CACHE_HOME", cache.path());
    env.emplace_back("PEVROLD_EXIT_AFTER_FIRST_FRAME", "1");
    env.push_back(HostLibraryLeakOptions(PEVROLD_LSAN_SUPPRESSIONS));
    ASSERT_EQ(RunTool({PEVROLD_PROGRAM}, env, kToolTimeout).status, 0);  // learns its faces
    env.pop_back();
    env.pop_back();
    env.emplace_back("XDG_CACHE_HOME", cache.path());
    env.emplace_back("PEVROLD_SCALE", "1");
    env.push_back(HostLibraryLeakOptions(PEVROLD_LSAN_SUPPRESSIONS));
    Process program;
    std::string error;
    ASSERT_TRUE(program.Start({PEVROLD_PROGRAM}, SpawnOptions{.env = env}, &error)) << error;
    const ToolResult search =
        Tool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Pevrold$"});
    ASSERT_TRUE(search.Succeeded());
    auto mapped = [&] {
        std::ifstream maps("/proc/" + std::to_string(program.pid()) + "/maps");
        std::string all;
        std::string line;
        while (std::getline(maps, line)) {
            all += line.substr(line.find_last_of(' ') + 1) + "\n";
        }
        return all;
    };
    const std::string atStart = mapped();
    for (const char* library : {"libwayland", "pevrold-display-wayland", "atk", "libfontconfig",
                                "libxkbcommon", "libdbus"}) {
        EXPECT_EQ(atStart.find(library), std::string::npos) << library << " is mapped";
    }
    const std::string window = search.output.substr(0, search.output.find('\n'));
    ASSERT_TRUE(Tool({"xdotool", "windowfocus", "--sync", window}).Succeeded());
    ASSERT_TRUE(Tool({"xdotool", "key", "Tab"}).Succeeded());
    const auto deadline = Clock::now() + kSettleTimeout;
    while (mapped().find("libxkbcommon") == std::string::npos && Clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(20));
    }
    EXPECT_NE(mapped().find("libxkbcommon"), std::string::npos) << "a key loads the keyboard";
    ASSERT_TRUE(Tool({"xdotool", "key", "alt+F4"}).Succeeded());
    const std::optional<int> status = program.WaitFor(kSettleTimeout);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

// Without a display server the program says why on one line of standard error and fails. The
// rest of the environment is a login session's: with its runtime directory set, the host
// libraries' own probes for a display find nothing and stay quiet.
TEST(CalculatorWithoutDisplay, SaysWhyOnOneLineAndFails) {
    const TemporaryDirectory runtime;
    ASSERT_FALSE(runtime.path().empty()) << "no temporary directory";
    const struct {
        const char* name;
        const char* display;  // "": not set
        const char* wayland;
        std::string runtimeDir;
        std::vector<std::string> said;
    } cases[] = {
        {"no display set", "", "", runtime.path(), {"neither DISPLAY nor WAYLAND_DISPLAY is set"}},
        {"a display no server answers",
         ":65000",
         "",
         runtime.path(),
         {"\":65000\"", "no X server runs there"}},
        {"no display name",
         "screen-one",
         "",
         runtime.path(),
         {"\"screen-one\"", "not an X display name"}},
        // The Wayland socket is named where it was looked for.
        {"a Wayland socket that is not there",
         "",
         "wayland-missing",
         runtime.path(),
         {"\"wayland-missing\" (WAYLAND_DISPLAY)", "no compositor runs there",
          "there is no " + runtime.path() + "/wayland-missing"}},
        {"a Wayland socket without XDG_RUNTIME_DIR",
         "",
         "wayland-missing",
         "",
         {"\"wayland-missing\" (WAYLAND_DISPLAY)", "XDG_RUNTIME_DIR"}},
    };
    // A display chosen that does not exist, or cannot be had, is said as well.
    const struct {
        const char* name;
        const char* choice;
        std::vector<const char*> said;
    } choices[] = {
        {"an unknown display chosen", "screen", {"PEVROLD_DISPLAY", "\"screen\"", "x11"}},
        {"Wayland chosen without a compositor", "wayland", {"WAYLAND_DISPLAY"}},
        {"X chosen without a server", "x11", {"X display"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Environment env = {{"DISPLAY", c.display},
                                 {"WAYLAND_DISPLAY", c.wayland},
                                 {"WAYLAND_SOCKET", ""},
                                 {"PEVROLD_DISPLAY", ""},
                                 {"XDG_RUNTIME_DIR", c.runtimeDir},
                                 HostLibraryLeakOptions(PEVROLD_LSAN_SUPPRESSIONS)};
        // The shell hands the program's standard error to the captured output, its standard
        // output to nothing.
        const ToolResult run = RunTool({"sh", "-c", "exec \"$0\" 2>&1 >/dev/null", PEVROLD_PROGRAM},
                                       env, kToolTimeout);
        ASSERT_TRUE(run.status) << "the program did not end: " << run.error;
        EXPECT_NE(*run.status, 0);
        EXPECT_GT(run.output.size(), 1u);
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
        for (const std::string& part : c.said) {
            EXPECT_NE(run.output.find(part), std::string::npos) << run.output;
        }
    }
    for (const auto& c : choices) {
        SCOPED_TRACE(c.name);
        const Environment env = {{"DISPLAY", ""},
                                 {"WAYLAND_DISPLAY", ""},
                                 {"PEVROLD_DISPLAY", c.choice},
                                 {"XDG_RUNTIME_DIR", runtime.path()},
                                 HostLibraryLeakOptions(PEVROLD_LSAN_SUPPRESSIONS)};
        const ToolResult run = RunTool({"sh", "-c", "exec \"$0\" 2>&1 >/dev/null", PEVROLD_PROGRAM},
                                       env, kToolTimeout);
        ASSERT_TRUE(run.status) << "the program did not end: " << run.error;
        EXPECT_NE(*run.status, 0);
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
        for (const char* part : c.said) {
            EXPECT_NE(run.output.find(part), std::string::npos) << run.output;
        }
    }
}

// On the headless display the program paints its window and, with no input to wait for, ends
// with code 0.
TEST(CalculatorHeadless, PaintsAndEnds) {
    const Environment env = {{"DISPLAY", ""},
                             {"WAYLAND_DISPLAY", ""},
                             {"PEVROLD_DISPLAY", "headless"},
                             HostLibraryLeakOptions(PEVROLD_LSAN_SUPPRESSIONS)};
    const ToolResult run = RunTool({PEVROLD_PROGRAM}, env, kToolTimeout);
    ASSERT_TRUE(run.status) << "the program did not end: " << run.error;
    EXPECT_EQ(*run.status, 0);
}

// The program keeps what its start would otherwise parse again (fontconfig's answers) in the
// user's cache folder, and nothing kept there can stop it: a damaged memory
// is rewritten, a remembered face file that no longer loads sends the question back to
// fontconfig, and under another fontconfig configuration the memory is not believed.
TEST_F(CalculatorOnXTest, KeepsItsStartUpCachesAndNothingInThemStopsIt) {
    const TemporaryDirectory cache;
    ASSERT_FALSE(cache.path().empty()) << "no temporary directory";
    const std::string faces = cache.path() + "/pevrold/faces";
    auto start = [&](const Environment& more) {
        Environment env = x_->ClientEnvironment();
        env.emplace_back("XDG_CACHE_HOME", cache.path());
        env.emplace_back("PEVROLD_EXIT_AFTER_FIRST_FRAME", "1");
        env.push_back(HostLibraryLeakOptions(PEVROLD_LSAN_SUPPRESSIONS));
        env.insert(env.end(), more.begin(), more.end());
        const ToolResult run = RunTool({"sh", "-c", "exec \"$0\" 2>&1 >/dev/null", PEVROLD_PROGRAM},
                                       env, kToolTimeout);
        EXPECT_TRUE(run.status) << "the program did not end: " << run.error;
        return run;
    };
    auto read = [](const std::string& path) {
        std::ostringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    };
    auto sansLine = [&](const std::string& memory) {
        const std::size_t at = memory.find("Liberation Sans\t0\t0\t");
        return at == std::string::npos ? std::string()
                                       : memory.substr(at, memory.find('\n', at) - at + 1);
    };

    ASSERT_EQ(start({}).status, 0);
    const std::string learnt = read(faces);
    const std::string remembered = sansLine(learnt);
    ASSERT_FALSE(remembered.empty()) << learnt;
    const std::string header = learnt.substr(0, learnt.find("Liberation Sans"));

    // Damaged: started all the same, and the memory written anew.
    std::ofstream(faces, std::ios::trunc) << "\xff\xfe garbage\nstamp\t\n\t\t\t\n";
    ASSERT_EQ(start({}).status, 0);
    EXPECT_EQ(sansLine(read(faces)), remembered);

    // A remembered face file, unchanged since, that is no font.
    const std::string notAFont = cache.path() + "/not-a-font.ttf";
    std::ofstream(notAFont) << "not a font";
    struct stat st {};
    ASSERT_EQ(stat(notAFont.c_str(), &st), 0);
    std::ofstream(faces, std::ios::trunc)
        << header << "Liberation Sans\t0\t0\t" << notAFont << "\t0\t" << st.st_size << "\t"
        << st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec << "\n";
    ASSERT_EQ(start({}).status, 0);
    EXPECT_EQ(sansLine(read(faces)), remembered);

    // Another configuration, with no font at all: the memory does not hide that.
    const std::string config = cache.path() + "/fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    const ToolResult fontless = start({{"FONTCONFIG_FILE", config}});
    EXPECT_EQ(fontless.status, 1);
    EXPECT_NE(fontless.output.find("\"Liberation Sans\""), std::string::npos) << fontless.output;
}

// Without any font every window would come up blank: the program says which face it needs and
// how to get it, on one line, and fails before it shows anything.
TEST(CalculatorWithoutFonts, SaysWhichFontAndHowToGetIt) {
    const TemporaryDirectory home;
    ASSERT_FALSE(home.path().empty()) << "no temporary directory";
    const std::string config = home.path() + "/fonts.conf";
    {
        std::ofstream out(config);
        out << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    }
    const Environment env = {{"FONTCONFIG_FILE", config},
                             {"XDG_CACHE_HOME", home.path()},
                             HostLibraryLeakOptions(PEVROLD_LSAN_SUPPRESSIONS)};
    const ToolResult run =
        RunTool({"sh", "-c", "exec \"$0\" 2>&1 >/dev/null", PEVROLD_PROGRAM}, env, kToolTimeout);
    std::filesystem::remove_all(home.path() + "/fontconfig");
    std::filesystem::remove(config);
    ASSERT_TRUE(run.status) << "the program did not end: " << run.error;
    EXPECT_EQ(*run.status, 1);
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
    EXPECT_NE(run.output.find("\"Liberation Sans\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("fonts-liberation"), std::string::npos) << run.output;
}

}  // namespace
