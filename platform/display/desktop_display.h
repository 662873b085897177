// A display a program shows its windows on, as the program holds it while it runs; which one,
// open_display.h chooses.
#pragma once

namespace pevrold::platform {

class DesktopDisplay {
  public:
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
