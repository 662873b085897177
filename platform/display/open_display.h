// The display a program shows its windows on, chosen when it starts: PEVROLD_DISPLAY names it
// (x11, wayland or headless); otherwise X when DISPLAY is set, else Wayland when WAYLAND_DISPLAY
// is. The X display is the program's own, on XCB; Wayland is served by SDL2, loaded as a module
// only then, so that a start on X maps none of it; headless shows nothing and ends the program
// once it waits for input, having painted its windows.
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
