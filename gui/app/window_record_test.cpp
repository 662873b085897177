/*
 * Exercises the registry through real records: their entry and removal, the order of lookups, the
 * flags of DestroyRecord, removal by thread, a lock that cannot be had, and two threads at once.
 * The list is shared by the whole process, so the tests compare RegistryCount with a value taken
 * beforehand instead of expecting fixed totals.
 */
#include "gui/app/window_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/beep_recorder.h"

namespace {

using pevrold::gui::RegistryCount;

TEST(WindowRecord, ConstructedClearAndRegistered) {
    const int before = RegistryCount();
    {
        GuiWindow record;
        EXPECT_EQ(RegistryCount(), before + 1);
        EXPECT_EQ(record.szType[0], '\0');
        EXPECT_EQ(record.hwnd, 0u);
        EXPECT_EQ(record.pfnWndProc, nullptr);
        GuiHandleNode* node = FindByRecord(&record);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->pHandle, &record);
        EXPECT_EQ(node->hwndFocus, 0u);
        PPIB pib = nullptr;
        DosGetInfoBlocks(nullptr, &pib);
        EXPECT_EQ(node->ulPid, pib->pib_ulpid);
    }
    EXPECT_EQ(RegistryCount(), before);
}

TEST(WindowRecord, TheNewestRecordOnAWindowIsFoundFirst) {
    GuiWindow first;
    GuiWindow second;
    first.hwnd = second.hwnd = 0x12345;
    ASSERT_NE(FindByWindow(0x12345), nullptr);
    EXPECT_EQ(FindByWindow(0x12345)->pHandle, &second);
    GuiWindow copy(first);  // a record of its own
    // The copy was constructed last, so it stands in front of second although it took its handle
    // from first.
    EXPECT_EQ(FindByWindow(0x12345)->pHandle, &copy);
    EXPECT_EQ(FindByWindow(0x54321), nullptr);
}

TEST(WindowRecord, DestroyFlags) {
    auto* heap = new GuiWindow;
    std::strcpy(heap->szType, "Frame");
    // The count already includes the heap record, hence one less after its release.
    const int before = RegistryCount();
    DestroyRecord(heap, 1);  // unregistered and released
    EXPECT_EQ(RegistryCount(), before - 1);

    GuiWindow kept;
    std::strcpy(kept.szType, "Dialog");
    kept.lId = 3023;
    // The value 2 has bit 0 clear, so the record must survive with its fields.
    DestroyRecord(&kept, 2);  // only unregistered
    EXPECT_EQ(FindByRecord(&kept), nullptr);
    EXPECT_STREQ(kept.szType, "Dialog");
    EXPECT_EQ(kept.lId, 3023);
}

TEST(WindowRecord, RemoveThreadEntriesLeavesOtherThreads) {
    GuiWindow mine1;
    std::vector<GuiWindow*> theirs;
    std::thread([&] {
        theirs.push_back(new GuiWindow);
        theirs.push_back(new GuiWindow);
    }).join();
    // With mine3 this puts two neighbouring entries of one thread at the front, so the walk has to
    // go on correctly after removing the first entry.
    GuiWindow mine2;  // the first entry, next to one of this thread's
    GuiWindow mine3;
    RemoveThreadEntries();
    EXPECT_EQ(FindByRecord(&mine1), nullptr);
    EXPECT_EQ(FindByRecord(&mine2), nullptr);
    EXPECT_EQ(FindByRecord(&mine3), nullptr);
    for (GuiWindow* record : theirs) {
        EXPECT_NE(FindByRecord(record), nullptr);
        // Removal goes by record and not by thread, so this thread can unregister what the ended
        // one made.
        delete record;
    }
}

TEST(WindowRecord, WithoutTheLockNothingIsRegistered) {
    const HMTX lock = pevrold::gui::SetRegistryLockForTesting(0);
    {
        // Its node is given up in the constructor, and its destructor later finds the lock missing
        // too.
        GuiWindow record;
        record.hwnd = 0x777;
        EXPECT_EQ(FindByWindow(0x777), nullptr);
        pevrold::platform::testing::BeepRecorder display;
        RemoveThreadEntries();
        EXPECT_EQ(display.Beeps(), (std::vector<std::pair<ULONG, ULONG>>{{2000, 100}}));
    }
    pevrold::gui::SetRegistryLockForTesting(lock);
    const int before = RegistryCount();
    { GuiWindow record; }
    EXPECT_EQ(RegistryCount(), before);
}

}  // namespace

namespace {

// Two threads register and unregister records at once: the list stays whole.
TEST(WindowRecord, RegistryHoldsAcrossThreads) {
    const int before = RegistryCount();
    auto work = [] {
        for (int i = 0; i < 2000; ++i) {
            GuiWindow record;
            record.hwnd = static_cast<HWND>(i + 1);
            // Both threads use the same window numbers, so only a lookup by record can tell their
            // entries apart.
            ASSERT_NE(FindByRecord(&record), nullptr);
        }
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    EXPECT_EQ(RegistryCount(), before);
}

}  // namespace
