/*
 * Holds the process calls against what the system itself reports: the process id, the program
 * file's path and distinct ids for distinct threads. The module name test takes the handle from
 * the process block, as a program would. Beeps are observed through a recorder, so refused
 * frequencies must leave no trace there.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/support/beep_recorder.h"

namespace {

TEST(InfoBlocks, NameTheProcessAndEachThread) {
    PTIB tib = nullptr;
    PPIB pib = nullptr;
    ASSERT_EQ(DosGetInfoBlocks(&tib, &pib), NO_ERROR);
    EXPECT_EQ(pib->pib_ulpid, static_cast<PID>(getpid()));
    const TID mainThread = tib->tib_ptib2->tib2_ultid;
    EXPECT_NE(mainThread, 0u);

    PTIB again = nullptr;
    DosGetInfoBlocks(&again, nullptr);
    EXPECT_EQ(again->tib_ptib2->tib2_ultid, mainThread);

    TID otherThread = 0;
    std::thread([&] {
        // The blocks belong to the new thread and go away with it, so the id is copied out before
        // it ends.
        PTIB own = nullptr;
        DosGetInfoBlocks(&own, nullptr);
        otherThread = own->tib_ptib2->tib2_ultid;
    }).join();
    EXPECT_NE(otherThread, 0u);
    EXPECT_NE(otherThread, mainThread);
}

TEST(ModuleName, IsTheProgramFilesRealPath) {
    char expected[PATH_MAX] = {};
    // readlink adds no terminator; the zeroed array, with one byte held back, supplies it.
    ASSERT_GT(readlink("/proc/self/exe", expected, sizeof expected - 1), 0);
    PPIB pib = nullptr;
    DosGetInfoBlocks(nullptr, &pib);

    char name[PATH_MAX] = {};
    ASSERT_EQ(DosQueryModuleName(pib->pib_hmte, sizeof name, name), NO_ERROR);
    EXPECT_STREQ(name, expected);

    const ULONG length = static_cast<ULONG>(std::string(expected).size());
    char exact[PATH_MAX];
    // length + 1 is the smallest size that fits, as the terminator needs a byte; one less is
    // refused.
    EXPECT_EQ(DosQueryModuleName(pib->pib_hmte, length + 1, exact), NO_ERROR);
    EXPECT_EQ(DosQueryModuleName(pib->pib_hmte, length, exact), ERROR_BAD_LENGTH);
    EXPECT_EQ(DosQueryModuleName(0x12345, sizeof name, name), ERROR_INVALID_HANDLE);
}

TEST(Beep, ReachesTheSinkWithinTheAudibleRange) {
    pevrold::platform::testing::BeepRecorder display;
    EXPECT_EQ(DosBeep(2000, 100), NO_ERROR);
    EXPECT_EQ(DosBeep(0x25, 1), NO_ERROR);
    // 0x24 and 0x8000 lie just outside the accepted range of 0x25 to 0x7FFF.
    EXPECT_EQ(DosBeep(0x24, 1), ERROR_INVALID_FREQUENCY);
    EXPECT_EQ(DosBeep(0x8000, 1), ERROR_INVALID_FREQUENCY);
    const std::vector<std::pair<ULONG, ULONG>> expected = {{2000, 100}, {0x25, 1}};
    EXPECT_EQ(display.Beeps(), expected);
}

}  // namespace
