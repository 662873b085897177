/*
 * Tests whether a stream socket address accepts connections by connecting and closing at once; the
 * local variant builds the address and leaves the rest to the general one.
 */
#include "platform/display/common/socket_probe.h"

#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace pevrold::platform::display {

int ProbeConnect(const sockaddr* address, socklen_t length, int family) {
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return errno;
    }
    // errno is read before close, which could overwrite it.
    const int result = connect(fd, address, length) == 0 ? 0 : errno;
    close(fd);
    return result;
}

int ProbeLocal(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path) {
        return ENAMETOOLONG;
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // An abstract name's length must be exact, as a trailing zero would become part of the name.
    // For the 17 characters of /tmp/.X11-unix/X0 both forms use 18 bytes of sun_path: a leading
    // zero when abstract, a closing one when not.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                               path.size() + (abstract ? 0 : 1));
    return ProbeConnect(reinterpret_cast<const sockaddr*>(&address), length, AF_UNIX);
}

}  // namespace pevrold::platform::display
