// What a popup was opened against (popup.h shows and places popups): the types alone, which the
// window record keeps.
#pragma once

#include "platform/base/types.h"

namespace pevrold::platform::wm {

// Which way a popup opens from its anchor.
enum class PopupSide {
    Below,  // under the anchor, left edges aligned (a bar's submenu)
    Right,  // beside it, top edges aligned (a popup's submenu)
};

struct PopupRequest {
    // The top-level window it opens from: the frame a menu bar or system menu lies in, or the
    // popup it is a submenu of.
    HWND owner = 0;
    // What it opens against (the item), in the owner's window coordinates (origin lower left, as
    // everywhere in the window system).
    RECTL anchor{};
    PopupSide side = PopupSide::Below;
    // May open on the other side of the anchor where there is no room (above instead of below,
    // left instead of right).
    bool flip = true;
    // May slide along the anchor to stay within the work area.
    bool slide = true;
    // Takes the pointer and keyboard while open (a click elsewhere closes it).
    bool grab = true;
};

}  // namespace pevrold::platform::wm
