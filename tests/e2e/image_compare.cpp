/*
 * Compares, finds and cuts pictures by exact pel values, relying on pixels being stored row by row
 * from the top, so that pel (x, y) stands at y * width + x.
 */
#include "tests/e2e/image_compare.h"

#include <algorithm>
#include <cstddef>

namespace pevrold::e2e {

using platform::Image;

long DifferingPels(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) {
        return -1;
    }
    long count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        count += a.pixels[i] != b.pixels[i] ? 1 : 0;
    }
    return count;
}

std::optional<POINTL> FindImage(const Image& screen, const Image& part) {
    // An empty part would match at (0, 0) of whatever screen is given, so it counts as not found.
    if (part.width <= 0 || part.height <= 0) {
        return std::nullopt;
    }
    // A part as large as the screen is tried once, at (0, 0), and a larger one not at all; of
    // several matches the topmost wins, then the leftmost.
    for (LONG y = 0; y + part.height <= screen.height; ++y) {
        for (LONG x = 0; x + part.width <= screen.width; ++x) {
            bool same = true;
            for (LONG row = 0; row < part.height && same; ++row) {
                same = std::equal(part.pixels.begin() + row * part.width,
                                  part.pixels.begin() + (row + 1) * part.width,
                                  screen.pixels.begin() + (y + row) * screen.width + x);
            }
            if (same) {
                return POINTL{x, y};
            }
        }
    }
    return std::nullopt;
}

Image Crop(const Image& image, LONG x, LONG y, LONG cx, LONG cy) {
    Image part;
    // Both edges are clamped, not the size: x = -5 and cx = 20 on a picture 100 wide give left 0
    // and width 15.
    const LONG left = std::clamp<LONG>(x, 0, image.width);
    const LONG top = std::clamp<LONG>(y, 0, image.height);
    part.width = std::clamp<LONG>(x + cx, 0, image.width) - left;
    part.height = std::clamp<LONG>(y + cy, 0, image.height) - top;
    part.pixels.resize(static_cast<std::size_t>(part.width) * part.height);
    for (LONG row = 0; row < part.height; ++row) {
        std::copy_n(image.pixels.begin() + (top + row) * image.width + left, part.width,
                    part.pixels.begin() + row * part.width);
    }
    return part;
}

}  // namespace pevrold::e2e
