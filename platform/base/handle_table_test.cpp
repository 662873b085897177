/*
 * Checks that a handle finds its object only while that object lives, that a released handle is
 * never issued again, and that iteration skips released slots.
 */
#include "platform/base/handle_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using pevrold::platform::HandleTable;

TEST(HandleTable, FindsOnlyLiveHandlesOfItsOwnKind) {
    HandleTable<int> table(3);
    HandleTable<int> other(4);
    const auto a = table.Add(std::make_unique<int>(7));
    // Both tables issue slot 0 at generation 1, so a is 0x30010000 and b is 0x40010000: only the
    // tag tells them apart.
    const auto b = other.Add(std::make_unique<int>(8));
    ASSERT_NE(a, 0u);
    ASSERT_NE(table.Find(a), nullptr);
    EXPECT_EQ(*table.Find(a), 7);
    EXPECT_EQ(table.Find(b), nullptr);  // same slot and generation, other kind
    EXPECT_EQ(table.Find(0), nullptr);
    EXPECT_EQ(table.Find(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(table.Find(a + 1), nullptr);  // a slot never used

    auto removed = table.Remove(a);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(*removed, 7);
    EXPECT_EQ(table.Find(a), nullptr);
    // Removing twice must yield null, not the slot's next occupant.
    EXPECT_EQ(table.Remove(a), nullptr);
}

TEST(HandleTable, ReleasedHandlesNeverComeBack) {
    // One object at a time, so that a single slot is reused again and again, far past the
    // 4095 generations a slot has.
    HandleTable<int> table(1);
    // Generations 1 to 4095 give a slot 4095 handles, so 10000 rounds use up two slots and go on
    // in a third.
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 10000; ++i) {
        const auto handle = table.Add(std::make_unique<int>(i));
        ASSERT_NE(handle, 0u);
        ASSERT_TRUE(seen.insert(handle).second) << "handle " << handle << " came back at " << i;
        ASSERT_EQ(table.Remove(handle) != nullptr, true);
    }
    EXPECT_EQ(table.Size(), 0u);
}

TEST(HandleTable, ForEachVisitsLiveObjects) {
    HandleTable<int> table(2);
    const auto a = table.Add(std::make_unique<int>(1));
    const auto b = table.Add(std::make_unique<int>(2));
    table.Add(std::make_unique<int>(3));
    table.Remove(b);
    int sum = 0;
    table.ForEach([&](std::uint32_t handle, int* value) {
        EXPECT_NE(handle, b);
        sum += *value;
    });
    // The objects 1 and 3 remain after 2 is removed.
    EXPECT_EQ(sum, 4);
    EXPECT_EQ(table.Size(), 2u);
    EXPECT_NE(table.Find(a), nullptr);
}

}  // namespace
