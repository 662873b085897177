// Test support without GoogleTest: the count of the desktop's top-level windows, which a test or
// the soak compares before and after a program runs.
#pragma once

#include "platform/pm.h"

namespace pevrold::testing {

// The top-level windows of the desktop, visible or not.
inline int TopLevelWindowCount() {
    int count = 0;
    const HENUM windows = WinBeginEnumWindows(HWND_DESKTOP);
    while (WinGetNextWindow(windows) != 0) {
        ++count;
    }
    WinEndEnumWindows(windows);
    return count;
}

}  // namespace pevrold::testing
