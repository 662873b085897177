// The monkey (calc/tests/monkey.h) on the whole program: a long seeded stream of random events,
// every window's invariants checked after every step. PEVROLD_MONKEY_EVENTS sets the number of
// events (the default depends on the build), and PEVROLD_MONKEY_SEED the seed (fixed by default,
// so that a CI run can be repeated). On a failure the seed and the shortest event list found that
// still fails are printed: the list is cut after the failing event, then shrunk by delta
// debugging, every candidate replayed from a fresh start of the program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "calc/tests/monkey.h"

#ifndef PEVROLD_MONKEY_DEFAULT_EVENTS
#define PEVROLD_MONKEY_DEFAULT_EVENTS 20000
#endif

namespace {

using namespace pevrold::monkey;

std::uint64_t FromEnvironment(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    return std::strtoull(text, nullptr, 0);
}

TEST(Monkey, RandomEventsKeepTheWindowTrueToTheModel) {
    const std::uint64_t seed = FromEnvironment("PEVROLD_MONKEY_SEED", 20261216);
    const std::size_t count = static_cast<std::size_t>(
        FromEnvironment("PEVROLD_MONKEY_EVENTS", PEVROLD_MONKEY_DEFAULT_EVENTS));
    std::printf("monkey: seed %llu (PEVROLD_MONKEY_SEED), %zu events (PEVROLD_MONKEY_EVENTS)\n",
                static_cast<unsigned long long>(seed), count);
    const std::vector<Event> events = RandomEvents(seed, count);
    // The steps left when an event ends the program go to the program started again, as a
    // person's keys would.
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    Outcome outcome;
    {
        const QuietOutput quiet;
        outcome = RunMonkey(events);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const std::size_t done = outcome.failed ? outcome.failingEvent + 1 : events.size();
    std::printf(
        "monkey: %zu events in %.1f s, %.1f s of processor time (%.0f a second of it), "
        "%zu starts of the program\n",
        done, seconds, cpuSeconds, cpuSeconds > 0 ? static_cast<double>(done) / cpuSeconds : 0.0,
        outcome.runs);
    std::printf(
        "monkey: steps checked with the distribution window open %zu, the help %zu, the "
        "About box %zu, a menu %zu\n",
        outcome.seen.distribution, outcome.seen.help, outcome.seen.about, outcome.seen.menu);
    if (!outcome.failed) {
        return;
    }
    const std::string first = outcome.message;
    const std::size_t at = outcome.failingEvent;
    std::vector<Event> shortest;
    {
        const QuietOutput quiet;
        shortest = Shrink(events, outcome, 2 * count);
    }
    std::ostringstream list;
    for (std::size_t i = 0; i < shortest.size(); ++i) {
        list << "  " << i << ": " << Describe(shortest[i]) << "\n";
    }
    ADD_FAILURE() << "seed " << seed << ": after event " << at << " (" << Describe(events[at])
                  << "): " << first << "\nthe shortest list found (" << shortest.size()
                  << " events) fails with: " << outcome.message << "\n"
                  << list.str();
}

}  // namespace
