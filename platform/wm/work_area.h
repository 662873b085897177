// The work area: the part of the screen that top-level windows are placed in and maximized to,
// which is the screen less what the desktop keeps for itself (panels, docks). A display that
// knows it sets it; until then, and after an empty area is set, it is the whole screen
// (SV_CXSCREEN by SV_CYSCREEN).
#pragma once

#include "platform/base/types.h"

namespace pevrold::platform::wm {

void SetWorkArea(const RECTL& area);
RECTL WorkArea();

}  // namespace pevrold::platform::wm
