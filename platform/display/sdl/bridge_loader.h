// Loads the accessibility bridge's module (platform/accessibility/atk/bridge_module.h) from
// beside the running program.
#pragma once

#include <string>

#include "platform/accessibility/atk/bridge_module.h"

namespace pevrold::platform::sdl {

// The module's table, loaded on the first call; nullptr, with the reason in *error, when it
// cannot be loaded. Never unloaded: GLib's types cannot be.
const accessibility::atk::BridgeModule* LoadBridgeModule(std::string* error);

}  // namespace pevrold::platform::sdl
