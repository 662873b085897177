#include "platform/display/wayland/geometry.h"

#include <gtest/gtest.h>

namespace pevrold::platform::wayland {
namespace {

TEST(WaylandSurfaceScale, BuffersAreWholeMultiplesOfTheirScale) {
    const struct {
        int cx, cy;
        double scale;
        bool viewporter;
        SurfaceScale want;
    } cases[] = {
        {300, 200, 1.0, true, {1, false, 300, 200, 300, 200}},
        // An odd size at scale 2 gains a column and a row of the desktop's colour: the
        // compositor takes only whole multiples.
        {301, 201, 2.0, true, {2, false, 302, 202, 151, 101}},
        {400, 300, 3.0, false, {3, false, 402, 300, 134, 100}},
        // A fractional scale draws pel for pel into a viewport of the logical size...
        {375, 250, 1.25, true, {1, true, 375, 250, 300, 200}},
        {301, 200, 1.5, true, {1, true, 301, 200, 201, 133}},
        // ...and without one the compositor shows the pels as they are.
        {375, 250, 1.25, false, {1, false, 375, 250, 375, 250}},
        {0, 0, 2.0, true, {2, false, 2, 2, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << "x" << c.cy << " at " << c.scale);
        const SurfaceScale s = ScaleSurface(c.cx, c.cy, c.scale, c.viewporter);
        EXPECT_EQ(s.bufferScale, c.want.bufferScale);
        EXPECT_EQ(s.viewport, c.want.viewport);
        EXPECT_EQ(s.bufferWidth, c.want.bufferWidth);
        EXPECT_EQ(s.bufferHeight, c.want.bufferHeight);
        EXPECT_EQ(s.logicalWidth, c.want.logicalWidth);
        EXPECT_EQ(s.logicalHeight, c.want.logicalHeight);
    }
}

TEST(WaylandSurfacePoints, SurfaceUnitsBecomeThePelsUnderThem) {
    // Rows count from the top on the surface and from the bottom in the window system.
    EXPECT_EQ(PelOfSurfacePoint(0, 0, 1.0, 100).y, 99);
    EXPECT_EQ(PelOfSurfacePoint(0, 99 * 256, 1.0, 100).y, 0);
    const POINTL scaled = PelOfSurfacePoint(10 * 256 + 128, 20 * 256, 2.0, 100);
    EXPECT_EQ(scaled.x, 21);
    EXPECT_EQ(scaled.y, 59);
}

TEST(WaylandPopupPlacement, AnchorAndConfigureAgreeWithTheWindowSystem) {
    // A system-menu button of 20x18 pels at the top left of a 400x300 frame, 4 pels in.
    const RECTL button{4, 278, 24, 296};
    const PositionerRect at1 = AnchorOnSurface(button, 400, 300, 1.0);
    EXPECT_EQ(at1.x, 4);
    EXPECT_EQ(at1.y, 4);
    EXPECT_EQ(at1.width, 20);
    EXPECT_EQ(at1.height, 18);
    const PositionerRect at2 = AnchorOnSurface(button, 400, 300, 2.0);
    EXPECT_EQ(at2.x, 2);
    EXPECT_EQ(at2.y, 2);
    EXPECT_EQ(at2.width, 10);
    EXPECT_EQ(at2.height, 9);
    // The popup the compositor put right under the anchor (units 4, 22) is, for a popup of 100
    // pels, at the lower left corner 300 - 22 - 100 in the frame's coordinates.
    const POINTL origin = PopupOriginOfConfigure(4, 22, 1.0, 300, 100);
    EXPECT_EQ(origin.x, 4);
    EXPECT_EQ(origin.y, 178);
    EXPECT_EQ(PopupOriginOfConfigure(2, 11, 2.0, 300, 100).y, 178);
    // An anchor beyond the parent (a stale rectangle) is brought inside, never empty.
    const PositionerRect outside = AnchorOnSurface(RECTL{500, -40, 520, -20}, 400, 300, 1.0);
    EXPECT_LE(outside.x + outside.width, 400);
    EXPECT_LE(outside.y + outside.height, 300);
    EXPECT_GE(outside.width, 1);
    EXPECT_GE(outside.height, 1);
}

}  // namespace
}  // namespace pevrold::platform::wayland
