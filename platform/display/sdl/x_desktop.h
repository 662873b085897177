// What the X desktop says of itself: whether a window manager runs, and the scale it chose.
// Kept apart so that Xlib's names stay out of the rest of the display.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

namespace pevrold::platform::sdl {

// Whether no window manager runs on the X display of a host window. Without one, SDL gives the
// keyboard to every window it shows and nobody gives it back when that window goes: the display
// then hands the keyboard to the active window's host window itself. False for hosts that are
// not X11 and where nothing can be learnt.
bool XWindowManagerAbsent(SDL_Window* window);

// The descriptor of the X connection of a host window, or -1 when it is not on X.
int XConnectionOf(SDL_Window* window);

// The accessibility bus's address the desktop put on the root window (the AT_SPI_BUS property
// the bus launcher sets), or "" when there is none or the host is not X.
std::string XAccessibilityBusAddress(SDL_Window* window);

// The X key code that types a key symbol on the host's keyboard, or 0 when none does.
unsigned XKeycodeOf(SDL_Window* window, unsigned long keysym);

// The desktop's resolution settings on the X display named (null: DISPLAY): Xft.dpi of the
// resource database, and of the XSETTINGS Xft/DPI (in dots per inch) and
// Gdk/WindowScalingFactor. Nothing where the display cannot be opened or says nothing.
struct XScaleSettings {
    std::optional<double> xftDpi;
    std::optional<double> xsettingsXftDpi;
    std::optional<double> xsettingsWindowScale;
};
XScaleSettings ReadXScaleSettings(const char* displayName);

// The X server's bell, on a connection of its own (to DISPLAY), made at the first ring: the
// beep of a machine that has no sound of its own. Rings of several threads are the caller's to
// keep apart.
class XBell {
  public:
    XBell() = default;
    ~XBell();
    XBell(const XBell&) = delete;
    XBell& operator=(const XBell&) = delete;

    // False when there is no X display to ring.
    bool Ring();

  private:
    void* display_ = nullptr;  // the Display of Xlib, kept out of this header
    bool failed_ = false;
};

}  // namespace pevrold::platform::sdl
