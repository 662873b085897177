// OS/2 bitmap, icon and bitmap-array files built in memory: the resources a program makes in
// code, and the files tests feed to the readers.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

namespace pevrold::platform::gpi {

struct ImageLayout {
    USHORT type = 0x4D42;  // "BM"
    LONG cx = 0;
    LONG cy = 0;
    USHORT bitCount = 4;
    ULONG cbFix = 12;  // 12: the first header form; 16 to 64: the second
    LONG xHotspot = 0;
    LONG yHotspot = 0;
    std::vector<ULONG> palette;  // 0x00RRGGBB; filled up to 2^bitCount with black
    std::vector<BYTE> bits;      // rows from the bottom, padded to four bytes
};

// A file of one image, or for a colour icon or pointer the mask image followed by the colour
// image (both headers first, then both images' bits). Each file header's cbSize covers it and its
// info header; a second-form header of 24 bytes or more holds the size of its bits in cbImage.
std::vector<BYTE> ImageFile(const ImageLayout& image, const ImageLayout* color = nullptr);

// A bitmap array: each element's file made for a screen of the given size.
struct ArrayElement {
    USHORT cxDisplay;
    USHORT cyDisplay;
    ImageLayout image;
    bool hasColor = false;
    ImageLayout color;
};
std::vector<BYTE> ArrayFile(const std::vector<ArrayElement>& elements);

}  // namespace pevrold::platform::gpi

namespace pevrold::platform::testing {
using gpi::ArrayElement;
using gpi::ArrayFile;
using gpi::ImageFile;
using gpi::ImageLayout;
}  // namespace pevrold::platform::testing
