// The ATK bridge as a module of its own, which the desktop display loads only when a screen
// reader asks for it: a start without one never maps ATK, atk-bridge, GLib or their dozen
// libraries. The module finds the window system in the program that loads it, which exports it
// for that.
#pragma once

#include <poll.h>

#include <string>
#include <vector>

#include "platform/accessibility/atk/atk_bridge.h"

namespace pevrold::platform::accessibility::atk {

// What the module offers: atk_bridge.h's functions, behind one table.
struct BridgeModule {
    int version;
    void (*start)(const std::string& addressFromDisplay);
    BridgeState (*state)();
    void (*stop)();
    void (*prepareMainContext)(std::vector<pollfd>& fds, int* timeoutMs);
    bool (*dispatchMainContext)(const std::vector<pollfd>& fds);
    bool (*offerKey)(const KeyEvent& key);
};

inline constexpr int kBridgeModuleVersion = 1;
// The module's file, in the folder lib/pevrold beside the program's folder (in the build tree as
// installed), and the function that hands out its table.
inline constexpr char kBridgeModuleFile[] = "lib/pevrold/pevrold-atk-bridge.so";
inline constexpr char kBridgeModuleEntry[] = "pevrold_atk_bridge_module";

}  // namespace pevrold::platform::accessibility::atk
