// The desktop display: each visible top-level window is a borderless host window of SDL2, host
// input becomes window-system input, and the host's clipboard, sound and screen size serve the
// window system.
//
// The display lives on the thread that runs the message queue: all its work is done in the
// queue reader's input wait. There it brings the host windows in line with the top-level windows
// (place, size, title, icon, minimised state, pointer shape), shows what was painted since the
// last wait, then sleeps until one host event arrives and translates it. Other threads wake it
// through an SDL user event, and an event descriptor while the accessibility bridge runs.
//
// With accessibility offered (OfferAccessibility) the display starts the ATK bridge
// (platform/accessibility/atk/) once the first window has been shown, so the bridge never delays
// the first frame. While the bridge looks up its bus or runs, the wait serves GLib's main context
// and the host's X connection in one poll(), with nothing polled on a timer: an idle program stays
// asleep. Keys go to the bridge's key listeners before they become window-system input.
#pragma once

#include <memory>
#include <string>

namespace pevrold::platform {

class SdlDisplay {
  public:
    // Opens the host display and installs it. Sets the display scale (PEVROLD_SCALE, GDK_SCALE or
    // the host's resolution), so it must come before any window or dialog is made. Null, and a
    // one-line reason in *error, when there is no host display.
    static std::unique_ptr<SdlDisplay> Open(std::string* error);
    ~SdlDisplay();
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    // Starts the accessibility bridge once the first window is shown, unless NO_AT_BRIDGE=1.
    // Call before the program's windows are made.
    void OfferAccessibility();

    // Environment variable: when set to 1 the display posts WM_QUIT once the first window has been
    // shown with its pels (for measuring start-up).
    static constexpr char kExitAfterFirstFrame[] = "PEVROLD_EXIT_AFTER_FIRST_FRAME";

  private:
    class Host;
    explicit SdlDisplay(std::unique_ptr<Host> host);
    std::unique_ptr<Host> host_;
};

}  // namespace pevrold::platform
