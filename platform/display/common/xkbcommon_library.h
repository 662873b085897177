// xkbcommon, loaded at the first key: the keymap and its compose table serve only keys, so a
// start that has seen none maps neither the library nor what it reads.
#pragma once

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

namespace pevrold::platform::display {

// The functions the keyboard uses, by their own names.
struct XkbcommonLibrary {
    decltype(&::xkb_compose_state_feed) xkb_compose_state_feed;
    decltype(&::xkb_compose_state_get_status) xkb_compose_state_get_status;
    decltype(&::xkb_compose_state_get_utf8) xkb_compose_state_get_utf8;
    decltype(&::xkb_compose_state_new) xkb_compose_state_new;
    decltype(&::xkb_compose_state_reset) xkb_compose_state_reset;
    decltype(&::xkb_compose_state_unref) xkb_compose_state_unref;
    decltype(&::xkb_compose_table_new_from_locale) xkb_compose_table_new_from_locale;
    decltype(&::xkb_compose_table_unref) xkb_compose_table_unref;
    decltype(&::xkb_context_new) xkb_context_new;
    decltype(&::xkb_context_unref) xkb_context_unref;
    decltype(&::xkb_keymap_key_get_syms_by_level) xkb_keymap_key_get_syms_by_level;
    decltype(&::xkb_keymap_key_repeats) xkb_keymap_key_repeats;
    decltype(&::xkb_keymap_new_from_string) xkb_keymap_new_from_string;
    decltype(&::xkb_keymap_num_layouts_for_key) xkb_keymap_num_layouts_for_key;
    decltype(&::xkb_keymap_unref) xkb_keymap_unref;
    decltype(&::xkb_keysym_get_name) xkb_keysym_get_name;
    decltype(&::xkb_keysym_to_utf32) xkb_keysym_to_utf32;
    decltype(&::xkb_keysym_to_utf8) xkb_keysym_to_utf8;
    decltype(&::xkb_state_key_get_layout) xkb_state_key_get_layout;
    decltype(&::xkb_state_key_get_one_sym) xkb_state_key_get_one_sym;
    decltype(&::xkb_state_key_get_utf8) xkb_state_key_get_utf8;
    decltype(&::xkb_state_mod_name_is_active) xkb_state_mod_name_is_active;
    decltype(&::xkb_state_serialize_mods) xkb_state_serialize_mods;
    decltype(&::xkb_state_new) xkb_state_new;
    decltype(&::xkb_state_unref) xkb_state_unref;
    decltype(&::xkb_state_update_mask) xkb_state_update_mask;
};

// The library, loaded on the first call (from any thread); null when it is not installed.
const XkbcommonLibrary* LoadXkbcommon();

}  // namespace pevrold::platform::display
