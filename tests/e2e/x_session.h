// Programs run on a virtual X display (Xvfb) for the end-to-end tests and start-up benchmarks:
// the server itself, the program under test and the X tools that drive and watch it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pevrold::e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The path of a program found in PATH (or given with a slash), or "" when there is none.
std::string FindProgram(const std::string& name);

using Environment = std::vector<std::pair<std::string, std::string>>;

// The caller's environment with the changes made (an empty value removes a variable), as
// "NAME=value" strings.
std::vector<std::string> MergedEnvironment(const Environment& changes);
// The strings as the null-ended array of pointers exec and spawn take; they must outlive it.
std::vector<char*> Pointers(std::vector<std::string>& strings);

struct SpawnOptions {
    Environment env;             // added to the caller's; an empty value removes a variable
    bool captureOutput = false;  // standard output kept for Output() instead of shared
    bool quiet = false;          // standard error thrown away
    int keepFd = -1;             // a descriptor of the caller's the program inherits
};

// A child process. Ended (SIGTERM, then SIGKILL) and reaped by the destructor if it still runs.
class Process {
  public:
    Process() = default;
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    ~Process();

    // False, with the reason, when the program is not found or cannot be started.
    bool Start(const std::vector<std::string>& argv, const SpawnOptions& options,
               std::string* error);
    // The exit status (128 + signal for a killed process), or nothing if it has not ended by
    // then. Reads the output meanwhile.
    std::optional<int> WaitFor(milliseconds timeout);
    void Kill();
    // Sends the signal; false when the process has ended or cannot be signalled.
    bool Signal(int signal);
    pid_t pid() const { return pid_; }
    const std::string& Output() const { return output_; }

  private:
    void ReadAvailable(int timeoutMs);
    pid_t pid_ = -1;
    int outFd_ = -1;
    std::string output_;
    std::optional<int> status_;
};

struct ToolResult {
    std::optional<int> status;  // nothing: it did not end in time (and was killed)
    std::string output;
    std::string error;  // why it could not be started
    bool Succeeded() const { return status && *status == 0; }
};

// Runs a program to its end, with its standard output captured.
ToolResult RunTool(const std::vector<std::string>& argv, const Environment& env,
                   milliseconds timeout);

// The LSAN_OPTIONS a program under test runs with: the caller's own, the host libraries'
// suppressions (what the host's libraries keep at exit is not the program's leak), and no list of
// the suppressions used on standard error, which tests read.
std::pair<std::string, std::string> HostLibraryLeakOptions(const std::string& suppressions);

// Asks a window to close the way a window manager does: the WM_DELETE_WINDOW protocol message.
bool SendCloseRequest(const std::string& display, unsigned long window, std::string* error);

// An Xvfb server on a display number of its own choosing; stopped by the destructor.
class VirtualDisplay {
  public:
    // Null, with the reason, when the server does not start.
    static std::optional<VirtualDisplay> Start(int width, int height, std::string* error);
    const std::string& name() const { return name_; }  // e.g. ":3"
    // Ends the server, as a server that crashes or is killed ends.
    void Stop() { server_.Kill(); }
    // The environment a client needs: DISPLAY, and no Wayland display beside it.
    Environment ClientEnvironment() const;
    // Turns the server's own repeat of held keys off: xdotool sends each key as a press and a
    // release, and on a loaded machine the release may come late enough for the server to repeat
    // the key on its own. False when the server cannot be reached.
    bool StopKeyRepeat() const;

  private:
    Process server_;
    std::string name_;
};

// A window manager (openbox) on an X display, started and ready: it takes new windows. Its check
// property appears before it handles the first request to map a window, and a request it gets
// before its start has finished is dropped; so the start is over only once a window of its own
// making has been mapped and managed. Stopped by the destructor.
class WindowManager {
  public:
    // Null, with the reason, when it does not start or does not take a window in time.
    static std::optional<WindowManager> Start(const VirtualDisplay& x, std::string* error);

  private:
    Process manager_;
};

// How a nested weston runs.
struct WestonOptions {
    // The output's scale (weston --scale): its width by height pels then hold width / scale by
    // height / scale of the desktop's units, and clients draw scale pels for each.
    int scale = 1;
};

// A weston compositor nested in an X display, with a runtime directory and a configuration of its
// own: no panel, so that the whole output is the work area (a maximized window fills it, as the
// headless screen); the desktop a plain colour (kBackground); no animations, which would show
// windows half drawn; keys repeating after 400 ms at 40 a second, weston's own defaults, said
// here so that a test may count on them. Stopped, and the directory removed, by the destructor.
class NestedWeston {
  public:
    static constexpr unsigned kBackground = 0x204060;
    static constexpr int kRepeatDelayMs = 400;
    static constexpr int kRepeatRate = 40;

    NestedWeston() = default;
    NestedWeston(NestedWeston&& other) noexcept;
    NestedWeston& operator=(NestedWeston&&) = delete;
    ~NestedWeston();
    // Null, with the reason, when it does not start; its output, weston's X window at the top
    // left of the X screen, is width by height pels.
    static std::optional<NestedWeston> Start(const VirtualDisplay& x, int width, int height,
                                             std::string* error, const WestonOptions& options = {});
    // The environment a Wayland client needs: WAYLAND_DISPLAY and XDG_RUNTIME_DIR, no DISPLAY.
    Environment ClientEnvironment() const;
    // Kills the compositor at once (SIGKILL), as a compositor that crashes goes.
    void Crash();
    bool Running() { return !server_.WaitFor(milliseconds(0)); }
    const std::string& socket() const { return socket_; }
    const std::string& runtimeDir() const { return runtimeDir_; }

  private:
    Process server_;
    std::string runtimeDir_;
    std::string socket_;
};

}  // namespace pevrold::e2e
