// A host window's picture as the X server reads it: a buffer of 0x00RRGGBB words the size of the
// host window, in a shared memory segment the server maps (MIT-SHM, with the segment passed as a
// descriptor) or, where the server cannot share memory (a display across the network), in the
// program's own memory, sent in requests.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "platform/display/x11/connection.h"

namespace pevrold::platform::x11 {

struct PelRect {
    int x = 0;  // from the left
    int y = 0;  // from the top
    int width = 0;
    int height = 0;
};

class Pixels {
  public:
    explicit Pixels(const Connection& x) : x_(x) {}
    ~Pixels();
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;

    // A buffer of width by height pels; what it held is lost. False when no memory is left.
    bool Resize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint32_t* Row(int y) { return pels_ + static_cast<std::size_t>(y) * width_; }

    // Copies the rectangles to the window. With shared memory the server reads the buffer after
    // the call: until it says it has (Completed), the buffer must not change, and Busy says so.
    void Put(xcb_window_t window, xcb_gcontext_t gc, const std::vector<PelRect>& rects);
    bool Busy() const { return busy_; }
    // The server's completion event for this buffer's segment: true when it was this buffer's.
    bool Completed(std::uint32_t segment);

    // Whether shared memory works with this server: tried once, on the first buffer.
    static bool SharedMemoryFailed();

  private:
    void Release();
    bool ShareMemory(std::size_t bytes);

    const Connection& x_;
    int width_ = 0;
    int height_ = 0;
    std::uint32_t* pels_ = nullptr;
    std::size_t bytes_ = 0;
    std::uint32_t segment_ = 0;  // 0: the pels are the program's own (heap_)
    std::vector<std::uint32_t> heap_;
    bool busy_ = false;
};

}  // namespace pevrold::platform::x11
