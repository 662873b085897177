// The display's scale: host pixels per pel of a 96-dpi design. Fonts and dialog units follow it.
#pragma once

#include <optional>

namespace pevrold::platform::sdl {

// PEVROLD_SCALE when it holds a number from 1 to 4, else GDK_SCALE when it does; else the host's
// dots per inch over 96, rounded to a quarter and kept within 1 to 4; else 1. An environment
// value that is no such number is passed over (null: not set).
double ChooseDisplayScale(const char* pevroldScale, const char* gdkScale,
                          std::optional<double> hostDpi);

}  // namespace pevrold::platform::sdl
