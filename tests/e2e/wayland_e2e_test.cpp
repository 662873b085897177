// The calculator on native Wayland: a weston compositor nested in the virtual X display (Xvfb),
// the program its client. Input is what a person at weston's window gives, through the X
// display (xdotool, with the pointer over weston's window so that the keys reach it); what the
// program shows is read from the X screen (xwd -root). The window's pels and the system menu's
// place are checked on a second compositor as well, sway on its headless backend (keys through
// wtype, the screen through grim; it has no pointer). weston puts each new window at a random
// place, so a window is found by where the screen holds its headless rendering, pel for pel; the
// same steps run headless in this process give that rendering, the places of the controls and the
// answers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "calc/distribution_window.h"
#include "calc/resources.h"
#include "platform/pm.h"
#include "tests/e2e/calculator_reference.h"
#include "tests/e2e/headless_sway.h"
#include "tests/e2e/x_session.h"
#include "tests/e2e/xwd.h"
#include "tests/support/artifacts.h"

namespace {

using namespace pevrold::e2e;
using namespace pevrold::platform;
using pevrold::platform::testing::ArtifactPath;

constexpr milliseconds kToolTimeout(10000);
// How long the program may take to show what it was sent, checked again and again until then.
constexpr milliseconds kSettleTimeout(10000);
// Where the pointer waits while the screen is read, so that weston's pointer is drawn over no
// window: the output's last pel, which weston leaves free when it places a new window (at random
// where the whole window fits, short of the far edges by at least a pel).
constexpr LONG kParkX = kScreenWidth - 1;
constexpr LONG kParkY = kScreenHeight - 1;
// The part of the screen about that place that weston's pointer may cover.
constexpr Box kPointerCorner{kScreenWidth - 16, kScreenHeight - 16, 16, 16};

// What became of the program, for a failure's message: whether it ended, and what it said.
std::string State(Process& program) {
    // A wait, however short, reads what the program has written so far.
    const std::optional<int> status = program.WaitFor(milliseconds(20));
    std::string text;
    if (status) {
        text += " (the program ended with status " + std::to_string(*status) + ")";
    }
    if (!program.Output().empty()) {
        text += "; it said: " + program.Output();
    }
    return text;
}

// The lines of a text (the last one ended or not).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string Lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The environment with the variable set to the value ("": removed), in place of what it held.
void Set(Environment& env, const std::string& name, const std::string& value) {
    std::erase_if(env, [&](const auto& entry) { return entry.first == name; });
    env.emplace_back(name, value);
}

POINTL Plus(POINTL a, POINTL b) {
    return POINTL{a.x + b.x, a.y + b.y};
}

Box Moved(const Box& box, POINTL by) {
    return Box{box.x + by.x, box.y + by.y, box.cx, box.cy};
}

// Whether two pictures of one size agree in every pel outside the boxes (in the pictures' own
// pels).
bool SameOutside(const Image& a, const Image& b, const std::vector<Box>& hidden) {
    if (a.width != b.width || a.height != b.height) {
        return false;
    }
    for (LONG y = 0; y < a.height; ++y) {
        for (LONG x = 0; x < a.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * a.width + x;
            if (a.pixels[i] != b.pixels[i] &&
                std::none_of(hidden.begin(), hidden.end(),
                             [&](const Box& box) { return box.Contains(x, y); })) {
                return false;
            }
        }
    }
    return true;
}

// A point of the box (inset by 3 pels) that lies in none of the other boxes, the rightmost first
// (a click into an entry field there puts the cursor after its text), or nothing.
std::optional<POINTL> FreePoint(const Box& box, const std::vector<Box>& others) {
    for (LONG x = box.x + box.cx - 4; x >= box.x + 3; x -= 2) {
        for (LONG dy : {0L, -3L, 3L, -6L, 6L}) {
            const LONG y = box.y + box.cy / 2 + dy;
            if (y < box.y + 2 || y >= box.y + box.cy - 2) {
                continue;
            }
            const bool hidden = std::any_of(others.begin(), others.end(), [&](const Box& other) {
                return Box{other.x - 1, other.y - 1, other.cx + 2, other.cy + 2}.Contains(x, y);
            });
            if (!hidden) {
                return POINTL{x, y};
            }
        }
    }
    return std::nullopt;
}

// Where the screen shows a window that may be wider than its headless rendering: the
// distribution window takes the width that the room beside the main window leaves it, and on a
// compositor, which never tells a client where its windows are, the program's idea of that room
// is not the headless run's. Its left edge, top to bottom (the frame, the system menu's button,
// the picture's scale, the first letters of its text), is found where the rendering has it, and
// its right edge where its top-right corner (the title bar's end, its buttons) stands in the same
// rows; nothing when either is not found.
std::optional<Box> FindWidened(const Image& screen, const Image& window) {
    constexpr LONG kStrip = 30;
    constexpr LONG kCorner = 48;
    constexpr LONG kTitle = 24;
    if (window.width < kStrip + kCorner || window.height < kTitle) {
        return std::nullopt;
    }
    const std::optional<POINTL> left = FindImage(screen, Crop(window, 0, 0, kStrip, window.height));
    if (!left) {
        return std::nullopt;
    }
    const Image corner = Crop(window, window.width - kCorner, 0, kCorner, kTitle);
    for (LONG x = left->x + kStrip; x + kCorner <= screen.width; ++x) {
        if (Crop(screen, x, left->y, kCorner, kTitle) == corner) {
            return Box{left->x, left->y, x + kCorner - left->x, window.height};
        }
    }
    return std::nullopt;
}

// The screen of a desktop whose only window is the picture at the place.
Image DesktopWith(const Image& window, POINTL at) {
    Image screen;
    screen.width = kScreenWidth;
    screen.height = kScreenHeight;
    screen.pixels.assign(static_cast<std::size_t>(kScreenWidth) * kScreenHeight,
                         NestedWeston::kBackground);
    for (LONG row = 0; row < window.height; ++row) {
        for (LONG col = 0; col < window.width; ++col) {
            const LONG x = at.x + col;
            const LONG y = at.y + row;
            if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
                screen.pixels[static_cast<std::size_t>(y) * kScreenWidth + x] =
                    window.pixels[static_cast<std::size_t>(row) * window.width + col];
            }
        }
    }
    return screen;
}

// The headless run of a desktop that places the windows itself, as a compositor does.
Reference RunOnCompositor(const std::vector<Step>& steps, HeadlessOptions options = {}) {
    options.hostPlacesWindows = true;
    return RunHeadless(steps, options);
}

enum class Compositor { kWeston, kSway };

// Xvfb for the length of a test, weston in it (or a headless sway beside it) when the test starts
// it, and the program started on the compositor as often as a test needs.
class CalculatorOnWaylandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (FindProgram("Xvfb").empty()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        for (const char* tool : {"xdotool", "xwd", "weston", "wl-copy", "wl-paste"}) {
            ASSERT_FALSE(FindProgram(tool).empty())
                << tool << " is not installed (scripts/install-deps)";
        }
        std::string error;
        x_ = VirtualDisplay::Start(kScreenWidth, kScreenHeight, &error);
        ASSERT_TRUE(x_) << error;
        // weston's keys repeat in its client, at the rate it tells it; the X server's own repeat
        // of a key held long (or released late on a loaded machine) would add keys of its own.
        ASSERT_TRUE(x_->StopKeyRepeat()) << "cannot connect to " << x_->name();
    }

    void StartCompositor(Compositor compositor, int scale = 1) {
        compositor_ = compositor;
        if (compositor == Compositor::kWeston) {
            ASSERT_NO_FATAL_FAILURE(StartWeston({.scale = scale}));
            return;
        }
        std::string error;
        sway_.reset();
        std::optional<HeadlessSway> started =
            HeadlessSway::Start(kScreenWidth, kScreenHeight, scale, &error);
        ASSERT_TRUE(started) << error;
        sway_.emplace(std::move(*started));
    }

    void StartWeston(const WestonOptions& options = {}) {
        compositor_ = Compositor::kWeston;
        std::string error;
        weston_.reset();
        std::optional<NestedWeston> started =
            NestedWeston::Start(*x_, kScreenWidth, kScreenHeight, &error, options);
        ASSERT_TRUE(started) << error;
        weston_.emplace(std::move(*started));
    }

    ToolResult Tool(const std::vector<std::string>& argv) {
        return RunTool(argv, x_->ClientEnvironment(), kToolTimeout);
    }

    // What a client of the compositor started last needs.
    Environment ClientEnvironment() const {
        return compositor_ == Compositor::kSway ? sway_->ClientEnvironment()
                                                : weston_->ClientEnvironment();
    }

    // The program's environment on the compositor: the display chosen as a desktop would choose
    // it, and no scale but PEVROLD_SCALE's when it is given ("": the output's own).
    Environment ProgramEnvironment(const char* scale = "1") const {
        Environment env = ClientEnvironment();
        for (const char* unset : {"PEVROLD_DISPLAY", "GDK_SCALE", "GDK_DPI_SCALE",
                                  "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"}) {
            Set(env, unset, "");
        }
        Set(env, "PEVROLD_SCALE", scale);
        env.push_back(HostLibraryLeakOptions(PEVROLD_LSAN_SUPPRESSIONS));
        return env;
    }

    // Starts the program with its standard error kept as the process's output (its standard
    // output goes to nothing).
    void StartProgram(Process& program, const Environment& env) {
        std::string error;
        ASSERT_TRUE(program.Start({"sh", "-c", "exec \"$0\" 2>&1 >/dev/null", PEVROLD_PROGRAM},
                                  SpawnOptions{.env = env, .captureOutput = true}, &error))
            << error;
    }

    // The X screen, with the pointer put where it covers no window first; or sway's output.
    Image Screen() {
        Image screen;
        std::string error;
        if (compositor_ == Compositor::kSway) {
            if (!sway_->Capture(screen, &error)) {
                ADD_FAILURE() << "the screen could not be read: " << error;
            }
            return screen;
        }
        Tool({"xdotool", "mousemove", std::to_string(kParkX), std::to_string(kParkY)});
        const ToolResult dump = Tool({"xwd", "-silent", "-root"});
        if (!dump.Succeeded() || !ReadXwd(dump.output, screen, &error)) {
            ADD_FAILURE() << "the screen could not be read: " << error;
        }
        return screen;
    }

    void WriteArtifacts(const std::string& name, const Image& screen, const Image& expected) {
        WritePng(ArtifactPath("wayland_e2e_" + name + "_screen.png"), screen);
        WritePng(ArtifactPath("wayland_e2e_" + name + "_expected.png"), expected);
    }

    std::string ArtifactNote(const std::string& name) {
        return "; see " + ArtifactPath("wayland_e2e_" + name + "_screen.png") + " and " +
               ArtifactPath("wayland_e2e_" + name + "_expected.png");
    }

    // Where the screen shows the picture whole (or, widened, as FindWidened finds it), once it
    // does; nothing when it has not by the end of the wait (or the program ended), and then both
    // pictures are written for a look.
    std::optional<Box> WaitLocated(const Image& expected, Process& program, const std::string& name,
                                   bool widened) {
        Image screen;
        const auto deadline = Clock::now() + kSettleTimeout;
        do {
            screen = Screen();
            if (widened) {
                if (std::optional<Box> box = FindWidened(screen, expected)) {
                    return box;
                }
            } else if (std::optional<POINTL> at = FindImage(screen, expected)) {
                return Box{at->x, at->y, expected.width, expected.height};
            }
            std::this_thread::sleep_for(milliseconds(100));
        } while (Clock::now() < deadline && !program.WaitFor(milliseconds(0)));
        WriteArtifacts(name, screen, expected);
        return std::nullopt;
    }

    std::optional<POINTL> WaitShown(const Image& expected, Process& program,
                                    const std::string& name) {
        const std::optional<Box> box = WaitLocated(expected, program, name, false);
        return box ? std::optional<POINTL>(POINTL{box->x, box->y}) : std::nullopt;
    }

    // Whether the screen shows the picture at the place, pel for pel outside the hidden boxes
    // (screen pels), once it does within the wait; on a difference, a failure that names what
    // differed and both pictures written for a look.
    bool ExpectShownAt(POINTL at, const Image& expected, const std::string& name, Process& program,
                       const std::string& what, const std::vector<Box>& hidden = {}) {
        std::vector<Box> local;
        for (const Box& box : hidden) {
            local.push_back(Moved(box, POINTL{-at.x, -at.y}));
        }
        local.push_back(Moved(kPointerCorner, POINTL{-at.x, -at.y}));
        Image shown;
        Image screen;
        const auto deadline = Clock::now() + kSettleTimeout;
        do {
            screen = Screen();
            shown = Crop(screen, at.x, at.y, expected.width, expected.height);
            if (SameOutside(shown, expected, local)) {
                return true;
            }
            std::this_thread::sleep_for(milliseconds(100));
        } while (Clock::now() < deadline && !program.WaitFor(milliseconds(0)));
        WriteArtifacts(name, screen, expected);
        ADD_FAILURE() << what << ": the screen at (" << at.x << ", " << at.y << ") is not the "
                      << "headless rendering (" << DifferingPels(shown, expected)
                      << " pels differ, " << expected.width << "x" << expected.height
                      << " expected)" << ArtifactNote(name) << State(program);
        return false;
    }

    bool ClickScreen(POINTL point) {
        return Tool({"xdotool", "mousemove", std::to_string(point.x), std::to_string(point.y),
                     "click", "1"})
            .Succeeded();
    }

    // Keys named as xdotool names them, to the compositor.
    bool Press(const std::string& keys) {
        return compositor_ == Compositor::kSway ? sway_->Key(keys)
                                                : Tool({"xdotool", "key", keys}).Succeeded();
    }

    // The step on the compositor, the main window's top-left corner at the place.
    bool Perform(const Step& step, const Reference& layout, POINTL at) {
        if (compositor_ == Compositor::kSway && step.kind != Step::kKey &&
            step.kind != Step::kText) {
            ADD_FAILURE() << "headless sway has no pointer for " << step.x;
            return false;
        }
        switch (step.kind) {
            case Step::kKey:
                return Press(step.x);
            case Step::kText:
                return compositor_ == Compositor::kSway
                           ? sway_->Type(step.text)
                           : Tool({"xdotool", "type", "--delay", "20", step.x}).Succeeded();
            case Step::kClick:
                return ClickScreen(Plus(at, layout.centres.at(step.control)));
            case Step::kClickAt:
                return ClickScreen(Plus(at, step.point));
            case Step::kClickMenuItem: {
                const auto item = layout.menuItems.find(step.control);
                if (item == layout.menuItems.end()) {
                    ADD_FAILURE() << "the headless run found no " << step.x;
                    return false;
                }
                return ClickScreen(Plus(at, item->second));
            }
        }
        return false;
    }

    // What wl-paste reads of the desktop's clipboard; it fails (saying so, to nothing) while the
    // clipboard is empty.
    ToolResult DesktopPaste() {
        return RunTool({"sh", "-c", "exec wl-paste --no-newline 2>/dev/null"},
                       weston_->ClientEnvironment(), kToolTimeout);
    }

    // The desktop's clipboard as wl-paste reads it, once it holds the expected text, or the last
    // read at the end of the wait.
    std::string DesktopClipboard(const std::string& expected) {
        std::string pasted;
        const auto deadline = Clock::now() + kSettleTimeout;
        do {
            const ToolResult paste = DesktopPaste();
            pasted = paste.Succeeded() ? paste.output : "";
            if (pasted == expected) {
                break;
            }
            std::this_thread::sleep_for(milliseconds(100));
        } while (Clock::now() < deadline);
        return pasted;
    }

    bool DesktopCopy(const std::string& text) {
        return RunTool({"wl-copy", text}, weston_->ClientEnvironment(), kToolTimeout).Succeeded();
    }

    // Alt+F4 to the window that has the keyboard, which is the main window: the program ends
    // with code 0.
    void EndWithAltF4(Process& program) {
        ASSERT_TRUE(Press("alt+F4"));
        const std::optional<int> status = program.WaitFor(kSettleTimeout);
        ASSERT_TRUE(status) << "Alt+F4 did not end the program";
        EXPECT_EQ(*status, 0) << program.Output();
    }

    // A point of the main window's client where a click only activates it: the bare dialog,
    // near its bottom-left corner.
    static POINTL BareClientArea(const Image& main) { return POINTL{12, main.height - 12}; }

    std::optional<VirtualDisplay> x_;
    std::optional<NestedWeston> weston_;
    std::optional<HeadlessSway> sway_;
    Compositor compositor_ = Compositor::kWeston;
};

void PrintTo(Compositor compositor, std::ostream* os) {
    *os << (compositor == Compositor::kWeston ? "weston" : "sway");
}

// The tests that run on both compositors.
class OnEachCompositor : public CalculatorOnWaylandTest,
                         public ::testing::WithParamInterface<Compositor> {
  protected:
    bool HasPointer() const { return GetParam() == Compositor::kWeston; }
};

INSTANTIATE_TEST_SUITE_P(Compositors, OnEachCompositor,
                         ::testing::Values(Compositor::kWeston, Compositor::kSway),
                         [](const ::testing::TestParamInfo<Compositor>& info) {
                             return info.param == Compositor::kWeston ? "weston" : "sway";
                         });

// The window comes up with exactly the headless rendering's pels, at the output's scale of 1 and
// of 2 (weston --scale=2, or sway's output at scale 2, and no PEVROLD_SCALE: the program takes the
// output's scale and draws as the headless display at twice the scale); Student's t chosen (by a
// click, or by Down where there is no pointer), the value field reached (a click, or Tab) and 2.5
// typed give the headless run's window. Alt+F4 ends with code 0.
TEST_P(OnEachCompositor, ShowsTheHeadlessPelsAtTheOutputsScale) {
    const std::vector<Step> steps =
        HasPointer() ? std::vector<Step>{Click(kIdStudentT), Click(kIdValue), Text("2.5")}
                     : std::vector<Step>{Key("Down", VK_DOWN), Key("Tab", VK_TAB), Text("2.5")};
    std::string atScaleOne;
    for (const int scale : {1, 2}) {
        SCOPED_TRACE("output scale " + std::to_string(scale));
        const HeadlessOptions options{.scale = static_cast<double>(scale)};
        const Reference start = RunOnCompositor({}, options);
        const Reference typed = RunOnCompositor(steps, options);
        ASSERT_FALSE(typed.result.empty());
        if (scale == 1) {
            atScaleOne = typed.result;
        }
        EXPECT_EQ(typed.result, atScaleOne) << "the headless runs disagree";

        ASSERT_NO_FATAL_FAILURE(StartCompositor(GetParam(), scale));
        Process program;
        ASSERT_NO_FATAL_FAILURE(StartProgram(program, ProgramEnvironment("")));
        const std::string name = "start_scale_" + std::to_string(scale);
        const std::optional<POINTL> at = WaitShown(start.image, program, name);
        ASSERT_TRUE(at) << "the window is not shown with the headless rendering's pels at scale "
                        << scale << ArtifactNote(name) << State(program);
        for (const Step& step : steps) {
            ASSERT_TRUE(Perform(step, typed, *at)) << "xdotool failed at " << step.x;
        }
        ExpectShownAt(*at, typed.image, "typed_scale_" + std::to_string(scale), program,
                      "after Student's t chosen and 2.5 typed into the value field");
        ASSERT_NO_FATAL_FAILURE(EndWithAltF4(program));
    }
}

// The system menu's popup opens directly below its button, where the headless run shows it
// beside the main window, whichever way it is opened: a click on the button (where there is a
// pointer), Alt+Space, F10 then Down, Alt alone then Down. Escape closes it, and the window is as
// the headless run leaves it.
TEST_P(OnEachCompositor, TheSystemMenuOpensBelowItsButton) {
    const Step escape = Key("Escape", VK_ESC);
    struct Opening {
        const char* name;
        std::vector<Step> open;  // the last one opens the popup
        std::vector<Step> close;
    };
    std::vector<Opening> openings = {
        {"Alt+Space", {Key("alt+space", VK_SPACE, KC_ALT)}, {escape}},
        {"F10, then Down", {Key("F10", VK_F10), Key("Down", VK_DOWN)}, {escape, escape}},
        {"Alt alone, then Down", {Key("alt", VK_ALT), Key("Down", VK_DOWN)}, {escape, escape}},
    };
    if (HasPointer()) {
        openings.insert(openings.begin(),
                        {"a click on its button", {Click(FID_SYSMENU)}, {escape}});
    }
    std::vector<Step> steps;
    for (std::size_t i = 0; i < std::size(openings); ++i) {
        const auto& opening = openings[i];
        steps.insert(steps.end(), opening.open.begin(), opening.open.end());
        steps.back().shot = "open " + std::to_string(i);
        steps.insert(steps.end(), opening.close.begin(), opening.close.end());
        steps.back().shot = "closed " + std::to_string(i);
    }
    const Reference start = RunOnCompositor({});
    const Reference reference = RunOnCompositor(steps);
    for (std::size_t i = 0; i < std::size(openings); ++i) {
        ASSERT_NE(reference.shots.at("open " + std::to_string(i)).Find("system menu"), nullptr)
            << "the headless run shows no system menu after " << openings[i].name;
    }

    ASSERT_NO_FATAL_FAILURE(StartCompositor(GetParam()));
    Process program;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, ProgramEnvironment()));
    const std::optional<POINTL> at = WaitShown(start.image, program, "menu_start");
    ASSERT_TRUE(at) << "the window did not appear" << ArtifactNote("menu_start") << State(program);
    for (std::size_t i = 0; i < std::size(openings); ++i) {
        const auto& opening = openings[i];
        SCOPED_TRACE(opening.name);
        for (const Step& step : opening.open) {
            ASSERT_TRUE(Perform(step, reference, *at)) << "xdotool failed at " << step.x;
        }
        const Shown& menu = *reference.shots.at("open " + std::to_string(i)).Find("system menu");
        ASSERT_TRUE(ExpectShownAt(
            Plus(*at, menu.offset), menu.image, "system_menu_" + std::to_string(i), program,
            "the system menu's popup, opened by " + std::string(opening.name) +
                ", is not where the headless run has it, directly below its button (" +
                std::to_string(menu.offset.x) + ", " + std::to_string(menu.offset.y) +
                " from the window's corner)"));
        for (const Step& step : opening.close) {
            ASSERT_TRUE(Perform(step, reference, *at)) << "xdotool failed at " << step.x;
        }
        ASSERT_TRUE(ExpectShownAt(*at, reference.shots.at("closed " + std::to_string(i)).main.image,
                                  "menu_closed_" + std::to_string(i), program,
                                  "the main window after the popup was closed with Escape"));
    }
    ASSERT_NO_FATAL_FAILURE(EndWithAltF4(program));
}

// Each item of the system menu does what it says: "Distribution..." (clicked in the popup) opens
// the distribution window; Maximize (its letter) fills the output, as the headless window fills
// its screen; Restore (clicked) brings the window back as it was; Minimize (its letter) takes it
// off the screen while the program goes on; Close (clicked) ends the program with code 0.
TEST_F(CalculatorOnWaylandTest, TheSystemMenusItemsWork) {
    const Reference start = RunOnCompositor({});
    const Step altSpace = Key("alt+space", VK_SPACE, KC_ALT);
    const Step refocus = ClickAt(BareClientArea(start.image), "the bare client area");
    const std::vector<Step> steps = {
        Click(FID_SYSMENU),
        Shooting(ClickMenuItem(kIdDistributionWindow, "Distribution..."), "distribution"),
        Shooting(Key("alt+F4", VK_F4, KC_ALT), "distribution closed"),
        refocus,
        altSpace,
        Shooting(Text("x"), "maximized"),
        altSpace,
        Shooting(ClickMenuItem(SC_RESTORE, "Restore"), "restored"),
        altSpace,
        Shooting(Text("n"), "minimized"),
    };
    const Reference reference = RunOnCompositor(steps);
    const Shown* distribution = reference.shots.at("distribution").Find("Distribution");
    ASSERT_NE(distribution, nullptr) << "the headless run shows no distribution window";
    const Image& maximized = reference.shots.at("maximized").main.image;
    ASSERT_EQ(maximized.width, kScreenWidth) << "the headless window is not maximized";
    ASSERT_EQ(maximized.height, kScreenHeight);

    ASSERT_NO_FATAL_FAILURE(StartWeston());
    Process program;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, ProgramEnvironment()));
    std::optional<POINTL> at = WaitShown(start.image, program, "items_start");
    ASSERT_TRUE(at) << "the window did not appear" << ArtifactNote("items_start") << State(program);
    auto perform = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            ASSERT_TRUE(Perform(steps[i], reference, *at)) << "xdotool failed at " << steps[i].x;
        }
    };
    ASSERT_NO_FATAL_FAILURE(perform(0, 2));
    ASSERT_TRUE(WaitLocated(distribution->image, program, "items_distribution", true))
        << "\"Distribution...\" showed no distribution window" << ArtifactNote("items_distribution")
        << State(program);
    ASSERT_NO_FATAL_FAILURE(perform(2, 3));
    ASSERT_TRUE(ExpectShownAt(*at, reference.shots.at("distribution closed").main.image,
                              "items_distribution_closed", program,
                              "the main window after the distribution window was closed"));
    ASSERT_NO_FATAL_FAILURE(perform(3, 6));
    ASSERT_TRUE(ExpectShownAt(
        POINTL{0, 0}, maximized, "items_maximized", program,
        "Maximize: the window does not fill the output as the headless one its screen"));
    ASSERT_NO_FATAL_FAILURE(perform(6, 7));
    // The popup of the maximized window, and its Restore, where the headless run has them.
    ASSERT_TRUE(Perform(steps[7], reference, POINTL{0, 0}));
    at = WaitShown(reference.shots.at("restored").main.image, program, "items_restored");
    ASSERT_TRUE(at) << "Restore did not bring the window back as it was"
                    << ArtifactNote("items_restored") << State(program);
    ASSERT_NO_FATAL_FAILURE(perform(8, 10));
    const Image empty = DesktopWith(Image{}, POINTL{0, 0});
    ASSERT_TRUE(ExpectShownAt(POINTL{0, 0}, empty, "items_minimized", program,
                              "Minimize: the window is still on the screen"));
    EXPECT_FALSE(program.WaitFor(milliseconds(0))) << "Minimize ended the program";
    ASSERT_TRUE(program.Signal(SIGTERM));
    const std::optional<int> status = program.WaitFor(kSettleTimeout);
    ASSERT_TRUE(status) << "SIGTERM did not end the minimized program";
    EXPECT_EQ(*status, 0) << program.Output();

    // Close, in a program of its own.
    const std::vector<Step> closing = {Click(FID_SYSMENU), ClickMenuItem(SC_CLOSE, "Close")};
    const Reference closed = RunOnCompositor(closing);
    EXPECT_EQ(closed.exitCode, 0);
    Process second;
    ASSERT_NO_FATAL_FAILURE(StartProgram(second, ProgramEnvironment()));
    at = WaitShown(start.image, second, "items_second_start");
    ASSERT_TRUE(at) << "the window did not appear" << ArtifactNote("items_second_start");
    for (const Step& step : closing) {
        ASSERT_TRUE(Perform(step, closed, *at)) << "xdotool failed at " << step.x;
    }
    const std::optional<int> ended = second.WaitFor(kSettleTimeout);
    ASSERT_TRUE(ended) << "Close did not end the program";
    EXPECT_EQ(*ended, 0) << second.Output();
}

// What a test does with the program's other windows (the About box, the help window, the
// distribution window) and the main window's value field.
enum class Act {
    kOpenAbout,          // "About" clicked in the main window
    kCloseAbout,         // its OK clicked
    kOpenHelp,           // F1 in the main window
    kUseHelp,            // the help window clicked, and scrolled with Down
    kCloseHelp,          // the help window clicked, then Escape
    kOpenDistribution,   // F2 in the main window
    kUseDistribution,    // the distribution window clicked, and Down in its text
    kCloseDistribution,  // the distribution window clicked, then Alt+F4
    kClickValue,         // a click into the main window's value field where it shows
    kType,               // End and a text typed: it lands in the value field unless the About
                         // box is open
};

struct Action {
    Act act;
    const char* text = "";
};

// The About box, the help window and the distribution window opened, used and closed in several
// orders, the main window's value field clicked while each is open and after each has gone: the
// text typed after the click lands in the value field (as the headless rendering of the field
// with that text shows it), except while the modal About box is open; the program never ends on
// its own, its screen at last holds only the main window with what was typed, and Alt+F4 ends it
// with code 0. weston places each new window at random, perhaps over what the test must click: a
// window that leaves nothing of the value field, the About button, the About box's OK or another
// window's inside free is closed and opened again.
TEST_F(CalculatorOnWaylandTest, TheOtherWindowsComeAndGoAndTheValueFieldTakesTheKeys) {
    const struct {
        const char* name;
        std::vector<Action> actions;
        std::string typed;  // what the value field holds at the end
    } orders[] = {
        {"each alone",
         {{Act::kOpenAbout},         {Act::kClickValue}, {Act::kType, "1"},
          {Act::kCloseAbout},        {Act::kClickValue}, {Act::kType, "2"},
          {Act::kClickValue},        {Act::kOpenHelp},   {Act::kUseHelp},
          {Act::kClickValue},        {Act::kType, "3"},  {Act::kCloseHelp},
          {Act::kClickValue},        {Act::kType, "4"},  {Act::kOpenDistribution},
          {Act::kUseDistribution},   {Act::kClickValue}, {Act::kType, "5"},
          {Act::kCloseDistribution}, {Act::kClickValue}, {Act::kType, "6"}},
         "23456"},
        {"all open, closed in the order opened",
         {{Act::kClickValue}, {Act::kOpenDistribution}, {Act::kClickValue},
          {Act::kType, "1"},  {Act::kOpenHelp},         {Act::kUseHelp},
          {Act::kClickValue}, {Act::kType, "2"},        {Act::kOpenAbout},
          {Act::kClickValue}, {Act::kType, "9"},        {Act::kCloseAbout},
          {Act::kClickValue}, {Act::kType, "3"},        {Act::kCloseDistribution},
          {Act::kClickValue}, {Act::kType, "4"},        {Act::kCloseHelp},
          {Act::kClickValue}, {Act::kType, "5"}},
         "12345"},
        {"closed in the reverse order, used in between",
         {{Act::kClickValue},
          {Act::kOpenHelp},
          {Act::kClickValue},
          {Act::kOpenDistribution},
          {Act::kUseDistribution},
          {Act::kUseHelp},
          {Act::kClickValue},
          {Act::kType, "7"},
          {Act::kOpenAbout},
          {Act::kCloseAbout},
          {Act::kUseDistribution},
          {Act::kCloseDistribution},
          {Act::kClickValue},
          {Act::kType, "8"},
          {Act::kCloseHelp},
          {Act::kClickValue},
          {Act::kType, "9"}},
         "789"},
    };

    // The headless renderings: the main window with a text typed into its value field (and the
    // places of its controls), the About box, the main window's help and the distribution window
    // opened from the main window with a text typed.
    const Reference start = RunOnCompositor({});
    std::map<std::string, Reference> mainWith;
    auto mainShowing = [&](const std::string& value) -> const Reference& {
        if (mainWith.count(value) == 0) {
            mainWith[value] = RunOnCompositor(
                {Click(kIdValue), Key("End", VK_END), Shooting(Text(value.c_str()), "typed")});
        }
        return mainWith[value];
    };
    const Shown layout = mainShowing("").shots.at("typed").main;
    const Box valueBox = layout.controls.at(kIdValue);
    const Box aboutButton = layout.controls.at(kIdAbout);
    const Box mainBox{0, 0, layout.image.width, layout.image.height};
    auto other = [&](std::vector<Step> steps, const std::string& name) {
        steps.back().shot = "shown";
        const Reference reference = RunOnCompositor(steps);
        const Shown* shown = reference.shots.at("shown").Find(name);
        return shown != nullptr ? *shown : Shown{};
    };
    const Shown about = other({Click(kIdAbout)}, "About");
    const Shown help = other({Click(kIdValue), Key("F1", VK_F1)}, "Pevrold Help - Main window");
    std::map<std::string, Shown> distributions;
    auto distributionShowing = [&](const std::string& value) -> const Shown& {
        if (distributions.count(value) == 0) {
            distributions[value] =
                other({Click(kIdValue), Key("End", VK_END), Text(value.c_str()), Key("F2", VK_F2)},
                      "Distribution");
        }
        return distributions[value];
    };
    ASSERT_GT(about.image.width, 0) << "the headless run shows no About box";
    ASSERT_EQ(about.controls.count(1), 1u) << "the About box has no OK";
    ASSERT_GT(help.image.width, 0) << "the headless run shows no help window";
    ASSERT_GT(distributionShowing("").image.width, 0)
        << "the headless run shows no distribution window";

    ASSERT_NO_FATAL_FAILURE(StartWeston());
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        Process program;
        ASSERT_NO_FATAL_FAILURE(StartProgram(program, ProgramEnvironment()));
        const std::optional<POINTL> found = WaitShown(start.image, program, "windows_start");
        ASSERT_TRUE(found) << "the window did not appear" << ArtifactNote("windows_start")
                           << State(program);
        const POINTL at = *found;

        // The windows open beside the main window, where the screen shows them; where windows
        // closed since the screen was last seen at rest (they may still be going); the window
        // clicked last, which has the compositor's keyboard; the value field's text.
        std::map<std::string, Box> open;
        std::vector<Box> going;
        std::string active = "main";
        std::string value;
        auto covering = [&](const std::string& target) {
            std::vector<Box> boxes = going;
            if (target == "About") {
                return boxes;  // opened last and modal: above every other window
            }
            for (const auto& [name, box] : open) {
                if (name != target) {
                    boxes.push_back(box);
                }
            }
            // The modal About box stays above the main window; any other window goes below it
            // when the main window is clicked.
            if (target != "main" && target != "About") {
                boxes.push_back(Moved(mainBox, at));
            }
            return boxes;
        };
        // Where a window is clicked so as to do nothing but take the keyboard: its client, and
        // for the About box its OK.
        auto target = [&](const std::string& name) {
            if (name == "main") {
                return Moved(valueBox, at);
            }
            const Box& box = open.at(name);
            const Shown& shown = name == "About"  ? about
                                 : name == "help" ? help
                                                  : distributionShowing("");
            Box inside = shown.controls.at(name == "About" ? 1 : FID_CLIENT);
            inside.cx += box.cx - shown.image.width;  // a distribution window widened
            return Moved(inside, POINTL{box.x, box.y});
        };
        auto click = [&](const std::string& name) {
            const std::optional<POINTL> point = FreePoint(target(name), covering(name));
            ASSERT_TRUE(point) << "no place of the " << name << " window that no other covers";
            ASSERT_TRUE(ClickScreen(*point));
            active = name;
        };
        // Every window the test must click shows some of itself.
        auto reachable = [&] {
            bool all = FreePoint(Moved(valueBox, at), covering("main")).has_value() &&
                       (open.count("About") != 0 ||
                        FreePoint(Moved(aboutButton, at), covering("main")).has_value());
            for (const auto& [name, box] : open) {
                all = all && FreePoint(target(name), covering(name)).has_value();
            }
            return all;
        };
        auto key = [&](const char* keys) {
            ASSERT_TRUE(Tool({"xdotool", "key", keys}).Succeeded());
        };
        auto close = [&](const std::string& name, const char* keys) {
            going.push_back(open.at(name));
            open.erase(name);
            ASSERT_NO_FATAL_FAILURE(key(keys));
            active = "";
        };
        auto openWindow = [&](const std::string& name) {
            for (int attempt = 0;; ++attempt) {
                ASSERT_LT(attempt, 8) << "weston placed the " << name << " window 8 times over "
                                      << "what the test must click";
                const Shown* expected = &about;
                if (name == "About") {
                    const std::optional<POINTL> point =
                        FreePoint(Moved(aboutButton, at), covering("main"));
                    ASSERT_TRUE(point) << "other windows cover the About button";
                    ASSERT_TRUE(ClickScreen(*point));
                } else {
                    ASSERT_EQ(active, "main") << "the table opens a window from another";
                    ASSERT_NO_FATAL_FAILURE(key(name == "help" ? "F1" : "F2"));
                    expected = name == "help" ? &help : &distributionShowing(value);
                }
                const std::string artifact = "windows_" + name;
                const std::optional<Box> where =
                    WaitLocated(expected->image, program, artifact, name == "distribution");
                ASSERT_TRUE(where) << "the " << name << " window is not shown as the headless "
                                   << "run shows it" << ArtifactNote(artifact) << State(program);
                open[name] = *where;
                active = name;
                if (reachable()) {
                    return;
                }
                // Closed at once (it has the keyboard) and seen gone, where it was just shown as
                // it opened; then the main window clicked for the next try.
                ASSERT_NO_FATAL_FAILURE(close(name, name == "About"  ? "Return"
                                                    : name == "help" ? "Escape"
                                                                     : "alt+F4"));
                const Box left = going.back();
                going.pop_back();
                const auto deadline = Clock::now() + kSettleTimeout;
                while (Crop(Screen(), left.x, left.y, left.cx, left.cy) == expected->image) {
                    ASSERT_LT(Clock::now(), deadline) << "the " << name << " window stays";
                    std::this_thread::sleep_for(milliseconds(50));
                }
                ASSERT_NO_FATAL_FAILURE(click("main"));
            }
        };

        for (const Action& action : order.actions) {
            switch (action.act) {
                case Act::kOpenAbout:
                    ASSERT_NO_FATAL_FAILURE(openWindow("About"));
                    break;
                case Act::kOpenHelp:
                    ASSERT_NO_FATAL_FAILURE(openWindow("help"));
                    break;
                case Act::kOpenDistribution:
                    ASSERT_NO_FATAL_FAILURE(openWindow("distribution"));
                    break;
                case Act::kCloseAbout:
                    ASSERT_NO_FATAL_FAILURE(click("About"));
                    going.push_back(open.at("About"));
                    open.erase("About");
                    active = "";
                    break;
                case Act::kUseHelp:
                    ASSERT_NO_FATAL_FAILURE(click("help"));
                    ASSERT_NO_FATAL_FAILURE(key("Down"));
                    ASSERT_NO_FATAL_FAILURE(key("Down"));
                    break;
                case Act::kUseDistribution:
                    ASSERT_NO_FATAL_FAILURE(click("distribution"));
                    ASSERT_NO_FATAL_FAILURE(key("Down"));
                    ASSERT_NO_FATAL_FAILURE(key("Down"));
                    break;
                case Act::kCloseHelp:
                    ASSERT_NO_FATAL_FAILURE(click("help"));
                    ASSERT_NO_FATAL_FAILURE(close("help", "Escape"));
                    break;
                case Act::kCloseDistribution:
                    ASSERT_NO_FATAL_FAILURE(click("distribution"));
                    ASSERT_NO_FATAL_FAILURE(close("distribution", "alt+F4"));
                    break;
                case Act::kClickValue:
                    ASSERT_NO_FATAL_FAILURE(click("main"));
                    break;
                case Act::kType: {
                    ASSERT_EQ(active, "main") << "the table types into another window";
                    ASSERT_NO_FATAL_FAILURE(key("End"));
                    ASSERT_TRUE(
                        Tool({"xdotool", "type", "--delay", "20", action.text}).Succeeded());
                    if (open.count("About") != 0) {
                        break;  // the main window takes no input under its modal About box
                    }
                    value += action.text;
                    const Image field = Crop(mainShowing(value).image, valueBox.x, valueBox.y,
                                             valueBox.cx, valueBox.cy);
                    const std::vector<Box> hidden = covering("main");
                    ASSERT_TRUE(ExpectShownAt(Plus(at, POINTL{valueBox.x, valueBox.y}), field,
                                              "windows_value", program,
                                              "what was typed after a click into the value "
                                              "field did not land there (it must read " +
                                                  value + ")",
                                              hidden));
                    going.clear();  // every key before has been handled, every close done
                    break;
                }
            }
            ASSERT_FALSE(program.WaitFor(milliseconds(0))) << "the program ended" << State(program);
        }
        ASSERT_TRUE(open.empty()) << "the table leaves a window open";
        EXPECT_EQ(value, order.typed);
        ExpectShownAt(POINTL{0, 0}, DesktopWith(mainShowing(value).image, at), "windows_end",
                      program, "the screen, every other window closed");
        ASSERT_NO_FATAL_FAILURE(EndWithAltF4(program));
    }
}

// A key held down repeats in the program as the compositor says keys repeat (weston: after
// 400 ms, 40 a second). A digit held for 1.2 s in the value field fills it to its 11 characters;
// Shift+Right held as long in the distribution window's text selects one character more with each
// repeat, (1.2 - 0.4) * 40 = 32 of them, read back through the clipboard: between 10 and 60 say
// the keys repeat, neither not at all nor without end.
TEST_F(CalculatorOnWaylandTest, AHeldKeyRepeatsAtTheCompositorsRate) {
    const Reference start = RunOnCompositor({});
    const Reference filled = RunOnCompositor({Click(kIdValue), Text("77777777777")});
    ASSERT_EQ(filled.value, "77777777777") << "the value field takes 11 characters";
    // What the count rests on: each Shift+Right in the distribution window's text selects one
    // character more, which Ctrl+C copies.
    const Step shiftRight = Key("shift+Right", VK_RIGHT, KC_SHIFT);
    const Reference selecting = RunOnCompositor({Click(kIdValue), Text("77777777777"),
                                                 Shooting(Key("F2", VK_F2), "distribution"),
                                                 Key("ctrl+Home", VK_HOME, KC_CTRL), shiftRight,
                                                 shiftRight, shiftRight, CopyExpecting("x")});
    ASSERT_EQ(selecting.copied.size(), 1u);
    ASSERT_EQ(selecting.copied[0].size(), 3u) << selecting.copied[0];
    const Shown* distribution = selecting.shots.at("distribution").Find("Distribution");
    ASSERT_NE(distribution, nullptr);

    ASSERT_NO_FATAL_FAILURE(StartWeston());
    Process program;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, ProgramEnvironment()));
    const std::optional<POINTL> at = WaitShown(start.image, program, "repeat_start");
    ASSERT_TRUE(at) << "the window did not appear" << ArtifactNote("repeat_start")
                    << State(program);
    ASSERT_TRUE(Perform(Click(kIdValue), filled, *at));
    ASSERT_TRUE(Tool({"xdotool", "keydown", "7", "sleep", "1.2", "keyup", "7"}).Succeeded());
    ExpectShownAt(*at, filled.image, "repeat_value", program,
                  "a digit held for 1.2 s did not fill the value field to its 11 characters "
                  "(the key does not repeat)");

    ASSERT_TRUE(Tool({"xdotool", "key", "F2"}).Succeeded());
    ASSERT_TRUE(WaitLocated(distribution->image, program, "repeat_distribution", true))
        << "F2 showed no distribution window" << ArtifactNote("repeat_distribution");
    ASSERT_TRUE(Tool({"xdotool", "key", "ctrl+Home", "keydown", "shift", "keydown", "Right",
                      "sleep", "1.2", "keyup", "Right", "keyup", "shift", "key", "ctrl+c"})
                    .Succeeded());
    // Read once the copy has reached the desktop, whose clipboard is empty before it.
    std::string selected;
    const auto deadline = Clock::now() + kSettleTimeout;
    while (selected.empty() && Clock::now() < deadline) {
        const ToolResult paste = DesktopPaste();
        selected = paste.Succeeded() ? paste.output : "";
        std::this_thread::sleep_for(milliseconds(100));
    }
    ASSERT_FALSE(selected.empty()) << "the selection's copy did not reach the desktop";
    EXPECT_GE(selected.size(), 10u)
        << "Shift+Right held for 1.2 s selected " << selected.size()
        << " characters; the key repeats too little (" << NestedWeston::kRepeatRate
        << " a second after " << NestedWeston::kRepeatDelayMs << " ms give 32): \"" << selected
        << "\"";
    EXPECT_LE(selected.size(), 60u) << "Shift+Right held for 1.2 s selected " << selected.size()
                                    << " characters; the key repeats too often";
    ASSERT_TRUE(program.Signal(SIGTERM));
    const std::optional<int> status = program.WaitFor(kSettleTimeout);
    ASSERT_TRUE(status) << "SIGTERM did not end the program";
    EXPECT_EQ(*status, 0) << program.Output();
}

// The value, selected and copied, reaches the desktop's clipboard; what the desktop copies is
// pasted into it, and read back through a clipboard that held something else meanwhile.
TEST_F(CalculatorOnWaylandTest, SharesTheClipboardWithTheDesktop) {
    const std::vector<Step> steps = {Key("Tab", VK_TAB), Text("2.5")};
    const Reference start = RunOnCompositor({});
    const Reference typed = RunOnCompositor(steps);
    ASSERT_EQ(typed.result, "0.00620967");  // Normal, 2.5

    ASSERT_NO_FATAL_FAILURE(StartWeston());
    Process program;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, ProgramEnvironment()));
    const std::optional<POINTL> at = WaitShown(start.image, program, "clipboard_start");
    ASSERT_TRUE(at) << "the window did not appear" << ArtifactNote("clipboard_start")
                    << State(program);
    for (const Step& step : steps) {
        ASSERT_TRUE(Perform(step, typed, *at)) << "xdotool failed at " << step.x;
    }
    ExpectShownAt(*at, typed.image, "clipboard_typed", program, "the typed value's result");
    // weston has no clipboard protocol for tools: wl-copy and wl-paste take the keyboard for a
    // moment with a surface of their own, and a click on the window's bare client area brings it
    // back.
    auto refocus = [&] { return ClickScreen(Plus(*at, BareClientArea(typed.image))); };
    ASSERT_TRUE(Tool({"xdotool", "key", "shift+Home", "ctrl+c"}).Succeeded());
    EXPECT_EQ(DesktopClipboard("2.5"), "2.5") << "the program's copy did not reach the desktop";
    ASSERT_TRUE(DesktopCopy("3.25"));
    EXPECT_EQ(DesktopClipboard("3.25"), "3.25");
    ASSERT_TRUE(refocus());
    ASSERT_TRUE(Tool({"xdotool", "key", "End", "shift+Home", "ctrl+v"}).Succeeded());
    ASSERT_TRUE(DesktopCopy("nothing"));
    EXPECT_EQ(DesktopClipboard("nothing"), "nothing");
    ASSERT_TRUE(refocus());
    ASSERT_TRUE(Tool({"xdotool", "key", "End", "shift+Home", "ctrl+c"}).Succeeded());
    EXPECT_EQ(DesktopClipboard("3.25"), "3.25") << "the pasted value was not in the field";
    ASSERT_TRUE(refocus());
    ASSERT_NO_FATAL_FAILURE(EndWithAltF4(program));
}

// A megabyte on the desktop's clipboard, pasted into the value field, neither stops nor ends the
// program: the field takes what the headless rules of a paste give it (its first 11 characters),
// and a copy from it afterwards reaches the desktop.
TEST_F(CalculatorOnWaylandTest, ALargePasteTakesWhatTheFieldTakes) {
    const std::string large(1 << 20, '7');
    const std::vector<Step> steps = {Click(kIdValue), Chord("ctrl+v", 'v', KC_CTRL)};
    const Reference start = RunOnCompositor({});
    const Reference pasted = RunOnCompositor(steps, {.clipboard = large});
    ASSERT_EQ(pasted.value, "77777777777");
    const TemporaryDirectory scratch;
    ASSERT_FALSE(scratch.path().empty()) << "no temporary directory";
    const std::string file = scratch.path() + "/large.txt";
    std::ofstream(file) << large;

    ASSERT_NO_FATAL_FAILURE(StartWeston());
    Process program;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, ProgramEnvironment()));
    const std::optional<POINTL> at = WaitShown(start.image, program, "large_start");
    ASSERT_TRUE(at) << "the window did not appear" << ArtifactNote("large_start") << State(program);
    ASSERT_TRUE(
        RunTool({"sh", "-c", "wl-copy < \"$0\"", file}, weston_->ClientEnvironment(), kToolTimeout)
            .Succeeded());
    ASSERT_EQ(DesktopClipboard(large).size(), large.size()) << "wl-copy does not serve it";
    for (const Step& step : steps) {  // the click takes the keyboard back from wl-paste
        ASSERT_TRUE(Perform(step, pasted, *at)) << "xdotool failed at " << step.x;
    }
    ExpectShownAt(*at, pasted.image, "large_pasted", program,
                  "the value field after a paste of 1 MB");
    ASSERT_FALSE(program.WaitFor(milliseconds(0)))
        << "the paste ended the program" << State(program);
    ASSERT_TRUE(Tool({"xdotool", "key", "shift+Home", "ctrl+c"}).Succeeded());
    EXPECT_EQ(DesktopClipboard("77777777777"), "77777777777")
        << "a copy after the large paste did not reach the desktop";
    ASSERT_TRUE(Perform(Click(kIdValue), pasted, *at));
    ASSERT_NO_FATAL_FAILURE(EndWithAltF4(program));
}

// SIGTERM, "Exit" clicked and Enter (for the default button Exit) end the program with code 0.
// weston 10 gives no way to close a client's window from outside (it has no close binding and no
// control protocol): the compositor's own close is tried on sway.
TEST_F(CalculatorOnWaylandTest, EndsWithCodeZero) {
    const Reference start = RunOnCompositor({});
    const Reference layout = RunOnCompositor(std::vector<Step>{Click(kIdExit)});
    ASSERT_EQ(layout.exitCode, 0);
    const struct {
        const char* name;
        std::function<bool(Process&, POINTL)> end;
    } enders[] = {
        {"SIGTERM", [](Process& program, POINTL) { return program.Signal(SIGTERM); }},
        {"Exit clicked", [&](Process&, POINTL at) { return Perform(Click(kIdExit), layout, at); }},
        {"Enter, for the default button Exit",
         [this](Process&, POINTL) {
             return Tool({"xdotool", "key", "Return"}).Succeeded();
         }},
    };
    ASSERT_NO_FATAL_FAILURE(StartWeston());
    for (const auto& ender : enders) {
        SCOPED_TRACE(ender.name);
        Process program;
        ASSERT_NO_FATAL_FAILURE(StartProgram(program, ProgramEnvironment()));
        const std::optional<POINTL> at = WaitShown(start.image, program, "ends_start");
        ASSERT_TRUE(at) << "the window did not appear" << ArtifactNote("ends_start")
                        << State(program);
        ASSERT_TRUE(ender.end(program, *at));
        const std::optional<int> status = program.WaitFor(kSettleTimeout);
        ASSERT_TRUE(status) << "the program did not end";
        EXPECT_EQ(*status, 0) << program.Output();
        // weston takes the window off the screen a moment after the program ends: the next
        // program's window is looked for only once the desktop is bare, or the old one is found.
        const Image bare = DesktopWith(Image{}, POINTL{0, 0});
        const auto deadline = Clock::now() + kSettleTimeout;
        while (!SameOutside(Screen(), bare, {kPointerCorner}) && Clock::now() < deadline) {
            std::this_thread::sleep_for(milliseconds(50));
        }
    }
}

// The compositor's own close of the window (sway's "kill", which sends the window's toplevel its
// close) ends the program with code 0.
TEST_F(CalculatorOnWaylandTest, EndsWithCodeZeroWhenTheCompositorClosesTheWindow) {
    const Reference start = RunOnCompositor({});
    ASSERT_NO_FATAL_FAILURE(StartCompositor(Compositor::kSway));
    Process program;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, ProgramEnvironment()));
    ASSERT_TRUE(WaitShown(start.image, program, "compositor_close_start"))
        << "the window did not appear" << ArtifactNote("compositor_close_start") << State(program);
    ASSERT_TRUE(sway_->Command("kill"));
    const std::optional<int> status = program.WaitFor(kSettleTimeout);
    ASSERT_TRUE(status) << "the compositor's close did not end the program";
    EXPECT_EQ(*status, 0) << program.Output();
}

// The compositor going away (killed) ends the program at once, with one line on standard error
// that says so and a code that is not 0; it does not stay behind spinning on a dead connection.
TEST_F(CalculatorOnWaylandTest, EndsOnOneLineWhenTheCompositorGoes) {
    const Reference start = RunOnCompositor({});
    ASSERT_NO_FATAL_FAILURE(StartWeston());
    Process program;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, ProgramEnvironment()));
    ASSERT_TRUE(WaitShown(start.image, program, "crash_start"))
        << "the window did not appear" << ArtifactNote("crash_start") << State(program);
    weston_->Crash();
    const std::optional<int> status = program.WaitFor(kSettleTimeout);
    ASSERT_TRUE(status) << "the program outlived its compositor";
    EXPECT_NE(*status, 0);
    const std::vector<std::string> lines = Lines(program.Output());
    EXPECT_EQ(lines.size(), 1u) << "not one line: " << program.Output();
    EXPECT_TRUE(!program.Output().empty() && program.Output().back() == '\n')
        << "the line is not ended: " << program.Output();
    const std::string said = Lowercase(program.Output());
    EXPECT_TRUE(said.find("wayland") != std::string::npos ||
                said.find("compositor") != std::string::npos)
        << "the line does not say the compositor went: " << program.Output();
}

// The display is chosen at start: a compositor that answers WAYLAND_DISPLAY is taken before the
// X display that DISPLAY names beside it; PEVROLD_DISPLAY chooses either; a WAYLAND_DISPLAY where
// no compositor answers (a socket no one listens on, or none at all) falls back to X, with one
// line saying so. A start that goes as chosen says nothing.
TEST_F(CalculatorOnWaylandTest, TheDisplayIsChosenAtStart) {
    const Reference start = RunOnCompositor({});
    ASSERT_NO_FATAL_FAILURE(StartWeston());
    // A socket that was bound and never listened on: a connection to it is refused.
    const TemporaryDirectory runtime;
    ASSERT_FALSE(runtime.path().empty()) << "no temporary directory";
    const std::string dead = runtime.path() + "/wayland-dead";
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(dead.size(), sizeof address.sun_path);
        dead.copy(address.sun_path, dead.size());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    const std::string live = weston_->socket();
    const struct {
        const char* name;
        std::string wayland;  // WAYLAND_DISPLAY
        bool liveRuntime;     // XDG_RUNTIME_DIR weston's (else the dead socket's)
        const char* choice;   // PEVROLD_DISPLAY
        bool onWayland;
        const char* said;  // "": nothing on standard error; else one line naming this
    } cases[] = {
        {"a compositor that answers, and DISPLAY set", live, true, "", true, ""},
        {"Wayland chosen, and DISPLAY set", live, true, "wayland", true, ""},
        {"X chosen beside a compositor", live, true, "x11", false, ""},
        {"a socket no compositor listens on", "wayland-dead", false, "", false, "wayland-dead"},
        {"no socket at all", "wayland-missing", false, "", false, "wayland-missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Environment env = ProgramEnvironment();
        Set(env, "DISPLAY", x_->name());
        Set(env, "WAYLAND_DISPLAY", c.wayland);
        Set(env, "XDG_RUNTIME_DIR", c.liveRuntime ? weston_->runtimeDir() : runtime.path());
        Set(env, "PEVROLD_DISPLAY", c.choice);
        Process program;
        ASSERT_NO_FATAL_FAILURE(StartProgram(program, env));
        if (c.onWayland) {
            EXPECT_TRUE(WaitShown(start.image, program, "choice_wayland"))
                << "the window is not on the compositor" << ArtifactNote("choice_wayland")
                << State(program);
            EXPECT_FALSE(
                Tool({"xdotool", "search", "--onlyvisible", "--name", "^Pevrold$"}).Succeeded())
                << "the window is on the X display";
        } else {
            EXPECT_TRUE(
                Tool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Pevrold$"})
                    .Succeeded())
                << "the window is not on the X display" << State(program);
        }
        ASSERT_TRUE(program.Signal(SIGTERM)) << "the program ended" << program.Output();
        const std::optional<int> status = program.WaitFor(kSettleTimeout);
        ASSERT_TRUE(status) << "SIGTERM did not end the program";
        EXPECT_EQ(*status, 0) << program.Output();
        if (*c.said == '\0') {
            EXPECT_EQ(program.Output(), "");
            continue;
        }
        const std::vector<std::string> lines = Lines(program.Output());
        EXPECT_EQ(lines.size(), 1u)
            << "going to X instead is not said on one line: " << program.Output();
        EXPECT_NE(program.Output().find(c.said), std::string::npos)
            << "the line does not name the Wayland display: " << program.Output();
        const std::string said = Lowercase(program.Output());
        EXPECT_TRUE(said.find("x11") != std::string::npos ||
                    said.find("x display") != std::string::npos ||
                    said.find("x server") != std::string::npos)
            << "the line does not say the program goes to X: " << program.Output();
    }
}

}  // namespace
