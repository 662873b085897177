/*
 * Feeds made-up SDL events to KeyTranslator and compares the keys it returns with a table of
 * expected ones. Small builders make the events and keys, so that a case reads as a sequence of
 * presses, texts and releases. Each case runs through its own translator, and the keys from all
 * its events are gathered into one list before the comparison. No window or SDL start-up is
 * involved, because the translator works from the event structures alone.
 */
#include "platform/display/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/wm/constants.h"

namespace {

using pevrold::platform::sdl::KeyTranslator;
using pevrold::platform::sdl::PmKey;

// The modifier state is whatever the caller passes; nothing tracks it from one event to the next.
// A case that holds Shift must therefore give KMOD_LSHIFT on each event for as long as it is down,
// the press of Shift itself included.
SDL_Event Down(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE,
               bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

// Built from Down, so only the type differs; the repeat flag stays 0.
SDL_Event Up(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
    SDL_Event event = Down(sym, scancode, mod);
    event.type = SDL_KEYUP;
    return event;
}

// Stands for the text the host sends after a press. It names no key, so the translator ties it to
// the latest press purely by order.
SDL_Event Text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Copying one byte less than the array holds leaves the last byte at the zero set by event{},
    // so the text always ends. Longer text would be cut there.
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    return event;
}

// The repeat count of 1 and scan code of 0 are what the translator puts in each key. They must be
// given because the equality of PmKey compares all five fields.
PmKey Key(USHORT flags, USHORT ch, USHORT vk = 0) {
    return PmKey{flags, 1, 0, ch, vk};
}

// A release carries both flags, as the key was down before it went up.
constexpr USHORT kUp = KC_KEYUP | KC_PREVDOWN;

// The expected keys are listed in posting order for the whole sequence, not per event. An event
// that should post nothing simply has no entry, and an empty list means the whole sequence must
// stay silent.
struct KeyCase {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<PmKey> expected;
};

// Gives one line per key in hexadecimal for the failure message, as the flags are easier to tell
// apart that way. Three USHORT values take at most four digits each, so the line fits its buffer
// with room to spare.
std::string Describe(const std::vector<PmKey>& keys) {
    std::string text;
    char line[80];
    for (const PmKey& k : keys) {
        std::snprintf(line, sizeof line, "  flags %04X ch %02X vk %02X\n", k.flags, k.ch, k.vk);
        text += line;
    }
    return text;
}

// Covers the three ways a press can go, their releases, repeats, and releases whose press was
// never seen.
TEST(KeyTranslatorTest, PostsWhatEachKeyMeans) {
    // In the code page case, the first text is 0x82 and belongs to the E key; the next two have no
    // character in the code page and add nothing; the last holds two characters and gives 0x81 and
    // 0xE1. Four texts thus make three keys. In the dead key case, neither the press nor the
    // release of the bracket key adds an entry, and only the 0x88 from the text after E is
    // expected.
    const KeyCase cases[] = {
        {"a letter comes from the text input, its release repeats it",
         {Down(SDLK_h, SDL_SCANCODE_H), Text("h"), Up(SDLK_h, SDL_SCANCODE_H)},
         {Key(KC_CHAR, 'h'), Key(KC_CHAR | kUp, 'h')}},
        {"Shift gives the shifted character and KC_SHIFT",
         {Down(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT),
          Down(SDLK_h, SDL_SCANCODE_H, KMOD_LSHIFT), Text("H"),
          Up(SDLK_h, SDL_SCANCODE_H, KMOD_LSHIFT), Up(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT)},
         {Key(KC_VIRTUALKEY | KC_SHIFT, 0, VK_SHIFT), Key(KC_CHAR | KC_SHIFT, 'H'),
          Key(KC_CHAR | KC_SHIFT | kUp, 'H'), Key(KC_VIRTUALKEY | kUp, 0, VK_SHIFT)}},
        {"Ctrl+C is the letter with KC_CTRL, at once",
         {Down(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL), Up(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL)},
         {Key(KC_CHAR | KC_CTRL, 'c'), Key(KC_CHAR | KC_CTRL | kUp, 'c')}},
        {"Ctrl+Shift+V stays a lower-case letter",
         {Down(SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL | KMOD_LSHIFT)},
         {Key(KC_CHAR | KC_CTRL | KC_SHIFT, 'v')}},
        {"Alt+letter: the text the host still sends is dropped",
         {Down(SDLK_p, SDL_SCANCODE_P, KMOD_LALT), Text("p"), Down(SDLK_x, SDL_SCANCODE_X),
          Text("x")},
         {Key(KC_CHAR | KC_ALT, 'p'), Key(KC_CHAR, 'x')}},
        {"Ctrl on a layout without Latin letters uses the key's place",
         {Down(0x0441 /* Cyrillic es */, SDL_SCANCODE_C, KMOD_RCTRL)},
         {Key(KC_CHAR | KC_CTRL, 'c')}},
        {"AltGr (right Alt) text is a character, not a command",
         {Down(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT), Text("@"),
          Up(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT)},
         {Key(KC_CHAR, '@'), Key(KC_CHAR | kUp, '@')}},
        {"Space is a virtual key with its character; its text is not posted twice",
         {Down(SDLK_SPACE, SDL_SCANCODE_SPACE), Text(" "), Up(SDLK_SPACE, SDL_SCANCODE_SPACE)},
         {Key(KC_CHAR | KC_VIRTUALKEY, ' ', VK_SPACE),
          Key(KC_CHAR | KC_VIRTUALKEY | kUp, ' ', VK_SPACE)}},
        {"Tab, and Shift+Tab as back tab also when Shift is let go first",
         {Down(SDLK_TAB, SDL_SCANCODE_TAB), Up(SDLK_TAB, SDL_SCANCODE_TAB),
          Down(SDLK_TAB, SDL_SCANCODE_TAB, KMOD_RSHIFT), Up(SDLK_TAB, SDL_SCANCODE_TAB)},
         {Key(KC_CHAR | KC_VIRTUALKEY, '\t', VK_TAB),
          Key(KC_CHAR | KC_VIRTUALKEY | kUp, '\t', VK_TAB),
          Key(KC_VIRTUALKEY | KC_SHIFT, 0, VK_BACKTAB), Key(KC_VIRTUALKEY | kUp, 0, VK_BACKTAB)}},
        {"Enter is a new line, the keypad's Enter is Enter",
         {Down(SDLK_RETURN, SDL_SCANCODE_RETURN), Down(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER)},
         {Key(KC_CHAR | KC_VIRTUALKEY, '\r', VK_NEWLINE),
          Key(KC_CHAR | KC_VIRTUALKEY, '\r', VK_ENTER)}},
        {"Escape and Backspace carry their control characters",
         {Down(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), Down(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE)},
         {Key(KC_CHAR | KC_VIRTUALKEY, 0x1B, VK_ESC),
          Key(KC_CHAR | KC_VIRTUALKEY, '\b', VK_BACKSPACE)}},
        {"editing keys",
         {Down(SDLK_HOME, SDL_SCANCODE_HOME), Down(SDLK_END, SDL_SCANCODE_END, KMOD_LSHIFT),
          Down(SDLK_DELETE, SDL_SCANCODE_DELETE),
          Down(SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_LCTRL),
          Down(SDLK_PAGEUP, SDL_SCANCODE_PAGEUP), Down(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN),
          Down(SDLK_LEFT, SDL_SCANCODE_LEFT), Down(SDLK_RIGHT, SDL_SCANCODE_RIGHT),
          Down(SDLK_UP, SDL_SCANCODE_UP), Down(SDLK_DOWN, SDL_SCANCODE_DOWN)},
         {Key(KC_VIRTUALKEY, 0, VK_HOME), Key(KC_VIRTUALKEY | KC_SHIFT, 0, VK_END),
          Key(KC_VIRTUALKEY, 0, VK_DELETE), Key(KC_VIRTUALKEY | KC_CTRL, 0, VK_INSERT),
          Key(KC_VIRTUALKEY, 0, VK_PAGEUP), Key(KC_VIRTUALKEY, 0, VK_PAGEDOWN),
          Key(KC_VIRTUALKEY, 0, VK_LEFT), Key(KC_VIRTUALKEY, 0, VK_RIGHT),
          Key(KC_VIRTUALKEY, 0, VK_UP), Key(KC_VIRTUALKEY, 0, VK_DOWN)}},
        {"function keys, Alt+F4 among them",
         {Down(SDLK_F1, SDL_SCANCODE_F1), Down(SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT),
          Down(SDLK_F12, SDL_SCANCODE_F12)},
         {Key(KC_VIRTUALKEY, 0, VK_F1), Key(KC_VIRTUALKEY | KC_ALT, 0, VK_F4),
          Key(KC_VIRTUALKEY, 0, VK_F12)}},
        {"the modifier keys themselves",
         {Down(SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL),
          Down(SDLK_RALT, SDL_SCANCODE_RALT, KMOD_LCTRL | KMOD_RALT)},
         {Key(KC_VIRTUALKEY | KC_CTRL, 0, VK_CTRL),
          Key(KC_VIRTUALKEY | KC_CTRL | KC_ALT, 0, VK_ALT)}},
        {"a key held down repeats with KC_PREVDOWN",
         {Down(SDLK_a, SDL_SCANCODE_A), Text("a"), Down(SDLK_a, SDL_SCANCODE_A, KMOD_NONE, true),
          Text("a"), Down(SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, true)},
         {Key(KC_CHAR, 'a'), Key(KC_CHAR | KC_PREVDOWN, 'a'),
          Key(KC_VIRTUALKEY | KC_PREVDOWN, 0, VK_LEFT)}},
        {"text becomes code page 850; characters it lacks are refused",
         {Down(SDLK_e, SDL_SCANCODE_E), Text("\xC3\xA9"), Text("\xE2\x82\xAC"),
          Text("\xE6\x97\xA5"), Text("\xC3\xBC\xC3\x9F")},
         {Key(KC_CHAR, 0x82), Key(KC_CHAR, 0x81), Key(KC_CHAR, 0xE1)}},
        {"the keypad without Num Lock moves, with it types",
         {Down(SDLK_KP_4, SDL_SCANCODE_KP_4), Down(SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_NUM),
          Text("4")},
         {Key(KC_VIRTUALKEY, 0, VK_LEFT), Key(KC_CHAR, '4')}},
        {"a release without its press: only a virtual key is known",
         {Up(SDLK_a, SDL_SCANCODE_A), Up(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)},
         {Key(KC_CHAR | KC_VIRTUALKEY | kUp, 0x1B, VK_ESC)}},
        {"Alt pressed and released alone, which enters the menu",
         {Down(SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT), Up(SDLK_LALT, SDL_SCANCODE_LALT)},
         {Key(KC_VIRTUALKEY | KC_ALT, 0, VK_ALT), Key(KC_VIRTUALKEY | kUp, 0, VK_ALT)}},
        {"an Alt released that was pressed in another window is dropped",
         {Up(SDLK_LALT, SDL_SCANCODE_LALT), Up(SDLK_RALT, SDL_SCANCODE_RALT)},
         {}},
        {"a dead key posts nothing until its character comes",
         {Down(SDLK_UNKNOWN, SDL_SCANCODE_LEFTBRACKET), Up(SDLK_UNKNOWN, SDL_SCANCODE_LEFTBRACKET),
          Down(SDLK_e, SDL_SCANCODE_E), Text("\xC3\xAA")},
         {Key(KC_CHAR, 0x88)}},
    };
    for (const KeyCase& c : cases) {
        // A new translator for each case keeps held keys from leaking into the next. The repeat
        // case ends with A still down; with a shared translator, the later case that releases A
        // without a press would post 'a' instead of nothing.
        KeyTranslator translator;
        std::vector<PmKey> posted;
        for (const SDL_Event& event : c.events) {
            // One event can return several keys or none, so they are appended one by one in the
            // order returned.
            for (const PmKey& key : translator.Translate(event)) {
                posted.push_back(key);
            }
        }
        // EXPECT_EQ lets the remaining cases run after a failure; the case's name and both lists
        // show which sequence went wrong and where.
        EXPECT_EQ(posted, c.expected) << c.name << "\nposted:\n"
                                      << Describe(posted) << "expected:\n"
                                      << Describe(c.expected);
    }
}

}  // namespace
