/*
 * Loads xkbcommon at run time and offers its functions as a table of pointers, so the program can
 * start on a system without the library. The first call does the loading and later calls return
 * the same result, which is either a complete table or null.
 */
#include "platform/display/common/xkbcommon_library.h"

#include "platform/base/shared_library.h"

namespace pevrold::platform::display {
namespace {

XkbcommonLibrary* Load() {
    // Static because the returned pointer is used for the rest of the program.
    static XkbcommonLibrary library;
    void* so = LoadSharedLibrary("libxkbcommon.so.0");
    XkbcommonLibrary& l = library;
    // The chain stops at the first function not found. The table may then be partly filled, but it
    // is not handed out, so callers need to check only the one pointer. A function added to
    // XkbcommonLibrary needs its own line here, or its pointer is never looked up.
    const bool found =
        FindFunction(so, "xkb_compose_state_feed", l.xkb_compose_state_feed) &&
        FindFunction(so, "xkb_compose_state_get_status", l.xkb_compose_state_get_status) &&
        FindFunction(so, "xkb_compose_state_get_utf8", l.xkb_compose_state_get_utf8) &&
        FindFunction(so, "xkb_compose_state_new", l.xkb_compose_state_new) &&
        FindFunction(so, "xkb_compose_state_reset", l.xkb_compose_state_reset) &&
        FindFunction(so, "xkb_compose_state_unref", l.xkb_compose_state_unref) &&
        FindFunction(so, "xkb_compose_table_new_from_locale",
                     l.xkb_compose_table_new_from_locale) &&
        FindFunction(so, "xkb_compose_table_unref", l.xkb_compose_table_unref) &&
        FindFunction(so, "xkb_context_new", l.xkb_context_new) &&
        FindFunction(so, "xkb_context_unref", l.xkb_context_unref) &&
        FindFunction(so, "xkb_keymap_key_get_syms_by_level", l.xkb_keymap_key_get_syms_by_level) &&
        FindFunction(so, "xkb_keymap_key_repeats", l.xkb_keymap_key_repeats) &&
        FindFunction(so, "xkb_keymap_new_from_string", l.xkb_keymap_new_from_string) &&
        FindFunction(so, "xkb_keymap_num_layouts_for_key", l.xkb_keymap_num_layouts_for_key) &&
        FindFunction(so, "xkb_keymap_unref", l.xkb_keymap_unref) &&
        FindFunction(so, "xkb_keysym_get_name", l.xkb_keysym_get_name) &&
        FindFunction(so, "xkb_keysym_to_utf32", l.xkb_keysym_to_utf32) &&
        FindFunction(so, "xkb_keysym_to_utf8", l.xkb_keysym_to_utf8) &&
        FindFunction(so, "xkb_state_key_get_layout", l.xkb_state_key_get_layout) &&
        FindFunction(so, "xkb_state_key_get_one_sym", l.xkb_state_key_get_one_sym) &&
        FindFunction(so, "xkb_state_key_get_utf8", l.xkb_state_key_get_utf8) &&
        FindFunction(so, "xkb_state_mod_name_is_active", l.xkb_state_mod_name_is_active) &&
        FindFunction(so, "xkb_state_serialize_mods", l.xkb_state_serialize_mods) &&
        FindFunction(so, "xkb_state_new", l.xkb_state_new) &&
        FindFunction(so, "xkb_state_unref", l.xkb_state_unref) &&
        FindFunction(so, "xkb_state_update_mask", l.xkb_state_update_mask);
    return found ? &library : nullptr;
}

}  // namespace

const XkbcommonLibrary* LoadXkbcommon() {
    // A local static is initialized once, even when several threads make the first call together.
    // A failure is kept like a success: null stays null until the program ends.
    static const XkbcommonLibrary* const library = Load();
    return library;
}

}  // namespace pevrold::platform::display
