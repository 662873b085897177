#include "platform/display/x11/pixels.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace pevrold::platform::x11 {
namespace {

// Unknown until the first segment is attached: a server may offer the extension and still not
// reach the program's memory (another machine, another container).
enum class Sharing { Untried, Works, Failed };
Sharing gSharing = Sharing::Untried;

}  // namespace

bool Pixels::SharedMemoryFailed() {
    return gSharing == Sharing::Failed;
}

Pixels::~Pixels() {
    Release();
}

void Pixels::Release() {
    if (segment_ != 0) {
        xcb_shm_detach(x_.get(), segment_);
        munmap(pels_, bytes_);
        segment_ = 0;
    }
    heap_.clear();
    heap_.shrink_to_fit();
    pels_ = nullptr;
    bytes_ = 0;
    width_ = height_ = 0;
    busy_ = false;
}

bool Pixels::ShareMemory(std::size_t bytes) {
    if (!x_.extensions().shm || gSharing == Sharing::Failed) {
        return false;
    }
    const int fd = memfd_create("pevrold-window", MFD_CLOEXEC);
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
    const xcb_void_cookie_t attached = xcb_shm_attach_fd_checked(x_.get(), segment, fd, 1);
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
    return true;
}

bool Pixels::Resize(int width, int height) {
    Release();
    width = std::max(width, 1);
    height = std::max(height, 1);
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    if (!ShareMemory(bytes)) {
        try {
            heap_.assign(bytes / 4, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        pels_ = heap_.data();
        bytes_ = bytes;
    }
    width_ = width;
    height_ = height;
    return true;
}

void Pixels::Put(xcb_window_t window, xcb_gcontext_t gc, const std::vector<PelRect>& rects) {
    xcb_connection_t* c = x_.get();
    const std::uint8_t depth = x_.Screen()->root_depth;
    if (segment_ != 0) {
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const PelRect& r = rects[i];
            const bool last = i + 1 == rects.size();
            xcb_shm_put_image(c, window, gc, static_cast<std::uint16_t>(width_),
                              static_cast<std::uint16_t>(height_), static_cast<std::uint16_t>(r.x),
                              static_cast<std::uint16_t>(r.y), static_cast<std::uint16_t>(r.width),
                              static_cast<std::uint16_t>(r.height), static_cast<std::int16_t>(r.x),
                              static_cast<std::int16_t>(r.y), depth, XCB_IMAGE_FORMAT_Z_PIXMAP,
                              last ? 1 : 0, segment_, 0);
            busy_ = busy_ || last;
        }
        return;
    }
    // In requests: as many whole rows of a rectangle in each as the server takes.
    constexpr std::size_t kRequestHeader = 24;
    const std::size_t room = x_.MaximumRequestBytes() - kRequestHeader;
    std::vector<std::uint32_t> strip;
    for (const PelRect& r : rects) {
        const std::size_t rowBytes = static_cast<std::size_t>(r.width) * 4;
        const int rowsAtOnce = static_cast<int>(std::max<std::size_t>(room / rowBytes, 1));
        for (int top = r.y; top < r.y + r.height; top += rowsAtOnce) {
            const int rows = std::min(rowsAtOnce, r.y + r.height - top);
            strip.resize(static_cast<std::size_t>(r.width) * rows);
            for (int row = 0; row < rows; ++row) {
                std::copy_n(Row(top + row) + r.x, r.width, strip.begin() + row * r.width);
            }
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc,
                          static_cast<std::uint16_t>(r.width), static_cast<std::uint16_t>(rows),
                          static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(top), 0, depth,
                          static_cast<std::uint32_t>(strip.size() * 4),
                          reinterpret_cast<const std::uint8_t*>(strip.data()));
        }
    }
}

bool Pixels::Completed(std::uint32_t segment) {
    if (segment_ == 0 || segment != segment_) {
        return false;
    }
    busy_ = false;
    return true;
}

}  // namespace pevrold::platform::x11
