// Holding one of the framework's process-wide mutex semaphores for a scope.
#pragma once

#include "platform/pm.h"

namespace pevrold::gui {

// An unnamed, unshared mutex semaphore, not owned; 0 when it cannot be made (every request on
// it then fails).
HMTX CreateUnownedMutex();

// Requests the semaphore without time limit; releases it at the end of the scope if it was had.
class LockGuard {
  public:
    explicit LockGuard(HMTX lock)
        : lock_(lock), held_(DosRequestMutexSem(lock, SEM_INDEFINITE_WAIT) == NO_ERROR) {}
    ~LockGuard() {
        if (held_) {
            DosReleaseMutexSem(lock_);
        }
    }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;
    bool Held() const { return held_; }

  private:
    HMTX lock_;
    bool held_;
};

}  // namespace pevrold::gui
