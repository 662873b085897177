// Test support: one count of allocations behind the allocation functions of GuiString (Text),
// Decimal (Digits) and the framework (Framework), which fails the k-th allocation after Start(k).
//
// A test installs the functions of the modules it links (SetTextAllocator(Text), ...), and runs
// a path through FailEachAllocation: with the 1st, the 2nd, ... allocation failing in turn, until
// a run reaches no failure. After each run, Failed() says which allocator gave null (None when
// the run ended before the k-th allocation). Every block is from malloc, so the modules release
// what they get with free as usual.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

namespace pevrold::testing {

enum class Allocator { None, Text, Digits, Framework };

class FailingAllocations {
  public:
    // Counts from now on and fails the k-th allocation (never for k 0).
    static void Start(int k) {
        calls_ = 0;
        failAt_ = k;
        failed_ = Allocator::None;
    }
    static int Calls() { return calls_; }
    static int FailAt() { return failAt_; }
    static Allocator Failed() { return failed_; }

    static void* Text(std::size_t size) { return Allocate(Allocator::Text, size); }
    static void* Digits(std::size_t size) { return Allocate(Allocator::Digits, size); }
    static void* Framework(std::size_t size) { return Allocate(Allocator::Framework, size); }

  private:
    static void* Allocate(Allocator which, std::size_t size) {
        if (++calls_ == failAt_) {
            failed_ = which;
            return nullptr;
        }
        return std::malloc(size);
    }

    static inline int calls_ = 0;
    static inline int failAt_ = 0;
    static inline Allocator failed_ = Allocator::None;
};

// Runs run() with the 1st, 2nd, ... allocation failing until a run completes without a failure,
// and returns how many allocations that complete run made. run checks its own result each time,
// from FailingAllocations::Failed(); a path that never completes fails the test.
template <typename Run>
int FailEachAllocation(Run run) {
    constexpr int kMostAllocations = 200;
    for (int k = 1; k <= kMostAllocations; ++k) {
        SCOPED_TRACE(::testing::Message() << "allocation " << k << " failing");
        FailingAllocations::Start(k);
        run();
        const bool completed = FailingAllocations::Failed() == Allocator::None;
        const int calls = FailingAllocations::Calls();
        FailingAllocations::Start(0);
        if (completed) {
            return calls;
        }
    }
    ADD_FAILURE() << "the path still allocated after " << kMostAllocations << " failures";
    return -1;
}

}  // namespace pevrold::testing
