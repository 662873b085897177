/*
 * Works out in words why an X display could not be opened. The name is parsed strictly first; a
 * local display is then tested through its socket under /tmp/.X11-unix, and one on another host
 * over TCP. The caller's open has already failed, so a probe that connects is reported as a
 * refusal, and every path returns a message.
 */
#include "platform/display/common/x_display_name.h"

#include <netdb.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>

#include "platform/display/common/socket_probe.h"

namespace pevrold::platform::display {
namespace {

// Display n listens on TCP port 6000 + n, so display 1 is at 6001.
constexpr int kFirstTcpPort = 6000;
constexpr unsigned long kLargestDisplay = 999999;
constexpr unsigned long kLargestPort = 65535;

struct DisplayName {
    std::string host;  // empty or "unix": this machine, through a local socket
    unsigned long number = 0;
};

// Splits at the last colon, so "::1:0" keeps "::1" as its host. "host:10.2" gives "host" and 10;
// the screen number is checked for digits and dropped.
std::optional<DisplayName> Parse(const std::string& name) {
    const std::size_t colon = name.rfind(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    DisplayName parsed;
    parsed.host = name.substr(0, colon);
    if (!parsed.host.empty() && parsed.host.back() == ':') {
        return std::nullopt;  // "host::0", DECnet, long gone
    }
    std::size_t i = colon + 1;
    const std::size_t digits = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') {
        parsed.number = parsed.number * 10 + static_cast<unsigned long>(name[i] - '0');
        // Checked after each digit so that no input length can overflow: the number is at most
        // 999999 before a step and 9999999 after it.
        if (parsed.number > kLargestDisplay) {
            return std::nullopt;
        }
        ++i;
    }
    if (i == digits) {
        return std::nullopt;
    }
    if (i < name.size()) {
        // Only a screen number may follow.
        if (name[i] != '.' || i + 1 == name.size()) {
            return std::nullopt;
        }
        for (++i; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') {
                return std::nullopt;
            }
        }
    }
    return parsed;
}

const char* kRefused =
    "an X server answers there but refused this program (is this user allowed to use it? see "
    "XAUTHORITY and xhost)";

std::string WhyLocal(unsigned long number) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    // An abstract socket has no file, so it is asked separately; the stat below speaks only of the
    // path.
    if (ProbeLocal(path, true) == 0 || ProbeLocal(path, false) == 0) {
        return kRefused;
    }
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return "no X server runs there (there is no " + path + ")";
    }
    return "no X server answers there (nothing listens at " + path + ")";
}

std::string WhyRemote(const std::string& host, unsigned long number) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Display 59535 is the last with a port, 65535. Checking first spares a host lookup for a
    // display such as 70000.
    if (kFirstTcpPort + number > kLargestPort) {
        return "display " + std::to_string(number) + " has no TCP port";
    }
    const std::string port = std::to_string(kFirstTcpPort + number);
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) {
        return "the host \"" + host + "\" is unknown";
    }
    // Starts as an error so that the loop runs. It stops at the first address that connects; if
    // none does, the last address's error is reported.
    int error = ECONNREFUSED;
    for (const addrinfo* a = found; a != nullptr && error != 0; a = a->ai_next) {
        error = ProbeConnect(a->ai_addr, a->ai_addrlen, a->ai_family);
    }
    freeaddrinfo(found);
    if (error == 0) {
        return kRefused;
    }
    return "nothing answers at " + host + " port " + port + " (" + std::strerror(error) + ")";
}

}  // namespace

std::string WhyXDisplayFails(const std::string& name) {
    const std::optional<DisplayName> parsed = Parse(name);
    if (!parsed) {
        return "it is not an X display name (host:number, e.g. \":0\")";
    }
    if (parsed->host.empty() || parsed->host == "unix") {
        return WhyLocal(parsed->number);
    }
    return WhyRemote(parsed->host, parsed->number);
}

}  // namespace pevrold::platform::display
