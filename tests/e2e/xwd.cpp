/*
 * Decodes an X window dump held in memory into rows of 0x00RRGGBB pels. The 25 header numbers are
 * turned into native integers first, and the version, format, pel size and data length are checked
 * in that order. The image is written only after every check has passed, so a refused dump leaves
 * it as it was. Each pel is then put together from its bytes and split into channels by the
 * header's three masks.
 */
#include "tests/e2e/xwd.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace pevrold::e2e {
namespace {

// The header: 25 numbers of 32 bits, most significant byte first, followed by the window name.
enum Field {
    kHeaderSize,
    kFileVersion,
    kPixmapFormat,
    kPixmapDepth,
    kPixmapWidth,
    kPixmapHeight,
    kXOffset,
    kByteOrder,
    kBitmapUnit,
    kBitmapBitOrder,
    kBitmapPad,
    kBitsPerPixel,
    kBytesPerLine,
    kVisualClass,
    kRedMask,
    kGreenMask,
    kBlueMask,
    kBitsPerRgb,
    kColormapEntries,
    kNColors,
    kFieldCount = 25,
};

constexpr std::uint32_t kZPixmap = 2;
constexpr std::uint32_t kVersion = 7;
constexpr std::size_t kColorItemSize = 12;

std::uint32_t BigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// The 8-bit channel a mask selects.
std::uint32_t Channel(std::uint32_t pel, std::uint32_t mask) {
    // std::countr_zero gives 32 for a zero mask, and a 32-bit value must not be shifted by 32.
    if (mask == 0) {
        return 0;
    }
    const int shift = std::countr_zero(mask);
    const std::uint32_t value = (pel & mask) >> shift;
    const int bits = std::popcount(mask);
    // The mask's set bits are taken as one unbroken run. A 10-bit 0x3FF becomes 0x3FF >> 2 = 0xFF;
    // a 5-bit 31 becomes 31 << 3 = 248, with the low bits left zero.
    return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
}

}  // namespace

bool ReadXwd(std::string_view data, platform::Image& out, std::string* error) {
    // The error string is written only on failure, and then without a null check, so callers must
    // pass one.
    auto fail = [&](const char* reason) {
        *error = reason;
        return false;
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    if (data.size() < kFieldCount * 4) {
        return fail("shorter than an XWD header");
    }
    std::array<std::uint32_t, kFieldCount> h{};
    for (std::size_t i = 0; i < h.size(); ++i) {
        h[i] = BigEndian32(bytes + 4 * i);
    }
    // The stated header size also covers the window name, so it may exceed 100 bytes but not fall
    // below it.
    if (h[kFileVersion] != kVersion || h[kHeaderSize] < kFieldCount * 4) {
        return fail("not an XWD file of version 7");
    }
    if (h[kPixmapFormat] != kZPixmap || h[kRedMask] == 0 || h[kGreenMask] == 0 ||
        h[kBlueMask] == 0) {
        return fail("not a true-colour Z pixmap");
    }
    const std::uint32_t width = h[kPixmapWidth];
    const std::uint32_t height = h[kPixmapHeight];
    const std::uint32_t stride = h[kBytesPerLine];
    // Some servers store depth 24 in 32-bit units while the header says 24 bits per pel; the
    // row length, padded to bitmap_pad bits, tells which.
    const std::uint32_t padBytes = std::max<std::uint32_t>(h[kBitmapPad] / 8, 1);
    // Rounds a row up to whole padding units: 3 pels of 3 bytes with 4-byte padding give (9 + 3) /
    // 4 * 4 = 12. The minimum of 1 for padBytes prevents a division by zero.
    auto rowBytes = [&](std::uint32_t pelBytes) {
        return (width * pelBytes + padBytes - 1) / padBytes * padBytes;
    };
    std::uint32_t pelBytes = h[kBitsPerPixel] / 8;
    // With width 3 and 8-bit padding, packed rows take 9 bytes and 4-byte pels take 12, so a
    // stride of 12 selects 4. If both sizes give the same stride, the header's 3 stands.
    if (pelBytes == 3 && stride != rowBytes(3) && stride == rowBytes(4)) {
        pelBytes = 4;
    }
    // The width limit is tested before the multiplication, which therefore stays within 32 bits.
    if ((pelBytes != 3 && pelBytes != 4) || width == 0 || height == 0 || width > 1 << 15 ||
        height > 1 << 15 || stride < width * pelBytes) {
        return fail("pels of an unsupported size");
    }
    // The pels follow the header, the name and the colour map. Widening to size_t comes before the
    // multiplication.
    const std::size_t start =
        std::size_t{h[kHeaderSize]} + std::size_t{h[kNColors]} * kColorItemSize;
    if (data.size() < start + std::size_t{stride} * height) {
        return fail("the pels are cut short");
    }
    const bool mostSignificantFirst = h[kByteOrder] != 0;
    out.width = static_cast<LONG>(width);
    out.height = static_cast<LONG>(height);
    out.pixels.assign(std::size_t{width} * height, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = bytes + start + std::size_t{y} * stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = row + std::size_t{x} * pelBytes;
            std::uint32_t pel = 0;
            for (std::uint32_t i = 0; i < pelBytes; ++i) {
                // For 3-byte pels the shifts are 16, 8, 0 with the most significant byte first,
                // and 0, 8, 16 otherwise.
                const std::uint32_t shift = mostSignificantFirst ? 8 * (pelBytes - 1 - i) : 8 * i;
                pel |= std::uint32_t{p[i]} << shift;
            }
            out.pixels[std::size_t{y} * width + x] = (Channel(pel, h[kRedMask]) << 16) |
                                                     (Channel(pel, h[kGreenMask]) << 8) |
                                                     Channel(pel, h[kBlueMask]);
        }
    }
    return true;
}

}  // namespace pevrold::e2e
