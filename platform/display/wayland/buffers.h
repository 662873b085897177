// A surface's pels in shared memory: wl_shm buffers the compositor reads until it releases them.
// A buffer is written only while the compositor does not hold it; two are enough, since a window
// shows at most one frame ahead of the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct wl_buffer;
struct wl_shm;

namespace pevrold::platform::wayland {

struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pels = nullptr;  // XRGB, the top row first
    int width = 0;
    int height = 0;
    std::size_t bytes = 0;
    bool busy = false;  // held by the compositor
    bool alpha = false;
};

class Buffers {
  public:
    Buffers() = default;
    ~Buffers();
    Buffers(const Buffers&) = delete;
    Buffers& operator=(const Buffers&) = delete;

    // A buffer width by height that the compositor does not hold, made or reused; null when both
    // are held, or shared memory cannot be had.
    // The pels are XRGB, or ARGB premultiplied where alpha is set (a cursor's).
    Buffer* Take(wl_shm* shm, int width, int height, bool alpha = false);
    // Lets every buffer go (the surface goes).
    void Clear();

  private:
    std::vector<std::unique_ptr<Buffer>> buffers_;
};

}  // namespace pevrold::platform::wayland
