// What the X desktop says of itself, read when the display opens and watched while it runs: the
// resolution it chose (Xft.dpi in the resource database, the XSETTINGS manager's Xft/DPI and
// Gdk/WindowScalingFactor), whether a window manager runs and what it supports, and the work
// area it leaves free of panels.
#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <vector>

#include "platform/base/types.h"
#include "platform/display/x11/connection.h"

namespace pevrold::platform::x11 {

struct DesktopScale {
    std::optional<double> xftDpi;                // Xft.dpi of the resource database
    std::optional<double> xsettingsXftDpi;       // Xft/DPI, in dots per inch
    std::optional<double> xsettingsWindowScale;  // Gdk/WindowScalingFactor
    bool operator==(const DesktopScale&) const = default;
};

class DesktopSettings {
  public:
    // Reads everything and selects the events that tell of changes: the root window's
    // properties and its MANAGER messages (a new XSETTINGS manager), and the manager's own.
    explicit DesktopSettings(const Connection& x);

    const DesktopScale& Scale() const { return scale_; }
    bool WindowManagerRuns() const { return windowManager_ != XCB_WINDOW_NONE; }
    // Whether the window manager lists a hint (an atom of _NET_SUPPORTED).
    bool Supports(xcb_atom_t hint) const;
    // The work area of the first desktop in X's coordinates (origin top left), if named.
    std::optional<RECTL> WorkArea() const { return workArea_; }

    enum class Change { None, Scale, WindowManager, WorkArea };
    // Follows an event; says what it changed, if anything.
    Change Handle(const xcb_generic_event_t* event);

  private:
    void ReadScale();
    void ReadWindowManager();
    void ReadWorkArea();
    void FindSettingsManager();

    const Connection& x_;
    DesktopScale scale_;
    xcb_window_t settingsManager_ = XCB_WINDOW_NONE;
    xcb_window_t windowManager_ = XCB_WINDOW_NONE;
    std::vector<xcb_atom_t> supported_;
    std::optional<RECTL> workArea_;
};

}  // namespace pevrold::platform::x11
