// Where a window's pels are: the top-level window whose surface shows it, the window's place in
// that surface, and the part of it that may be drawn.
#pragma once

#include <vector>
#include "platform/base/types.h"

#include "platform/gpi/gpi.h"
#include "platform/gpi/raster.h"

namespace pevrold::platform::wm {

struct Placement {
    HWND top = 0;         // the child of the desktop that holds the window (maybe itself)
    SIZEL topSize{0, 0};  // its size
    POINTL origin{0, 0};  // the window's lower-left corner in the top-level window
    gpi::Region clip;     // in top-level coordinates
};

// False for the desktop, the object window, windows outside the desktop's tree and anything not a
// window. The clip is the window within each of its parents, less its children when it has
// WS_CLIPCHILDREN and the siblings in front of it when it has WS_CLIPSIBLINGS; empty while the
// window or a parent below the top-level window is hidden.
bool QueryPlacement(HWND hwnd, Placement& out);

// The visible children of the desktop, back to front: the windows a display shows.
std::vector<HWND> TopLevelWindows();

// The child of the desktop that holds hwnd (maybe hwnd itself), or 0: for the desktop, the
// object window and the windows under it, and for anything not a window.
HWND TopLevelOf(HWND hwnd);

}  // namespace pevrold::platform::wm
