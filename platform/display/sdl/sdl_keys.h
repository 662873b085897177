// Host keyboard events as the WM_CHAR messages the window system posts.
//
// A key with a virtual key (the editing and function keys, Space, the modifiers themselves) is
// posted when it goes down. A character key waits for the host's text input that follows it, so
// the keyboard layout and dead keys decide the character; the text is converted to code page 850
// and a character the code page lacks is refused. With Ctrl or Alt held the host gives no text,
// so such a key is posted at once as its unshifted character (a letter in lower case) with
// KC_CTRL or KC_ALT, and any text the host still sends for it is dropped. A release repeats what
// its press posted, with KC_KEYUP | KC_PREVDOWN.
#pragma once

#include <SDL.h>

#include <map>
#include <vector>

#include "platform/base/types.h"

namespace pevrold::platform::sdl {

struct PmKey {
    USHORT flags = 0;
    UCHAR repeat = 1;
    UCHAR scan = 0;
    USHORT ch = 0;
    USHORT vk = 0;
    bool operator==(const PmKey&) const = default;
};

// KC_SHIFT, KC_CTRL and KC_ALT for the host's modifier state.
USHORT ModifierFlags(Uint16 mod);

class KeyTranslator {
  public:
    // The keys to post for an SDL_KEYDOWN, SDL_KEYUP or SDL_TEXTINPUT event; none for others.
    std::vector<PmKey> Translate(const SDL_Event& event);
    // Forgets that a key is down: its release is then not posted when it is Alt. For an Alt the
    // host reports as held when the window gets the keyboard, which the user pressed elsewhere.
    void Forget(SDL_Scancode scancode) { pressed_.erase(scancode); }

  private:
    struct Pressed {
        USHORT vk = 0;
        USHORT ch = 0;
        USHORT modifiers = 0;
        bool repeat = false;
    };

    std::vector<PmKey> KeyDown(const SDL_KeyboardEvent& key);
    std::vector<PmKey> KeyUp(const SDL_KeyboardEvent& key);
    std::vector<PmKey> Text(const char* utf8);

    std::map<SDL_Scancode, Pressed> pressed_;      // what each key held down posted
    SDL_Scancode textKey_ = SDL_SCANCODE_UNKNOWN;  // the key whose text input is due
    bool dropText_ = false;                        // the last key pressed was posted already
};

}  // namespace pevrold::platform::sdl
