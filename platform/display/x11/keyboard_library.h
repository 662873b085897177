// XKB on the X connection (xkbcommon-x11 and XCB's XKEYBOARD requests), loaded with the keyboard
// at the first key or the first bell: a start that has seen neither maps none of it.
#pragma once

#include <xkbcommon/xkbcommon-x11.h>

#include "platform/display/x11/xcb_xkb.h"

namespace pevrold::platform::x11 {

// The functions the display uses, by their own names.
struct KeyboardLibrary {
    decltype(&::xkb_x11_setup_xkb_extension) xkb_x11_setup_xkb_extension;
    decltype(&::xkb_x11_get_core_keyboard_device_id) xkb_x11_get_core_keyboard_device_id;
    decltype(&::xkb_x11_keymap_new_from_device) xkb_x11_keymap_new_from_device;
    decltype(&::xkb_x11_state_new_from_device) xkb_x11_state_new_from_device;
    decltype(&::xcb_xkb_per_client_flags) xcb_xkb_per_client_flags;
    decltype(&::xcb_xkb_select_events) xcb_xkb_select_events;
    decltype(&::xcb_xkb_bell) xcb_xkb_bell;
};

// The library, loaded on the first call (from any thread); null when it is not installed.
const KeyboardLibrary* LoadKeyboardLibrary();

}  // namespace pevrold::platform::x11
