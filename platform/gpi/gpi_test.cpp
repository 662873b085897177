/*
 * Exercises the bitmap, pointer, colour, device and painting calls through their API entry points,
 * on handles the tests create themselves or ask the system for. MakeBitmap supplies many of the
 * pictures: it fills a byte vector with a known pattern and hands it back, so a test can compare
 * what the calls return with what went in. Resource images are built by ImageFile instead and
 * registered before they are loaded. Several tests also use a handle once more after it was
 * released and expect a refusal.
 */
#include "platform/gpi/gpi.h"
#include "tests/support/message_queue_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gpi/image_builder.h"
#include "platform/gpi/objects.h"
#include "platform/pm.h"

namespace {

using pevrold::platform::testing::ImageFile;
using pevrold::platform::testing::ImageLayout;

// A second-form header of cbFix bytes with room for a colour table of 256 entries right behind
// it, as the table follows the header's cbFix bytes.
class InfoWithTable {
  public:
    // The buffer starts zeroed and is sized for the full header, so a cbFix up to that size leaves
    // room for 256 entries. With cbFix 16 the table starts at byte 16, still inside the
    // BITMAPINFOHEADER2 structure: header fields past cBitCount share their bytes with the table
    // and must not be written after SetTable.
    explicit InfoWithTable(ULONG cbFix) : bytes_(sizeof(BITMAPINFOHEADER2) + 256 * sizeof(RGB2)) {
        Header().cbFix = cbFix;
    }
    BITMAPINFOHEADER2& Header() { return *reinterpret_cast<BITMAPINFOHEADER2*>(bytes_.data()); }
    BITMAPINFO2* Info() { return reinterpret_cast<BITMAPINFO2*>(bytes_.data()); }
    // Writes each 0x00RRGGBB value as blue, green, red and leaves the fourth byte as it is. cbFix
    // must be set already, since it decides where the table starts, and at most 256 entries fit.
    void SetTable(const std::vector<ULONG>& palette) {
        BYTE* table = bytes_.data() + Header().cbFix;
        for (std::size_t i = 0; i < palette.size(); ++i) {
            table[4 * i] = static_cast<BYTE>(palette[i]);
            table[4 * i + 1] = static_cast<BYTE>(palette[i] >> 8);
            table[4 * i + 2] = static_cast<BYTE>(palette[i] >> 16);
        }
    }

  private:
    std::vector<BYTE> bytes_;
};

class Gpi : public pevrold::platform::testing::MessageQueueTest {
  protected:
    // A bitmap of cx by cy at the bit count with a gradient of colours; its table is the default.
    HBITMAP MakeBitmap(USHORT bitCount, LONG cx, LONG cy, std::vector<BYTE>& bits) {
        InfoWithTable info(16);
        info.Header().cx = static_cast<ULONG>(cx);
        info.Header().cy = static_cast<ULONG>(cy);
        info.Header().cPlanes = 1;
        info.Header().cBitCount = bitCount;
        // A table of its own, unlike the default one: a reader that ignored it would show.
        std::vector<ULONG> palette = pevrold::platform::gpi::DefaultPalette(bitCount);
        std::reverse(palette.begin(), palette.end());
        info.SetTable(palette);
        // 9 pels at 4 bits need 5 bytes, padded to 8, so five rows take 40 bytes. The caller's
        // vector is overwritten, whatever it held before.
        bits.resize(pevrold::platform::gpi::RowBytes(bitCount, cx) * static_cast<std::size_t>(cy));
        for (std::size_t i = 0; i < bits.size(); ++i) {
            // 37 is odd, so the pattern (11, 48, 85 and so on) runs through all 256 byte values
            // before it repeats, and a swapped or shifted row shows.
            bits[i] = static_cast<BYTE>(i * 37 + 11);
        }
        // Padding bytes beyond each row's pels are not part of the picture.
        const std::size_t row = pevrold::platform::gpi::RowBytes(bitCount, cx);
        // Rounds the row's bits up to whole bytes: 9 pels at 1 bit use 2 bytes of a 4-byte row, so
        // bytes 2 and 3 are cleared. Spare bits inside the last used byte keep their pattern, and
        // the copy test below expects them back unchanged.
        const std::size_t used =
            (static_cast<std::size_t>(bitCount) * static_cast<std::size_t>(cx) + 7) / 8;
        for (LONG y = 0; y < cy; ++y) {
            for (std::size_t i = used; i < row; ++i) {
                bits[static_cast<std::size_t>(y) * row + i] = 0;
            }
        }
        return GpiCreateBitmap(0, &info.Header(), CBM_INIT, bits.data(), info.Info());
    }
};

// The copy the framework makes: header, memory space, bits in the bitmap's own format, new bitmap.
TEST_F(Gpi, BitmapsCopyThroughTheirBitsInEveryFormat) {
    for (USHORT bitCount : {1, 4, 8, 24}) {
        SCOPED_TRACE(bitCount);
        std::vector<BYTE> bits;
        const HBITMAP original = MakeBitmap(bitCount, 9, 5, bits);
        ASSERT_NE(original, 0u);

        BITMAPINFOHEADER2 header{};
        // cbFix tells the query how much of the header to fill in, so it is set before the call.
        header.cbFix = 64;
        ASSERT_TRUE(GpiQueryBitmapInfoHeader(original, &header));
        EXPECT_EQ(header.cx, 9u);
        EXPECT_EQ(header.cy, 5u);
        EXPECT_EQ(header.cBitCount, bitCount);

        const HDC hdc = DevOpenDC(hab_, OD_MEMORY, "*", 0, nullptr, 0);
        SIZEL size{9, 5};
        const HPS hps = GpiCreatePS(hab_, hdc, &size, PU_PELS | GPIA_ASSOC);
        ASSERT_NE(hps, 0u);
        // The return value is the bitmap selected before: 0 here, and original when it is
        // deselected below.
        EXPECT_EQ(GpiSetBitmap(hps, original), 0u);
        InfoWithTable info(16);
        info.Header().cPlanes = 1;
        info.Header().cBitCount = bitCount;
        // 0xEE differs from the zeroed padding, so a query that left the padding bytes unwritten
        // would fail the comparison.
        std::vector<BYTE> read(bits.size(), 0xEE);
        EXPECT_EQ(GpiQueryBitmapBits(hps, 0, 5, read.data(), info.Info()), 5);
        EXPECT_EQ(read, bits);
        // For 1, 4 and 8 bits the copy's colours come from the table the query above wrote behind
        // info's header, as the test sets none itself.
        const HBITMAP copy = GpiCreateBitmap(hps, &header, CBM_INIT, read.data(), info.Info());
        ASSERT_NE(copy, 0u);
        // original has to be out of the space before GpiDeleteBitmap will accept it.
        EXPECT_EQ(GpiSetBitmap(hps, 0), original);
        EXPECT_TRUE(GpiDestroyPS(hps));
        EXPECT_EQ(DevCloseDC(hdc), 0u);

        for (LONG y = 0; y < 5; ++y) {
            for (LONG x = 0; x < 9; ++x) {
                // Compares colours, not table indexes, so the copy's table is checked too. The
                // lock covers the lookups and pel reads of one pass and is released before
                // GpiDeleteBitmap is called.
                auto& objects = pevrold::platform::gpi::TheObjects();
                std::lock_guard<std::mutex> lock(objects.mutex);
                EXPECT_EQ(PixelRgb(*objects.bitmaps.Find(copy), x, y),
                          PixelRgb(*objects.bitmaps.Find(original), x, y));
            }
        }
        EXPECT_TRUE(GpiDeleteBitmap(original));
        EXPECT_TRUE(GpiDeleteBitmap(copy));
        EXPECT_FALSE(GpiDeleteBitmap(copy));
    }
}

// Reads a 4-bit bitmap out as 24-bit, so each pel must be looked up in the bitmap's own reversed
// table, not in the default one.
TEST_F(Gpi, BitsReadInAnotherFormatKeepTheColours) {
    std::vector<BYTE> bits;
    const HBITMAP bitmap = MakeBitmap(4, 9, 5, bits);
    const HDC hdc = DevOpenDC(hab_, OD_MEMORY, "*", 0, nullptr, 0);
    SIZEL size{9, 5};
    const HPS hps = GpiCreatePS(hab_, hdc, &size, PU_PELS | GPIA_ASSOC);
    GpiSetBitmap(hps, bitmap);
    // A 24-bit format has no colour table, so a bare header is enough where a BITMAPINFO2 is
    // expected.
    BITMAPINFOHEADER2 info{};
    info.cbFix = 16;
    info.cPlanes = 1;
    info.cBitCount = 24;
    std::vector<BYTE> rgb(pevrold::platform::gpi::RowBytes(24, 9) * 5);
    // Starts at row 1 and asks for 10 rows, but only rows 1 to 4 exist, so the count returned must
    // be 4.
    ASSERT_EQ(GpiQueryBitmapBits(hps, 1, 10, rgb.data(), reinterpret_cast<BITMAPINFO2*>(&info)), 4);
    std::vector<ULONG> palette = pevrold::platform::gpi::DefaultPalette(4);
    std::reverse(palette.begin(), palette.end());
    // A 4-bit row of 9 pels takes 8 bytes, so bits[8] starts row 1. It holds 8 * 37 + 11 = 307,
    // cut to 0x33; the high nibble is the left pel, which gives index 3 of the reversed table,
    // entry 12 of the default one.
    const ULONG first = palette[bits[8] >> 4];  // row 1, pel 0
    // 24-bit pels are stored blue first, so this order rebuilds 0x00RRGGBB.
    EXPECT_EQ(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16), first);
    // The selected bitmap stays until it is deselected.
    EXPECT_FALSE(GpiDeleteBitmap(bitmap));
    GpiSetBitmap(hps, 0);
    EXPECT_TRUE(GpiDeleteBitmap(bitmap));
    GpiDestroyPS(hps);
    DevCloseDC(hdc);
}

TEST_F(Gpi, RefusesBadBitmapHeaders) {
    BYTE bits[64] = {};
    // Each case breaks one rule and is otherwise sound: cbFix too small, cbFix too large, two
    // planes, a bit count of 3, a zero width, a width that would be negative as a LONG, and
    // CBM_INIT without bits to read.
    struct {
        ULONG cbFix;
        ULONG cx;
        USHORT planes;
        USHORT bitCount;
        ULONG options;
        BYTE* data;
    } const cases[] = {
        {8, 4, 1, 4, 0, nullptr},         {70, 4, 1, 4, 0, nullptr},
        {16, 4, 2, 4, 0, nullptr},        {16, 4, 1, 3, 0, nullptr},
        {16, 0, 1, 4, 0, nullptr},        {16, 0x80000000u, 1, 4, 0, nullptr},
        {16, 4, 1, 4, CBM_INIT, nullptr},
    };
    for (const auto& c : cases) {
        BITMAPINFOHEADER2 header{};
        header.cbFix = c.cbFix;
        header.cx = c.cx;
        header.cy = 4;
        header.cPlanes = c.planes;
        header.cBitCount = c.bitCount;
        EXPECT_EQ(
            GpiCreateBitmap(0, &header, c.options, c.data, reinterpret_cast<BITMAPINFO2*>(&header)),
            0u)
            << c.cbFix << " " << c.cx << " " << c.planes << " " << c.bitCount;
    }
    // Four rows of 4 pels at 24 bits take 12 bytes each, 48 in all, so the 64 bytes of bits cover
    // the read.
    BITMAPINFOHEADER2 ok{16, 4, 4, 1, 24};  // no colour table to read behind the header
    const HBITMAP hbm =
        GpiCreateBitmap(0, &ok, CBM_INIT, bits, reinterpret_cast<BITMAPINFO2*>(&ok));
    ASSERT_NE(hbm, 0u);
    // The old header form goes in zeroed; the query is expected to set cbFix to 12 itself.
    BITMAPINFOHEADER old{};
    ASSERT_TRUE(GpiQueryBitmapParameters(hbm, &old));
    EXPECT_EQ(old.cbFix, 12u);
    EXPECT_EQ(old.cx, 4);
    EXPECT_EQ(old.cBitCount, 24);
    GpiDeleteBitmap(hbm);
    EXPECT_FALSE(GpiQueryBitmapParameters(hbm, &old));
}

TEST_F(Gpi, PointersKeepTheirOwnBitmaps) {
    std::vector<BYTE> bits;
    // The mask is twice as high as the pointer because it holds two 32 by 32 masks, the AND mask
    // and the XOR mask.
    const HBITMAP mask = MakeBitmap(1, 32, 64, bits);
    const HBITMAP color = MakeBitmap(4, 32, 32, bits);
    POINTERINFO info{TRUE, 3, 4, mask, color, 0, 0};
    const HPOINTER hptr = WinCreatePointerIndirect(HWND_DESKTOP, &info);
    ASSERT_NE(hptr, 0u);
    POINTERINFO own{};
    ASSERT_TRUE(WinQueryPointerInfo(hptr, &own));
    EXPECT_EQ(own.xHotspot, 3);
    // The pointer must hold bitmaps under handles other than those passed in; otherwise deleting
    // mask and color below would take its picture away.
    EXPECT_NE(own.hbmPointer, mask);
    EXPECT_NE(own.hbmColor, color);
    EXPECT_TRUE(GpiDeleteBitmap(mask));  // the caller's bitmaps stay the caller's
    EXPECT_TRUE(GpiDeleteBitmap(color));
    BITMAPINFOHEADER size{};
    EXPECT_TRUE(GpiQueryBitmapParameters(own.hbmColor, &size));
    EXPECT_EQ(size.cx, 32);
    // Destroying the pointer takes its bitmaps with it, so own.hbmColor stops working and a second
    // destroy fails.
    EXPECT_TRUE(WinDestroyPointer(hptr));
    EXPECT_FALSE(GpiQueryBitmapParameters(own.hbmColor, &size));
    EXPECT_FALSE(WinDestroyPointer(hptr));

    // The size would do for a mask, but the 4 bits per pel do not: a mask has 1.
    const HBITMAP notAMask = MakeBitmap(4, 32, 64, bits);
    POINTERINFO wrong{TRUE, 0, 0, notAMask, 0, 0, 0};
    EXPECT_EQ(WinCreatePointerIndirect(HWND_DESKTOP, &wrong), 0u);
    GpiDeleteBitmap(notAMask);
}

TEST_F(Gpi, SystemPointersAreSharedUnlessCopied) {
    // With FALSE the caller gets the shared handle, the same on both requests, and cannot destroy
    // it. TRUE gives a separate pointer that the caller has to destroy.
    const HPOINTER shared = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    ASSERT_NE(shared, 0u);
    EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE), shared);
    EXPECT_FALSE(WinDestroyPointer(shared));
    const HPOINTER copy = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, TRUE);
    ASSERT_NE(copy, 0u);
    EXPECT_NE(copy, shared);
    POINTERINFO info{};
    ASSERT_TRUE(WinQueryPointerInfo(copy, &info));
    BITMAPINFOHEADER size{};
    ASSERT_TRUE(GpiQueryBitmapParameters(info.hbmPointer, &size));
    EXPECT_EQ(size.cx, 32);
    EXPECT_EQ(size.cy, 64);
    EXPECT_TRUE(WinDestroyPointer(copy));
    EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, 999, FALSE), 0u);
}

TEST_F(Gpi, ImagesLoadFromModuleResources) {
    ImageLayout bitmap;
    bitmap.cx = 9;
    bitmap.cy = 5;
    bitmap.bitCount = 4;
    // 9 pels at 4 bits pad to 8 bytes a row, so 5 rows need 40 bytes; the icon below needs 4 bytes
    // for each of its 64 rows. No palette is given, so ImageFile writes all-black tables.
    bitmap.bits.assign(40, 0x11);
    pevrold::platform::RegisterBitmapResource(0, 1000, ImageFile(bitmap));
    ImageLayout icon;
    icon.type = 0x4349;  // "IC"
    icon.cx = 32;
    icon.cy = 64;
    icon.bitCount = 1;
    icon.xHotspot = 16;
    icon.bits.assign(4 * 64, 0xAA);
    pevrold::platform::RegisterPointerResource(0, 3000, ImageFile(icon));

    const HPS screen = WinGetScreenPS(HWND_DESKTOP);
    const HBITMAP hbm = GpiLoadBitmap(screen, 0, 1000, 0, 0);
    ASSERT_NE(hbm, 0u);
    BITMAPINFOHEADER size{};
    ASSERT_TRUE(GpiQueryBitmapParameters(hbm, &size));
    EXPECT_EQ(size.cx, 9);
    // An id that was not registered gives 0, and so does one registered for the other kind;
    // WinLoadPointer is held to the same rule at the end.
    EXPECT_EQ(GpiLoadBitmap(screen, 0, 1001, 0, 0), 0u);
    EXPECT_EQ(GpiLoadBitmap(screen, 0, 3000, 0, 0), 0u);  // a pointer is not a bitmap
    EXPECT_TRUE(WinReleasePS(screen));
    GpiDeleteBitmap(hbm);

    const HPOINTER hptr = WinLoadPointer(HWND_DESKTOP, 0, 3000);
    ASSERT_NE(hptr, 0u);
    POINTERINFO info{};
    ASSERT_TRUE(WinQueryPointerInfo(hptr, &info));
    // The type "IC" is what makes fPointer false, and as the file holds only a mask, hbmColor is
    // 0.
    EXPECT_FALSE(info.fPointer);  // an icon
    EXPECT_EQ(info.xHotspot, 16);
    EXPECT_EQ(info.hbmColor, 0u);
    WinDestroyPointer(hptr);
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, 0, 1000), 0u);
}

TEST_F(Gpi, ColoursInIndexAndRgbModes) {
    const HPS hps = WinGetPS(HWND_DESKTOP);
    ASSERT_NE(hps, 0u);
    // A new space starts in index mode: CLR_ and SYSCLR_ values are looked up, and an index
    // without an entry, such as 99, gives GPI_ALTERROR.
    EXPECT_EQ(GpiQueryRGBColor(hps, LCOLOPT_REALIZED, CLR_BLUE), 0x0000FF);
    EXPECT_EQ(GpiQueryRGBColor(hps, LCOLOPT_REALIZED, CLR_WHITE), 0xFFFFFF);
    EXPECT_EQ(GpiQueryRGBColor(hps, LCOLOPT_REALIZED, SYSCLR_DIALOGBACKGROUND),
              WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0));
    EXPECT_EQ(GpiQueryRGBColor(hps, LCOLOPT_REALIZED, 99), GPI_ALTERROR);
    // 0x0000F0 is no exact match; the call answers with the nearest entry, blue at 0x0000FF.
    EXPECT_EQ(GpiQueryColorIndex(hps, 0, 0x0000F0), CLR_BLUE);

    // LCOLF_RGB makes a colour value its own index, so the three queries return their argument
    // unchanged.
    ASSERT_TRUE(GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr));
    EXPECT_EQ(GpiQueryRGBColor(hps, LCOLOPT_REALIZED, 0x123456), 0x123456);
    EXPECT_EQ(GpiQueryColorIndex(hps, 0, 0xCCCCCC), 0xCCCCCC);
    EXPECT_EQ(GpiQueryNearestColor(hps, 0, 0xABCDEF), 0xABCDEF);

    // Pairs of index and colour. The count of 2 passed below is in LONGs, not pairs, and the call
    // also takes the space from RGB mode back to index mode.
    LONG table[] = {3, 0x102030};
    ASSERT_TRUE(GpiCreateLogColorTable(hps, 0, LCOLF_INDRGB, 0, 2, table));
    EXPECT_EQ(GpiQueryRGBColor(hps, 0, 3), 0x102030);
    EXPECT_TRUE(WinReleasePS(hps));
    EXPECT_FALSE(WinReleasePS(hps));
    EXPECT_EQ(GpiQueryRGBColor(hps, 0, 3), GPI_ALTERROR);
}

TEST_F(Gpi, FontResolutionsFollowTheScale) {
    const HPS hps = WinGetScreenPS(HWND_DESKTOP);
    const HDC hdc = GpiQueryDevice(hps);
    LONG caps[2] = {};
    // Reads two consecutive capabilities, the horizontal font resolution and then the vertical
    // one.
    ASSERT_TRUE(DevQueryCaps(hdc, CAPS_HORIZONTAL_FONT_RES, 2, caps));
    EXPECT_EQ(caps[0], 96);
    EXPECT_EQ(caps[1], 96);
    // The scale multiplies the base of 96, so 2.0 gives 192, even through a device context
    // obtained before the change.
    pevrold::platform::gpi::SetDisplayScale(2.0);
    ASSERT_TRUE(DevQueryCaps(hdc, CAPS_HORIZONTAL_FONT_RES, 2, caps));
    EXPECT_EQ(caps[0], 192);
    // The scale is not tied to hps or hdc and would outlast this test, so it is put back by hand.
    pevrold::platform::gpi::SetDisplayScale(1.0);
    EXPECT_FALSE(DevQueryCaps(hdc, CAPS_COUNT, 1, caps));
    EXPECT_FALSE(DevQueryCaps(0x12345678, 0, 1, caps));
    WinReleasePS(hps);
}

TEST_F(Gpi, PaintingValidatesTheWindow) {
    ASSERT_TRUE(WinRegisterClass(hab_, "PaintWindow", WinDefWindowProc, 0, 0));
    // A visible window starts out in need of painting, so an update rectangle exists before the
    // first WinBeginPaint.
    const HWND hwnd = WinCreateWindow(HWND_DESKTOP, "PaintWindow", "", WS_VISIBLE, 0, 0, 40, 30, 0,
                                      HWND_TOP, 0, nullptr, nullptr);
    RECTL update{};
    ASSERT_TRUE(WinQueryUpdateRect(hwnd, &update));
    const HPS hps = WinBeginPaint(hwnd, 0, &update);
    ASSERT_NE(hps, 0u);
    // xRight and yTop lie just outside the rectangle, so they equal the window's width and height.
    EXPECT_EQ(update.xRight, 40);
    EXPECT_EQ(update.yTop, 30);
    // WinBeginPaint has validated the window already; it does not wait for WinEndPaint.
    EXPECT_FALSE(WinQueryUpdateRect(hwnd, nullptr));
    EXPECT_FALSE(WinReleasePS(hps));  // a painting space ends with WinEndPaint
    EXPECT_TRUE(WinEndPaint(hps));
    EXPECT_FALSE(WinEndPaint(hps));
    EXPECT_EQ(WinBeginPaint(0x12345678, 0, nullptr), 0u);
    EXPECT_EQ(WinGetPS(0x12345678), 0u);
}

}  // namespace
