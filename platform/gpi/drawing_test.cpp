// The rasteriser and the drawing calls: regions, clipping by the window tree, painting order,
// and the pels each primitive sets.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/gpi/raster.h"
#include "platform/pm.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::platform;
using gpi::Region;

LONG Area(const Region& region) {
    LONG area = 0;
    for (const RECTL& r : region.Rects()) {
        area += (r.xRight - r.xLeft) * (r.yTop - r.yBottom);
    }
    return area;
}

TEST(Region, SubtractAndIntersectKeepDisjointPieces) {
    struct Case {
        RECTL cut;
        LONG area;
    } cases[] = {
        {{2, 2, 8, 8}, 100 - 36},  // a hole in the middle: four pieces around it
        {{-5, -5, 20, 20}, 0},     // everything
        {{10, 0, 20, 10}, 100},    // only touching: nothing
        {{0, 0, 10, 5}, 50},       // the lower half
        {{5, 5, 5, 9}, 100},       // empty
    };
    for (const Case& c : cases) {
        Region region(RECTL{0, 0, 10, 10});
        region.Subtract(c.cut);
        EXPECT_EQ(Area(region), c.area) << c.cut.xLeft << "," << c.cut.yBottom;
        for (std::size_t i = 0; i < region.Rects().size(); ++i) {
            for (std::size_t j = i + 1; j < region.Rects().size(); ++j) {
                EXPECT_TRUE(IsEmpty(Intersection(region.Rects()[i], region.Rects()[j])));
            }
        }
    }
    Region region(RECTL{0, 0, 10, 10});
    region.Subtract(RECTL{2, 2, 8, 8});
    region.Intersect(RECTL{0, 0, 5, 10});
    EXPECT_EQ(Area(region), 50 - 18);
}

TEST(Surface, DirtyRectanglesMergeWhereTheyOverlapOrTouch) {
    gpi::Surface surface(100, 100);
    surface.TakeDirty();
    surface.MarkDirty(RECTL{0, 0, 10, 10});
    surface.MarkDirty(RECTL{10, 0, 20, 10});   // touches the first
    surface.MarkDirty(RECTL{50, 50, 60, 60});  // apart
    surface.MarkDirty(RECTL{90, 90, 200, 200});
    const std::vector<RECTL> dirty = surface.TakeDirty();
    ASSERT_EQ(dirty.size(), 3u);
    EXPECT_EQ(dirty[0].xRight, 20);
    EXPECT_EQ(dirty[2].xRight, 100);  // cut to the surface
    EXPECT_TRUE(surface.TakeDirty().empty());
}

// Windows of a class that fills itself with the colour in its window word.
constexpr char kSolid[] = "DrawingTestSolid";

MRESULT SolidProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        RECTL rect{};
        const HPS hps = WinBeginPaint(hwnd, 0, &rect);
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        WinQueryWindowRect(hwnd, &rect);
        WinFillRect(hps, &rect, static_cast<LONG>(WinQueryWindowULong(hwnd, QWL_USER)));
        WinEndPaint(hps);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class DrawingTest : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        MessageQueueTest::SetUp();
        WinRegisterClass(hab_, kSolid, SolidProc, 0, sizeof(PVOID));
    }

    HWND Solid(HWND parent, ULONG rgb, LONG x, LONG y, LONG cx, LONG cy, ULONG style = 0) {
        const HWND hwnd = WinCreateWindow(parent, kSolid, "", style, x, y, cx, cy, 0, HWND_TOP, 0,
                                          nullptr, nullptr);
        WinSetWindowULong(hwnd, QWL_USER, rgb);
        WinShowWindow(hwnd, TRUE);
        return hwnd;
    }

    // Runs the queue until nothing is left, painting everything invalid.
    void Settle() {
        QMSG qmsg{};
        while (WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE)) {
            WinDispatchMsg(hab_, &qmsg);
        }
    }

    // The pel at (x, y) of a top-level window, origin lower left.
    ULONG Pel(HWND top, LONG x, LONG y) {
        Image image;
        EXPECT_TRUE(CaptureWindow(top, image));
        return image.pixels[static_cast<std::size_t>(image.height - 1 - y) * image.width + x];
    }

    HeadlessDisplay display_;
};

TEST_F(DrawingTest, ChildrenPaintOverTheirParentAndStayWhenOnlyTheParentIsInvalid) {
    const HWND top = Solid(HWND_DESKTOP, 0xFF0000, 0, 0, 40, 40);
    Solid(top, 0x0000FF, 10, 10, 10, 10);
    Settle();
    EXPECT_EQ(Pel(top, 15, 15), 0x0000FFu);
    EXPECT_EQ(Pel(top, 5, 5), 0xFF0000u);
    // The parent paints over its child, so the child is made invalid with it.
    WinInvalidateRect(top, nullptr, FALSE);
    Settle();
    EXPECT_EQ(Pel(top, 15, 15), 0x0000FFu);
}

TEST_F(DrawingTest, ClipStylesKeepWindowsFromPaintingOverOthers) {
    const HWND top = Solid(HWND_DESKTOP, 0xFF0000, 0, 0, 40, 40, WS_CLIPCHILDREN);
    const HWND back = Solid(top, 0x00FF00, 0, 0, 20, 20, WS_CLIPSIBLINGS);
    Solid(top, 0x0000FF, 10, 10, 20, 20);  // in front of back, overlapping it
    Settle();
    EXPECT_EQ(Pel(top, 15, 15), 0x0000FFu);
    // Drawn outside painting, the window behind stays out of the one in front, and the parent
    // out of both.
    for (HWND hwnd : {back, top}) {
        const HPS hps = WinGetPS(hwnd);
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        RECTL all{0, 0, 40, 40};
        WinFillRect(hps, &all, 0xFFFFFF);
        WinReleasePS(hps);
    }
    EXPECT_EQ(Pel(top, 15, 15), 0x0000FFu);
    EXPECT_EQ(Pel(top, 5, 5), 0xFFFFFFu);    // back's own, drawn white
    EXPECT_EQ(Pel(top, 35, 35), 0xFFFFFFu);  // top's own
    EXPECT_EQ(Pel(top, 25, 5), 0xFFFFFFu);
}

TEST_F(DrawingTest, PrimitivesSetTheirPels) {
    const HWND top = Solid(HWND_DESKTOP, 0x000000, 0, 0, 64, 64);
    Settle();
    const HPS hps = WinGetPS(top);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    GpiSetColor(hps, 0xFFFFFF);
    POINTL from{2, 2};
    POINTL to{9, 9};
    GpiMove(hps, &from);
    EXPECT_EQ(GpiBox(hps, DRO_OUTLINE, &to, 0, 0), GPI_OK);  // corners included
    POINTL lineEnd{40, 20};
    POINTL lineStart{20, 10};
    GpiMove(hps, &lineStart);
    GpiLine(hps, &lineEnd);
    POINTL current{};
    GpiQueryCurrentPosition(hps, &current);
    WinReleasePS(hps);
    EXPECT_EQ(Pel(top, 2, 2), 0xFFFFFFu);
    EXPECT_EQ(Pel(top, 9, 9), 0xFFFFFFu);
    EXPECT_EQ(Pel(top, 5, 5), 0x000000u);  // an outline only
    EXPECT_EQ(Pel(top, 20, 10), 0xFFFFFFu);
    EXPECT_EQ(Pel(top, 40, 20), 0xFFFFFFu);
    EXPECT_EQ(Pel(top, 30, 15), 0xFFFFFFu);
    EXPECT_EQ(current.x, 40);
}

// Areas: the figures drawn between GpiBeginArea and GpiEndArea are filled, by the even-odd or
// the winding rule, with or without their outlines; nothing is drawn before the end.
TEST_F(DrawingTest, AreasFillTheirFiguresByTheRuleAsked) {
    const HWND top = Solid(HWND_DESKTOP, 0x000000, 0, 0, 64, 64);
    Settle();
    // Two squares, one inside the other, both drawn the same way round: the inner one is a hole
    // by the even-odd rule and filled by the winding rule.
    auto squares = [&](ULONG options, ULONG rgb) {
        const ULONG before = Pel(top, 5, 5);
        const HPS hps = WinGetPS(top);
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        GpiSetColor(hps, rgb);
        EXPECT_TRUE(GpiBeginArea(hps, options));
        EXPECT_FALSE(GpiBeginArea(hps, options)) << "areas do not nest";
        POINTL outer[] = {{2, 2}, {30, 2}, {30, 30}, {2, 30}};
        POINTL inner[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
        GpiMove(hps, &outer[0]);
        EXPECT_EQ(GpiPolyLine(hps, 3, outer + 1), GPI_OK);
        GpiMove(hps, &inner[0]);
        for (POINTL& p : std::span(inner).subspan(1)) {
            GpiLine(hps, &p);
        }
        EXPECT_EQ(Pel(top, 5, 5), before) << "nothing is drawn before the area ends";
        EXPECT_EQ(GpiEndArea(hps), GPI_OK);
        EXPECT_EQ(GpiEndArea(hps), GPI_ERROR) << "no area is open";
        WinReleasePS(hps);
    };
    squares(BA_ALTERNATE | BA_NOBOUNDARY, 0xFF0000);
    EXPECT_EQ(Pel(top, 5, 5), 0xFF0000u);
    EXPECT_EQ(Pel(top, 15, 15), 0x000000u);  // the hole
    EXPECT_EQ(Pel(top, 40, 40), 0x000000u);
    // A pel on the left or bottom edge is inside, one on the right or top edge is not.
    EXPECT_EQ(Pel(top, 2, 2), 0xFF0000u);
    EXPECT_EQ(Pel(top, 30, 15), 0x000000u);
    EXPECT_EQ(Pel(top, 15, 30), 0x000000u);
    squares(BA_WINDING | BA_BOUNDARY, 0x00FF00);
    EXPECT_EQ(Pel(top, 15, 15), 0x00FF00u);
    EXPECT_EQ(Pel(top, 30, 15), 0x00FF00u);  // the outline
    EXPECT_EQ(Pel(top, 15, 30), 0x00FF00u);

    // A triangle begun at the current position: the pels under its slope and none above.
    const HPS hps = WinGetPS(top);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    GpiSetColor(hps, 0x0000FF);
    POINTL start{34, 34};
    GpiMove(hps, &start);
    GpiBeginArea(hps, BA_NOBOUNDARY);
    POINTL sides[] = {{62, 34}, {62, 62}};
    GpiPolyLine(hps, 2, sides);
    GpiEndArea(hps);
    WinReleasePS(hps);
    EXPECT_EQ(Pel(top, 60, 36), 0x0000FFu);
    EXPECT_EQ(Pel(top, 36, 60), 0x000000u);
    EXPECT_EQ(Pel(top, 50, 45), 0x0000FFu);
    EXPECT_EQ(Pel(top, 45, 50), 0x000000u);
}

// Line types: a dotted line draws every third pel, an invisible one none, and a polyline carries
// the pattern on from one line to the next.
TEST_F(DrawingTest, LineTypesDashLinesAndPolyLinesCarryThePattern) {
    const HWND top = Solid(HWND_DESKTOP, 0x000000, 0, 0, 64, 64);
    Settle();
    const HPS hps = WinGetPS(top);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    GpiSetColor(hps, 0xFFFFFF);
    EXPECT_EQ(GpiQueryLineType(hps), LINETYPE_DEFAULT);
    EXPECT_FALSE(GpiSetLineType(hps, 42));
    EXPECT_TRUE(GpiSetLineType(hps, LINETYPE_DOT));
    EXPECT_EQ(GpiQueryLineType(hps), LINETYPE_DOT);
    POINTL from{0, 10};
    POINTL to{29, 10};
    GpiMove(hps, &from);
    GpiLine(hps, &to);
    // Two lines of a polyline, the second starting where the first ends: the pattern goes on.
    POINTL start{0, 20};
    POINTL corner[] = {{4, 20}, {4, 30}};
    GpiMove(hps, &start);
    GpiPolyLine(hps, 2, corner);
    POINTL current{};
    GpiQueryCurrentPosition(hps, &current);
    EXPECT_EQ(current.y, 30);
    GpiSetLineType(hps, LINETYPE_INVISIBLE);
    POINTL hidden[] = {{0, 40}, {60, 40}};
    GpiMove(hps, &hidden[0]);
    GpiLine(hps, &hidden[1]);
    WinReleasePS(hps);
    std::string dots;
    for (LONG x = 0; x < 9; ++x) {
        dots += Pel(top, x, 10) == 0xFFFFFFu ? '*' : '.';
    }
    EXPECT_EQ(dots, "*..*..*..");
    // Pels 0..4 along the first line, then 4 (again, the corner) to 4,30 up the second: the
    // pattern's sixth pel is the corner's second drawing, its seventh 4,21.
    EXPECT_EQ(Pel(top, 3, 20), 0xFFFFFFu);
    EXPECT_EQ(Pel(top, 4, 21), 0xFFFFFFu);
    EXPECT_EQ(Pel(top, 4, 22), 0x000000u);
    for (LONG x = 0; x <= 60; ++x) {
        ASSERT_EQ(Pel(top, x, 40), 0x000000u) << x;
    }
}

TEST_F(DrawingTest, MonochromeBitmapsTakeTheColoursGivenAndBlitsCombine) {
    const HWND top = Solid(HWND_DESKTOP, 0x000000, 0, 0, 32, 32);
    Settle();
    // An 8 x 2 bitmap of one bit per pel: the lower row all set, the upper row clear.
    BITMAPINFOHEADER2 header{sizeof header, 8, 2, 1, 1};
    BYTE bits[8] = {0xFF, 0, 0, 0, 0x00, 0, 0, 0};
    const HPS memory = GpiCreatePS(hab_, DevOpenDC(hab_, OD_MEMORY, "*", 0, nullptr, 0), nullptr,
                                   PU_PELS | GPIA_ASSOC);
    struct {
        BITMAPINFO2 info;
        RGB2 second;
    } table{};
    table.info.cbFix = offsetof(BITMAPINFO2, argbColor);
    table.info.cx = 8;
    table.info.cy = 2;
    table.info.cPlanes = 1;
    table.info.cBitCount = 1;
    table.second = RGB2{0xFF, 0xFF, 0xFF, 0};  // 0 black, 1 white
    const HBITMAP hbm = GpiCreateBitmap(memory, &header, CBM_INIT, bits, &table.info);
    ASSERT_NE(hbm, 0u);
    const HPS hps = WinGetPS(top);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    POINTL at{4, 4};
    EXPECT_TRUE(WinDrawBitmap(hps, hbm, nullptr, &at, 0x00FF00, 0x0000FF, DBM_NORMAL));
    // The same bitmap ANDed onto a white area through a memory space.
    RECTL white{20, 4, 28, 6};
    WinFillRect(hps, &white, 0xFFFFFF);
    GpiSetBitmap(memory, hbm);
    POINTL blit[3] = {{20, 4}, {28, 6}, {0, 0}};
    EXPECT_EQ(GpiBitBlt(hps, memory, 3, blit, ROP_SRCAND, BBO_IGNORE), GPI_OK);
    WinReleasePS(hps);
    EXPECT_EQ(Pel(top, 4, 4), 0x00FF00u);   // set: the foreground
    EXPECT_EQ(Pel(top, 4, 5), 0x0000FFu);   // clear: the background
    EXPECT_EQ(Pel(top, 20, 4), 0xFFFFFFu);  // AND with white: white
    EXPECT_EQ(Pel(top, 20, 5), 0x000000u);  // AND with black: black
    GpiSetBitmap(memory, 0);
    GpiDeleteBitmap(hbm);
    GpiDestroyPS(memory);
}

TEST_F(DrawingTest, DrawingIntoAMemorySpaceChangesItsBitmap) {
    const HPS memory = GpiCreatePS(hab_, DevOpenDC(hab_, OD_MEMORY, "*", 0, nullptr, 0), nullptr,
                                   PU_PELS | GPIA_ASSOC);
    BITMAPINFOHEADER2 header{sizeof header, 16, 16, 1, 24};
    const HBITMAP hbm = GpiCreateBitmap(memory, &header, 0, nullptr, nullptr);
    GpiSetBitmap(memory, hbm);
    GpiCreateLogColorTable(memory, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL r{4, 4, 8, 8};
    WinFillRect(memory, &r, 0x123456);
    POINTL inside{5, 5};
    POINTL outside{10, 10};
    EXPECT_EQ(GpiQueryPel(memory, &inside), 0x123456);
    EXPECT_NE(GpiQueryPel(memory, &outside), 0x123456);
    POINTL beyond{16, 0};
    EXPECT_EQ(GpiQueryPel(memory, &beyond), CLR_ERROR);
    GpiSetBitmap(memory, 0);
    GpiDeleteBitmap(hbm);
    GpiDestroyPS(memory);
}

TEST_F(DrawingTest, TextIsPlacedByTheDrawTextFlags) {
    const HWND top = Solid(HWND_DESKTOP, 0xFFFFFF, 0, 0, 200, 60);
    Settle();
    const HPS hps = WinGetPS(top);
    POINTL box[TXTBOX_COUNT] = {};
    ASSERT_TRUE(GpiQueryTextBox(hps, 5, "Hello", TXTBOX_COUNT, box));
    const LONG width = box[TXTBOX_CONCAT].x;
    EXPECT_GT(width, 10);
    struct Case {
        ULONG flags;
        LONG left;
    } cases[] = {{DT_LEFT, 0}, {DT_CENTER, (200 - width) / 2}, {DT_RIGHT, 200 - width}};
    for (const Case& c : cases) {
        RECTL r{0, 0, 200, 60};
        EXPECT_EQ(WinDrawText(hps, -1, "Hello", &r, 0, 0, c.flags | DT_VCENTER | DT_QUERYEXTENT),
                  5);
        EXPECT_EQ(r.xLeft, c.left);
        EXPECT_EQ(r.xRight - r.xLeft, width);
        EXPECT_NEAR((r.yBottom + r.yTop) / 2, 30, 2);
    }
    // A mnemonic's tilde takes no room; with word breaks only the words that fit are drawn.
    RECTL r{0, 0, 200, 60};
    WinDrawText(hps, -1, "~Hello", &r, 0, 0, DT_MNEMONIC | DT_QUERYEXTENT);
    EXPECT_EQ(r.xRight - r.xLeft, width);
    RECTL narrow{0, 0, width + 2, 60};
    EXPECT_EQ(WinDrawText(hps, -1, "Hello Hello Hello", &narrow, 0, 0, DT_WORDBREAK), 6);
    // Drawn text leaves ink inside its extent only.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL where{0, 0, 200, 60};
    WinDrawText(hps, -1, "Hello", &where, 0x000000, 0xFFFFFF, DT_CENTER | DT_VCENTER);
    WinReleasePS(hps);
    Image image;
    ASSERT_TRUE(CaptureWindow(top, image));
    long inked = 0;
    long strays = 0;
    const LONG left = (200 - width) / 2;
    for (LONG y = 0; y < image.height; ++y) {
        for (LONG x = 0; x < image.width; ++x) {
            if (image.pixels[static_cast<std::size_t>(y) * image.width + x] != 0xFFFFFF) {
                (x >= left && x < left + width ? inked : strays) += 1;
            }
        }
    }
    EXPECT_GT(inked, 20);
    EXPECT_EQ(strays, 0);
}

}  // namespace
