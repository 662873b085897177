// The arithmetic between the window system's pels and a Wayland compositor's surface units: the
// program draws at the display scale, the compositor counts in logical units, and a popup is
// placed against its parent surface, from the top left, y down. Pure, for the tests.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

namespace pevrold::platform::wayland {

// How a surface's pels reach the compositor at a display scale: an integer scale as the buffer
// scale, any other through a viewport (when the compositor offers one) whose destination is the
// logical size. The buffer is made a multiple of its scale (the compositor refuses another); the
// pels beyond the window's own are the desktop's colour.
struct SurfaceScale {
    int bufferScale = 1;
    bool viewport = false;
    int bufferWidth = 1;  // pels
    int bufferHeight = 1;
    int logicalWidth = 1;  // surface units
    int logicalHeight = 1;
};
SurfaceScale ScaleSurface(int pelsWide, int pelsHigh, double scale, bool viewporter);

// A point in surface units (wl_fixed_t, 24.8) as the pel it falls on, in the window system's
// coordinates of a window pelsHigh tall (origin lower left).
POINTL PelOfSurfacePoint(std::int32_t fixedX, std::int32_t fixedY, double scale, LONG pelsHigh);

// xdg_positioner's terms for a popup opened against an anchor rectangle of its parent window.
struct PositionerRect {
    std::int32_t x = 0;  // surface units, from the parent's top left
    std::int32_t y = 0;
    std::int32_t width = 1;
    std::int32_t height = 1;
};
// The anchor (parent window coordinates in pels, origin lower left; the parent parentHigh pels
// tall) in the parent surface's units; never empty, and inside the parent as the protocol wants.
PositionerRect AnchorOnSurface(const RECTL& anchor, LONG parentWide, LONG parentHigh, double scale);

// The popup's lower left corner, in the parent window's coordinates (pels), from the position
// the compositor gave it (surface units from the parent's top left) and its height in pels.
POINTL PopupOriginOfConfigure(std::int32_t x, std::int32_t y, double scale, LONG parentHigh,
                              LONG popupHigh);

}  // namespace pevrold::platform::wayland
