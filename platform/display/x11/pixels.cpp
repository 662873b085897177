/*
 * Sends rectangles of a window's surface to its X window by one of two paths, chosen in Put. The
 * first picture, and any for which Share has no segment, is carried inside the requests; the
 * others are copied into a mapping that the server reads later. The shared path sets busy_, and
 * Completed or Release clears it. Put does not wait by itself, so the caller has to ask Busy
 * first.
 */
#include "platform/display/x11/pixels.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/display/x11/shm_library.h"

namespace pevrold::platform::x11 {
namespace {

// Unknown until the first segment is attached: a server may offer the extension and still not
// reach the program's memory (another machine, another container), or offer a version without
// segments passed as descriptors (before 1.2).
enum class Sharing { Untried, Works, Failed };
// One value for the whole process: once Failed, every Pixels stays with requests.
Sharing gSharing = Sharing::Untried;

// Waits for the server's answer; a null reply counts as no support. 1.1 fails the test, 1.2 and
// 2.0 pass.
bool SharesDescriptors(const Connection& x, const ShmLibrary& shm) {
    xcb_connection_t* c = x.get();
    std::unique_ptr<xcb_shm_query_version_reply_t, decltype(&std::free)> version(
        shm.xcb_shm_query_version_reply(c, shm.xcb_shm_query_version(c), nullptr), &std::free);
    return version != nullptr && (version->major_version > 1 ||
                                  (version->major_version == 1 && version->minor_version >= 2));
}

}  // namespace

Pixels::~Pixels() {
    Release();
}

void Pixels::Release() {
    // A segment exists only if Share had the library, so the pointer needs no check here. The
    // server handles requests in order, so copies already asked for are read before the detach,
    // from its own mapping.
    if (segment_ != 0) {
        LoadShmLibrary()->xcb_shm_detach(x_.get(), segment_);
        munmap(pels_, bytes_);
    }
    segment_ = 0;
    pels_ = nullptr;
    bytes_ = 0;
    width_ = height_ = 0;
    busy_ = false;
}

bool Pixels::Share(int width, int height) {
    if (segment_ != 0 && width == width_ && height == height_) {
        return true;
    }
    // A segment fits one surface size exactly, so a new size replaces it. Every false return below
    // leaves no segment behind.
    Release();
    const ShmLibrary* shm = x_.extensions().shm ? LoadShmLibrary() : nullptr;
    if (shm == nullptr || gSharing == Sharing::Failed) {
        return false;
    }
    if (gSharing == Sharing::Untried && !SharesDescriptors(x_, *shm)) {
        gSharing = Sharing::Failed;
        return false;
    }
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    const int fd = memfd_create("pevrold-window", MFD_CLOEXEC);
    // Running out of descriptors or memory leaves gSharing alone, so a later Put tries again.
    if (fd < 0) {
        return false;
    }
    void* memory = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
        memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    const std::uint32_t segment = xcb_generate_id(x_.get());
    // XCB closes the descriptor once it has been sent.
    const xcb_void_cookie_t attached = shm->xcb_shm_attach_fd_checked(x_.get(), segment, fd, 1);
    // Only the first attach waits for the server's verdict; later ones drop the answer unread and
    // save the round trip.
    if (gSharing == Sharing::Untried) {
        xcb_generic_error_t* error = xcb_request_check(x_.get(), attached);
        gSharing = error == nullptr ? Sharing::Works : Sharing::Failed;
        std::free(error);
        if (gSharing == Sharing::Failed) {
            munmap(memory, bytes);
            return false;
        }
    } else {
        xcb_discard_reply(x_.get(), attached.sequence);
    }
    segment_ = segment;
    pels_ = static_cast<std::uint32_t*>(memory);
    bytes_ = bytes;
    width_ = width;
    height_ = height;
    return true;
}

void Pixels::Put(xcb_window_t window, xcb_gcontext_t gc, const gpi::Surface& surface,
                 const std::vector<PelRect>& rects, int offsetX, int offsetY) {
    // With nothing sent, no completion event would come to clear busy_.
    if (rects.empty()) {
        return;
    }
    const int width = surface.Width();
    const int height = surface.Height();
    // shown_ is tested first, so the first picture never creates a segment.
    if (!shown_ || !Share(width, height)) {
        shown_ = true;
        PutInRequests(window, gc, surface, rects, offsetX, offsetY);
        return;
    }
    xcb_connection_t* c = x_.get();
    const ShmLibrary& shm = *LoadShmLibrary();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const PelRect& r = rects[i];
        // The segment has the surface's layout, so a new one needs only these rectangles filled:
        // the server reads nothing else. With width 100, row 2 and x 5 land at pel 205.
        for (int row = r.y; row < r.y + r.height; ++row) {
            std::copy_n(surface.Row(row) + r.x, r.width,
                        pels_ + static_cast<std::size_t>(row) * width + r.x);
        }
        // Only the last request asks for a completion event; as requests run in order, it covers
        // the earlier ones too.
        const bool last = i + 1 == rects.size();
        shm.xcb_shm_put_image(
            c, window, gc, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
            static_cast<std::uint16_t>(r.x), static_cast<std::uint16_t>(r.y),
            static_cast<std::uint16_t>(r.width), static_cast<std::uint16_t>(r.height),
            static_cast<std::int16_t>(r.x + offsetX), static_cast<std::int16_t>(r.y + offsetY),
            x_.Screen()->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, last ? 1 : 0, segment_, 0);
    }
    busy_ = true;
}

// As many whole rows of a rectangle in each request as the server takes; the rows of a rectangle
// as wide as the surface lie one after another in it and go as they are.
void Pixels::PutInRequests(xcb_window_t window, xcb_gcontext_t gc, const gpi::Surface& surface,
                           const std::vector<PelRect>& rects, int offsetX, int offsetY) {
    constexpr std::size_t kRequestHeader = 24;
    const std::size_t room = x_.MaximumRequestBytes() - kRequestHeader;
    const std::uint8_t depth = x_.Screen()->root_depth;
    for (const PelRect& r : rects) {
        const std::size_t rowBytes = static_cast<std::size_t>(r.width) * 4;
        // Rectangles must not be empty, or this divides by zero. With room for 10000 bytes and a
        // width of 300, a row takes 1200 bytes, so 20 rows go as 8, 8 and 4. The minimum of 1
        // keeps the loop advancing.
        const int rowsAtOnce = static_cast<int>(std::max<std::size_t>(room / rowBytes, 1));
        const bool whole = r.x == 0 && r.width == surface.Width();
        for (int top = r.y; top < r.y + r.height; top += rowsAtOnce) {
            const int rows = std::min(rowsAtOnce, r.y + r.height - top);
            const std::uint32_t* data = surface.Row(top);
            if (!whole) {
                // strip_ can be refilled for the next request because XCB has copied or written
                // the data when xcb_put_image returns.
                strip_.resize(static_cast<std::size_t>(r.width) * rows);
                for (int row = 0; row < rows; ++row) {
                    std::copy_n(surface.Row(top + row) + r.x, r.width,
                                strip_.begin() + static_cast<std::ptrdiff_t>(row) * r.width);
                }
                data = strip_.data();
            }
            xcb_put_image(x_.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc,
                          static_cast<std::uint16_t>(r.width), static_cast<std::uint16_t>(rows),
                          static_cast<std::int16_t>(r.x + offsetX),
                          static_cast<std::int16_t>(top + offsetY), 0, depth,
                          static_cast<std::uint32_t>(static_cast<std::size_t>(rows) * rowBytes),
                          reinterpret_cast<const std::uint8_t*>(data));
        }
    }
}

bool Pixels::Completed(std::uint32_t segment) {
    // An event may still arrive for a segment that Release has given up; its id no longer matches,
    // so it cannot clear busy_ for the new one.
    if (segment_ == 0 || segment != segment_) {
        return false;
    }
    busy_ = false;
    return true;
}

}  // namespace pevrold::platform::x11
