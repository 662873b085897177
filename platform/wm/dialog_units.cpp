/*
 * Converts dialog units to pels by a character cell: the one set through SetDialogFontMetrics,
 * else the default font's, else 6 by 12.
 */
#include "platform/wm/dialog_units.h"

#include <algorithm>
#include <atomic>

#include "platform/gpi/fonts.h"

namespace pevrold::platform {
namespace {

std::atomic<LONG> gCharWidth{0};
std::atomic<LONG> gCharHeight{0};

// The cell of the default dialog font at the display's resolution, unless one was set.
SIZEL DialogCell() {
    if (gCharWidth > 0 && gCharHeight > 0) {
        return SIZEL{gCharWidth, gCharHeight};
    }
    if (const gpi::Font* font = gpi::DefaultFont(static_cast<int>(gpi::FontResolution()))) {
        const gpi::FontMetricsPels metrics = gpi::MetricsOf(*font);
        return SIZEL{metrics.averageCharWidth, metrics.height};
    }
    return SIZEL{6, 12};
}

}  // namespace

void SetDialogFontMetrics(LONG averageCharWidth, LONG charHeight) {
    // A negative width becomes 0, which counts as not set.
    gCharWidth = std::max<LONG>(averageCharWidth, 0);
    gCharHeight = std::max<LONG>(charHeight, 0);
}

LONG DialogUnitsToPelsX(LONG units) {
    // Adding half the divisor rounds to the nearest pel: 3 units at width 6 give (18 + 2) / 4 = 5.
    return (units * DialogCell().cx + 2) / 4;
}

LONG DialogUnitsToPelsY(LONG units) {
    return (units * DialogCell().cy + 4) / 8;
}

}  // namespace pevrold::platform
