/*
 * Keeps a surface's shared-memory buffers and hands out one the compositor does not hold. Take
 * first drops idle buffers of another size or alpha, then reuses a match, and only then allocates.
 * It leaves busy false, so the same buffer can be handed out again until its user sets the flag;
 * Released clears it.
 */
#include "platform/display/wayland/buffers.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>

namespace pevrold::platform::wayland {
namespace {

constexpr std::size_t kBuffersPerSurface = 2;

void Released(void* data, wl_buffer*) {
    static_cast<Buffer*>(data)->busy = false;
}

const wl_buffer_listener kBufferListener = {Released};

void Free(Buffer& b) {
    if (b.buffer != nullptr) {
        wl_buffer_destroy(b.buffer);
    }
    if (b.pels != nullptr) {
        munmap(b.pels, b.bytes);
    }
    b = Buffer{};
}

}  // namespace

Buffers::~Buffers() {
    Clear();
}

void Buffers::Clear() {
    for (auto& b : buffers_) {
        Free(*b);
    }
    buffers_.clear();
}

Buffer* Buffers::Take(wl_shm* shm, int width, int height, bool alpha) {
    // Buffers of another size go as soon as the compositor lets them.
    std::erase_if(buffers_, [&](const std::unique_ptr<Buffer>& b) {
        if (!b->busy && (b->width != width || b->height != height || b->alpha != alpha)) {
            Free(*b);
            return true;
        }
        return false;
    });
    for (auto& b : buffers_) {
        if (!b->busy && b->width == width && b->height == height && b->alpha == alpha) {
            return b.get();
        }
    }
    // Held buffers of an old size count too: after a resize with both busy, Take gives null until
    // a release arrives.
    if (buffers_.size() >= kBuffersPerSurface || width <= 0 || height <= 0) {
        return nullptr;
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t bytes = stride * static_cast<std::size_t>(height);
    // The protocol carries sizes as signed 32-bit: 30000 by 20000 pels need 2400000000 bytes,
    // above 2147483647, and give null.
    if (bytes > INT32_MAX) {
        return nullptr;
    }
    const int fd = memfd_create("pevrold-surface", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        return nullptr;
    }
    void* memory = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
        memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (memory == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
    auto b = std::make_unique<Buffer>();
    b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, static_cast<std::int32_t>(stride),
                                          alpha ? WL_SHM_FORMAT_ARGB8888 : WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive for the compositor, and the mapping keeps it here,
    // so pool and descriptor can go.
    wl_shm_pool_destroy(pool);
    close(fd);
    b->pels = static_cast<std::uint32_t*>(memory);
    b->width = width;
    b->height = height;
    b->alpha = alpha;
    b->bytes = bytes;
    // The listener holds this address; unique_ptr keeps it fixed when the vector grows.
    wl_buffer_add_listener(b->buffer, &kBufferListener, b.get());
    buffers_.push_back(std::move(b));
    return buffers_.back().get();
}

}  // namespace pevrold::platform::wayland
