/*
 * Checks the messages posted for strokes on real keymaps of several layouts, with a small host
 * simulated in the test. The host keeps a modifier state of its own, sends each stroke to the
 * keyboard under test and only then reports the changed modifiers, as the code under test expects.
 * One table-driven test covers the meaning of keys; the others cover when the compose table is
 * built, what a focus change forgets, and the names given to key listeners. The fixture fixes the
 * compose locale, so the results do not depend on the locale of the machine.
 */
#include "platform/display/common/xkb_keyboard.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/wm/constants.h"

namespace {

using pevrold::platform::display::KeyAction;
using pevrold::platform::display::PmKey;
using pevrold::platform::display::XkbKeyboard;

// Releases carry both bits, because a key that goes up was down before.
constexpr USHORT kUp = KC_KEYUP | KC_PREVDOWN;

// Fills in the repeat count 1 and scan code 0 that the keyboard puts into its messages, so cases
// state only flags, character and virtual key.
PmKey Key(USHORT flags, USHORT ch, USHORT vk = 0) {
    return PmKey{flags, 1, 0, ch, vk};
}

// One line per message in hexadecimal, for failure output: a letter pressed and released shows as
// two lines that differ in their flags.
std::string Describe(const std::vector<PmKey>& keys) {
    std::string text;
    char line[80];
    for (const PmKey& k : keys) {
        std::snprintf(line, sizeof line, "  flags %04X ch %02X vk %02X\n", k.flags, k.ch, k.vk);
        text += line;
    }
    return text;
}

// A keyboard of the layout given, fed as a host feeds it: the host keeps the modifier state
// (here a state of the test's own, as the X server or compositor keeps theirs) and reports it
// before each key.
class Keyboard {
  public:
    // The layout, variant and options are those of setxkbmap, so "compose:ralt" makes the right
    // Alt the Multi key. If the keymap cannot be built, host_ stays null and ok() is false; Keys
    // must not be called then.
    Keyboard(const char* layout, const char* variant = "", const char* options = "") {
        const xkb_rule_names names{"evdev", "pc105", layout, variant, options};
        xkb_keymap* keymap =
            xkb_keymap_new_from_names(keyboard_.Context(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (keymap == nullptr) {
            return;
        }
        host_ = xkb_state_new(keymap);
        // The keyboard takes over the keymap reference and the second state. host_ remains usable
        // because an xkb state holds its own reference to its keymap.
        keyboard_.SetKeymap(keymap, xkb_state_new(keymap));
    }
    ~Keyboard() { xkb_state_unref(host_); }
    bool ok() const { return host_ != nullptr; }
    XkbKeyboard& keyboard() { return keyboard_; }

    // Keys by their keymap names (AC01 is the key of "a" on a US keyboard), each with a press
    // ("+NAME"), release ("-NAME") or repeat ("*NAME").
    std::vector<PmKey> Keys(const std::vector<std::string>& strokes) {
        std::vector<PmKey> posted;
        for (const std::string& stroke : strokes) {
            // The first character of a stroke is its action, so the name starts one further:
            // "+AC01" looks up "AC01".
            const xkb_keycode_t code =
                xkb_keymap_key_by_name(xkb_state_get_keymap(host_), stroke.c_str() + 1);
            EXPECT_NE(code, XKB_KEYCODE_INVALID) << stroke;
            const KeyAction action = stroke[0] == '+'   ? KeyAction::Press
                                     : stroke[0] == '*' ? KeyAction::Repeat
                                                        : KeyAction::Release;
            // The key is handled before the modifiers change, as in X and Wayland. The press of
            // Shift is therefore seen with Shift not yet active, and its release with Shift still
            // active, which the flags in the cases below depend on.
            for (const PmKey& key : keyboard_.Key(code, action)) {
                posted.push_back(key);
            }
            // A repeat moves no key, so the host's state and its report stay as they are.
            if (action != KeyAction::Repeat) {
                xkb_state_update_key(host_, code,
                                     action == KeyAction::Press ? XKB_KEY_DOWN : XKB_KEY_UP);
                // The three modifier parts are reported separately but the layout only as its
                // effective value, matching the single group the keyboard takes.
                keyboard_.UpdateModifiers(
                    xkb_state_serialize_mods(host_, XKB_STATE_MODS_DEPRESSED),
                    xkb_state_serialize_mods(host_, XKB_STATE_MODS_LATCHED),
                    xkb_state_serialize_mods(host_, XKB_STATE_MODS_LOCKED),
                    xkb_state_serialize_layout(host_, XKB_STATE_LAYOUT_EFFECTIVE));
            }
        }
        return posted;
    }

  private:
    XkbKeyboard keyboard_;
    xkb_state* host_ = nullptr;
};

// One row of the table: the keymap to build, the strokes to send, and the complete list of
// messages expected for them in order.
struct KeyCase {
    const char* name;
    const char* layout;
    const char* variant;
    const char* options;
    std::vector<std::string> strokes;
    std::vector<PmKey> expected;
};

class XkbKeyboardTest : public ::testing::Test {
  protected:
    // This variable is read before LC_ALL, LC_CTYPE and LANG, so the sequences below work even
    // where the tests run in a locale without a compose table. It must be set before the first
    // dead key, because the table is looked up only once per keyboard.
    void SetUp() override { setenv(XkbKeyboard::kComposeLocale, "en_US.UTF-8", 1); }
    // Removed again so that the setting does not reach other tests of the same process.
    void TearDown() override { unsetenv(XkbKeyboard::kComposeLocale); }
};

TEST_F(XkbKeyboardTest, PostsWhatEachKeyMeans) {
    // Cases may end with keys still down, as only the listed strokes count. In the compose cases
    // the expected list is shorter than the strokes: circumflex down and up post nothing, then a
    // posts 0x83 down and up. In the US international case Shift's own messages still appear,
    // since it is a virtual key and does not end the sequence. The Russian letter posts neither
    // press nor release, while the same key with Alt gives 'a' from its place on the keyboard.
    const KeyCase cases[] = {
        {"a letter posts its character; its release repeats it",
         "us",
         "",
         "",
         {"+AC01", "-AC01"},
         {Key(KC_CHAR, 'a'), Key(KC_CHAR | kUp, 'a')}},
        {"Shift gives the capital, and is a virtual key itself",
         "us",
         "",
         "",
         {"+LFSH", "+AC01", "-AC01", "-LFSH"},
         {Key(KC_VIRTUALKEY | KC_SHIFT, 0, VK_SHIFT), Key(KC_CHAR | KC_SHIFT, 'A'),
          Key(KC_CHAR | KC_SHIFT | kUp, 'A'), Key(KC_VIRTUALKEY | kUp, 0, VK_SHIFT)}},
        {"Ctrl+C is the command character, unshifted, with Ctrl",
         "us",
         "",
         "",
         {"+LCTL", "+AB03", "-AB03", "-LCTL"},
         {Key(KC_VIRTUALKEY | KC_CTRL, 0, VK_CTRL), Key(KC_CHAR | KC_CTRL, 'c'),
          Key(KC_CHAR | KC_CTRL | kUp, 'c'), Key(KC_VIRTUALKEY | kUp, 0, VK_CTRL)}},
        {"Ctrl+Shift+C keeps the lower case with both flags",
         "us",
         "",
         "",
         {"+LCTL", "+LFSH", "+AB03"},
         {Key(KC_VIRTUALKEY | KC_CTRL, 0, VK_CTRL),
          Key(KC_VIRTUALKEY | KC_CTRL | KC_SHIFT, 0, VK_SHIFT),
          Key(KC_CHAR | KC_CTRL | KC_SHIFT, 'c')}},
        {"Tab and Shift+Tab (ISO_Left_Tab) are Tab and Backtab",
         "us",
         "",
         "",
         {"+TAB", "-TAB", "+LFSH", "+TAB"},
         {Key(KC_VIRTUALKEY | KC_CHAR, '\t', VK_TAB),
          Key(KC_VIRTUALKEY | KC_CHAR | kUp, '\t', VK_TAB),
          Key(KC_VIRTUALKEY | KC_SHIFT, 0, VK_SHIFT),
          Key(KC_VIRTUALKEY | KC_SHIFT, 0, VK_BACKTAB)}},
        {"Return is a new line, the keypad's Enter is Enter, both carry a carriage return",
         "us",
         "",
         "",
         {"+RTRN", "+KPEN"},
         {Key(KC_VIRTUALKEY | KC_CHAR, '\r', VK_NEWLINE),
          Key(KC_VIRTUALKEY | KC_CHAR, '\r', VK_ENTER)}},
        {"Space is a virtual key with its character",
         "us",
         "",
         "",
         {"+SPCE", "-SPCE"},
         {Key(KC_VIRTUALKEY | KC_CHAR, ' ', VK_SPACE),
          Key(KC_VIRTUALKEY | KC_CHAR | kUp, ' ', VK_SPACE)}},
        {"the keypad without Num Lock is its editing keys, with it its digits",
         "us",
         "",
         "",
         {"+KP7", "-KP7", "+NMLK", "-NMLK", "+KP7"},
         {Key(KC_VIRTUALKEY, 0, VK_HOME), Key(KC_VIRTUALKEY | kUp, 0, VK_HOME),
          Key(KC_VIRTUALKEY, 0, VK_NUMLOCK), Key(KC_VIRTUALKEY | kUp, 0, VK_NUMLOCK),
          Key(KC_CHAR, '7')}},
        {"a key held down repeats with the previous-down flag",
         "us",
         "",
         "",
         {"+AE02", "*AE02", "*AE02", "-AE02"},
         {Key(KC_CHAR, '2'), Key(KC_CHAR | KC_PREVDOWN, '2'), Key(KC_CHAR | KC_PREVDOWN, '2'),
          Key(KC_CHAR | kUp, '2')}},
        {"F1 and F12 are function keys",
         "us",
         "",
         "",
         {"+FK01", "+FK12"},
         {Key(KC_VIRTUALKEY, 0, VK_F1), Key(KC_VIRTUALKEY, 0, VK_F12)}},
        {"AltGr is a shift level for text, not a command (German: AltGr+Q is @)",
         "de",
         "",
         "",
         {"+RALT", "+AD01", "-AD01", "-RALT"},
         {Key(KC_VIRTUALKEY, 0, VK_ALTGRAF), Key(KC_CHAR, '@'), Key(KC_CHAR | kUp, '@'),
          Key(KC_VIRTUALKEY | kUp, 0, VK_ALTGRAF)}},
        {"a letter outside ASCII comes in code page 850 (German o umlaut)",
         "de",
         "",
         "",
         {"+AC10"},
         {Key(KC_CHAR, 0x94)}},
        {"Alt with a letter of a Cyrillic layout is the Latin letter at its place",
         "ru",
         "",
         "",
         {"+LALT", "+AC01"},
         {Key(KC_VIRTUALKEY | KC_ALT, 0, VK_ALT), Key(KC_CHAR | KC_ALT, 'a')}},
        {"Ctrl with the second layout active takes the first layout's letter",
         "us,ru",
         "",
         "",
         {"+LCTL", "+AC01"},
         {Key(KC_VIRTUALKEY | KC_CTRL, 0, VK_CTRL), Key(KC_CHAR | KC_CTRL, 'a')}},
        {"a dead key then a letter compose (German: circumflex and a give a circumflex)",
         "de",
         "",
         "",
         {"+TLDE", "-TLDE", "+AC01", "-AC01"},
         {Key(KC_CHAR, 0x83), Key(KC_CHAR | kUp, 0x83)}},
        {"dead diaeresis then a gives a umlaut (US international)",
         "us",
         "intl",
         "",
         {"+LFSH", "+AC11", "-AC11", "-LFSH", "+AC01", "-AC01"},
         {Key(KC_VIRTUALKEY | KC_SHIFT, 0, VK_SHIFT), Key(KC_VIRTUALKEY | kUp, 0, VK_SHIFT),
          Key(KC_CHAR, 0x84), Key(KC_CHAR | kUp, 0x84)}},
        {"the Multi key starts a sequence of plain keys (a, e: ae ligature)",
         "us",
         "",
         "compose:ralt",
         {"+RALT", "-RALT", "+AC01", "-AC01", "+AD03", "-AD03"},
         {Key(KC_CHAR, 0x91), Key(KC_CHAR | kUp, 0x91)}},
        {"a sequence the table does not know is dropped whole, the next key types again",
         "de",
         "",
         "",
         {"+TLDE", "-TLDE", "+AB02", "-AB02", "+AB02"},
         {Key(KC_CHAR, 'x')}},
        {"a character the code page lacks posts nothing (Russian letter)",
         "ru",
         "",
         "",
         {"+AC01", "-AC01"},
         {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new keyboard for each case, so held keys, locks such as Num Lock and unfinished
        // sequences do not carry over to the next.
        Keyboard keyboard(c.layout, c.variant, c.options);
        // Stops the whole test, not just this case, since strokes cannot be sent without a keymap.
        ASSERT_TRUE(keyboard.ok()) << "no keymap for " << c.layout;
        // The lists are compared whole, so an extra message, a missing one or a changed order
        // fails the case as a wrong flag does.
        const std::vector<PmKey> posted = keyboard.Keys(c.strokes);
        EXPECT_EQ(posted, c.expected) << "posted:\n"
                                      << Describe(posted) << "expected:\n"
                                      << Describe(c.expected);
    }
}

// The compose table costs milliseconds to build: a start that types no dead key never builds it.
TEST_F(XkbKeyboardTest, BuildsTheComposeTableOnlyForAKeyThatStartsASequence) {
    Keyboard keyboard("de");
    ASSERT_TRUE(keyboard.ok());
    // Letters, a shifted digit key and Return cover the text and virtual key paths; none of them
    // starts a sequence, so feeding them must not trigger the load.
    keyboard.Keys({"+AC01", "-AC01", "+LFSH", "+AE01", "-AE01", "-LFSH", "+RTRN", "-RTRN"});
    EXPECT_FALSE(keyboard.keyboard().ComposeLoaded());
    // On the German layout this key is the dead circumflex. The press alone loads the table; the
    // sequence may stay unfinished.
    keyboard.Keys({"+TLDE", "-TLDE"});
    EXPECT_TRUE(keyboard.keyboard().ComposeLoaded());
}

// Keys held when the keyboard went elsewhere: their releases post nothing, and Alt's release
// alone (after Alt+Tab back into the window) never reaches the window to enter its menu.
TEST_F(XkbKeyboardTest, KeysHeldWhenTheFocusWentPostNoRelease) {
    Keyboard keyboard("us");
    ASSERT_TRUE(keyboard.ok());
    // Only the press is sent, leaving a record that FocusLost must remove.
    keyboard.Keys({"+AC01"});
    keyboard.keyboard().FocusLost();
    // Without its record the release can be matched only to a virtual key, and 'a' has none.
    EXPECT_EQ(keyboard.Keys({"-AC01"}), std::vector<PmKey>{});
    // Alt was never pressed on this keyboard, as when it went down while another window had the
    // focus.
    EXPECT_EQ(keyboard.Keys({"-LALT"}), std::vector<PmKey>{});
    // A virtual key's release is still told: the window may track it.
    EXPECT_EQ(keyboard.Keys({"-LFSH"}), std::vector<PmKey>{Key(KC_VIRTUALKEY | kUp, 0, VK_SHIFT)});
}

// Screen readers' key listeners get X's own names and masks.
TEST_F(XkbKeyboardTest, NamesKeysTheXWay) {
    Keyboard keyboard("us");
    ASSERT_TRUE(keyboard.ok());
    // The symbols are X's numeric values and the texts show both kinds of name: 'a' types a
    // character and gives itself, the others give the name of their symbol. KP0 is KP_Insert
    // because Num Lock is off.
    const struct {
        const char* key;
        std::uint32_t keysym;
        const char* text;
    } cases[] = {
        {"TAB", 0xff09, "Tab"},       {"RTRN", 0xff0d, "Return"}, {"AC01", 'a', "a"},
        {"INS", 0xff63, "Insert"},    {"LALT", 0xffe9, "Alt_L"},  {"FK05", 0xffc2, "F5"},
        {"KP0", 0xff9e, "KP_Insert"},
    };
    XkbKeyboard& k = keyboard.keyboard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        xkb_context* context = k.Context();
        const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
        // Built only to turn the key's name into its code. The same rules, model and layout as the
        // keyboard's keymap make the code valid there too, so this one can be released before
        // NameOf is called.
        xkb_keymap* map = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        const xkb_keycode_t code = xkb_keymap_key_by_name(map, c.key);
        xkb_keymap_unref(map);
        const auto name = k.NameOf(code);
        EXPECT_EQ(name.keysym, c.keysym);
        EXPECT_EQ(name.text, c.text);
    }
    // Both keys stay down, so the modifiers reported after the second stroke include Control and
    // Shift.
    keyboard.Keys({"+LCTL", "+LFSH"});
    // 38 is the X key code of AC01. The mask describes the held modifiers, not the key asked
    // about: 1 for Shift and 4 for Control give 5.
    EXPECT_EQ(k.NameOf(38).modifiers, 1u | 4u);  // ShiftMask | ControlMask
}

}  // namespace
