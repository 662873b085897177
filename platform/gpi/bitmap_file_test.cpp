/*
 * Builds image files from layouts, parses them, and compares the result with the layout they came
 * from. Valid bitmaps, colour icons and arrays come first, then files cut short or damaged in one
 * place. The last tests call the shared header reader and the array walk directly, since other
 * image readers rely on the same sizes and offsets.
 */
#include "platform/gpi/bitmap_file.h"

#include <gtest/gtest.h>

#include "platform/gpi/image_builder.h"

namespace {

using namespace pevrold::platform;
using namespace pevrold::platform::gpi;
using pevrold::platform::testing::ArrayElement;
using pevrold::platform::testing::ArrayFile;
using pevrold::platform::testing::ImageFile;
using pevrold::platform::testing::ImageLayout;

// A 9 by 5 bitmap of 4 bits per pel: each row of five bytes padded to eight.
ImageLayout Arrow(ULONG cbFix) {
    ImageLayout layout;
    layout.cx = 9;
    layout.cy = 5;
    layout.bitCount = 4;
    layout.cbFix = cbFix;
    layout.palette = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                      0x808000, 0xCCCCCC, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                      0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    for (int row = 0; row < 5; ++row) {
        for (int i = 0; i < 8; ++i) {
            // Each used byte holds 7 in its high nibble and the row number in its low one, so row
            // 2 is made of 0x72 and rows can be told apart.
            layout.bits.push_back(static_cast<BYTE>(i < 5 ? 0x70 + row : 0));
        }
    }
    return layout;
}

// The 1-bit mask of an icon or pointer, twice as high as the image is wide because it holds two
// masks.
ImageLayout Mask(LONG size, USHORT type, ULONG cbFix = 12) {
    ImageLayout layout;
    layout.type = type;
    layout.cx = size;
    layout.cy = 2 * size;
    layout.bitCount = 1;
    layout.cbFix = cbFix;
    layout.xHotspot = size / 2;
    layout.yHotspot = size / 2;
    layout.palette = {0x000000, 0xFFFFFF};
    // Rows are padded to four bytes: size 32 gives 4 bytes by 64 rows, 256 in all; size 40 gives 8
    // by 80, 640 in all.
    layout.bits.assign(static_cast<std::size_t>((size + 31) / 32 * 4 * 2 * size), 0xF0);
    return layout;
}

// The colour half that goes with Mask of the same size and type: equal width, half the height.
ImageLayout ColorOf(LONG size, USHORT type) {
    ImageLayout layout;
    layout.type = type;
    layout.cx = size;
    layout.cy = size;
    layout.bitCount = 4;
    layout.palette = Arrow(12).palette;
    // At 4 bits per pel, size 32 gives rows of 16 bytes and 512 bytes in all; size 40 gives 20 and
    // 800.
    layout.bits.assign(static_cast<std::size_t>((4 * size + 31) / 32 * 4 * size), 0x12);
    return layout;
}

TEST(ImageFile, ReadsBitmapsInBothHeaderForms) {
    // The 12-byte header comes with three-byte colour entries and the longer ones with four-byte
    // entries; the parsed palette must be the same for all.
    for (ULONG cbFix : {12u, 16u, 40u, 64u}) {
        SCOPED_TRACE(cbFix);
        const ImageLayout layout = Arrow(cbFix);
        ParsedImage image;
        ASSERT_TRUE(ParseImageFile(ImageFile(layout), 1024, 768, image));
        EXPECT_EQ(image.type, kTypeBitmap);
        EXPECT_EQ(image.image.cx, 9);
        EXPECT_EQ(image.image.cy, 5);
        EXPECT_EQ(image.image.bitCount, 4);
        EXPECT_EQ(image.image.palette, layout.palette);
        EXPECT_EQ(image.image.bits, layout.bits);
        // Row 2 is the middle of five, so these two lines hold whether rows are counted from the
        // top or the bottom.
        EXPECT_EQ(PixelRgb(image.image, 0, 2), layout.palette[7]);  // high nibble 7
        EXPECT_EQ(PixelRgb(image.image, 1, 2), layout.palette[2]);  // low nibble of 0x72
    }
}

TEST(ImageFile, ReadsColourIconsAndChoosesFromArraysByScreen) {
    const ImageLayout mask32 = Mask(32, kTypeColorIcon);
    const ImageLayout color32 = ColorOf(32, kTypeColorIcon);
    const ImageLayout mask40 = Mask(40, kTypeColorIcon);
    const ImageLayout color40 = ColorOf(40, kTypeColorIcon);
    // The elements differ in size, so the width of the result tells which one was taken.
    const auto array =
        ArrayFile({{640, 480, mask32, true, color32}, {1024, 768, mask40, true, color40}});

    struct {
        LONG cx;
        LONG cy;
        LONG expected;
    } const screens[] = {{1024, 768, 40}, {640, 480, 32}, {800, 600, 32}};  // else the first
    for (const auto& screen : screens) {
        ParsedImage image;
        ASSERT_TRUE(ParseImageFile(array, screen.cx, screen.cy, image)) << screen.cx;
        EXPECT_EQ(image.type, kTypeColorIcon);
        EXPECT_EQ(image.image.cx, screen.expected);
        EXPECT_EQ(image.image.cy, 2 * screen.expected);
        ASSERT_TRUE(image.hasColor);
        EXPECT_EQ(image.color.cx, screen.expected);
        // ColorOf sets no hotspot, so this value can only come from the mask: 20 for size 40.
        EXPECT_EQ(image.xHotspot, screen.expected / 2);
    }
}

TEST(ImageFile, RefusesMalformedFiles) {
    // Every cut of valid files: false, never a read past the data (checked under the sanitizers).
    const ImageLayout mask = Mask(32, kTypeColorIcon);
    const ImageLayout color = ColorOf(32, kTypeColorIcon);
    // One file of each structure: short header, long header, mask with colour part, and array.
    for (const auto& whole : {ImageFile(Arrow(12)), ImageFile(Arrow(64)), ImageFile(mask, &color),
                              ArrayFile({{1024, 768, mask, true, color}})}) {
        // Stops one byte short of the full length, where the file would be valid.
        for (std::size_t length = 0; length < whole.size(); ++length) {
            ParsedImage image;
            // Copies the cut into a vector of its own, so a read past its end leaves the
            // allocation and does not land in the rest of the file.
            EXPECT_FALSE(ParseImageFile(std::vector<BYTE>(whole.begin(), whole.begin() + length),
                                        1024, 768, image))
                << length;
        }
    }

    // Damages a fresh copy of a valid file each time, so the one change is the reason for the
    // refusal. The info header starts at byte 14, which puts cx at 18, the planes at 26 and the
    // bit count at 28.
    auto broken = [](auto change) {
        auto file = ImageFile(Arrow(16));
        change(file);
        ParsedImage image;
        return ParseImageFile(file, 1024, 768, image);
    };
    EXPECT_FALSE(broken([](auto& f) { f[0] = 'X'; }));                  // unknown type
    EXPECT_FALSE(broken([](auto& f) { f[14] = 8; }));                   // cbFix 8
    EXPECT_FALSE(broken([](auto& f) { f[14] = 100; }));                 // cbFix past 64
    EXPECT_FALSE(broken([](auto& f) { f[28] = 3; }));                   // 3 bits per pel
    EXPECT_FALSE(broken([](auto& f) { f[26] = 2; }));                   // two planes
    // Byte 21 is the top byte of cx and makes it 0x7F000009, still positive, so a test for the
    // sign alone would let it through.
    EXPECT_FALSE(broken([](auto& f) { f[21] = 0x7F; }));                // cx of 2^31
    EXPECT_FALSE(broken([](auto& f) { f[10] = 0xFF, f[11] = 0xFF; }));  // offBits past the end

    // A bitmap array whose second element points back at the first: the walk stops, refused.
    auto cyclic = ArrayFile({{640, 480, Arrow(12)}, {800, 600, Arrow(12)}});
    // Bytes 6 and 7 are the low half of the offset to the next element, low byte first; that is
    // enough for a file this small.
    const std::size_t second = cyclic[6] | (cyclic[7] << 8);
    ParsedImage image;
    EXPECT_TRUE(ParseImageFile(cyclic, 1, 1, image));  // no element for the screen: the first
    // The second element's link now leads backwards, to byte 4. No element is made for a 1 by 1
    // screen, so the walk has to follow that link.
    cyclic[second + 6] = 4;
    EXPECT_FALSE(ParseImageFile(cyclic, 1, 1, image));
}

// The header reader every image file reader shares: the sizes and colour table GpiCreateBitmap
// reads from each header form.
TEST(ImageFile, HeadersReadAsBitmapsAreMadeFromThem) {
    struct Case {
        ULONG cbFix;
        USHORT bitCount;
        ULONG cclrUsed;  // written where the header holds it
        std::size_t entrySize, entries, bitsSize;
    };
    // bitsSize is the padded row times 5: nine pels take 36 bits or 8 bytes at 4 bits per pel, 12
    // bytes at 8, 28 at 24 and 4 at 1. A colour count of 0 means the full table, 3 means three
    // entries, and 300 is held to 256; 24 bits per pel has no table.
    const Case cases[] = {
        {12, 4, 0, 3, 16, 8 * 5}, {16, 4, 0, 4, 16, 8 * 5},     {40, 8, 0, 4, 256, 12 * 5},
        {40, 8, 3, 4, 3, 12 * 5}, {36, 8, 300, 4, 256, 12 * 5}, {64, 24, 0, 4, 0, 28 * 5},
        {64, 1, 0, 4, 2, 4 * 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cbFix << " " << c.bitCount << " " << c.cclrUsed);
        ImageLayout shape = Arrow(c.cbFix);
        // Only the depth changes; the colours and bits remain those of Arrow, which is enough
        // because only headers are read here.
        shape.bitCount = c.bitCount;
        auto file = ImageFile(shape);
        // The count sits 32 bytes into the info header, so a header shorter than 36 bytes has no
        // room for it. 300 is written as 0x2C, 0x01.
        if (c.cbFix >= 36) {
            file[14 + 32] = static_cast<BYTE>(c.cclrUsed);
            file[14 + 33] = static_cast<BYTE>(c.cclrUsed >> 8);
        }
        const ImageFileBytes bytes(file.data(), file.size());
        ImageFileHeader header;
        ASSERT_TRUE(ReadImageFileHeader(bytes, 0, header));
        EXPECT_EQ(header.usType, kTypeBitmap);
        EXPECT_EQ(header.cbSize, 14 + c.cbFix);
        ImageInfoHeader info;
        ASSERT_TRUE(ReadImageInfoHeader(bytes, 14, info));
        EXPECT_EQ(info.cx, 9);
        EXPECT_EQ(info.cy, 5);
        EXPECT_EQ(info.entrySize, c.entrySize);
        EXPECT_EQ(info.entries, c.entries);
        EXPECT_EQ(info.bitsSize, c.bitsSize);
        // Cut inside the header: refused.
        EXPECT_FALSE(ReadImageInfoHeader(ImageFileBytes(file.data(), 14 + c.cbFix - 1), 14, info));
    }
}

TEST(ImageFile, TheArrayWalkFindsTheElementForTheScreen) {
    auto array = ArrayFile({{640, 480, Arrow(12)}, {1024, 768, Arrow(64)}});
    const std::size_t second = array[6] | (array[7] << 8);
    struct Case {
        LONG cx, cy;
        bool everyElementMarked;
        std::size_t header;
    };
    // An array element has 14 bytes of its own before the image's file header, hence 14 for the
    // first and second + 14 for the other.
    const Case cases[] = {{1024, 768, true, second + 14},
                          {640, 480, true, 14},
                          {800, 600, true, 14},
                          {800, 600, false, 14}};
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a call that failed to set it would show.
        std::size_t header = 99;
        EXPECT_TRUE(FindImageForScreen(ImageFileBytes(array.data(), array.size()), c.cx, c.cy,
                                       c.everyElementMarked, header));
        EXPECT_EQ(header, c.header) << c.cx;
    }
    // A second element not marked "BA" is refused only when every element must be.
    array[second] = 'X';
    std::size_t header = 0;
    EXPECT_FALSE(
        FindImageForScreen(ImageFileBytes(array.data(), array.size()), 800, 600, true, header));
    EXPECT_TRUE(
        FindImageForScreen(ImageFileBytes(array.data(), array.size()), 800, 600, false, header));
    // A file of one image: its start.
    const auto single = ImageFile(Arrow(12));
    EXPECT_TRUE(
        FindImageForScreen(ImageFileBytes(single.data(), single.size()), 1, 1, true, header));
    EXPECT_EQ(header, 0u);
}

}  // namespace
