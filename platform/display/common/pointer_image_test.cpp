/*
 * Builds pointers from small letter drawings and checks the pels and hot spot ReadPointerImage
 * returns for them. MakeMask turns a drawing into the double-height mask, MakeBitmap stores
 * top-down pels in the bottom-up layout of a bitmap, and the expected images are written top row
 * first again, so a missed flip on the way shows up as swapped rows. Two further tests read the
 * system arrow and handles that are no pointer.
 */
#include "platform/display/common/pointer_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pm.h"
#include "tests/support/message_queue_test.h"

namespace {

using pevrold::platform::display::PointerImage;
using pevrold::platform::display::ReadPointerImage;

// A bitmap of the given bit count made from pels given top row first (0x00RRGGBB).
HBITMAP MakeBitmap(USHORT bitCount, LONG cx, LONG cy, const std::vector<ULONG>& topDown) {
    // Rows are padded to 4 bytes: 3 pels take 9 bytes and a stride of 12.
    const std::size_t stride = (static_cast<std::size_t>(cx) * 3 + 3) / 4 * 4;
    std::vector<BYTE> bits(stride * static_cast<std::size_t>(cy), 0);
    for (LONG row = 0; row < cy; ++row) {
        for (LONG x = 0; x < cx; ++x) {
            const ULONG rgb = topDown[static_cast<std::size_t>(row * cx + x)];
            // The first row given goes last in memory, since a bitmap's rows start at the bottom.
            BYTE* p = bits.data() + static_cast<std::size_t>(cy - 1 - row) * stride +
                      static_cast<std::size_t>(x) * 3;
            // Blue comes first in a 24-bit pel, then green, then red.
            p[0] = static_cast<BYTE>(rgb);
            p[1] = static_cast<BYTE>(rgb >> 8);
            p[2] = static_cast<BYTE>(rgb >> 16);
        }
    }
    // header describes the bitmap to make, data the pels handed over. The latter are 24-bit even
    // for a mask, which is made with 1 bit per pel.
    BITMAPINFOHEADER2 header{};
    header.cbFix = 16;
    header.cx = static_cast<ULONG>(cx);
    header.cy = static_cast<ULONG>(cy);
    header.cPlanes = 1;
    header.cBitCount = bitCount;
    BITMAPINFO2 data{};
    data.cbFix = 16;
    data.cx = header.cx;
    data.cy = header.cy;
    data.cPlanes = 1;
    data.cBitCount = 24;
    return GpiCreateBitmap(0, &header, CBM_INIT, bits.data(), &data);
}

constexpr ULONG kWhite = 0xFFFFFF;
constexpr ULONG kBlack = 0x000000;

// Each pel of a pointer as a letter: W and B are the mask's own white and black (AND 0, XOR 1
// or 0), '.' leaves the screen (AND 1, XOR 0), I inverts it (AND 1, XOR 1).
HBITMAP MakeMask(const std::vector<std::string>& rows) {
    // The first row sets the width, so there must be at least one row and all must be equally
    // long.
    const LONG cx = static_cast<LONG>(rows[0].size());
    const LONG cy = static_cast<LONG>(rows.size());
    std::vector<ULONG> andMask;
    std::vector<ULONG> xorMask;
    for (const std::string& row : rows) {
        for (char c : row) {
            andMask.push_back(c == '.' || c == 'I' ? kWhite : kBlack);
            xorMask.push_back(c == 'W' || c == 'I' ? kWhite : kBlack);
        }
    }
    // Pels go to MakeBitmap top row first, so what comes first ends up in the upper half. Two rows
    // of three letters make a bitmap 3 wide and 4 high.
    andMask.insert(andMask.end(), xorMask.begin(), xorMask.end());  // AND above XOR
    return MakeBitmap(1, cx, 2 * cy, andMask);
}

struct PointerCase {
    const char* name;
    std::vector<std::string> mask;
    std::vector<ULONG> color;  // empty: a monochrome pointer
    POINTL hotspot;            // from the bottom left
    std::vector<std::uint32_t> expected;
    POINTL expectedHotspot;  // from the top left
};

class PointerImageTest : public pevrold::platform::testing::MessageQueueTest {};

TEST_F(PointerImageTest, MasksDecideWhatShows) {
    constexpr std::uint32_t kClear = 0x00000000u;
    constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
    constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;
    // In the second case the 'I' at the lower left has colour 0x808080, yet opaque black is
    // expected: with AND 1 the colour bitmap is not consulted. Its hot spot is one row above the
    // bottom of two, so y becomes 2 - 1 - 1 = 0.
    const PointerCase cases[] = {
        {"monochrome",
         {"W.B", "IWW"},
         {},
         {0, 0},
         {kOpaqueWhite, kClear, kOpaqueBlack, kOpaqueBlack, kOpaqueWhite, kOpaqueWhite},
         {0, 1}},
        {"colour where the AND mask is 0",
         {"B.W", "I.B"},
         {0x123456, 0xABCDEF, 0x00FF00, 0x808080, 0x0000FF, 0xFF0000},
         {2, 1},
         {0xFF123456u, kClear, 0xFF00FF00u, kOpaqueBlack, kClear, 0xFFFF0000u},
         {2, 0}},
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LONG cx = static_cast<LONG>(c.mask[0].size());
        const LONG cy = static_cast<LONG>(c.mask.size());
        const HBITMAP mask = MakeMask(c.mask);
        // A colour bitmap has the height of the drawing, not the doubled height of the mask.
        const HBITMAP color = c.color.empty() ? 0 : MakeBitmap(24, cx, cy, c.color);
        ASSERT_NE(mask, 0u);
        POINTERINFO info{TRUE, c.hotspot.x, c.hotspot.y, mask, color, 0, 0};
        const HPOINTER pointer = WinCreatePointerIndirect(HWND_DESKTOP, &info);
        ASSERT_NE(pointer, 0u);
        PointerImage image;
        ASSERT_TRUE(ReadPointerImage(pointer, image));
        EXPECT_EQ(image.width, cx);
        EXPECT_EQ(image.height, cy);
        EXPECT_EQ(image.argb, c.expected);
        EXPECT_EQ(image.xHotspot, c.expectedHotspot.x);
        EXPECT_EQ(image.yHotspot, c.expectedHotspot.y);
        EXPECT_TRUE(WinDestroyPointer(pointer));
        GpiDeleteBitmap(mask);
        GpiDeleteBitmap(color);
    }
}

TEST_F(PointerImageTest, SystemArrowHasItsTipAtTheTopLeft) {
    PointerImage arrow;
    ASSERT_TRUE(ReadPointerImage(WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE), arrow));
    EXPECT_EQ(arrow.xHotspot, 0);
    EXPECT_EQ(arrow.yHotspot, 0);
    // Element 0 is the top left pel, and its top byte is the alpha.
    EXPECT_EQ(arrow.argb[0] >> 24, 0xFFu) << "the tip is drawn";
    // A system pointer stays readable: its bitmaps were given back by the first read.
    EXPECT_TRUE(ReadPointerImage(WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE), arrow));
}

TEST_F(PointerImageTest, NoPointerNoImage) {
    PointerImage image;
    EXPECT_FALSE(ReadPointerImage(0, image));
    // A handle that is not null but names no pointer must fail as well.
    EXPECT_FALSE(ReadPointerImage(0x12345678u, image));
}

}  // namespace
