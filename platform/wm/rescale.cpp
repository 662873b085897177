#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gpi/gpi.h"
#include "platform/gpi/objects.h"
#include "platform/wm/constants.h"
#include "platform/wm/display_scale.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::wm {
namespace {

// A window's place and size in its parent before the change.
struct Before {
    HWND hwnd = 0;
    SWP swp{};
    bool top = false;
};

LONG Scaled(LONG value, double ratio) {
    return static_cast<LONG>(std::lround(value * ratio));
}

// The frame's own controls (title bar, system menu, client...) are laid out by the frame when
// its size changes.
bool IsFrameControl(HWND hwnd) {
    return WinQueryWindowUShort(hwnd, QWS_ID) >= FID_SYSMENU &&
           WinQueryWindowUShort(hwnd, QWS_ID) <= FID_CLIENT;
}

}  // namespace

void ChangeDisplayScale(double scale) {
    const double before = gpi::DisplayScale();
    ApplyDisplayScale(scale);
    const double ratio = gpi::DisplayScale() / before;
    if (ratio == 1.0) {
        return;
    }
    // Every window's place, breadth first: parents come before their children, and are placed
    // first.
    std::vector<Before> windows;
    const HWND desktop = WinQueryDesktopWindow(0, 0);
    std::vector<HWND> level = {desktop};
    while (!level.empty()) {
        std::vector<HWND> next;
        for (HWND parent : level) {
            for (HWND child = WinQueryWindow(parent, QW_TOP); child != 0;
                 child = WinQueryWindow(child, QW_NEXT)) {
                Before b{child, {}, parent == desktop};
                if (WinQueryWindowPos(child, &b.swp)) {
                    windows.push_back(b);
                    next.push_back(child);
                }
            }
        }
        level = std::move(next);
    }
    const LONG screenCx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    const LONG screenCy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    for (const Before& b : windows) {
        const SWP& s = b.swp;
        if (b.top) {
            // About the top-left corner, moved no further than keeps it on the screen.
            const LONG cx = Scaled(s.cx, ratio);
            const LONG cy = Scaled(s.cy, ratio);
            const LONG top = std::min(s.y + s.cy, screenCy);
            const LONG x = std::max<LONG>(std::min(s.x, screenCx - cx), 0);
            const LONG y = std::min<LONG>(std::max(top - cy, 0), std::max<LONG>(screenCy - cy, 0));
            WinSetWindowPos(b.hwnd, 0, x, y, cx, cy, SWP_MOVE | SWP_SIZE | SWP_NOADJUST);
        } else if (!IsFrameControl(b.hwnd)) {
            const LONG x = Scaled(s.x, ratio);
            const LONG y = Scaled(s.y, ratio);
            WinSetWindowPos(b.hwnd, 0, x, y, Scaled(s.x + s.cx, ratio) - x,
                            Scaled(s.y + s.cy, ratio) - y, SWP_MOVE | SWP_SIZE | SWP_NOADJUST);
        }
    }
    for (const Before& b : windows) {
        if (b.top) {
            WinInvalidateRect(b.hwnd, nullptr, TRUE);
        }
    }
}

}  // namespace pevrold::platform::wm
