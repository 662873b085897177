// The soak: the monkey's random events on the whole program, a million of them by default, in
// rounds of a hundred thousand with a seed each, and what the process holds measured after every
// round: the heap in use (what the program allocated and has not freed), its resident memory
// once the allocator has given back what it can, the framework's records, the image cache's
// entries and uses, and the desktop's windows. A program that keeps something for each event it
// handles grows here where the tests' shorter runs cannot see it.
//
// Usage: soak_bench [events] [events a round]. Prints a row a round; exits 1 when the monkey finds
// a fault, when the records, images or windows differ from the first round's, or when the heap
// in use at the end exceeds the first round's by more than a tenth.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "calc/tests/monkey.h"

namespace {

using namespace pevrold::monkey;

// The process's resident memory now, in kB (VmRSS).
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// The heap in use now, in kB: what is allocated and not yet freed, in the arenas and mapped alone.
long HeapKb() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

long Uses(const Holdings& held) {
    long uses = 0;
    for (const auto& [image, count] : held.images) {
        uses += count;
    }
    return uses;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t total = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const std::size_t round = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100000;
    if (total == 0 || round == 0) {
        std::fprintf(stderr, "usage: soak_bench [events] [events a round]\n");
        return 2;
    }
    std::printf("Soak: %zu monkey events in rounds of %zu\n", total, round);
    std::printf("%8s %10s %9s %8s %8s %8s %8s %8s %7s\n", "round", "events", "seconds", "heap kB",
                "RSS kB", "records", "images", "uses", "windows");
    const Holdings before = Held();
    Holdings first;
    long firstHeap = 0;
    long lastHeap = 0;
    long firstRss = 0;
    long lastRss = 0;
    bool steady = true;
    std::size_t done = 0;
    for (std::size_t n = 1; done < total; ++n) {
        const std::size_t count = std::min(round, total - done);
        const std::vector<Event> events = RandomEvents(20270105 + n, count);
        const auto start = std::chrono::steady_clock::now();
        Outcome outcome;
        {
            const QuietOutput quiet;
            outcome = RunMonkey(events);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (outcome.failed) {
            std::printf("round %zu: after event %zu (%s): %s\n", n, outcome.failingEvent,
                        Describe(events[outcome.failingEvent]).c_str(), outcome.message.c_str());
            return 1;
        }
        done += count;
        const Holdings held = Held();
        malloc_trim(0);
        lastHeap = HeapKb();
        lastRss = ResidentKb();
        if (n == 1) {
            first = held;
            firstHeap = lastHeap;
            firstRss = lastRss;
        }
        steady = steady && held == first && held == before;
        std::printf("%8zu %10zu %9.1f %8ld %8ld %8d %8zu %8ld %7d\n", n, done, seconds, lastHeap,
                    lastRss, held.records, held.images.size(), Uses(held), held.windows);
    }
    const bool flatMemory = lastHeap <= firstHeap + firstHeap / 10;
    std::printf(
        "records, images and windows %s; heap in use %ld kB after the first round, %ld kB "
        "at the end (%+.1f%%); resident %ld kB, then %ld kB\n",
        steady ? "as before the first round" : "CHANGED", firstHeap, lastHeap,
        firstHeap > 0
            ? 100.0 * static_cast<double>(lastHeap - firstHeap) / static_cast<double>(firstHeap)
            : 0.0,
        firstRss, lastRss);
    return steady && flatMemory ? 0 : 1;
}
