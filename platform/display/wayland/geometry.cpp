/*
 * Converts between pels and surface units in both directions, keeping no state. Sizes and anchors
 * go out to the compositor divided by the scale; pointer positions and popup origins come back
 * multiplied by it. Rows are also flipped, since the surface counts down from the top and windows
 * count up from the bottom.
 */
#include "platform/display/wayland/geometry.h"

#include <algorithm>
#include <cmath>

namespace pevrold::platform::wayland {
namespace {

int Units(LONG pels, double scale) {
    return static_cast<int>(std::lround(static_cast<double>(pels) / scale));
}

}  // namespace

SurfaceScale ScaleSurface(int pelsWide, int pelsHigh, double scale, bool viewporter) {
    SurfaceScale s;
    pelsWide = std::max(pelsWide, 1);
    pelsHigh = std::max(pelsHigh, 1);
    const double whole = std::round(scale);
    // The tolerance lets a scale computed as nearly 2 still count as whole. Sizes round up: 301
    // pels at 2 give 151 units and a 302-pel buffer.
    if (scale >= 1.0 && std::abs(scale - whole) < 1e-9) {
        s.bufferScale = static_cast<int>(whole);
        s.logicalWidth = (pelsWide + s.bufferScale - 1) / s.bufferScale;
        s.logicalHeight = (pelsHigh + s.bufferScale - 1) / s.bufferScale;
        s.bufferWidth = s.logicalWidth * s.bufferScale;
        s.bufferHeight = s.logicalHeight * s.bufferScale;
        return s;
    }
    s.bufferWidth = pelsWide;
    s.bufferHeight = pelsHigh;
    s.viewport = viewporter;
    if (viewporter) {
        s.logicalWidth = std::max(Units(pelsWide, scale), 1);
        s.logicalHeight = std::max(Units(pelsHigh, scale), 1);
    } else {
        // Without a viewport the compositor shows the pels one to one.
        s.logicalWidth = pelsWide;
        s.logicalHeight = pelsHigh;
    }
    return s;
}

POINTL PelOfSurfacePoint(std::int32_t fixedX, std::int32_t fixedY, double scale, LONG pelsHigh) {
    const double x = fixedX / 256.0 * scale;
    const double y = fixedY / 256.0 * scale;
    // Flooring picks the pel that contains the point: 10.5 units at scale 2 is column 21.
    return POINTL{static_cast<LONG>(std::floor(x)),
                  pelsHigh - 1 - static_cast<LONG>(std::floor(y))};
}

PositionerRect AnchorOnSurface(const RECTL& anchor, LONG parentWide, LONG parentHigh,
                               double scale) {
    // The low bounds never pass the high ones, as std::clamp requires. A left of 500 in a 400-wide
    // parent becomes 399, and right becomes 400.
    const LONG left = std::clamp<LONG>(anchor.xLeft, 0, std::max<LONG>(parentWide - 1, 0));
    const LONG right = std::clamp<LONG>(anchor.xRight, left + 1, std::max<LONG>(parentWide, 1));
    const LONG top =
        std::clamp<LONG>(parentHigh - anchor.yTop, 0, std::max<LONG>(parentHigh - 1, 0));
    const LONG bottom =
        std::clamp<LONG>(parentHigh - anchor.yBottom, top + 1, std::max<LONG>(parentHigh, 1));
    PositionerRect r;
    r.x = static_cast<std::int32_t>(std::floor(left / scale));
    r.y = static_cast<std::int32_t>(std::floor(top / scale));
    // Near edges round down and far edges up, so partly covered units count: pels 4 to 24 at 1.5
    // give x 2, width 14.
    r.width = std::max<std::int32_t>(static_cast<std::int32_t>(std::ceil(right / scale)) - r.x, 1);
    r.height =
        std::max<std::int32_t>(static_cast<std::int32_t>(std::ceil(bottom / scale)) - r.y, 1);
    return r;
}

POINTL PopupOriginOfConfigure(std::int32_t x, std::int32_t y, double scale, LONG parentHigh,
                              LONG popupHigh) {
    const auto left = static_cast<LONG>(std::lround(x * scale));
    const auto top = static_cast<LONG>(std::lround(y * scale));
    return POINTL{left, parentHigh - top - popupHigh};
}

}  // namespace pevrold::platform::wayland
