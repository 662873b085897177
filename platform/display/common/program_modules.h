// The program's own modules, in the folder lib/pevrold beside the program's folder (in the build
// tree as installed): parts a start must not pay for unless it uses them, loaded with dlopen when
// it does. A module finds the window system in the program that loads it, which exports it.
#pragma once

#include <string>

#include "platform/accessibility/atk/bridge_module.h"

namespace pevrold::platform::display {

// Loads the module file (a path under the program's parent folder, "lib/pevrold/...") and calls
// its entry function, returning what that hands out; null, with the reason in *error, when the
// module cannot be loaded or has no such entry. A module once loaded stays.
const void* LoadProgramModule(const char* file, const char* entry, std::string* error);

// The accessibility bridge's table (platform/accessibility/atk/bridge_module.h), loaded on the
// first call; null, with the reason in *error, when it cannot be loaded. Never unloaded: GLib's
// types cannot be.
const accessibility::atk::BridgeModule* LoadBridgeModule(std::string* error);

}  // namespace pevrold::platform::display
