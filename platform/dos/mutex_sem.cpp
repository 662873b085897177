// Mutex semaphores that the owning thread may request again while it holds them.
//
// One lock guards the table and the state of every semaphore; waiters sleep on the semaphore's
// own condition. A semaphore with an owner or a waiter cannot be closed, so a waiter's semaphore
// stays alive while it waits.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/base/handle_table.h"
#include "platform/base/handle_tags.h"
#include "platform/dos/dos.h"

namespace {

struct MutexSem {
    std::condition_variable released;
    TID owner = 0;
    ULONG requests = 0;  // by the owner, not yet released
    ULONG waiters = 0;
};

constexpr ULONG kMaxRequests = 0xFFFF;

std::mutex gLock;

pevrold::platform::HandleTable<MutexSem>& Semaphores() {
    static pevrold::platform::HandleTable<MutexSem> table(pevrold::platform::tags::kMutexSem);
    return table;
}

TID CallingThread() {
    PTIB tib = nullptr;
    DosGetInfoBlocks(&tib, nullptr);
    return tib->tib_ptib2->tib2_ultid;
}

}  // namespace

APIRET DosCreateMutexSem(PCSZ /*pszName*/, PHMTX phmtx, ULONG flAttr, BOOL32 fState) {
    if (phmtx == nullptr || (flAttr & ~DC_SEM_SHARED) != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    auto sem = std::make_unique<MutexSem>();
    if (fState) {
        sem->owner = CallingThread();
        sem->requests = 1;
    }
    std::lock_guard<std::mutex> lock(gLock);
    const HMTX handle = Semaphores().Add(std::move(sem));
    if (handle == 0) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    *phmtx = handle;
    return NO_ERROR;
}

APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout) {
    const TID self = CallingThread();
    std::unique_lock<std::mutex> lock(gLock);
    MutexSem* sem = Semaphores().Find(hmtx);
    if (sem == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    if (sem->owner == self) {
        if (sem->requests == kMaxRequests) {
            return ERROR_TOO_MANY_SEM_REQUESTS;
        }
        ++sem->requests;
        return NO_ERROR;
    }
    auto isFree = [sem] { return sem->owner == 0; };
    ++sem->waiters;
    bool acquired;
    if (ulTimeout == SEM_INDEFINITE_WAIT) {
        sem->released.wait(lock, isFree);
        acquired = true;
    } else {
        acquired = sem->released.wait_for(lock, std::chrono::milliseconds(ulTimeout), isFree);
    }
    --sem->waiters;
    if (!acquired) {
        return ERROR_TIMEOUT;
    }
    sem->owner = self;
    sem->requests = 1;
    return NO_ERROR;
}

APIRET DosReleaseMutexSem(HMTX hmtx) {
    const TID self = CallingThread();
    std::lock_guard<std::mutex> lock(gLock);
    MutexSem* sem = Semaphores().Find(hmtx);
    if (sem == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    if (sem->owner != self) {
        return ERROR_NOT_OWNER;
    }
    if (--sem->requests == 0) {
        sem->owner = 0;
        sem->released.notify_one();
    }
    return NO_ERROR;
}

APIRET DosCloseMutexSem(HMTX hmtx) {
    std::lock_guard<std::mutex> lock(gLock);
    MutexSem* sem = Semaphores().Find(hmtx);
    if (sem == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    if (sem->owner != 0 || sem->waiters != 0) {
        return ERROR_SEM_BUSY;
    }
    Semaphores().Remove(hmtx);
    return NO_ERROR;
}
