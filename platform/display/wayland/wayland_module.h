// The Wayland display as a module of its own (pevrold-display-wayland.so), which a program loads
// only when it runs on Wayland: a start on X maps none of libwayland. The module finds the window
// system in the program that loads it, which exports it for that.
//
// The display is the program's own on libwayland-client and xdg-shell: an undecorated
// xdg_toplevel for each frame (the frame draws its own title bar), owned windows given their
// owner as parent, menus as xdg_popups placed against what they opened from, pels in shared
// memory one frame at a time, pointer input by the surface it arrived on, keys through the
// compositor's keymap repeated by the program, the clipboard through wl_data_device, the outputs'
// scales (and a fractional one where the compositor offers it), and one poll() that also serves
// the accessibility bridge while it runs.
#pragma once

#include <string>

namespace pevrold::platform::wayland {

struct WaylandDisplayModule {
    int version;
    // Connects to the compositor WAYLAND_DISPLAY names and installs the display; null, with a
    // one-line reason, when it cannot.
    void* (*open)(std::string* error);
    // Closes what open gave.
    void (*close)(void* display);
    // The program offers its windows to screen readers (DesktopDisplay::OfferAccessibility).
    void (*offerAccessibility)(void* display);
};

inline constexpr int kWaylandDisplayModuleVersion = 1;
inline constexpr char kWaylandDisplayModuleFile[] = "lib/pevrold/pevrold-display-wayland.so";
inline constexpr char kWaylandDisplayModuleEntry[] = "pevrold_wayland_display_module";

}  // namespace pevrold::platform::wayland
