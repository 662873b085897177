/*
 * Drives the mutex semaphore calls from one thread and from several, to pin down ownership,
 * counted requests, blocking and the life of handles. Most cases share a fixture whose semaphore
 * starts without an owner; the last makes its own, owned from creation. Since a semaphore in use
 * refuses to close, a test has to release as often as it requested before the fixture's cleanup
 * can succeed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/dos/dos.h"

namespace {

class MutexSem : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(DosCreateMutexSem(nullptr, &sem_, 0, FALSE), NO_ERROR); }
    void TearDown() override { DosCloseMutexSem(sem_); }
    HMTX sem_ = 0;
};

TEST_F(MutexSem, OwnerMayRequestAgainAndReleasesAsOften) {
    EXPECT_EQ(DosRequestMutexSem(sem_, SEM_INDEFINITE_WAIT), NO_ERROR);
    // The second request does not block; it raises the owner's count to 2, so two releases are
    // needed before another thread could own the semaphore.
    EXPECT_EQ(DosRequestMutexSem(sem_, SEM_INDEFINITE_WAIT), NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(sem_), ERROR_SEM_BUSY);
    EXPECT_EQ(DosReleaseMutexSem(sem_), NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(sem_), ERROR_SEM_BUSY);  // still owned once
    EXPECT_EQ(DosReleaseMutexSem(sem_), NO_ERROR);
    // The count reached 0 with the release before, which cleared the owner, so this thread no
    // longer counts as one.
    EXPECT_EQ(DosReleaseMutexSem(sem_), ERROR_NOT_OWNER);
}

TEST_F(MutexSem, OnlyTheOwnerReleases) {
    ASSERT_EQ(DosRequestMutexSem(sem_, SEM_INDEFINITE_WAIT), NO_ERROR);
    APIRET fromOtherThread = NO_ERROR;
    APIRET requestFromOtherThread = NO_ERROR;
    // The thread is joined before its results are read, so plain variables suffice. Its request
    // must not wait, as the owner releases only after the join.
    std::thread([&] {
        fromOtherThread = DosReleaseMutexSem(sem_);
        requestFromOtherThread = DosRequestMutexSem(sem_, SEM_IMMEDIATE_RETURN);
    }).join();
    EXPECT_EQ(fromOtherThread, ERROR_NOT_OWNER);
    EXPECT_EQ(requestFromOtherThread, ERROR_TIMEOUT);
    EXPECT_EQ(DosReleaseMutexSem(sem_), NO_ERROR);
}

TEST_F(MutexSem, ExcludesAcrossThreads) {
    // Two threads add to a counter in steps that read, pause and write; only exclusion keeps
    // every step.
    int counter = 0;
    // Without exclusion both threads could read 7 and both write 8, losing a step; the yield
    // between read and write makes that likelier. ASSERT_EQ leaves only this lambda, so a failed
    // call also shows as a total below 2 * 2000.
    auto work = [&] {
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(DosRequestMutexSem(sem_, SEM_INDEFINITE_WAIT), NO_ERROR);
            const int seen = counter;
            std::this_thread::yield();
            counter = seen + 1;
            ASSERT_EQ(DosReleaseMutexSem(sem_), NO_ERROR);
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 4000);
}

TEST_F(MutexSem, AWaiterGetsTheSemaphoreWhenReleased) {
    ASSERT_EQ(DosRequestMutexSem(sem_, SEM_INDEFINITE_WAIT), NO_ERROR);
    // Atomic because this thread reads it while the waiter may be writing it.
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        EXPECT_EQ(DosRequestMutexSem(sem_, SEM_INDEFINITE_WAIT), NO_ERROR);
        acquired = true;
        EXPECT_EQ(DosReleaseMutexSem(sem_), NO_ERROR);
    });
    // Gives the waiter time to block in its request. It cannot set the flag before the release
    // below, however the threads are scheduled.
    DosSleep(20);
    EXPECT_FALSE(acquired);
    EXPECT_EQ(DosReleaseMutexSem(sem_), NO_ERROR);
    waiter.join();
    EXPECT_TRUE(acquired);
}

TEST(MutexSemHandles, CreatedOwnedAndStaleHandles) {
    HMTX sem = 0;
    ASSERT_EQ(DosCreateMutexSem(nullptr, &sem, 0, TRUE), NO_ERROR);
    EXPECT_EQ(DosReleaseMutexSem(sem), NO_ERROR);  // created owned by this thread
    EXPECT_EQ(DosCloseMutexSem(sem), NO_ERROR);
    // The handle is looked up before any waiting, so even an indefinite wait returns at once for a
    // closed semaphore.
    EXPECT_EQ(DosRequestMutexSem(sem, SEM_INDEFINITE_WAIT), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosReleaseMutexSem(sem), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosCloseMutexSem(sem), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosRequestMutexSem(0, 0), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosCreateMutexSem(nullptr, nullptr, 0, FALSE), ERROR_INVALID_PARAMETER);
}

}  // namespace
