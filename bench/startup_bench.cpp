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
// - idle CPU: what it used over kIdle after it settled, without input.
//
// Usage: startup_bench [runs] [pevrold program] [other program]. Prints the medians of both and
// their ratios, and exits 1 when a program could not be measured.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

#include "tests/e2e/x_session.h"

// Last: Xlib's macros must not reach the headers above.
#include <X11/Xlib.h>

namespace {

using pevrold::e2e::Clock;
using pevrold::e2e::FindProgram;
using pevrold::e2e::MergedEnvironment;
using pevrold::e2e::VirtualDisplay;
using std::chrono::milliseconds;

constexpr milliseconds kMapTimeout(10000);
constexpr milliseconds kSettle(100);
constexpr milliseconds kSample(1);
constexpr milliseconds kIdle(2000);

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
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
};

struct Program {
    std::string label;
    std::string path;
    std::vector<Run> runs;
};

class Bench {
  public:
    Bench(const VirtualDisplay& x, Display* display) : x_(x), display_(display) {
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, True);
    }

    // One start of the program, measured; nothing, with the reason, when it failed.
    std::optional<Run> Measure(const std::string& path, std::string* error) {
        std::vector<std::string> env = MergedEnvironment(x_.ClientEnvironment());
        std::vector<char*> envp;
        for (std::string& entry : env) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::string program = path;
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

        XSync(display_, True);  // what earlier runs left
        const auto start = Clock::now();
        pid_t pid = -1;
        const int failed =
            posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            *error = "cannot start " + path + ": " + std::strerror(failed);
            return std::nullopt;
        }
        Run run;
        const std::optional<Clock::time_point> mapped = WaitForMap(start);
        if (mapped) {
            run.mapMs = Ms(*mapped - start);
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

    const VirtualDisplay& x_;
    Display* display_;
};

void PrintRow(const Program& p) {
    std::vector<double> map, frame, cpu, rss, idle;
    for (const Run& r : p.runs) {
        map.push_back(r.mapMs);
        frame.push_back(r.frameMs);
        cpu.push_back(r.cpuMs);
        rss.push_back(r.peakRssMiB);
        idle.push_back(r.idleCpuMs);
    }
    std::printf("%-10s %8.1f %10.1f %8.1f %12.1f %14.2f\n", p.label.c_str(), Median(map),
                Median(frame), Median(cpu), Median(rss), Median(idle));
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
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::string pevrold = argc > 2 ? argv[2] : PEVROLD_PROGRAM;
    const std::string other = FindProgram(argc > 3 ? argv[3] : "xcalc");
    if (other.empty()) {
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
    Bench bench(*x, display);
    std::vector<Program> programs = {
        {std::filesystem::path(other).filename().string(), other, {}},
        {"pevrold", pevrold, {}}};
    // One start of each first, unmeasured: the files they read come into the page cache.
    for (const Program& p : programs) {
        if (!bench.Measure(p.path, &error)) {
            std::fprintf(stderr, "startup_bench: %s\n", error.c_str());
            return 1;
        }
    }
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 2; ++i) {
            Program& p = programs[static_cast<std::size_t>((round + i) % 2)];
            const std::optional<Run> run = bench.Measure(p.path, &error);
            if (!run) {
                std::fprintf(stderr, "startup_bench: %s\n", error.c_str());
                return 1;
            }
            p.runs.push_back(*run);
        }
    }
    XCloseDisplay(display);

    std::printf("Start-up on Xvfb, medians of %d runs each, in turn (%u CPUs):\n", rounds,
                std::thread::hardware_concurrency());
    std::printf("%-10s %8s %10s %8s %12s %14s\n", "program", "map ms", "frame ms", "CPU ms",
                "peak RSS MiB", "idle CPU ms/2s");
    for (const Program& p : programs) {
        PrintRow(p);
    }
    const Program& a = programs[1];
    const Program& b = programs[0];
    auto ratio = [&](double Run::*field) {
        const double base = MedianOf(b, field);
        return base > 0 ? MedianOf(a, field) / base : 0.0;
    };
    std::printf("%-10s %7.2fx %9.2fx %7.2fx %11.2fx\n", "ratio", ratio(&Run::mapMs),
                ratio(&Run::frameMs), ratio(&Run::cpuMs), ratio(&Run::peakRssMiB));
    return 0;
}
