/*
 * Fills one static table with functions looked up by name in a shared object, and hands out either
 * the whole table or null. A caller that gets a table can use every pointer in it unchecked.
 */
#include "platform/display/x11/keyboard_library.h"

#include "platform/base/shared_library.h"

namespace pevrold::platform::x11 {
namespace {

KeyboardLibrary* Load() {
    static KeyboardLibrary library;
    // The XKEYBOARD requests come with it: xkbcommon-x11 is built on them.
    void* so = LoadSharedLibrary("libxkbcommon-x11.so.0");
    KeyboardLibrary& l = library;
    // The chain stops at the first name not found, so a partly filled table stays private to Load.
    const bool found =
        FindFunction(so, "xkb_x11_setup_xkb_extension", l.xkb_x11_setup_xkb_extension) &&
        FindFunction(so, "xkb_x11_get_core_keyboard_device_id",
                     l.xkb_x11_get_core_keyboard_device_id) &&
        FindFunction(so, "xkb_x11_keymap_new_from_device", l.xkb_x11_keymap_new_from_device) &&
        FindFunction(so, "xkb_x11_state_new_from_device", l.xkb_x11_state_new_from_device) &&
        FindFunction(so, "xcb_xkb_per_client_flags", l.xcb_xkb_per_client_flags) &&
        FindFunction(so, "xcb_xkb_select_events", l.xcb_xkb_select_events) &&
        FindFunction(so, "xcb_xkb_bell", l.xcb_xkb_bell);
    return found ? &library : nullptr;
}

}  // namespace

const KeyboardLibrary* LoadKeyboardLibrary() {
    // Load runs once even when several threads arrive together; a null result is kept too and not
    // retried.
    static const KeyboardLibrary* const library = Load();
    return library;
}

}  // namespace pevrold::platform::x11
