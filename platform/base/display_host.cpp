/*
 * Holds the process's one current display in an atomic pointer, swapped and read without a lock.
 */
#include "platform/base/display_host.h"

#include <atomic>

namespace pevrold::platform {
namespace {

std::atomic<DisplayHost*> gHost{nullptr};

}  // namespace

DisplayHost* InstallDisplayHost(DisplayHost* host) {
    return gHost.exchange(host);
}

DisplayHost* TheDisplayHost() {
    return gHost.load();
}

}  // namespace pevrold::platform
