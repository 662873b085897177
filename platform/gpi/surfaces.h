// The surfaces of top-level windows, for displays: each holds the window's pels as painted, and
// what changed since the display last showed it.
#pragma once

#include <functional>

#include "platform/base/types.h"
#include "platform/gpi/raster.h"

namespace pevrold::platform::gpi {

// Calls use with the window's surface under the graphics lock (no window-manager call may be made
// inside); false when the window has none yet.
bool WithSurface(HWND top, const std::function<void(Surface&)>& use);

// Forgets the surface of a window that is gone.
void DropSurface(HWND top);

}  // namespace pevrold::platform::gpi
