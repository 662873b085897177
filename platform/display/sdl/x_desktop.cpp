/*
 * Reads what the X desktop has published and rings its bell. The functions that take an SDL window
 * borrow the connection SDL holds, so they must not close it, while ReadXScaleSettings and the
 * bell open and close their own. Property reads share one pattern: look up the atom, fetch the
 * value, check its form before using it, then free Xlib's buffer whatever the check said.
 */
#include "platform/display/sdl/x_desktop.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "platform/display/sdl/display_scale.h"

namespace pevrold::platform::sdl {

namespace {

Display* XDisplayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL compares this version with its own before filling the structure, so it must be set ahead
    // of SDL_GetWindowWMInfo.
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    return info.info.x11.display;
}

}  // namespace

int XConnectionOf(SDL_Window* window) {
    Display* display = XDisplayOf(window);
    return display != nullptr ? ConnectionNumber(display) : -1;
}

std::string XAccessibilityBusAddress(SDL_Window* window) {
    Display* display = XDisplayOf(window);
    if (display == nullptr) {
        return "";
    }
    // With True the atom is only looked up, not created. None means no client has ever used the
    // name, so no window can carry the property.
    const Atom property = XInternAtom(display, "AT_SPI_BUS", True);
    if (property == None) {
        return "";
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so 1024 takes at most 4096 bytes.
    const int status =
        XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False, XA_STRING,
                           &type, &format, &count, &remaining, &data);
    std::string address;
    if (status == Success && type == XA_STRING && format == 8 && data != nullptr) {
        address.assign(reinterpret_cast<const char*>(data), count);
    }
    // Xlib can return a buffer even when the type or format is not the one wanted, so it is freed
    // outside the check.
    if (data != nullptr) {
        XFree(data);
    }
    return address;
}

unsigned XKeycodeOf(SDL_Window* window, unsigned long keysym) {
    Display* display = XDisplayOf(window);
    // Key symbol 0 is NoSymbol, which also stands in the empty places of the keyboard map, so
    // looking it up could yield an unrelated key.
    return display != nullptr && keysym != 0 ? XKeysymToKeycode(display, keysym) : 0;
}

// An EWMH window manager names its check window on the root window.
bool XWindowManagerAbsent(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) {
        return false;
    }
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    // A window manager must create this atom to set the property, so a missing atom already proves
    // the absence.
    if (check == None) {
        return true;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &remaining, &data);
    const bool named = status == Success && type == XA_WINDOW && count == 1;
    if (data != nullptr) {
        XFree(data);
    }
    return !named;
}

namespace {

// The bytes of a property of a window, or nothing.
std::vector<unsigned char> Property(Display* display, Window window, Atom name, Atom type) {
    std::vector<unsigned char> bytes;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    constexpr long kMostLongs = 1 << 16;  // 256 KiB: far more than a desktop's settings
    // Only format 8 makes count a number of bytes; for format 32 Xlib stores each item in a long.
    if (XGetWindowProperty(display, window, name, 0, kMostLongs, False, type, &actual, &format,
                           &count, &remaining, &data) == Success &&
        data != nullptr && format == 8) {
        bytes.assign(data, data + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return bytes;
}

}  // namespace

XScaleSettings ReadXScaleSettings(const char* displayName) {
    XScaleSettings settings;
    Display* display = XOpenDisplay(displayName);
    if (display == nullptr) {
        return settings;
    }
    // The string belongs to the connection: it is not freed here, and it must be parsed before
    // XCloseDisplay.
    if (const char* resources = XResourceManagerString(display)) {
        settings.xftDpi = XftDpiOf(resources);
    }
    // The settings manager owns one selection per screen, _XSETTINGS_S0 for screen 0, and keeps
    // the values in a property of the owning window.
    const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
    const Atom owner = XInternAtom(display, selection.c_str(), True);
    const Atom name = XInternAtom(display, "_XSETTINGS_SETTINGS", True);
    const Window manager = owner != None ? XGetSelectionOwner(display, owner) : None;
    if (manager != None && name != None) {
        const auto values = XSettingsIntegers(Property(display, manager, name, name));
        if (auto dpi = values.find("Xft/DPI"); dpi != values.end() && dpi->second > 0) {
            // XSETTINGS gives this value in 1024ths of a dot per inch: 98304 becomes 96.
            settings.xsettingsXftDpi = dpi->second / 1024.0;
        }
        if (auto scale = values.find("Gdk/WindowScalingFactor");
            scale != values.end() && scale->second > 0) {
            settings.xsettingsWindowScale = scale->second;
        }
    }
    XCloseDisplay(display);
    return settings;
}

}  // namespace pevrold::platform::sdl

namespace pevrold::platform::sdl {

XBell::~XBell() {
    if (display_ != nullptr) {
        XCloseDisplay(static_cast<Display*>(display_));
    }
}

bool XBell::Ring() {
    // A failed open is remembered, so later rings return false at once instead of trying to
    // connect again.
    if (display_ == nullptr && !failed_) {
        display_ = XOpenDisplay(nullptr);
        failed_ = display_ == nullptr;
    }
    if (display_ == nullptr) {
        return false;
    }
    // Inside the class the plain name XBell means the class, hence the global qualifier on Xlib's
    // function. Volume 0 is relative: it rings at the keyboard's base volume.
    Display* display = static_cast<Display*>(display_);
    ::XBell(display, 0);
    // Xlib buffers requests, and nothing else uses this connection to push the ring out.
    XFlush(display);
    return true;
}

}  // namespace pevrold::platform::sdl
