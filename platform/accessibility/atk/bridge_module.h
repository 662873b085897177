// The ATK bridge as a module of its own, which the desktop display loads only when a screen
// reader may be listening: a start without an accessibility bus never maps ATK, atk-bridge, GLib
// or their dozen libraries. The module finds the window system in the program that loads it,
// which exports it for that.
#pragma once

#include <poll.h>
#include <sys/stat.h>

#include <cstdlib>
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
using BridgeModuleEntry = const BridgeModule* (*)();

// Whether an accessibility bus may be there to register on: its address given or named by the
// display, or a session bus to ask (whose address is set, or whose socket is where systemd keeps
// it). Without any, the bridge is not worth loading.
inline bool MayHaveAccessibilityBus(const std::string& addressFromDisplay) {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    if (!addressFromDisplay.empty() || set("AT_SPI_BUS_ADDRESS") ||
        set("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    return runtime != nullptr && *runtime != '\0' &&
           stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace pevrold::platform::accessibility::atk
