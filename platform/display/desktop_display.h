// The display a program shows its windows on, chosen when it starts: PEVROLD_DISPLAY names it
// (x11, wayland or headless); otherwise X when DISPLAY is set, else Wayland when WAYLAND_DISPLAY
// is. The X display is the program's own, on XCB; Wayland is served by SDL2, loaded as a module
// only then, so that a start on X maps none of it; headless shows nothing and ends the program
// once it waits for input, having painted its windows.
#pragma once

#include <memory>
#include <string>

namespace pevrold::platform {

class DesktopDisplay {
  public:
    // Opens the chosen display and installs it. Sets the display scale the desktop asks for, so
    // it must come before any window or dialog is made. Null, with the reason on one line, when
    // it cannot be opened.
    static std::unique_ptr<DesktopDisplay> Open(std::string* error);
    virtual ~DesktopDisplay() = default;

    // The program offers its windows to screen readers: the accessibility bridge is loaded after
    // the first frame when a screen reader asks for it (on X; elsewhere not yet). Call before the
    // program's windows are made.
    virtual void OfferAccessibility() {}

    // Environment variable: the display to use.
    static constexpr char kChoice[] = "PEVROLD_DISPLAY";
    // Environment variable: when set to 1 the display posts WM_QUIT once the first window has been
    // shown with its pels (for measuring start-up).
    static constexpr char kExitAfterFirstFrame[] = "PEVROLD_EXIT_AFTER_FIRST_FRAME";
};

}  // namespace pevrold::platform
