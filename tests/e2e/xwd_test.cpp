/*
 * Checks the dump reader against dumps built in memory, so no sample files are needed. Dump does
 * the reader's work backwards: it puts the channels under the layout's masks, stores the bytes in
 * the layout's order and pads each row. The first test expects the original pels back from every
 * layout. The second damages one good dump in several ways and expects a refusal with a reason.
 */
#include "tests/e2e/xwd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using pevrold::e2e::ReadXwd;
using pevrold::platform::Image;

// The header states bitsPerPixel, while bytesPerPel decides how pels and stride are really stored,
// so a layout can make the two disagree.
struct Layout {
    std::uint32_t bitsPerPixel;
    std::uint32_t bytesPerPel;  // as stored
    std::uint32_t byteOrder;    // 0: least significant byte first
    std::uint32_t redMask, greenMask, blueMask;
    std::uint32_t padBits;  // each row padded to a multiple of this many bits
    std::uint32_t colors;   // colour-map entries before the pels
};

// Header numbers are always written most significant byte first, whatever byteOrder says about the
// pels.
void Put32(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        s.push_back(static_cast<char>(v >> shift));
    }
}

// A dump of the pels (0x00RRGGBB) stored the way the layout says, with a window name.
std::string Dump(const Layout& l, std::uint32_t width, const std::vector<std::uint32_t>& pels) {
    // The number of pels must be a multiple of the width; a leftover part row would be dropped.
    const std::uint32_t height = static_cast<std::uint32_t>(pels.size()) / width;
    const std::string name = "demo";
    // padBits must be at least 8, or the stride calculation below divides by zero.
    const std::uint32_t padBytes = l.padBits / 8;
    const std::uint32_t used = width * l.bytesPerPel;
    const std::uint32_t stride = (used + padBytes - 1) / padBytes * padBytes;
    std::string s;
    // clang-format off
    const std::uint32_t header[] = {
        100 + static_cast<std::uint32_t>(name.size()) + 1, 7, 2, 24, width, height, 0,
        l.byteOrder, 32, l.byteOrder, l.padBits, l.bitsPerPixel, stride, 4,
        l.redMask, l.greenMask, l.blueMask, 8, l.colors, l.colors, width, height, 0, 0, 0};
    // clang-format on
    for (std::uint32_t v : header) {
        Put32(s, v);
    }
    s += name;
    s.push_back('\0');
    // The filler is not zero, so a reader that starts at the wrong offset gets wrong colours
    // instead of plausible black.
    s.append(std::size_t{l.colors} * 12, '\x55');
    // Moves one 8-bit channel under its mask: blue 0x30 with mask 0xFF0000 becomes 0x300000. A
    // zero mask is handled apart because __builtin_ctz is undefined for 0.
    auto place = [](std::uint32_t rgb, std::uint32_t mask, int shift) {
        const std::uint32_t channel = (rgb >> shift) & 0xFF;
        return mask == 0 ? 0 : (channel << __builtin_ctz(mask)) & mask;
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t rgb = pels[y * width + x];
            const std::uint32_t pel =
                place(rgb, l.redMask, 16) | place(rgb, l.greenMask, 8) | place(rgb, l.blueMask, 0);
            for (std::uint32_t i = 0; i < l.bytesPerPel; ++i) {
                const std::uint32_t shift = l.byteOrder == 0 ? 8 * i : 8 * (l.bytesPerPel - 1 - i);
                s.push_back(static_cast<char>(pel >> shift));
            }
        }
        // Padding is also nonzero, so a reader that ignores the stride shows up in the next row.
        s.append(stride - used, '\x7F');
    }
    return s;
}

// The first pel has three different channels, which exposes swapped colours or bytes.
const std::vector<std::uint32_t> kPels = {0x102030, 0xFF0000, 0x00FF00,
                                          0x0000FF, 0xFFFFFF, 0x000000};

TEST(XwdTest, ReadsTrueColourLayouts) {
    // In the third layout the stride is 12 where packed rows would need 9, which makes the reader
    // choose 4-byte pels. The first has 256 * 12 = 3072 colour-map bytes to skip.
    const struct {
        const char* name;
        Layout layout;
    } cases[] = {
        {"32 bits, least significant byte first", {32, 4, 0, 0xFF0000, 0xFF00, 0xFF, 32, 256}},
        {"32 bits, most significant byte first", {32, 4, 1, 0xFF0000, 0xFF00, 0xFF, 32, 0}},
        {"depth 24 said to be 24 bits but stored in 32", {24, 4, 0, 0xFF0000, 0xFF00, 0xFF, 8, 0}},
        {"24 bits packed, rows padded to 32 bits", {24, 3, 0, 0xFF0000, 0xFF00, 0xFF, 32, 0}},
        {"24 bits packed, no padding", {24, 3, 1, 0xFF0000, 0xFF00, 0xFF, 8, 0}},
        {"blue in the high byte", {32, 4, 0, 0xFF, 0xFF00, 0xFF0000, 32, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        std::string error;
        ASSERT_TRUE(ReadXwd(Dump(c.layout, 3, kPels), image, &error)) << error;
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.pixels, kPels);
    }
}

TEST(XwdTest, RefusesWhatItCannotRead) {
    const Layout good{32, 4, 0, 0xFF0000, 0xFF00, 0xFF, 32, 0};
    const std::string dump = Dump(good, 3, kPels);
    std::string wrongVersion = dump;
    // Byte 7 is the lowest byte of the second header number, the version.
    wrongVersion[7] = 6;
    std::string palette = dump;
    // Bytes 56 to 67 hold header numbers 14 to 16, the three masks.
    for (int i = 14 * 4; i < 17 * 4; ++i) {
        palette[static_cast<std::size_t>(i)] = 0;  // no colour masks: a colour-mapped visual
    }
    // The 60-byte piece fails the header check, which needs 100 bytes; dropping a single final
    // byte already fails the length check.
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"a header cut short", dump.substr(0, 60)},
        {"pels cut short", dump.substr(0, dump.size() - 1)},
        {"another version", wrongVersion},
        {"colour-mapped", palette},
    };
    for (const auto& c : cases) {
        Image image;
        std::string error;
        EXPECT_FALSE(ReadXwd(c.data, image, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

}  // namespace
