/*
 * Looks up the shared-memory functions of XCB at run time and hands them out as one table, or
 * null.
 */
#include "platform/display/x11/shm_library.h"

#include "platform/base/shared_library.h"

namespace pevrold::platform::x11 {
namespace {

ShmLibrary* Load() {
    static ShmLibrary library;
    void* so = LoadSharedLibrary("libxcb-shm.so.0");
    ShmLibrary& l = library;
    // All or nothing: the first function not found stops the search, and the partly filled table
    // is not given out.
    const bool found =
        FindFunction(so, "xcb_shm_query_version", l.xcb_shm_query_version) &&
        FindFunction(so, "xcb_shm_query_version_reply", l.xcb_shm_query_version_reply) &&
        FindFunction(so, "xcb_shm_attach_fd_checked", l.xcb_shm_attach_fd_checked) &&
        FindFunction(so, "xcb_shm_detach", l.xcb_shm_detach) &&
        FindFunction(so, "xcb_shm_put_image", l.xcb_shm_put_image);
    return found ? &library : nullptr;
}

}  // namespace

const ShmLibrary* LoadShmLibrary() {
    // Initialised once, even with several threads calling; a failure is remembered too.
    static const ShmLibrary* const library = Load();
    return library;
}

}  // namespace pevrold::platform::x11
