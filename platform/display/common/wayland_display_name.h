// Why a Wayland display cannot be opened, in words a user can act on: libwayland only says that
// it failed. This looks at the socket WAYLAND_DISPLAY names.
#pragma once

#include <string>

namespace pevrold::platform::display {

// The socket of a display name as WAYLAND_DISPLAY holds it: the name itself when it is an
// absolute path, else the name in runtimeDir (XDG_RUNTIME_DIR); "" without an absolute
// runtimeDir to find it in.
std::string WaylandSocketPath(const std::string& name, const std::string& runtimeDir);

// What stands in the way of a compositor at that name, naming the socket: XDG_RUNTIME_DIR
// missing, no socket there, something else there, or nothing listening at it. "" when a
// compositor answers.
std::string WhyWaylandDisplayFails(const std::string& name, const std::string& runtimeDir);

}  // namespace pevrold::platform::display
