// The pels of a pointer or icon, as a host cursor or window icon takes them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/types.h"

namespace pevrold::platform::display {

struct PointerImage {
    LONG width = 0;
    LONG height = 0;
    // The hot spot counted from the top left pel (a pointer's own is from the bottom left).
    LONG xHotspot = 0;
    LONG yHotspot = 0;
    std::vector<std::uint32_t> argb;  // 0xAARRGGBB, the top row first
};

// Where the AND mask is 0 the pointer shows its colour bitmap (or, without one, the XOR mask:
// 1 white, 0 black), opaque. Where it is 1 the screen shows through when XOR is 0; XOR 1 would
// invert the screen, which a host image cannot, so it is drawn black. False when hptr is not a
// pointer or its bitmaps are unreadable.
bool ReadPointerImage(HPOINTER hptr, PointerImage& out);

}  // namespace pevrold::platform::display
