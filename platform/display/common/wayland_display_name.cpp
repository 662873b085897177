/*
 * Turns a display name into a socket path and tests that path in steps: can it be formed, does it
 * exist, is it a socket, does anything accept there. The first step that fails gives the message.
 */
#include "platform/display/common/wayland_display_name.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/display/common/socket_probe.h"

namespace pevrold::platform::display {

std::string WaylandSocketPath(const std::string& name, const std::string& runtimeDir) {
    if (!name.empty() && name[0] == '/') {
        return name;
    }
    if (runtimeDir.empty() || runtimeDir[0] != '/') {
        return "";
    }
    return runtimeDir + (runtimeDir.back() == '/' ? "" : "/") + name;
}

std::string WhyWaylandDisplayFails(const std::string& name, const std::string& runtimeDir) {
    const std::string path = WaylandSocketPath(name, runtimeDir);
    if (path.empty()) {
        return "XDG_RUNTIME_DIR, where its socket would be, is not set";
    }
    struct stat status {};
    // stat follows symbolic links, so a link to a socket passes the type check below.
    if (stat(path.c_str(), &status) != 0) {
        return "no compositor runs there (there is no " + path + ")";
    }
    if (!S_ISSOCK(status.st_mode)) {
        return path + " is not a socket";
    }
    // A socket file outlives the process that bound it, so only a connection tells a running
    // compositor from a leftover.
    if (const int error = ProbeLocal(path, false); error != 0) {
        return "no compositor answers there (nothing listens at " + path + ": " +
               std::strerror(error) + ")";
    }
    return "";
}

}  // namespace pevrold::platform::display
