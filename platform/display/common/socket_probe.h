// Whether something listens at a socket address, for the diagnostics of display names: each probe
// connects a stream socket and closes it at once.
#pragma once

#include <sys/socket.h>

#include <string>

namespace pevrold::platform::display {

// 0 when a stream socket of the family connects to the address, else the error (errno).
int ProbeConnect(const sockaddr* address, socklen_t length, int family);

// The same for a local socket, in the abstract namespace when abstract is set (where Linux X
// servers listen first); ENAMETOOLONG for a path no local address can hold.
int ProbeLocal(const std::string& path, bool abstract);

}  // namespace pevrold::platform::display
