// What a desktop display asks of a top-level window it shows: its title, whether it is a menu's
// popup, and the desktop's colour around a picture the host made larger.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/types.h"

namespace pevrold::platform::display {

// The window-list title of a window, else its own text, else the name the accessible tree gives
// it (a titleless dialog goes by its first label), in UTF-8.
std::string TitleOf(HWND top);

// Whether a window is a menu's popup (the menu class), which a desktop places and grabs for.
bool IsMenuPopup(HWND hwnd);

// Whether a window with an owner still stands on the desktop as a window of its own: a frame with
// its own minimize or maximize button, which the user minimizes apart from its owner. Dialogs and
// message boxes, which have none, belong to their owner's window on the desktop.
bool HasOwnMinMax(HWND top);

// Whether a window is a frame's title bar, by which the desktop moves its frame.
bool IsTitleBar(HWND hwnd);

// The desktop's colour as 0x00RRGGBB.
std::uint32_t DesktopColour();

}  // namespace pevrold::platform::display
