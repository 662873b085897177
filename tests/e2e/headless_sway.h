// A second compositor for the Wayland end-to-end runs: sway on its headless backend, with no X
// display and no input device but a virtual keyboard of its own. What it shows is read with grim,
// keys are typed with wtype, and swaymsg tells it what to do (its "kill" asks the focused window
// to close, as a desktop's close does).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/image.h"
#include "tests/e2e/x_session.h"

namespace pevrold::e2e {

class HeadlessSway {
  public:
    HeadlessSway() = default;
    HeadlessSway(HeadlessSway&& other) noexcept;
    HeadlessSway& operator=(HeadlessSway&&) = delete;
    ~HeadlessSway();
    // Null, with the reason, when it does not start. Its one output is width by height pels at
    // the scale (width / scale by height / scale of the desktop's units); every new window floats
    // in the middle of it, without a border. sway refuses to run as root: run by root, it runs
    // as nobody, in a runtime folder of nobody's that root's clients reach all the same.
    static std::optional<HeadlessSway> Start(int width, int height, int scale, std::string* error);
    // The environment a Wayland client needs: WAYLAND_DISPLAY and XDG_RUNTIME_DIR, no DISPLAY.
    Environment ClientEnvironment() const;
    // A command for sway (swaymsg), as "kill".
    bool Command(const std::string& command) const;
    // The keys, named as xdotool names them ("alt+F4", "Down", "alt" alone), pressed and released
    // in turn.
    bool Key(const std::string& keys) const;
    bool Type(const std::string& text) const;
    // The output as it shows now.
    bool Capture(platform::Image& out, std::string* error) const;

  private:
    Process server_;
    // A virtual keyboard that stays: without one the seat has no keyboard when a client starts,
    // and each wtype's own comes and goes before a client has taken it.
    Process keyboard_;
    std::string runtimeDir_;
    std::string socket_;
    std::string ipc_;
};

// Reads a binary portable pixmap (P6, 8 bits a channel), as grim writes it, into pels 0x00RRGGBB.
bool ReadPpm(std::string_view data, platform::Image& out, std::string* error);

}  // namespace pevrold::e2e
