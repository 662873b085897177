/*
 * Runs child programs for the tests, and builds a virtual X server, a window manager and a nested
 * weston on top of them. Each of the three holds a Process, which forks and executes the program,
 * collects its output through a pipe and records the exit status once the child is reaped. Their
 * start-up follows one path: launch, wait with a deadline for a sign of readiness, then return the
 * object by move; on failure the local object's destructor ends what was launched. The X display
 * has to come first, because the other two receive its name through their environment.
 */
#include "tests/e2e/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace pevrold::e2e {
namespace {

// Execute permission alone is not enough: a searchable directory passes access() with X_OK too, so
// the path must also be a regular file. Since stat follows symbolic links, a link to a program
// counts.
bool IsExecutable(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Expects the status of a child that has ended. An exit code is passed through, and a fatal signal
// is added to 128 as shells do: SIGKILL (9) gives 137.
int DecodeStatus(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::vector<std::string> MergedEnvironment(const Environment& changes) {
    std::vector<std::string> merged;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // An entry without '=' makes find return npos, and substr then takes the whole entry as
        // the name.
        const std::string name = entry.substr(0, entry.find('='));
        bool changed = false;
        for (const auto& [key, value] : changes) {
            changed = changed || key == name;
        }
        // The inherited value of a changed name is dropped here, whatever the new value is, so the
        // loop below can add the replacement without leaving two entries for the name. A change
        // with an empty value is simply not added back, which removes the variable.
        if (!changed) {
            merged.push_back(entry);
        }
    }
    for (const auto& [key, value] : changes) {
        if (!value.empty()) {
            merged.push_back(key + "=" + value);
        }
    }
    return merged;
}

// The pointers lead into the strings' own buffers, so changing, adding or removing strings
// afterwards can leave them dangling.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

std::string FindProgram(const std::string& name) {
    // A name with a slash is taken as a path as it stands, relative to the working directory if
    // not absolute, and PATH is not searched.
    if (name.find('/') != std::string::npos) {
        return IsExecutable(name) ? name : "";
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // The bound is <= so that an empty entry after a trailing colon is still tried. With "/a:"
    // (size 3) the first round ends at 2 and start becomes 3; the second yields an empty entry,
    // which means the current directory, and start becomes 4, ending the loop.
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (IsExecutable(candidate)) {
            return candidate;
        }
        start = end + 1;
    }
    return "";
}

// The source gives up its pid and descriptor, so its destructor neither kills the child nor closes
// the pipe that now belong to this object.
Process::Process(Process&& other) noexcept
    : pid_(other.pid_),
      outFd_(other.outFd_),
      output_(std::move(other.output_)),
      status_(other.status_) {
    other.pid_ = -1;
    other.outFd_ = -1;
}

Process& Process::operator=(Process&& other) noexcept {
    // What this held goes to other, whose destructor ends it.
    std::swap(pid_, other.pid_);
    std::swap(outFd_, other.outFd_);
    std::swap(output_, other.output_);
    std::swap(status_, other.status_);
    return *this;
}

Process::~Process() {
    // With a status recorded the child has been reaped, and the system may have given its pid to
    // another process, so it must not be signalled.
    if (pid_ > 0 && !status_) {
        Kill();
    }
    if (outFd_ >= 0) {
        close(outFd_);
    }
}

bool Process::Start(const std::vector<std::string>& argv, const SpawnOptions& options,
                    std::string* error) {
    const std::string path = argv.empty() ? "" : FindProgram(argv[0]);
    if (path.empty()) {
        *error = (argv.empty() ? std::string("(nothing)") : argv[0]) + " is not installed";
        return false;
    }
    // Everything the child needs is made before the fork: after it, only exec.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = MergedEnvironment(options.env);
    std::vector<char*> argp = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    int out[2] = {-1, -1};
    // Both ends close on exec, so other children do not inherit them. The copy dup2 makes on
    // standard output lacks that flag and survives into the program.
    if (options.captureOutput && pipe2(out, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = fork();
    if (pid < 0) {
        *error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        dup2(devNull, STDIN_FILENO);
        if (options.captureOutput) {
            dup2(out[1], STDOUT_FILENO);
        }
        if (options.quiet) {
            dup2(devNull, STDERR_FILENO);
        }
        // Clearing the close-on-exec flag in the child alone lets this one program inherit the
        // descriptor, while the caller's copy keeps its flag.
        if (options.keepFd >= 0) {
            fcntl(options.keepFd, F_SETFD, 0);
        }
        // execve returns only when it fails. _exit then ends the child without running the
        // parent's exit handlers or flushing its copied stdio buffers, and the caller sees status
        // 127 from WaitFor.
        execve(path.c_str(), argp.data(), envp.data());
        _exit(127);
    }
    close(devNull);
    pid_ = pid;
    if (options.captureOutput) {
        // While the parent held a write end, the pipe would never report end of file.
        close(out[1]);
        outFd_ = out[0];
    }
    return true;
}

// Waits up to timeoutMs for the first data, then takes whatever else is ready without waiting.
// Each read follows a successful poll, so it does not block on an empty pipe.
void Process::ReadAvailable(int timeoutMs) {
    if (outFd_ < 0) {
        return;
    }
    pollfd fd{outFd_, POLLIN, 0};
    while (poll(&fd, 1, timeoutMs) > 0) {
        char buffer[65536];
        const ssize_t n = read(outFd_, buffer, sizeof buffer);
        // End of file or a read error retires the descriptor. At -1, later calls return at once
        // and poll in WaitFor ignores the entry, so a hung-up pipe cannot keep waking that loop.
        if (n <= 0) {
            close(outFd_);
            outFd_ = -1;
            return;
        }
        output_.append(buffer, static_cast<std::size_t>(n));
        timeoutMs = 0;
    }
}

// Sleeps on the process's descriptor (and the output pipe), so the end is seen at once.
std::optional<int> Process::WaitFor(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Gives -1 where the kernel has no pidfd support, and the loop then falls back on its short
    // waits.
    const int pidFd =
        pid_ > 0 && !status_ ? static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)) : -1;
    while (!status_ && pid_ > 0) {
        int status = 0;
        // Checked before the deadline, so a zero timeout still reaps a child that has already
        // ended; Signal, Running and the openbox start-up loop use it that way.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // Output written just before the end may still be in the pipe, so it is collected
            // before the status is recorded and the loop stops.
            ReadAvailable(0);
            status_ = DecodeStatus(status);
            break;
        }
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd fds[2] = {{pidFd, POLLIN, 0}, {outFd_, POLLIN, 0}};
        // Each sleep is capped at 100 ms, so waitpid is tried again regularly even when only the
        // output pipe can wake poll.
        const int wait = static_cast<int>(std::min<long>(left.count(), 100));
        if (pidFd < 0 && outFd_ < 0) {
            std::this_thread::sleep_for(milliseconds(1));
        } else if (poll(fds, 2, wait) > 0 && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            // Emptying the pipe during the wait keeps a talkative child from blocking on a full
            // pipe and never ending.
            ReadAvailable(0);
        }
    }
    if (pidFd >= 0) {
        close(pidFd);
    }
    return status_;
}

bool Process::Signal(int signal) {
    // An ended but unreaped child still accepts kill(), so WaitFor reaps it first and the call
    // gives false for it.
    return pid_ > 0 && !status_ && !WaitFor(milliseconds(0)) && kill(pid_, signal) == 0;
}

// Asked to end first, so that a server removes its lock and socket files; forced if it does not.
void Process::Kill() {
    if (pid_ <= 0 || status_) {
        return;
    }
    kill(pid_, SIGTERM);
    if (WaitFor(milliseconds(3000))) {
        return;
    }
    kill(pid_, SIGKILL);
    int status = 0;
    // SIGKILL cannot be caught or ignored, so this wait has no timeout; it reaps the child and
    // records, for example, 137.
    if (waitpid(pid_, &status, 0) == pid_) {
        status_ = DecodeStatus(status);
    }
}

ToolResult RunTool(const std::vector<std::string>& argv, const Environment& env,
                   milliseconds timeout) {
    ToolResult result;
    Process tool;
    if (!tool.Start(argv, SpawnOptions{.env = env, .captureOutput = true}, &result.error)) {
        return result;
    }
    // On a timeout the status stays empty, the output so far is kept, and the destructor of tool
    // ends the program on return.
    result.status = tool.WaitFor(timeout);
    result.output = tool.Output();
    return result;
}

std::optional<VirtualDisplay> VirtualDisplay::Start(int width, int height, std::string* error) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    VirtualDisplay display;
    // The server picks a free display number and writes it to the descriptor; TrueColor is
    // asked for so that pels read back are the values written.
    const std::vector<std::string> argv = {
        "Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
        std::to_string(width) + "x" + std::to_string(height) + "x24", "-cc", "4", "-nolisten",
        "tcp", "-noreset",
        // The server's own fonts only: X programs that draw with server fonts (xcalc, beside which
        // the start-up is measured) start much slower once font packages are installed.
        "-fp", "built-ins"};
    // The server is given the write end by number in its arguments, so keepFd must name that same
    // descriptor for the number to mean anything in the child.
    const bool started =
        display.server_.Start(argv, SpawnOptions{.quiet = true, .keepFd = ready[1]}, error);
    // With the parent's write end closed, a server that dies early shows up as end of file below
    // instead of using up the whole 15 seconds.
    close(ready[1]);
    std::string number;
    const auto deadline = Clock::now() + milliseconds(15000);
    // The number may arrive in pieces, so it counts as complete only at the newline: "12\n"
    // becomes the name ":12".
    while (started && number.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd fd{ready[0], POLLIN, 0};
        if (poll(&fd, 1, 100) > 0) {
            char buffer[32];
            const ssize_t n = read(ready[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;  // the server ended without a display
            }
            number.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(ready[0]);
    if (!started) {
        return std::nullopt;
    }
    if (number.find('\n') == std::string::npos) {
        *error = "Xvfb did not report a display number";
        return std::nullopt;
    }
    display.name_ = ":" + number.substr(0, number.find('\n'));
    return display;
}

// True means that the request was sent, not that the window closed; its client decides what to do
// with it.
bool SendCloseRequest(const std::string& displayName, unsigned long window, std::string* error) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) {
        *error = "cannot connect to " + displayName;
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, which is the
    // one that has to act on it.
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    if (sent == 0) {
        *error = "the close request could not be sent";
        return false;
    }
    return true;
}

std::optional<WindowManager> WindowManager::Start(const VirtualDisplay& x, std::string* error) {
    WindowManager wm;
    if (FindProgram("openbox").empty()) {
        *error = "openbox is not installed (scripts/install-deps)";
        return std::nullopt;
    }
    if (!wm.manager_.Start(
            {"openbox"},
            SpawnOptions{.env = x.ClientEnvironment(), .captureOutput = true, .quiet = true},
            error)) {
        return std::nullopt;
    }
    Display* display = XOpenDisplay(x.name().c_str());
    if (display == nullptr) {
        *error = "cannot connect to " + x.name();
        return std::nullopt;
    }
    // A window is managed once the manager has put WM_STATE on it.
    const Atom state = XInternAtom(display, "WM_STATE", False);
    const Window probe =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    auto isManaged = [&] {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        // The call also returns Success when the property is absent, with the type set to None, so
        // both have to be checked.
        const bool found = XGetWindowProperty(display, probe, state, 0, 2, False, AnyPropertyType,
                                              &type, &format, &count, &left, &data) == Success &&
                           type != None;
        if (data != nullptr) {
            XFree(data);
        }
        return found;
    };
    bool managed = false;
    const auto deadline = Clock::now() + milliseconds(15000);
    // The zero-timeout WaitFor ends the attempt as soon as openbox exits, and also drains its
    // captured output on each round.
    while (!managed && Clock::now() < deadline && !wm.manager_.WaitFor(milliseconds(0))) {
        // Asked again until it is done: a request made while the manager still starts is lost.
        XMapWindow(display, probe);
        XSync(display, False);
        const auto asked = Clock::now();
        while (!(managed = isManaged()) && Clock::now() - asked < milliseconds(500)) {
            std::this_thread::sleep_for(milliseconds(20));
        }
        if (!managed) {
            // A window mapped before the manager took over stays mapped, and mapping it again
            // would do nothing. Unmapping it makes the next round a fresh request the manager can
            // receive.
            XUnmapWindow(display, probe);
            XSync(display, False);
        }
    }
    XDestroyWindow(display, probe);
    XCloseDisplay(display);
    if (!managed) {
        *error = "openbox did not start managing windows";
        return std::nullopt;
    }
    return wm;
}

NestedWeston::NestedWeston(NestedWeston&& other) noexcept
    : server_(std::move(other.server_)),
      runtimeDir_(std::move(other.runtimeDir_)),
      socket_(std::move(other.socket_)) {
    // A moved-from string has no guaranteed content. Were the path left in it, the source's
    // destructor would delete the directory the new object uses.
    other.runtimeDir_.clear();
}

NestedWeston::~NestedWeston() {
    // The server goes first, as its socket lies in the directory removed next. The error_code form
    // of remove_all reports failures without throwing from the destructor.
    server_.Kill();
    if (!runtimeDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(runtimeDir_, ec);
    }
}

void NestedWeston::Crash() {
    // SIGKILL gives weston no chance to clean up, so its runtime directory stays until the
    // destructor. The wait below reaps it, after which Running gives false.
    server_.Signal(SIGKILL);
    server_.WaitFor(milliseconds(5000));
}

std::optional<NestedWeston> NestedWeston::Start(const VirtualDisplay& x, int width, int height,
                                                std::string* error, const WestonOptions& options) {
    NestedWeston weston;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/pevrold-weston-XXXXXX";
    // Replaces the X's in place, so pattern holds the real path afterwards, and creates the
    // directory for this user only, as XDG_RUNTIME_DIR requires.
    if (mkdtemp(pattern.data()) == nullptr) {
        *error = std::string("mkdtemp: ") + std::strerror(errno);
        return std::nullopt;
    }
    weston.runtimeDir_ = pattern;
    weston.socket_ = "wayland-pevrold";
    const std::string config = weston.runtimeDir_ + "/weston.ini";
    char background[16];
    std::snprintf(background, sizeof background, "0xff%06x", kBackground);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // weston is started.
    std::ofstream(config) << "[core]\nidle-time=0\n"
                          << "[shell]\npanel-position=none\nlocking=false\nbackground-color="
                          << background
                          << "\nanimation=none\nclose-animation=none\nstartup-animation=none\n"
                          << "focus-animation=none\n"
                          << "[keyboard]\nrepeat-delay=" << kRepeatDelayMs
                          << "\nrepeat-rate=" << kRepeatRate << "\n";
    // A scale below 1 counts as 1, which also keeps the divisions below valid. For 1280 pels at
    // scale 2, weston is given a width of 640 and its window is again 1280 pels wide.
    const int scale = std::max(options.scale, 1);
    Environment env = {{"DISPLAY", x.name()}, {"XDG_RUNTIME_DIR", weston.runtimeDir_}};
    // Pixman: no graphics library needed on the virtual display. Its size is given in the
    // desktop's units.
    if (!weston.server_.Start(
            {"weston", "--backend=x11-backend.so", "--use-pixman", "--config=" + config,
             "--socket=" + weston.socket_, "--width=" + std::to_string(width / scale),
             "--height=" + std::to_string(height / scale), "--scale=" + std::to_string(scale),
             "--idle-time=0"},
            SpawnOptions{.env = env, .quiet = true}, error)) {
        return std::nullopt;
    }
    const std::string socket = weston.runtimeDir_ + "/" + weston.socket_;
    const auto deadline = Clock::now() + milliseconds(15000);
    while (access(socket.c_str(), F_OK) != 0) {
        // The 50 ms wait serves as the pause between checks and ends at once if weston exits.
        if (Clock::now() > deadline || weston.server_.WaitFor(milliseconds(50))) {
            *error = "weston did not open its socket";
            return std::nullopt;
        }
    }
    // weston's X backend moves its pointer by the differences between the motions it sees, from
    // where it last knew it, and keeps it on its output: its idea of the pointer and the X
    // server's may start apart, and then a click goes to another place than the one the test
    // named. Two sweeps from corner to corner push its pointer against both edges, after which
    // the two are one.
    const Environment onX = x.ClientEnvironment();
    if (!RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--class", "^weston"}, onX,
                 milliseconds(15000))
             .Succeeded()) {
        *error = "weston's window did not appear";
        return std::nullopt;
    }
    const std::string right = std::to_string(width - 1);
    const std::string bottom = std::to_string(height - 1);
    // Positions are X pels, not scaled units. For 800 by 600 the pointer goes to 0,0 then 799,599,
    // twice, and the last move after the loop leaves it at 0,0.
    for (int sweep = 0; sweep < 2; ++sweep) {
        for (const auto& [px, py] :
             {std::pair<std::string, std::string>{"0", "0"}, {right, bottom}}) {
            if (!RunTool({"xdotool", "mousemove", px, py}, onX, milliseconds(5000)).Succeeded()) {
                *error = "xdotool could not move the pointer over weston";
                return std::nullopt;
            }
        }
    }
    if (!RunTool({"xdotool", "mousemove", "0", "0"}, onX, milliseconds(5000)).Succeeded()) {
        *error = "xdotool could not move the pointer over weston";
        return std::nullopt;
    }
    return weston;
}

Environment NestedWeston::ClientEnvironment() const {
    // The socket is a bare name that clients look up inside XDG_RUNTIME_DIR, so the two must be
    // passed together. The empty DISPLAY removes the inherited one in MergedEnvironment, so a
    // client cannot fall back to X.
    return {{"WAYLAND_DISPLAY", socket_}, {"XDG_RUNTIME_DIR", runtimeDir_}, {"DISPLAY", ""}};
}

bool VirtualDisplay::StopKeyRepeat() const {
    Display* display = XOpenDisplay(name_.c_str());
    if (display == nullptr) {
        return false;
    }
    // The setting belongs to the server, not to this connection, and lasts after the close because
    // Xvfb runs with -noreset. Closing the display also sends the buffered request.
    XAutoRepeatOff(display);
    XCloseDisplay(display);
    return true;
}

Environment VirtualDisplay::ClientEnvironment() const {
    return {{"DISPLAY", name_}, {"WAYLAND_DISPLAY", ""}};
}

std::pair<std::string, std::string> HostLibraryLeakOptions(const std::string& suppressions) {
    const char* given = std::getenv("LSAN_OPTIONS");
    std::string options = given != nullptr ? given : "";
    // The additions come after the caller's options, joined by a colon only if there are some:
    // "verbosity=1" becomes "verbosity=1:print_suppressions=0:suppressions=" and the path. For an
    // option given twice the later value counts, so these win.
    options += std::string(options.empty() ? "" : ":") +
               "print_suppressions=0:suppressions=" + suppressions;
    return {"LSAN_OPTIONS", options};
}

}  // namespace pevrold::e2e
