/*
 * Creates the semaphores that LockGuard holds, folding any error code into handle 0.
 */
#include "gui/app/lock_guard.h"

namespace pevrold::gui {

HMTX CreateUnownedMutex() {
    HMTX lock = 0;
    return DosCreateMutexSem(nullptr, &lock, 0, FALSE) == NO_ERROR ? lock : 0;
}

}  // namespace pevrold::gui
