/*
 * Turns each SDL key or text event into zero or more PmKey records and remembers, per scancode,
 * what a press posted so that its release can match it. A press takes one of three ways: a virtual
 * key, a command character under Ctrl or left Alt, or a wait for text input. The first two post at
 * once and set dropText_; the third sets textKey_, which Text uses to find the press. Events must
 * therefore reach one translator in the host's order, since each step reads state left by earlier
 * ones.
 */
#include "platform/display/sdl/sdl_keys.h"

#include <string>

#include "platform/gpi/codepage850.h"
#include "platform/wm/constants.h"

namespace pevrold::platform::sdl {
namespace {

// Without Num Lock the keypad's digits are the editing keys printed beside them.
USHORT KeypadVirtualKey(SDL_Keycode sym) {
    // The keypad's 5 has no case, so it yields 0 and goes on as a character key.
    switch (sym) {
        case SDLK_KP_0:
            return VK_INSERT;
        case SDLK_KP_1:
            return VK_END;
        case SDLK_KP_2:
            return VK_DOWN;
        case SDLK_KP_3:
            return VK_PAGEDOWN;
        case SDLK_KP_4:
            return VK_LEFT;
        case SDLK_KP_6:
            return VK_RIGHT;
        case SDLK_KP_7:
            return VK_HOME;
        case SDLK_KP_8:
            return VK_UP;
        case SDLK_KP_9:
            return VK_PAGEUP;
        case SDLK_KP_PERIOD:
            return VK_DELETE;
        default:
            return 0;
    }
}

// Returns 0 for a key without a virtual key, which KeyDown takes as the sign to treat it as a
// character. F4 is three past F1 and gives VK_F1 + 3.
USHORT VirtualKeyOf(SDL_Keycode sym, Uint16 mod) {
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        return static_cast<USHORT>(VK_F1 + (sym - SDLK_F1));
    }
    switch (sym) {
        case SDLK_TAB:
            return (mod & KMOD_SHIFT) ? VK_BACKTAB : VK_TAB;
        case SDLK_BACKSPACE:
            return VK_BACKSPACE;
        case SDLK_RETURN:
            return VK_NEWLINE;
        case SDLK_KP_ENTER:
            return VK_ENTER;
        case SDLK_ESCAPE:
            return VK_ESC;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_PAGEUP:
            return VK_PAGEUP;
        case SDLK_PAGEDOWN:
            return VK_PAGEDOWN;
        case SDLK_END:
            return VK_END;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_INSERT:
            return VK_INSERT;
        case SDLK_DELETE:
            return VK_DELETE;
        case SDLK_PRINTSCREEN:
            return VK_PRINTSCRN;
        case SDLK_SYSREQ:
            return VK_SYSRQ;
        case SDLK_PAUSE:
            return VK_PAUSE;
        case SDLK_CAPSLOCK:
            return VK_CAPSLOCK;
        case SDLK_NUMLOCKCLEAR:
            return VK_NUMLOCK;
        case SDLK_SCROLLLOCK:
            return VK_SCRLLOCK;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return VK_CTRL;
        case SDLK_LALT:
        case SDLK_RALT:
            return VK_ALT;
        case SDLK_MODE:
            return VK_ALTGRAF;
        default:
            // With Num Lock on, a keypad digit must give 0 here so that its text input posts the
            // digit; otherwise the editing key would be posted and the text dropped.
            return (mod & KMOD_NUM) ? 0 : KeypadVirtualKey(sym);
    }
}

// The character a virtual key also stands for.
USHORT CharOfVirtualKey(USHORT vk) {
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

// The character of a key pressed with Ctrl or Alt: what the key shows unshifted, or on layouts
// whose letters are not Latin, the Latin letter or digit at the same place.
USHORT CommandChar(SDL_Keycode sym, SDL_Scancode scancode) {
    // SDL key codes in this range are the ASCII characters themselves. Space never gets here, as
    // KeyDown has already taken it as a virtual key.
    if (sym > 0x20 && sym < 0x7F) {
        return static_cast<USHORT>(sym);
    }
    // Cyrillic es (0x0441) on the C key fails the range above; its scancode lies two past
    // SDL_SCANCODE_A, which gives 'c'.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return static_cast<USHORT>('a' + (scancode - SDL_SCANCODE_A));
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return static_cast<USHORT>('1' + (scancode - SDL_SCANCODE_1));
    }
    // SDL numbers the 0 key after 9, so it cannot join the range above.
    return scancode == SDL_SCANCODE_0 ? '0' : 0;
}

}  // namespace

// The KMOD masks cover the left and right keys alike, so AltGr as right Alt also yields KC_ALT;
// the text path strips it again.
USHORT ModifierFlags(Uint16 mod) {
    USHORT flags = 0;
    if (mod & KMOD_SHIFT) {
        flags |= KC_SHIFT;
    }
    if (mod & KMOD_CTRL) {
        flags |= KC_CTRL;
    }
    if (mod & KMOD_ALT) {
        flags |= KC_ALT;
    }
    return flags;
}

std::vector<PmKey> KeyTranslator::Translate(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            return KeyDown(event.key);
        case SDL_KEYUP:
            return KeyUp(event.key);
        case SDL_TEXTINPUT:
            return Text(event.text.text);
        default:
            return {};
    }
}

std::vector<PmKey> KeyTranslator::KeyDown(const SDL_KeyboardEvent& key) {
    const Uint16 mod = key.keysym.mod;
    const USHORT modifiers = ModifierFlags(mod);
    const bool repeat = key.repeat != 0;
    const USHORT prevDown = repeat ? KC_PREVDOWN : 0;
    // Each press starts afresh. Ctrl+C may bring no text and leave dropText_ set, which would
    // otherwise swallow the text of the next letter.
    textKey_ = SDL_SCANCODE_UNKNOWN;
    dropText_ = false;
    if (const USHORT vk = VirtualKeyOf(key.keysym.sym, mod)) {
        const USHORT ch = CharOfVirtualKey(vk);
        pressed_[key.keysym.scancode] = Pressed{vk, ch, modifiers, repeat};
        dropText_ = true;  // Space's text is its character, posted here
        return {PmKey{
            static_cast<USHORT>(KC_VIRTUALKEY | (ch != 0 ? KC_CHAR : 0) | modifiers | prevDown), 1,
            0, ch, vk}};
    }
    // Right Alt is AltGr on many layouts: a shift level for text, not a command.
    if ((mod & (KMOD_CTRL | KMOD_LALT)) != 0) {
        const USHORT ch = CommandChar(key.keysym.sym, key.keysym.scancode);
        if (ch == 0) {
            return {};
        }
        pressed_[key.keysym.scancode] = Pressed{0, ch, modifiers, repeat};
        dropText_ = true;
        return {PmKey{static_cast<USHORT>(KC_CHAR | modifiers | prevDown), 1, 0, ch, 0}};
    }
    textKey_ = key.keysym.scancode;
    // The character is not known yet, so ch stays 0 until Text fills it in. Only KC_SHIFT is kept:
    // AltGr+Q giving '@' must post as plain KC_CHAR.
    pressed_[textKey_] = Pressed{0, 0, static_cast<USHORT>(modifiers & KC_SHIFT), repeat};
    return {};
}

// What the key was comes from its press, while the modifiers are those at the release. Shift+Tab
// with Shift let go first thus releases VK_BACKTAB without KC_SHIFT.
std::vector<PmKey> KeyTranslator::KeyUp(const SDL_KeyboardEvent& key) {
    USHORT modifiers = ModifierFlags(key.keysym.mod);
    Pressed was;
    if (auto it = pressed_.find(key.keysym.scancode); it != pressed_.end()) {
        was = it->second;
        pressed_.erase(it);
        if (was.vk == 0 && (was.modifiers & (KC_CTRL | KC_ALT)) == 0) {
            modifiers &= KC_SHIFT;  // a text key's AltGr was no command
        }
    } else {
        // Pressed before the window had the keyboard: only a virtual key is known. Alt is left
        // out: its release alone would enter the menu, after Alt+Tab into the window.
        was.vk = VirtualKeyOf(key.keysym.sym, key.keysym.mod);
        was.ch = CharOfVirtualKey(was.vk);
        if (was.vk == VK_ALT) {
            return {};
        }
    }
    // A press that got no character, such as a dead key or one whose text was refused, posted
    // nothing, so its release posts nothing either.
    if (was.vk == 0 && was.ch == 0) {
        return {};
    }
    const auto flags =
        static_cast<USHORT>(KC_KEYUP | KC_PREVDOWN | (was.vk != 0 ? KC_VIRTUALKEY : 0) |
                            (was.ch != 0 ? KC_CHAR : 0) | modifiers);
    return {PmKey{flags, 1, 0, was.ch, was.vk}};
}

std::vector<PmKey> KeyTranslator::Text(const char* utf8) {
    if (dropText_) {
        dropText_ = false;
        return {};
    }
    Pressed* key = nullptr;
    if (auto it = pressed_.find(textKey_); it != pressed_.end()) {
        key = &it->second;
    }
    // The press is used up by one text event; further text before the next press is posted without
    // modifiers and leaves the key's release alone.
    textKey_ = SDL_SCANCODE_UNKNOWN;
    const USHORT flags = static_cast<USHORT>(KC_CHAR | (key != nullptr ? key->modifiers : 0) |
                                             (key != nullptr && key->repeat ? KC_PREVDOWN : 0));
    std::vector<PmKey> keys;
    // One text event may give several keys, or none when every character is refused. The unsigned
    // type matters: as a signed char, 0x82 would widen to 0xFF82 in ch.
    for (unsigned char c : gpi::Utf8ToCp850(utf8, nullptr)) {
        keys.push_back(PmKey{flags, 1, 0, c, 0});
        if (key != nullptr) {
            key->ch = c;  // its release repeats the last character
        }
    }
    return keys;
}

}  // namespace pevrold::platform::sdl
