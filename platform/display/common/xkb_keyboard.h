// The host's keyboard as xkbcommon describes it, turned into the WM_CHAR messages the window
// system posts. X and Wayland both describe keys this way: a keymap (from the X server, or the
// compositor's text), the modifier state the host reports, and key codes; the key symbols are X's
// own, so the names a screen reader's key listeners want need no table of ours.
//
// What a key posts:
// - A key with a virtual key (the editing and function keys, Space, the modifiers themselves)
//   posts it when it goes down, with the character it also stands for (Space, Tab, Enter...).
// - A character key posts the text the keymap gives it at the current level, converted to code
//   page 850; a character the code page lacks is refused (nothing is posted).
// - With Ctrl or Alt held, a character key posts its unshifted character (a letter in lower
//   case; on layouts whose letters are not Latin, the Latin letter at the same place) with KC_CTRL
//   or KC_ALT. AltGr is a shift level for text, never a command.
// - Dead keys and the Multi key start compose sequences; the table is built at the first key
//   that starts one (it costs several milliseconds), for the locale of LC_ALL, LC_CTYPE or LANG.
//   The keys of a sequence post nothing until it gives its character; a sequence the table does
//   not know is dropped whole.
// - A release repeats what its press posted, with KC_KEYUP | KC_PREVDOWN; a key pressed again
//   while down (the host's repeat) posts with KC_PREVDOWN.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/base/types.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_table;
struct xkb_compose_state;

namespace pevrold::platform::display {

struct PmKey {
    USHORT flags = 0;
    UCHAR repeat = 1;
    UCHAR scan = 0;
    USHORT ch = 0;
    USHORT vk = 0;
    bool operator==(const PmKey&) const = default;
};

enum class KeyAction { Press, Repeat, Release };

// A key as X names it, for listeners that watch keys the X way (the accessibility bridge's).
struct XKeyName {
    std::uint32_t keysym = 0;
    unsigned modifiers = 0;  // X's modifier mask: ShiftMask 1, LockMask 2, ControlMask 4...
    std::string text;        // UTF-8: what the key types, or its name for one that types none
};

class XkbKeyboard {
  public:
    XkbKeyboard();
    ~XkbKeyboard();
    XkbKeyboard(const XkbKeyboard&) = delete;
    XkbKeyboard& operator=(const XkbKeyboard&) = delete;

    // The context keymaps are made in, made (and xkbcommon loaded) on the first call; null when
    // xkbcommon cannot be loaded.
    xkb_context* Context();
    // Takes the keymap and its state (one reference of each), for a new keyboard or layout.
    void SetKeymap(xkb_keymap* keymap, xkb_state* state);
    bool HasKeymap() const { return state_ != nullptr; }
    // The modifiers and group the host reports.
    void UpdateModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                         std::uint32_t group);

    // What to post for a key (X key code: the evdev code plus 8).
    std::vector<PmKey> Key(std::uint32_t keycode, KeyAction action);
    // The key as the accessibility bridge's listeners see it, in the current state.
    XKeyName NameOf(std::uint32_t keycode) const;
    // Whether the keymap lets the key repeat (modifiers do not), for hosts that repeat keys
    // themselves.
    bool Repeats(std::uint32_t keycode) const;
    // KC_SHIFT, KC_CTRL and KC_ALT as they are held now.
    USHORT ModifierFlags() const;

    // The keyboard went to another window: keys held are forgotten (their releases, which may
    // come, post nothing) and a compose sequence ends.
    void FocusLost();
    // Forgets that one key is down.
    void Forget(std::uint32_t keycode) { pressed_.erase(keycode); }

    // Environment variable of tests: the locale of the compose table, before LC_ALL and the rest.
    static constexpr char kComposeLocale[] = "PEVROLD_COMPOSE_LOCALE";
    // Whether the compose table has been built (it is built on first need only).
    bool ComposeLoaded() const { return composeTable_ != nullptr; }

  private:
    struct Pressed {
        USHORT vk = 0;
        USHORT ch = 0;
        USHORT modifiers = 0;
    };

    std::vector<PmKey> Press(std::uint32_t keycode, bool repeat);
    std::vector<PmKey> Release(std::uint32_t keycode);
    // The text of a press after the compose sequence, if any, has seen it; false when the key
    // belongs to an unfinished or cancelled sequence and posts nothing.
    bool Compose(std::uint32_t keysym, std::string& text);
    void LoadCompose();
    std::uint32_t CommandChar(std::uint32_t keycode) const;

    xkb_context* context_ = nullptr;
    bool contextTried_ = false;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    xkb_compose_table* composeTable_ = nullptr;
    xkb_compose_state* compose_ = nullptr;
    bool composeTried_ = false;
    std::map<std::uint32_t, Pressed> pressed_;  // what each key held down posted
};

}  // namespace pevrold::platform::display
