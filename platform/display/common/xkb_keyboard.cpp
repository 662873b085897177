/*
 * Turns a key code and the modifier state last reported into the messages a window gets. A host
 * gives a keymap with its state, then reports modifiers and keys; before that, keys post nothing.
 * A press takes the first branch that fits: virtual key, command character under Ctrl or Alt, or
 * text, which goes through the compose sequence and then the conversion to code page 850. What it
 * posted is kept by key code in pressed_, and the release is built from that record, since the
 * state may have changed in between. Losing the focus or changing the keymap empties the record.
 */
#include "platform/display/common/xkb_keyboard.h"

#include <cstdlib>
#include <cstring>

#include "platform/display/common/xkbcommon_library.h"

#include "platform/gpi/codepage850.h"
#include "platform/wm/constants.h"

namespace pevrold::platform::display {
namespace {

// Relies on both ranges being consecutive: F5 is 4 past F1 and gives VK_F1 + 4. F13 and above give
// 0, so they are handled like keys without a virtual key.
USHORT FunctionKey(xkb_keysym_t sym) {
    return sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12 ? static_cast<USHORT>(VK_F1 + (sym - XKB_KEY_F1))
                                                   : 0;
}

// The virtual key of a key symbol; 0 for a key that types a character. Without Num Lock the
// keymap gives the keypad's editing symbols (KP_Home...), with it their digits.
USHORT VirtualKeyOf(xkb_keysym_t sym, bool shift) {
    // Function keys and Tab are answered before this table is searched. The keypad's digits have
    // no row: KP_7 gives 0 and is posted as text, while KP_Home gives VK_HOME.
    static constexpr struct {
        xkb_keysym_t sym;
        USHORT vk;
    } kKeys[] = {
        {XKB_KEY_BackSpace, VK_BACKSPACE},
        {XKB_KEY_Return, VK_NEWLINE},
        {XKB_KEY_KP_Enter, VK_ENTER},
        {XKB_KEY_Escape, VK_ESC},
        {XKB_KEY_space, VK_SPACE},
        {XKB_KEY_Prior, VK_PAGEUP},
        {XKB_KEY_Next, VK_PAGEDOWN},
        {XKB_KEY_End, VK_END},
        {XKB_KEY_Home, VK_HOME},
        {XKB_KEY_Left, VK_LEFT},
        {XKB_KEY_Up, VK_UP},
        {XKB_KEY_Right, VK_RIGHT},
        {XKB_KEY_Down, VK_DOWN},
        {XKB_KEY_Insert, VK_INSERT},
        {XKB_KEY_Delete, VK_DELETE},
        {XKB_KEY_Print, VK_PRINTSCRN},
        {XKB_KEY_Sys_Req, VK_SYSRQ},
        {XKB_KEY_Pause, VK_PAUSE},
        {XKB_KEY_Break, VK_BREAK},
        {XKB_KEY_Caps_Lock, VK_CAPSLOCK},
        {XKB_KEY_Num_Lock, VK_NUMLOCK},
        {XKB_KEY_Scroll_Lock, VK_SCRLLOCK},
        {XKB_KEY_Shift_L, VK_SHIFT},
        {XKB_KEY_Shift_R, VK_SHIFT},
        {XKB_KEY_Control_L, VK_CTRL},
        {XKB_KEY_Control_R, VK_CTRL},
        {XKB_KEY_Alt_L, VK_ALT},
        {XKB_KEY_Alt_R, VK_ALT},
        {XKB_KEY_Meta_L, VK_ALT},
        {XKB_KEY_Meta_R, VK_ALT},
        {XKB_KEY_ISO_Level3_Shift, VK_ALTGRAF},
        {XKB_KEY_Mode_switch, VK_ALTGRAF},
        {XKB_KEY_KP_Home, VK_HOME},
        {XKB_KEY_KP_Left, VK_LEFT},
        {XKB_KEY_KP_Up, VK_UP},
        {XKB_KEY_KP_Right, VK_RIGHT},
        {XKB_KEY_KP_Down, VK_DOWN},
        {XKB_KEY_KP_Prior, VK_PAGEUP},
        {XKB_KEY_KP_Next, VK_PAGEDOWN},
        {XKB_KEY_KP_End, VK_END},
        {XKB_KEY_KP_Insert, VK_INSERT},
        {XKB_KEY_KP_Delete, VK_DELETE},
    };
    if (const USHORT vk = FunctionKey(sym)) {
        return vk;
    }
    // The shift argument decides here, not the symbol, so a keymap that keeps plain Tab at the
    // shifted level still gives Backtab.
    if (sym == XKB_KEY_Tab || sym == XKB_KEY_ISO_Left_Tab) {
        return shift ? VK_BACKTAB : VK_TAB;
    }
    for (const auto& key : kKeys) {
        if (key.sym == sym) {
            return key.vk;
        }
    }
    return 0;
}

// The character a virtual key also stands for.
USHORT CharOfVirtualKey(USHORT vk) {
    // VK_BACKTAB falls to the default: Tab carries a tab character, Shift+Tab carries none. A
    // result of 0 also keeps KC_CHAR out of the message.
    switch (vk) {
        case VK_SPACE:
            return ' ';
        case VK_TAB:
            return '\t';
        case VK_NEWLINE:
        case VK_ENTER:
            return '\r';
        case VK_BACKSPACE:
            return '\b';
        case VK_ESC:
            return 0x1B;
        default:
            return 0;
    }
}

// The flag a modifier key sets.
USHORT FlagOf(USHORT vk) {
    // VK_ALTGRAF gives 0, so pressing AltGr adds neither KC_ALT nor KC_CTRL and the text typed
    // with it is not taken for a command.
    switch (vk) {
        case VK_SHIFT:
            return KC_SHIFT;
        case VK_CTRL:
            return KC_CTRL;
        case VK_ALT:
            return KC_ALT;
        default:
            return 0;
    }
}

bool StartsCompose(xkb_keysym_t sym) {
    return sym == XKB_KEY_Multi_key || (sym >= XKB_KEY_dead_grave && sym <= XKB_KEY_dead_greek);
}

// The locale whose compose table applies, as the C library would choose it for characters.
const char* ComposeLocale() {
    // The first variable that is set and not empty wins: with LC_ALL empty, LC_CTYPE unset and
    // LANG=de_DE.UTF-8, the result is de_DE.UTF-8. The pointer belongs to the environment, so it
    // is to be used at once, not kept.
    for (const char* name : {XkbKeyboard::kComposeLocale, "LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

// The Latin letters and digits at their places on a PC keyboard (X key codes), for command keys
// typed on layouts whose letters are not Latin.
char LatinAt(std::uint32_t keycode) {
    // Each row holds the key code of its first key and the characters that follow in order. Code
    // 54 is 2 past 52 and gives 'c'; code 47, just past the nine letters that start at 38, is in
    // no row and gives 0.
    static constexpr struct {
        std::uint32_t first;
        const char* keys;
    } kRows[] = {{10, "1234567890"}, {24, "qwertyuiop"}, {38, "asdfghjkl"}, {52, "zxcvbnm"}};
    for (const auto& row : kRows) {
        if (keycode >= row.first && keycode < row.first + std::strlen(row.keys)) {
            return row.keys[keycode - row.first];
        }
    }
    return 0;
}

// ASCII only, without the space and DEL. Cyrillic letters and umlauts fail this test, which is
// what sends CommandChar on to the other layouts.
bool Printable(std::uint32_t c) {
    return c > 0x20 && c < 0x7F;
}

// xkbcommon's functions, once the keyboard has a context.
const XkbcommonLibrary& Xkb() {
    // Dereferences without a check, so the library must have loaded. Callers ensure this by
    // testing context_, state_, keymap_ or compose_ first: none of them is set unless Context()
    // succeeded.
    return *LoadXkbcommon();
}

}  // namespace

XkbKeyboard::XkbKeyboard() = default;

XkbKeyboard::~XkbKeyboard() {
    // Without a context no keymap or compose table was ever kept, and the library may not be
    // loaded. With one, the other pointers may still be null, which xkbcommon's unref functions
    // accept.
    if (context_ != nullptr) {
        Xkb().xkb_compose_state_unref(compose_);
        Xkb().xkb_compose_table_unref(composeTable_);
        Xkb().xkb_state_unref(state_);
        Xkb().xkb_keymap_unref(keymap_);
        Xkb().xkb_context_unref(context_);
    }
}

xkb_context* XkbKeyboard::Context() {
    // contextTried_ makes a failure final: later calls return null at once instead of trying to
    // load the library again.
    if (context_ == nullptr && !contextTried_) {
        contextTried_ = true;
        if (LoadXkbcommon() != nullptr) {
            context_ = Xkb().xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        }
    }
    return context_;
}

void XkbKeyboard::SetKeymap(xkb_keymap* keymap, xkb_state* state) {
    if (Context() == nullptr) {
        return;
    }
    // The references held for the previous keymap are given up before the new ones are stored; on
    // the first call both are null.
    Xkb().xkb_state_unref(state_);
    Xkb().xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = state;
    // The records describe keys of the previous keymap. A key still held is now released as one
    // whose press was not seen.
    pressed_.clear();
    // Only the progress of a sequence is dropped. The table depends on the locale, not on the
    // keymap, so it stays.
    if (compose_ != nullptr) {
        Xkb().xkb_compose_state_reset(compose_);
    }
}

void XkbKeyboard::UpdateModifiers(std::uint32_t depressed, std::uint32_t latched,
                                  std::uint32_t locked, std::uint32_t group) {
    if (state_ != nullptr) {
        // The host reports one group that already combines its parts, so it goes in as the locked
        // layout and the other two layout arguments stay 0.
        Xkb().xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
    }
}

USHORT XkbKeyboard::ModifierFlags() const {
    if (state_ == nullptr) {
        return 0;
    }
    auto active = [&](const char* name) {
        // The call gives -1 for a modifier the keymap does not have, so the comparison with 0
        // counts that as not held. The effective state covers held, latched and locked modifiers
        // alike.
        return Xkb().xkb_state_mod_name_is_active(state_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    USHORT flags = 0;
    flags |= active(XKB_MOD_NAME_SHIFT) ? KC_SHIFT : 0;
    flags |= active(XKB_MOD_NAME_CTRL) ? KC_CTRL : 0;
    flags |= active(XKB_MOD_NAME_ALT) ? KC_ALT : 0;
    return flags;
}

std::vector<PmKey> XkbKeyboard::Key(std::uint32_t keycode, KeyAction action) {
    if (state_ == nullptr) {
        return {};
    }
    switch (action) {
        case KeyAction::Press:
            // A second press without a release between counts as a repeat, which serves hosts that
            // report repeats as plain presses.
            return Press(keycode, pressed_.contains(keycode));
        case KeyAction::Repeat:
            return Press(keycode, true);
        case KeyAction::Release:
            return Release(keycode);
    }
    return {};
}

std::vector<PmKey> XkbKeyboard::Press(std::uint32_t keycode, bool repeat) {
    const xkb_keysym_t sym = Xkb().xkb_state_key_get_one_sym(state_, keycode);
    USHORT modifiers = ModifierFlags();
    const USHORT prevDown = repeat ? KC_PREVDOWN : 0;
    // Tested before Ctrl and Alt, so Ctrl+F4 or Alt+Space posts its virtual key with the flag
    // rather than going through CommandChar.
    if (const USHORT vk = VirtualKeyOf(sym, (modifiers & KC_SHIFT) != 0)) {
        // The host changes its modifiers after it reports their keys: a modifier's own press
        // already carries its flag.
        modifiers |= FlagOf(vk);
        // Modifiers and the two locks leave a sequence running, because a key inside it may need
        // them: a dead key, then Shift, then A must still reach the table as a capital.
        if (compose_ != nullptr && vk != VK_SHIFT && vk != VK_CTRL && vk != VK_ALT &&
            vk != VK_ALTGRAF && vk != VK_CAPSLOCK && vk != VK_NUMLOCK) {
            Xkb().xkb_compose_state_reset(compose_);  // an editing key ends a sequence
        }
        const USHORT ch = CharOfVirtualKey(vk);
        pressed_[keycode] = Pressed{vk, ch, modifiers};
        return {PmKey{
            static_cast<USHORT>(KC_VIRTUALKEY | (ch != 0 ? KC_CHAR : 0) | modifiers | prevDown), 1,
            0, ch, vk}};
    }
    // Reached only by keys without a virtual key. The text the keymap would give is not used here,
    // since under Ctrl it may be a control character.
    if ((modifiers & (KC_CTRL | KC_ALT)) != 0) {
        const auto ch = static_cast<USHORT>(CommandChar(keycode));
        // Nothing is recorded either, so the release finds no entry and posts nothing. Ctrl with
        // the German o umlaut (key code 47) ends here: the letter is not ASCII and LatinAt has no
        // character for that place.
        if (ch == 0) {
            return {};
        }
        pressed_[keycode] = Pressed{0, ch, modifiers};
        return {PmKey{static_cast<USHORT>(KC_CHAR | modifiers | prevDown), 1, 0, ch, 0}};
    }
    char utf8[64] = {};
    Xkb().xkb_state_key_get_utf8(state_, keycode, utf8, sizeof utf8);
    std::string text = utf8;
    // Recorded before Compose runs, with character 0: if the key is swallowed by a sequence, its
    // release finds this empty record and posts nothing. References into a std::map stay valid, so
    // the loop below can still fill in the character.
    Pressed& pressed = pressed_[keycode];
    pressed = Pressed{0, 0, static_cast<USHORT>(modifiers & KC_SHIFT)};
    // Repeats skip the sequence, or a key held down would be fed to the table several times.
    if (!repeat && !Compose(sym, text)) {
        return {};
    }
    std::vector<PmKey> keys;
    const auto flags = static_cast<USHORT>(KC_CHAR | pressed.modifiers | prevDown);
    // The bytes are read as unsigned char because code page 850 uses the upper half: o umlaut is
    // 0x94, which a signed char would turn into a negative number. Text that converts to several
    // bytes posts one message for each.
    for (unsigned char c : gpi::Utf8ToCp850(text, nullptr)) {
        if (c < 0x20) {
            continue;  // control characters come from their virtual keys
        }
        keys.push_back(PmKey{flags, 1, 0, c, 0});
        pressed.ch = c;  // its release repeats the last character
    }
    return keys;
}

std::vector<PmKey> XkbKeyboard::Release(std::uint32_t keycode) {
    // The state still includes a modifier that is just being released, so its own flag is taken
    // out: releasing Shift alone posts no KC_SHIFT. Other modifiers still held keep theirs.
    USHORT modifiers =
        ModifierFlags() &
        ~FlagOf(VirtualKeyOf(Xkb().xkb_state_key_get_one_sym(state_, keycode), false));
    Pressed was;
    if (auto it = pressed_.find(keycode); it != pressed_.end()) {
        was = it->second;
        pressed_.erase(it);
        // The record tells a text key from a command key. An 'a' typed plainly and released after
        // Ctrl went down posts no KC_CTRL, while 'c' pressed with Ctrl keeps its character even if
        // Ctrl is released first.
        if (was.vk == 0 && (was.modifiers & (KC_CTRL | KC_ALT)) == 0) {
            modifiers &= KC_SHIFT;  // a text key's AltGr was no command
        }
    } else {
        // Pressed before the window had the keyboard: only a virtual key is known. Alt is left
        // out: its release alone would enter the menu, after Alt+Tab into the window.
        was.vk = VirtualKeyOf(Xkb().xkb_state_key_get_one_sym(state_, keycode), false);
        was.ch = CharOfVirtualKey(was.vk);
        if (was.vk == VK_ALT) {
            return {};
        }
    }
    // Covers keys swallowed by a sequence, characters code page 850 lacks, and text keys whose
    // press was not seen.
    if (was.vk == 0 && was.ch == 0) {
        return {};
    }
    const auto flags =
        static_cast<USHORT>(KC_KEYUP | KC_PREVDOWN | (was.vk != 0 ? KC_VIRTUALKEY : 0) |
                            (was.ch != 0 ? KC_CHAR : 0) | modifiers);
    return {PmKey{flags, 1, 0, was.ch, was.vk}};
}

bool XkbKeyboard::Compose(std::uint32_t keysym, std::string& text) {
    // The key that causes the load is also fed below, so it counts as the first of its sequence.
    // Once the state exists, plain letters are fed too, since a Multi key sequence consists of
    // them.
    if (compose_ == nullptr && StartsCompose(keysym)) {
        LoadCompose();
    }
    if (compose_ == nullptr ||
        Xkb().xkb_compose_state_feed(compose_, keysym) == XKB_COMPOSE_FEED_IGNORED) {
        return true;
    }
    // For German circumflex then a, the first key gives COMPOSING and posts nothing, and the
    // second gives COMPOSED and replaces "a" with the accented letter. A letter outside a sequence
    // gives NOTHING and keeps its own text.
    switch (Xkb().xkb_compose_state_get_status(compose_)) {
        case XKB_COMPOSE_COMPOSING:
            return false;
        case XKB_COMPOSE_COMPOSED: {
            char utf8[64] = {};
            Xkb().xkb_compose_state_get_utf8(compose_, utf8, sizeof utf8);
            Xkb().xkb_compose_state_reset(compose_);
            text = utf8;
            return true;
        }
        // The key that broke the sequence is dropped with it: after circumflex and x, only the
        // next x is typed.
        case XKB_COMPOSE_CANCELLED:
            Xkb().xkb_compose_state_reset(compose_);
            return false;
        case XKB_COMPOSE_NOTHING:
        default:
            return true;
    }
}

// Built once, at the first key that starts a sequence. Without a table for the locale (an
// unusual name, a minimal system) dead keys type what the keymap gives them, and nothing else
// changes.
void XkbKeyboard::LoadCompose() {
    if (composeTried_ || Context() == nullptr) {
        return;
    }
    // Set before the attempt, so a locale without a table is not looked up again at each dead key.
    composeTried_ = true;
    composeTable_ = Xkb().xkb_compose_table_new_from_locale(context_, ComposeLocale(),
                                                            XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (composeTable_ != nullptr) {
        compose_ = Xkb().xkb_compose_state_new(composeTable_, XKB_COMPOSE_STATE_NO_FLAGS);
    }
}

// The character of a key pressed with Ctrl or Alt: what the key shows unshifted in the current
// layout, or the Latin letter or digit another layout, or a PC keyboard, has at the same place.
std::uint32_t XkbKeyboard::CommandChar(std::uint32_t keycode) const {
    const xkb_layout_index_t current = Xkb().xkb_state_key_get_layout(state_, keycode);
    const xkb_layout_index_t layouts = Xkb().xkb_keymap_num_layouts_for_key(keymap_, keycode);
    // Step 0 is the current layout and steps 1 to n are layouts 0 to n-1, hence the <= and the
    // skip of the current one. With layouts us,ru and ru active, step 0 finds a Cyrillic letter
    // and step 1 finds 'a' in layout 0.
    for (xkb_layout_index_t i = 0; i <= layouts; ++i) {
        const xkb_layout_index_t layout = i == 0 ? current : i - 1;
        if (i > 0 && layout == current) {
            continue;
        }
        const xkb_keysym_t* syms = nullptr;
        // Level 0 is the unshifted level, which is why Ctrl+Shift+C gives 'c'. Keys with no symbol
        // or several at that level are passed over.
        if (Xkb().xkb_keymap_key_get_syms_by_level(keymap_, keycode, layout, 0, &syms) == 1) {
            const std::uint32_t c = Xkb().xkb_keysym_to_utf32(syms[0]);
            // The current layout may give any printable ASCII character, such as a semicolon; the
            // others only lower-case letters and digits, so that their punctuation does not stand
            // in for a key that shows something else.
            if (Printable(c) && (i == 0 || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
                return c;
            }
        }
    }
    return static_cast<unsigned char>(LatinAt(keycode));
}

XKeyName XkbKeyboard::NameOf(std::uint32_t keycode) const {
    XKeyName name;
    if (state_ == nullptr) {
        return name;
    }
    name.keysym = Xkb().xkb_state_key_get_one_sym(state_, keycode);
    // The low eight bits are X's core modifiers, Shift being 1 and Control 4, so both held give 5.
    // Higher bits are xkbcommon's virtual modifiers, which X's mask does not have.
    const auto mods = static_cast<unsigned>(
        Xkb().xkb_state_serialize_mods(state_, XKB_STATE_MODS_EFFECTIVE) & 0xFF);
    name.modifiers = mods;
    const std::uint32_t c = Xkb().xkb_keysym_to_utf32(name.keysym);
    // Control characters, DEL and 0x80 to 0x9F are named instead of typed: Tab converts to 9 and
    // so gives "Tab". Symbols without a character convert to 0 and are named too, such as
    // "Insert".
    if (c >= 0x20 && c != 0x7F && (c < 0x80 || c > 0x9F)) {
        char utf8[8] = {};
        Xkb().xkb_keysym_to_utf8(name.keysym, utf8, sizeof utf8);
        name.text = utf8;
    } else {
        char text[64] = {};
        Xkb().xkb_keysym_get_name(name.keysym, text, sizeof text);
        name.text = text;
    }
    return name;
}

bool XkbKeyboard::Repeats(std::uint32_t keycode) const {
    // The null test comes first because the library may not be loaded while there is no keymap.
    return keymap_ != nullptr && Xkb().xkb_keymap_key_repeats(keymap_, keycode) != 0;
}

void XkbKeyboard::FocusLost() {
    // Later releases take the path for an unseen press: text keys and Alt post nothing, while
    // Shift or an arrow key still posts its release. The modifier state stays as the host last
    // reported it.
    pressed_.clear();
    if (compose_ != nullptr) {
        Xkb().xkb_compose_state_reset(compose_);
    }
}

}  // namespace pevrold::platform::display
