// Start-up of the calculator beside the lightest native X program, xcalc, on one virtual X
// display in one run: the two are started in turn, the order changing every round, and each run
// is measured the same way.
//
// - map: from the spawn until the program's first top-level window is mapped (MapNotify on the
//   root window);
// - frame: from the spawn until the program has drawn that window and waits for input, that is
//   the last moment its threads ran before they had been idle for kSettle;
// - CPU: user and system time of all its threads when it was killed, once settled (waiting for
//   input costs none);
// - peak RSS: the largest resident set it had, from the same resource record;
// - idle CPU: what it used over kIdle after it settled, without input;
// - shared objects: how many shared libraries it had mapped when its window was mapped.
//
// Both run with a home folder that starts empty, as a new user's: the calculator's first start
// (unmeasured, like the other program's) fills the caches it keeps there. Run as root, the bench
// runs both as the user nobody, since a desktop's programs do not run as root.
//
// Usage: startup_bench [runs] [pevrold program] [other program]. Prints the medians of both and
// their ratios, and exits 1 when a program could not be measured.
//
// Both run with a session bus on which the accessibility bus runs, as on a desktop, with no
// screen reader.
//
// startup_bench --accessibility [runs] [pevrold program] measures the calculator alone, four
// ways in turn: with its accessibility bridge turned off (NO_AT_BRIDGE=1); asking the desktop,
// which has no screen reader (the bridge stays unloaded); with a screen reader on the
// accessibility bus (ScreenReaderEnabled, as Orca sets it: the bridge loads after the first
// frame); and with a session bus whose accessibility bus launcher never answers (its service
// never comes up), which must delay nothing. Ratios are to the first.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/median.h"
#include "tests/e2e/x_session.h"

// Last: Xlib's macros must not reach the headers above.
#include <X11/Xlib.h>

namespace {

using pevrold::bench::Median;
using pevrold::e2e::Clock;
using pevrold::e2e::FindProgram;
using pevrold::e2e::MergedEnvironment;
using pevrold::e2e::Pointers;
using pevrold::e2e::VirtualDisplay;
using std::chrono::milliseconds;

constexpr milliseconds kMapTimeout(10000);
constexpr milliseconds kSettle(100);
constexpr milliseconds kSample(1);
constexpr milliseconds kIdle(2000);

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The time all threads of a process have run so far, in nanoseconds, from the scheduler's
// record of each (exact, where /proc/<pid>/stat counts whole clock ticks of 10 ms).
long long RunTimeNs(pid_t pid) {
    long long total = 0;
    std::error_code ec;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream in(task.path() / "schedstat");
        long long ns = 0;
        if (in >> ns) {
            total += ns;
        }
    }
    return total;
}

struct Run {
    double mapMs = 0;
    double frameMs = 0;
    double cpuMs = 0;
    double peakRssMiB = 0;
    double idleCpuMs = 0;
    double sharedObjects = 0;
};

// The shared libraries a process has mapped (the dynamic linker among them).
int SharedObjectsOf(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> files;
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos) {
            continue;
        }
        const std::string file = line.substr(slash);
        const std::string name = file.substr(file.rfind('/') + 1);
        if ((name.ends_with(".so") || name.find(".so.") != std::string::npos) &&
            std::find(files.begin(), files.end(), file) == files.end()) {
            files.push_back(file);
        }
    }
    return static_cast<int>(files.size());
}

// The user programs run as: a desktop's programs do not run as root (and Xlib, for one, keeps
// no cache for root).
struct User {
    uid_t uid = 0;
    gid_t gid = 0;
};

// Runs the child's part of a start: standard streams to /dev/null (but for keepFd), the user's
// identity, then the program. Never returns.
[[noreturn]] void BecomeProgram(const std::optional<User>& user, char* const argv[],
                                char* const envp[], int keepFd = -1) {
    const int null = open("/dev/null", O_RDWR);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fd != keepFd) {
            dup2(null, fd);
        }
    }
    if (user && (setgroups(0, nullptr) != 0 || setgid(user->gid) != 0 || setuid(user->uid) != 0)) {
        _exit(126);
    }
    execve(argv[0], argv, envp);
    _exit(127);
}

// A session bus of the user's, as a desktop has: without one, a program that asks for it (GLib
// does) tries to start one of its own. Its address, or "" when there is none; *pid is the
// daemon's. The services it starts (the accessibility bus's launcher) live in home. A
// configuration file, when given, replaces the session bus's own.
std::string StartSessionBus(const std::optional<User>& user, pid_t* pid, const std::string& home,
                            const std::string& configFile = "") {
    const std::string daemon = FindProgram("dbus-daemon");
    int out[2];
    if (daemon.empty() || pipe(out) != 0) {
        return "";
    }
    std::vector<std::string> args = {
        daemon, configFile.empty() ? "--session" : "--config-file=" + configFile, "--nofork",
        "--nosyslog", "--print-address=1"};
    std::vector<char*> argv = Pointers(args);
    std::vector<std::string> env = MergedEnvironment({{"HOME", home}});
    std::vector<char*> envp = Pointers(env);
    *pid = fork();
    if (*pid == 0) {
        close(out[0]);
        dup2(out[1], STDOUT_FILENO);
        BecomeProgram(user, argv.data(), envp.data(), STDOUT_FILENO);
    }
    close(out[1]);
    std::string address;
    char c = 0;
    pollfd pfd{out[0], POLLIN, 0};
    while (*pid > 0 && poll(&pfd, 1, 5000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') {
        address += c;
    }
    close(out[0]);
    return address;
}

// Runs a D-Bus call on a session bus as the user, with dbus-send; whether it was answered.
bool SendOnBus(const std::optional<User>& user, const std::string& bus, const std::string& home,
               std::vector<std::string> call) {
    const std::string tool = FindProgram("dbus-send");
    if (tool.empty()) {
        return false;
    }
    std::vector<std::string> args = {tool, "--session", "--print-reply", "--reply-timeout=5000"};
    args.insert(args.end(), call.begin(), call.end());
    std::vector<char*> argv = Pointers(args);
    std::vector<std::string> env =
        MergedEnvironment({{"HOME", home}, {"DBUS_SESSION_BUS_ADDRESS", bus}});
    std::vector<char*> envp = Pointers(env);
    const pid_t pid = fork();
    if (pid == 0) {
        BecomeProgram(user, argv.data(), envp.data());
    }
    int status = 1;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The accessibility bus running on a session bus, as a desktop has it: its launcher started
// through the bus, and with a screen reader, the launcher told so (as Orca tells it).
bool StartAccessibilityBus(const std::optional<User>& user, const std::string& bus,
                           const std::string& home, bool screenReader) {
    const std::vector<std::string> target = {"--dest=org.a11y.Bus", "/org/a11y/bus"};
    auto call = [&](std::vector<std::string> rest) {
        std::vector<std::string> full = target;
        full.insert(full.end(), rest.begin(), rest.end());
        return SendOnBus(user, bus, home, full);
    };
    return call({"org.a11y.Bus.GetAddress"}) &&
           (!screenReader || call({"org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                                   "string:ScreenReaderEnabled", "variant:boolean:true"}));
}

// A session bus on which the accessibility bus's launcher is registered but never answers: its
// service starts a program that never takes the name, so a call to it waits for the bus's
// activation limit (25 s). The configuration file's path, written into folder.
std::string WriteSilentAccessibilityBusConfig(const std::string& folder) {
    const std::string services = folder + "/services";
    std::filesystem::create_directories(services);
    std::ofstream(services + "/org.a11y.Bus.service")
        << "[D-BUS Service]\nName=org.a11y.Bus\nExec=/bin/sleep 600\n";
    const std::string config = folder + "/silent-session.conf";
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:tmpdir="
        << folder << "</listen><servicedir>" << services
        << "</servicedir><policy context=\"default\"><allow send_destination=\"*\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    return config;
}

// The bus daemons the bench started, ended with it whichever way it ends (and with them the
// accessibility bus a session bus started).
struct Daemons {
    std::vector<pid_t> pids;
    Daemons() = default;
    Daemons(const Daemons&) = delete;
    Daemons& operator=(const Daemons&) = delete;
    ~Daemons() {
        for (const pid_t pid : pids) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }
};

// A program as measured, with the changes to the bench's environment it runs with.
struct Program {
    std::string label;
    std::string path;
    pevrold::e2e::Environment env;
    std::vector<Run> runs;
};

class Bench {
  public:
    // Programs run as the user, when one is given, with the home folder given.
    Bench(const VirtualDisplay& x, Display* display, std::optional<User> user,
          const std::string& home, const std::string& sessionBus)
        : display_(display), user_(std::move(user)) {
        environment_ = x.ClientEnvironment();
        environment_.emplace_back("HOME", home);
        environment_.emplace_back("DBUS_SESSION_BUS_ADDRESS", sessionBus);
        for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XCOMPOSECACHE"}) {
            environment_.emplace_back(name, "");
        }
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, True);
    }

    // One start of the program, measured; nothing, with the reason, when it failed.
    std::optional<Run> Measure(const Program& p, std::string* error) {
        const std::string& path = p.path;
        pevrold::e2e::Environment changes = environment_;
        for (const auto& [name, value] : p.env) {
            std::erase_if(changes, [&](const auto& change) { return change.first == name; });
            changes.emplace_back(name, value);
        }
        std::vector<std::string> env = MergedEnvironment(changes);
        std::vector<char*> envp = Pointers(env);
        std::string program = path;
        char* argv[] = {program.data(), nullptr};

        XSync(display_, True);  // what earlier runs left
        const auto start = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            BecomeProgram(user_, argv, envp.data());
        }
        if (pid < 0) {
            *error = "cannot start " + path + ": " + std::strerror(errno);
            return std::nullopt;
        }
        Run run;
        const std::optional<Clock::time_point> mapped = WaitForMap(start);
        if (mapped) {
            run.mapMs = Ms(*mapped - start);
            run.sharedObjects = SharedObjectsOf(pid);
            // Settled once its threads have not run for kSettle; the frame ended when they last
            // ran.
            long long ran = RunTimeNs(pid);
            auto lastRan = Clock::now();
            while (Clock::now() - lastRan < kSettle) {
                std::this_thread::sleep_for(kSample);
                const long long now = RunTimeNs(pid);
                if (now != ran) {
                    ran = now;
                    lastRan = Clock::now();
                }
            }
            run.frameMs = Ms(lastRan - start);
            const long long settled = RunTimeNs(pid);
            std::this_thread::sleep_for(kIdle);
            run.idleCpuMs = static_cast<double>(RunTimeNs(pid) - settled) / 1e6;
        } else {
            *error = path + " mapped no window within " +
                     std::to_string(kMapTimeout.count() / 1000) + " s";
        }
        kill(pid, SIGKILL);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (!mapped) {
            return std::nullopt;
        }
        auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
        run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
        run.peakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
        return run;
    }

  private:
    // The moment a window became a mapped child of the root window.
    std::optional<Clock::time_point> WaitForMap(Clock::time_point start) {
        const int fd = ConnectionNumber(display_);
        while (Clock::now() - start < kMapTimeout) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display_)) {
                    return Clock::now();
                }
            }
            pollfd pfd{fd, POLLIN, 0};
            poll(&pfd, 1, 10);
        }
        return std::nullopt;
    }

    Display* display_;
    std::optional<User> user_;
    pevrold::e2e::Environment environment_;
};

void PrintRow(const Program& p) {
    std::vector<double> map, frame, cpu, rss, idle, objects;
    for (const Run& r : p.runs) {
        map.push_back(r.mapMs);
        frame.push_back(r.frameMs);
        cpu.push_back(r.cpuMs);
        rss.push_back(r.peakRssMiB);
        idle.push_back(r.idleCpuMs);
        objects.push_back(r.sharedObjects);
    }
    std::printf("%-10s %8.1f %10.1f %8.1f %12.1f %14.2f %14.0f\n", p.label.c_str(), Median(map),
                Median(frame), Median(cpu), Median(rss), Median(idle), Median(objects));
}

double MedianOf(const Program& p, double Run::*field) {
    std::vector<double> values;
    for (const Run& r : p.runs) {
        values.push_back(r.*field);
    }
    return Median(values);
}

}  // namespace

int main(int argc, char** argv) {
    const bool accessibility = argc > 1 && std::strcmp(argv[1], "--accessibility") == 0;
    if (accessibility) {
        --argc;
        ++argv;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::string pevrold = argc > 2 ? argv[2] : PEVROLD_PROGRAM;
    const std::string other = accessibility ? "" : FindProgram(argc > 3 ? argv[3] : "xcalc");
    if (!accessibility && other.empty()) {
        std::fprintf(stderr, "startup_bench: xcalc is not installed (Debian: x11-apps)\n");
        return 1;
    }
    std::string error;
    const std::optional<VirtualDisplay> x = VirtualDisplay::Start(1024, 768, &error);
    if (!x) {
        std::fprintf(stderr, "startup_bench: %s\n", error.c_str());
        return 1;
    }
    Display* display = XOpenDisplay(x->name().c_str());
    if (display == nullptr) {
        std::fprintf(stderr, "startup_bench: cannot connect to %s\n", x->name().c_str());
        return 1;
    }
    // Run as root, the bench runs both programs as an ordinary user; either way with a home
    // folder of their own that starts empty, as a new user's does.
    std::optional<User> user;
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) {
            std::fprintf(stderr, "startup_bench: run as root, and there is no user nobody\n");
            return 1;
        }
        user = User{nobody->pw_uid, nobody->pw_gid};
    }
    char folder[] = "/tmp/pevrold-startup-XXXXXX";
    if (mkdtemp(folder) == nullptr || (user && chown(folder, user->uid, user->gid) != 0)) {
        std::fprintf(stderr, "startup_bench: no home folder: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string home = folder;
    Daemons daemons;
    pid_t bus = -1;
    const std::string sessionBus = StartSessionBus(user, &bus, home);
    daemons.pids.push_back(bus);
    // A desktop's session runs the accessibility bus, with no screen reader on it.
    if (sessionBus.empty() || !StartAccessibilityBus(user, sessionBus, home, false)) {
        std::fprintf(stderr,
                     "startup_bench: no session bus with an accessibility bus "
                     "(dbus-daemon, at-spi2-core)\n");
        return 1;
    }
    Bench bench(*x, display, user, home, sessionBus);
    std::vector<Program> programs;
    pid_t silentBus = -1;
    pid_t readerBus = -1;
    if (accessibility) {
        const std::string config = WriteSilentAccessibilityBusConfig(home + "/silent");
        for (const std::string& path : {home + "/silent", home + "/silent/services"}) {
            if (user && chown(path.c_str(), user->uid, user->gid) != 0) {
                std::fprintf(stderr, "startup_bench: %s: %s\n", path.c_str(), std::strerror(errno));
                return 1;
            }
        }
        const std::string silent = StartSessionBus(user, &silentBus, home, config);
        daemons.pids.push_back(silentBus);
        const std::string reader = StartSessionBus(user, &readerBus, home);
        daemons.pids.push_back(readerBus);
        if (silent.empty() || reader.empty() || !StartAccessibilityBus(user, reader, home, true)) {
            std::fprintf(stderr, "startup_bench: no session bus with a screen reader\n");
            return 1;
        }
        programs = {
            {"no bridge", pevrold, {{"NO_AT_BRIDGE", "1"}}, {}},
            {"no reader", pevrold, {{"NO_AT_BRIDGE", ""}}, {}},
            {"reader", pevrold, {{"NO_AT_BRIDGE", ""}, {"DBUS_SESSION_BUS_ADDRESS", reader}}, {}},
            {"silent bus",
             pevrold,
             {{"NO_AT_BRIDGE", ""}, {"DBUS_SESSION_BUS_ADDRESS", silent}},
             {}}};
    } else {
        programs = {{std::filesystem::path(other).filename().string(), other, {}, {}},
                    {"pevrold", pevrold, {}, {}}};
    }
    // One start of each first, unmeasured: the files they read come into the page cache (and
    // the session bus starts the accessibility bus).
    for (const Program& p : programs) {
        if (!bench.Measure(p, &error)) {
            std::fprintf(stderr, "startup_bench: %s\n", error.c_str());
            return 1;
        }
    }
    const std::size_t count = programs.size();
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < count; ++i) {
            Program& p = programs[(static_cast<std::size_t>(round) + i) % count];
            const std::optional<Run> run = bench.Measure(p, &error);
            if (!run) {
                std::fprintf(stderr, "startup_bench: %s\n", error.c_str());
                return 1;
            }
            p.runs.push_back(*run);
        }
    }
    XCloseDisplay(display);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);

    std::printf("Start-up on Xvfb, medians of %d runs each, in turn (%u CPUs), %s a session bus:\n",
                rounds, std::thread::hardware_concurrency(),
                sessionBus.empty() ? "without" : "with");
    std::printf("%-10s %8s %10s %8s %12s %14s %14s\n", "program", "map ms", "frame ms", "CPU ms",
                "peak RSS MiB", "idle CPU ms/2s", "shared objects");
    for (const Program& p : programs) {
        PrintRow(p);
    }
    // The ratios of each program to the first (xcalc, or pevrold without its bridge).
    const Program& b = programs[0];
    for (std::size_t i = 1; i < count; ++i) {
        const Program& a = programs[i];
        auto ratio = [&](double Run::*field) {
            const double base = MedianOf(b, field);
            return base > 0 ? MedianOf(a, field) / base : 0.0;
        };
        std::printf("%-10s %7.2fx %9.2fx %7.2fx %11.2fx %14s %13.2fx\n",
                    count > 2 ? ("/" + a.label).substr(0, 10).c_str() : "ratio", ratio(&Run::mapMs),
                    ratio(&Run::frameMs), ratio(&Run::cpuMs), ratio(&Run::peakRssMiB), "",
                    ratio(&Run::sharedObjects));
    }
    return 0;
}
