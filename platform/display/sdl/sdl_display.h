// The Wayland display through SDL2, until the native one replaces it: each visible top-level
// window is a borderless host window of SDL2, host input becomes window-system input, and the
// host's clipboard, sound and screen size serve the window system.
//
// The display lives on the thread that runs the message queue: all its work is done in the
// queue reader's input wait. There it brings the host windows in line with the top-level windows
// (place, size, title, icon, minimised state, pointer shape), shows what was painted since the
// last wait, then sleeps until one host event arrives and translates it. Other threads wake it
// through an SDL user event.
//
// SDL2 as distributions build it maps some fifty libraries (its audio stack among them), so the
// display is a module of its own (sdl_module.h) that a program loads only when it runs on
// Wayland; this static library is what the module and the tests link.
#pragma once

#include <memory>
#include <string>

namespace pevrold::platform {

class SdlDisplay {
  public:
    // Opens the Wayland display WAYLAND_DISPLAY names and installs it. Sets the display scale
    // (PEVROLD_SCALE, the output's scale, GDK_SCALE...), so it must come before any window or
    // dialog is made. Null, and a one-line reason in *error, when it cannot be opened.
    static std::unique_ptr<SdlDisplay> Open(std::string* error);
    ~SdlDisplay();
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    // Environment variable: when set to 1 the display posts WM_QUIT once the first window has been
    // shown with its pels (for measuring start-up).
    static constexpr char kExitAfterFirstFrame[] = "PEVROLD_EXIT_AFTER_FIRST_FRAME";

  private:
    class Host;
    explicit SdlDisplay(std::unique_ptr<Host> host);
    std::unique_ptr<Host> host_;
};

}  // namespace pevrold::platform
