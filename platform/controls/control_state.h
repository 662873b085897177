// The state a standard control keeps for each of its windows: an object of the control's own
// type, made at WM_CREATE and deleted at WM_DESTROY, whose pointer sits in the window word
// kControlDataIndex.
#pragma once

#include "platform/base/types.h"
#include "platform/controls/control_procs.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {

// The control's state, or nullptr before WM_CREATE has set it and after WM_DESTROY has cleared
// it. T must be the type the control's own procedure put there.
template <class T>
T* ControlStateOf(HWND hwnd) {
    return static_cast<T*>(WinQueryWindowPtr(hwnd, kControlDataIndex));
}

}  // namespace pevrold::platform::controls
