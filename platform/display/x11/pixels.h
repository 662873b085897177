// Copies a window's pels to its X window. A window's first picture goes to the server in
// requests, straight from the window system's surface: a start shows its first frame without
// setting up memory to share, and without touching a second copy of every pel (each new page
// costs the start its fault). Later pictures go through a segment of shared memory the server
// maps (MIT-SHM, the segment passed as a descriptor) where the server offers it, and in requests
// where it does not (a display across the network).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "platform/display/x11/connection.h"
#include "platform/gpi/raster.h"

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

    // Copies the rectangles of the surface (rows counted from its top) to the window, at offset.
    // With shared memory the server reads the segment after the call: until it says it has
    // (Completed), the next copy must wait, and Busy says so.
    void Put(xcb_window_t window, xcb_gcontext_t gc, const gpi::Surface& surface,
             const std::vector<PelRect>& rects, int offsetX, int offsetY);
    bool Busy() const { return busy_; }
    // The server's completion event of a segment: true when it was this one's.
    bool Completed(std::uint32_t segment);

  private:
    void Release();
    bool Share(int width, int height);
    void PutInRequests(xcb_window_t window, xcb_gcontext_t gc, const gpi::Surface& surface,
                       const std::vector<PelRect>& rects, int offsetX, int offsetY);

    const Connection& x_;
    bool shown_ = false;  // the first picture went
    int width_ = 0;       // the segment's size, the surface's when it was made
    int height_ = 0;
    std::uint32_t* pels_ = nullptr;
    std::size_t bytes_ = 0;
    std::uint32_t segment_ = 0;  // 0: none
    bool busy_ = false;
    std::vector<std::uint32_t> strip_;  // rows of a narrower rectangle, sent in requests
};

}  // namespace pevrold::platform::x11
