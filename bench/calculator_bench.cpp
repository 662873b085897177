// The calculator's costs as a person meets them: the program's start on a virtual X display up to
// its first frame, with its peak memory; and the time from a keystroke in the value field to the
// repainted result, in this process on the headless display and, where the host has XTest, on
// the X display up to the pels the server holds. Ends with the figures as lines for a note.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/median.h"
#include "calc/main_window.h"
#include "calc/program.h"
#include "gui/app/application.h"
#include "platform/display/desktop_display.h"
#include "platform/display/headless.h"
#include "platform/pm.h"
#include "platform/wm/input.h"
#include "tests/e2e/x_session.h"

// Last: Xlib's macros (Bool, None, Status, ...) must not reach the window system's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

using namespace pevrold::platform;
using pevrold::bench::Median;
using pevrold::e2e::Clock;
using pevrold::e2e::Environment;
using pevrold::e2e::FindProgram;
using pevrold::e2e::MergedEnvironment;
using pevrold::e2e::Pointers;
using pevrold::e2e::Process;
using pevrold::e2e::RunTool;
using pevrold::e2e::SpawnOptions;
using pevrold::e2e::VirtualDisplay;
using std::chrono::milliseconds;

constexpr LONG kScreenWidth = 1024;
constexpr LONG kScreenHeight = 768;
constexpr milliseconds kRunTimeout(20000);

// Skips a benchmark that cannot run here; its loop must still be entered once.
void Skip(benchmark::State& state, const std::string& why) {
    state.SkipWithError(why.c_str());
    for (auto _ : state) {
    }
}

std::optional<VirtualDisplay> StartXvfb(std::string* error) {
    if (FindProgram("Xvfb").empty()) {
        *error = "Xvfb is not installed";
        return std::nullopt;
    }
    return VirtualDisplay::Start(kScreenWidth, kScreenHeight, error);
}

int RunProgramHeadless() {
    char name[] = "pevrold";
    char* argv[] = {name, nullptr};
    return PevroldMain(1, argv);
}

// ---- Start-up on Xvfb -----------------------------------------------------------------------

struct ChildRun {
    double seconds = 0;     // from the spawn until its end was seen
    int status = -1;        // the exit status, 128 + signal for a killed child
    double peakRssMiB = 0;  // its largest resident set (wait4)
};

// Runs a program to its end with the environment changed (an empty value removes a variable).
// The process's own resource record gives its peak memory, which the e2e helpers do not keep.
std::optional<ChildRun> RunChild(const std::string& program, const Environment& changes,
                                 std::string* error) {
    std::vector<std::string> env = MergedEnvironment(changes);
    std::vector<char*> envp = Pointers(env);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    const auto start = Clock::now();
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        *error = "cannot start " + program + ": " + std::strerror(failed);
        return std::nullopt;
    }
    // The end is seen on the process's descriptor, at once.
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool ended = true;
    if (pidFd >= 0) {
        pollfd fd{pidFd, POLLIN, 0};
        ended = poll(&fd, 1, static_cast<int>(kRunTimeout.count())) > 0;
        close(pidFd);
    }
    ChildRun run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!ended) {
        kill(pid, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        *error = std::string("wait4: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (!ended) {
        *error = program + " did not end";
        return std::nullopt;
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
    return run;
}

// From the start of the process until its first frame has reached the X server (the display
// then posts WM_QUIT, so the few milliseconds of ending are counted too), and the most memory
// the process held meanwhile.
void BM_CalculatorStartToFirstFrameOnXvfb(benchmark::State& state) {
    std::string error;
    const std::optional<VirtualDisplay> x = StartXvfb(&error);
    if (!x) {
        Skip(state, error);
        return;
    }
    Environment env = x->ClientEnvironment();
    env.emplace_back(DesktopDisplay::kExitAfterFirstFrame, "1");
    std::vector<double> times;
    double peakRss = 0;
    for (auto _ : state) {
        const std::optional<ChildRun> run = RunChild(PEVROLD_PROGRAM, env, &error);
        if (!run || run->status != 0) {
            state.SkipWithError(run ? "the program did not end with status 0" : error.c_str());
            break;
        }
        state.SetIterationTime(run->seconds);
        times.push_back(run->seconds * 1e3);
        peakRss = std::max(peakRss, run->peakRssMiB);
    }
    state.counters["median_ms"] = Median(times);
    state.counters["peak_rss_MiB"] = peakRss;
}
BENCHMARK(BM_CalculatorStartToFirstFrameOnXvfb)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// ---- Keystroke to repaint, headless ---------------------------------------------------------

HWND Control(ULONG id) {
    return WinWindowFromID(MainWindow().hwndClient, id);
}

std::string TextOf(ULONG id) {
    char text[64] = {};
    WinQueryWindowText(Control(id), sizeof text, text);
    return text;
}

// A character typed, or Backspace: pressed and released, as a display posts them.
void PostKeystroke(bool digit) {
    const USHORT ch = digit ? '5' : '\b';
    const USHORT vk = digit ? 0 : VK_BACKSPACE;
    const auto flags = static_cast<USHORT>(KC_CHAR | (vk != 0 ? KC_VIRTUALKEY : 0));
    PostKey(flags, 1, 0, ch, vk);
    PostKey(static_cast<USHORT>(flags | KC_KEYUP | KC_PREVDOWN), 1, 0, ch, vk);
}

// The program loaded and running (PevroldMain on the headless display), the focus in the value
// field. One iteration is one keystroke there, a digit and Backspace in turn: its WM_CHARs
// dispatched, the result field set by the change, and every window the change made invalid
// painted, until the queue has nothing left. Each keystroke changes the result's text.
void BM_KeystrokeToRepaintHeadless(benchmark::State& state) {
    HeadlessDisplay display(kScreenWidth, kScreenHeight);
    bool ran = false;
    long messages = 0;
    long paints = 0;
    long unchanged = 0;
    display.Key(VK_TAB);  // from "Normal (Z)" to the value field
    display.Do([&] {
        ran = true;
        const HAB hab = GetApplication().hab;
        std::string shown = TextOf(kIdResult);
        bool digit = true;
        for (auto _ : state) {
            PostKeystroke(digit);
            QMSG qmsg{};
            while (WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE)) {
                ++messages;
                paints += qmsg.msg == WM_PAINT ? 1 : 0;
                WinDispatchMsg(hab, &qmsg);
            }
            std::string now = TextOf(kIdResult);
            unchanged += now == shown ? 1 : 0;
            shown = std::move(now);
            digit = !digit;
        }
    });
    display.Key(VK_F4, KC_ALT);
    RunProgramHeadless();
    if (!ran) {
        Skip(state, "the program did not come up");
        return;
    }
    if (unchanged != 0) {
        state.SkipWithError("a keystroke left the result as it was");
    }
    using benchmark::Counter;
    state.counters["msgs_per_key"] =
        Counter(static_cast<double>(messages), Counter::kAvgIterations);
    state.counters["paints_per_key"] =
        Counter(static_cast<double>(paints), Counter::kAvgIterations);
}
BENCHMARK(BM_KeystrokeToRepaintHeadless)->Unit(benchmark::kMicrosecond);

// ---- Keystroke to pels, on Xvfb -------------------------------------------------------------

// XTest's library is loaded when the benchmark runs: its headers are no build dependency of
// this tree, and without it the benchmark is skipped.
using FakeKeyEvent = int (*)(Display*, unsigned int, Bool, unsigned long);

struct XTest {
    void* library = nullptr;
    FakeKeyEvent fakeKey = nullptr;
    XTest() {
        library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library != nullptr) {
            fakeKey = reinterpret_cast<FakeKeyEvent>(dlsym(library, "XTestFakeKeyEvent"));
        }
    }
    ~XTest() {
        if (library != nullptr) {
            dlclose(library);
        }
    }
    XTest(const XTest&) = delete;
    XTest& operator=(const XTest&) = delete;
};

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The result field's place in the main window, in window pixels (top-left origin), from the
// program's own headless layout on a screen of the virtual display's size.
PixelRect ResultFieldInWindow() {
    PixelRect rect;
    HeadlessDisplay display(kScreenWidth, kScreenHeight);
    display.Do([&] {
        SWP frame{};
        WinQueryWindowPos(MainWindow().hwnd, &frame);
        SWP field{};
        WinQueryWindowPos(Control(kIdResult), &field);
        POINTL topLeft{0, field.cy - 1};
        WinMapWindowPoints(Control(kIdResult), MainWindow().hwnd, &topLeft, 1);
        rect = PixelRect{topLeft.x, frame.cy - 1 - topLeft.y, field.cx, field.cy};
    });
    display.Key(VK_F4, KC_ALT);
    RunProgramHeadless();
    return rect;
}

// The pels of a part of a window as the X server holds them.
std::vector<char> Pels(Display* display, Window window, const PixelRect& rect) {
    XImage* image = XGetImage(display, window, rect.x, rect.y, static_cast<unsigned>(rect.width),
                              static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return {};
    }
    std::vector<char> pels(
        image->data,
        image->data + static_cast<std::ptrdiff_t>(image->bytes_per_line) * image->height);
    XDestroyImage(image);
    return pels;
}

// The program on Xvfb, the keyboard given to its window and the focus in the value field. One
// iteration: a digit or Backspace pressed and released through XTest, then the result field's
// pels read back from the server until they change. What the program does (the host event
// translated, the messages, the paint, the copy to the host window) and the server's share are
// all in it; each read is a round trip, a few tens of microseconds.
void BM_KeystrokeToPelsOnXvfb(benchmark::State& state) {
    std::string error;
    const XTest xtest;
    if (xtest.fakeKey == nullptr) {
        Skip(state, "the XTest library (libXtst.so.6) is not installed");
        return;
    }
    if (FindProgram("xdotool").empty()) {
        Skip(state, "xdotool is not installed");
        return;
    }
    const PixelRect field = ResultFieldInWindow();
    const std::optional<VirtualDisplay> x = StartXvfb(&error);
    if (!x) {
        Skip(state, error);
        return;
    }
    Environment env = x->ClientEnvironment();
    env.emplace_back("PEVROLD_SCALE", "1");  // the headless layout's scale
    Process program;
    if (!program.Start({PEVROLD_PROGRAM}, SpawnOptions{.env = env}, &error)) {
        Skip(state, error);
        return;
    }
    const pevrold::e2e::ToolResult search =
        RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Pevrold$"},
                x->ClientEnvironment(), kRunTimeout);
    if (!search.Succeeded()) {
        Skip(state, "the program's window did not appear");
        return;
    }
    const Window window = std::stoul(search.output);
    Display* display = XOpenDisplay(x->name().c_str());
    if (display == nullptr) {
        Skip(state, "cannot connect to " + x->name());
        return;
    }
    auto press = [&](KeySym key) {
        const KeyCode code = XKeysymToKeycode(display, key);
        xtest.fakeKey(display, code, True, CurrentTime);
        xtest.fakeKey(display, code, False, CurrentTime);
        XFlush(display);
    };
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    press(XK_Tab);  // from "Normal (Z)" to the value field
    std::this_thread::sleep_for(milliseconds(200));

    std::vector<double> times;
    bool digit = true;
    for (auto _ : state) {
        const std::vector<char> before = Pels(display, window, field);
        press(digit ? XK_5 : XK_BackSpace);
        const auto start = Clock::now();
        std::vector<char> after;
        do {
            after = Pels(display, window, field);
        } while (after == before && Clock::now() - start < milliseconds(2000));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (after == before) {
            state.SkipWithError("the result's pels did not change within 2 s");
            break;
        }
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1e6);
        digit = !digit;
    }
    state.counters["median_us"] = Median(times);
    XCloseDisplay(display);
}
BENCHMARK(BM_KeystrokeToPelsOnXvfb)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

// ---- The figures for a note -----------------------------------------------------------------

// The console's report, with the figures kept for the summary at the end.
class NoteReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred) {
                runs_[run.run_name.function_name] = run;
            }
        }
    }

    void PrintNote(std::FILE* out) const {
        std::fprintf(out, "\nPevrold calculator (%u CPUs):\n", std::thread::hardware_concurrency());
        if (const Run* run = Find("BM_CalculatorStartToFirstFrameOnXvfb")) {
            std::fprintf(out,
                         "- start-up to first frame on Xvfb: %.1f ms mean, %.1f ms median of %lld "
                         "runs; peak RSS %.1f MiB\n",
                         Seconds(*run) * 1e3, Counter(*run, "median_ms"),
                         static_cast<long long>(run->iterations), Counter(*run, "peak_rss_MiB"));
        }
        if (const Run* run = Find("BM_KeystrokeToRepaintHeadless")) {
            std::fprintf(out,
                         "- keystroke to repainted result, headless in-process: %.1f us "
                         "(%.1f messages, %.1f paints per keystroke)\n",
                         Seconds(*run) * 1e6, Counter(*run, "msgs_per_key"),
                         Counter(*run, "paints_per_key"));
        }
        if (const Run* run = Find("BM_KeystrokeToPelsOnXvfb")) {
            std::fprintf(out,
                         "- keystroke to result pels on Xvfb (XTest in, XGetImage out): %.0f us "
                         "mean, %.0f us median of %lld keystrokes\n",
                         Seconds(*run) * 1e6, Counter(*run, "median_us"),
                         static_cast<long long>(run->iterations));
        }
    }

  private:
    const Run* Find(const std::string& name) const {
        const auto it = runs_.find(name);
        return it != runs_.end() ? &it->second : nullptr;
    }
    static double Seconds(const Run& run) {
        return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    static double Counter(const Run& run, const char* name) {
        const auto it = run.counters.find(name);
        return it != run.counters.end() ? it->second.value : 0.0;
    }

    std::map<std::string, Run> runs_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    NoteReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    reporter.PrintNote(stdout);
    benchmark::Shutdown();
    return 0;
}
