// Why an X display cannot be opened, in words a user can act on. Xlib only says that it failed;
// this looks at the name and at what answers where it points.
#pragma once

#include <string>

namespace pevrold::platform::display {

// The cause for a display name as DISPLAY holds it ("[host]:number[.screen]"): not a display
// name at all; no X server on a local display (no socket, or one nobody listens at); an unknown
// host, or nothing answering at the host's port for the display; or, when something does answer,
// that the server refused this client.
std::string WhyXDisplayFails(const std::string& name);

}  // namespace pevrold::platform::display
