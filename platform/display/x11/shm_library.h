// XCB's MIT-SHM requests, loaded when a window's second picture is shown: the first goes in
// requests, so a start that shows one frame maps none of it.
#pragma once

#include <xcb/shm.h>

namespace pevrold::platform::x11 {

// The functions the display uses, by their own names.
struct ShmLibrary {
    decltype(&::xcb_shm_query_version) xcb_shm_query_version;
    decltype(&::xcb_shm_query_version_reply) xcb_shm_query_version_reply;
    decltype(&::xcb_shm_attach_fd_checked) xcb_shm_attach_fd_checked;
    decltype(&::xcb_shm_detach) xcb_shm_detach;
    decltype(&::xcb_shm_put_image) xcb_shm_put_image;
};

// The library, loaded on the first call; null when it is not installed.
const ShmLibrary* LoadShmLibrary();

}  // namespace pevrold::platform::x11
