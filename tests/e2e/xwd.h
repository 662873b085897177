// Screenshots in the X Window Dump format, as `xwd` writes them.
#pragma once

#include <string>
#include <string_view>

#include "platform/display/image.h"

namespace pevrold::e2e {

// Reads a dump of a true-colour window (Z pixmap, 24 or 32 bits per pel, either byte order)
// into pels 0x00RRGGBB. False, with the reason, for anything else.
bool ReadXwd(std::string_view data, platform::Image& out, std::string* error);

}  // namespace pevrold::e2e
