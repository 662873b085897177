// A window moved or sized from the keyboard: the frame's tracking (WM_TRACKFRAME), in which the
// window itself is the tracking rectangle, and whether the host lets the window system do it.
#pragma once

#include "platform/wm/wm.h"

namespace pevrold::platform::wm {

// Whether the host decides where top-level windows go (the installed display says so): then
// no window is tracked, and the system menu greys Move and Size.
bool HostPlacesWindows();

// Tracks info.rclTrack (in the parent's coordinates) as WinTrackRect does, with the window
// itself shown there at every step, moved and sized. Escape puts it back where it was. TRUE when
// the new place is kept; FALSE when cancelled, when the window went meanwhile, and when the host
// places windows.
BOOL TrackWindow(HWND hwnd, TRACKINFO& info);

}  // namespace pevrold::platform::wm
