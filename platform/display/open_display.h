// The display a program shows its windows on, chosen when it starts: PEVROLD_DISPLAY names it
// (x11, wayland or headless); otherwise Wayland when WAYLAND_DISPLAY names a compositor that
// answers, else X when DISPLAY is set. A compositor that does not answer while DISPLAY is set
// leaves the program on X, with one line saying why. The name wayland-0 is never guessed. Both
// desktop displays are the program's own: X on XCB, Wayland on libwayland-client, a module
// loaded only then, so that a start on X maps none of it; headless shows nothing and ends the
// program once it waits for input, having painted its windows.
#pragma once

#include <memory>
#include <string>

#include "platform/display/desktop_display.h"

namespace pevrold::platform {

// Opens the chosen display and installs it. Sets the display scale the desktop asks for, so it
// must come before any window or dialog is made. Null, with the reason on one line, when it
// cannot be opened.
std::unique_ptr<DesktopDisplay> OpenDesktopDisplay(std::string* error);

}  // namespace pevrold::platform
