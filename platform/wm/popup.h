// A popup and what it was opened against: a menu's submenu shown beside the item it belongs to.
//
// The window system places a popup on its desktop, as it places every top-level window. A host
// that decides where windows go (a Wayland compositor) cannot be given a desktop point: it
// places a popup only relative to the surface it opens from. So the window manager keeps with
// each popup what it was opened against (the request), and a display reads it when it shows the
// window: the X display makes a window with a request one that the window manager leaves alone,
// and grabs for it as it asks; a Wayland display would turn it into a positioner.
#pragma once

#include <optional>

#include "platform/base/types.h"
#include "platform/wm/popup_request.h"

namespace pevrold::platform::wm {

// Shows `popup` (a hidden top-level window) cx by cy against its anchor, at the top of the
// z-order, and keeps the request with the window until it is destroyed (a request given again
// replaces the one before).
//
// Where the window system places windows (the display does not place them, or there is no
// display) it keeps the popup within the work area (work_area.h), as a compositor would: a popup
// that would leave it on its own side of the anchor opens on the other side when flip allows and
// it fits there whole; what is still outside then slides in when slide allows, along the anchor
// (and over it only when it fits on neither side), its top left corner kept inside when it is
// larger than the area. Where the host places windows nothing is clamped: the desktop there is
// fiction, and the host positions the popup and reports back (PopupShownAt).
//
// FALSE, and nothing shown or kept, for a window that is not a top-level one and for an owner
// that is not a top-level window.
bool OpenPopup(HWND popup, const PopupRequest& request, LONG cx, LONG cy);

// The request a popup was opened with; nullopt for any other window (and after it is destroyed).
std::optional<PopupRequest> PopupRequestOf(HWND popup);

// The host showed the popup elsewhere than asked (a compositor's constraints): its lower left
// corner is at `origin` in the owner's window coordinates. Moves it there on the window system's
// desktop, without changing its size or z-order. It is a report, not a request: the window
// system tells no host of a move, and the host that reported it takes the new place for the one
// it already shows. Nothing for a window opened without a request, or whose owner has gone.
void PopupShownAt(HWND popup, POINTL origin);

}  // namespace pevrold::platform::wm
