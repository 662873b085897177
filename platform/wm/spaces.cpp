// A window's presentation spaces: the graphics draw them on the surface of the window's top-level
// window, at the window's place and through its clip, which the window manager knows.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/rect.h"
#include "platform/gpi/objects.h"
#include "platform/wm/placement.h"
#include "platform/wm/wm.h"

using namespace pevrold::platform;

namespace {

// The font a window's space starts with: its font presentation parameter, inherited.
std::string WindowFont(HWND hwnd) {
    char name[128] = {};
    const ULONG length =
        WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, nullptr, sizeof name - 1, name, 0);
    return std::string(name, std::min<std::size_t>(length, std::strlen(name)));
}

HPS AddWindowSpace(HWND hwnd, bool painting, const RECTL* paint = nullptr) {
    auto space = gpi::NewSpace();
    space->hwnd = hwnd;
    space->painting = painting;
    wm::Placement placement;
    if (wm::QueryPlacement(hwnd, placement)) {
        space->top = placement.top;
        space->topSize = placement.topSize;
        space->origin = placement.origin;
        space->clip = std::move(placement.clip);
        if (paint != nullptr) {
            space->clip.Intersect(Offset(*paint, placement.origin.x, placement.origin.y));
        }
        space->fontName = WindowFont(hwnd);
    }
    return gpi::AddSpace(std::move(space));
}

}  // namespace

HPS WinGetPS(HWND hwnd) {
    if (!WinIsWindow(0, hwnd)) {
        return 0;
    }
    return AddWindowSpace(hwnd == HWND_DESKTOP ? WinQueryDesktopWindow(0, 0) : hwnd, false);
}

HPS WinGetScreenPS(HWND hwndDesktop) {
    return WinGetPS(hwndDesktop == 0 ? HWND_DESKTOP : hwndDesktop);
}

BOOL WinReleasePS(HPS hps) {
    gpi::Objects& objects = gpi::TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    gpi::PresentationSpace* space = objects.spaces.Find(hps);
    if (space == nullptr || space->hwnd == 0 || space->painting) {
        return FALSE;
    }
    objects.spaces.Remove(hps);
    return TRUE;
}

HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint) {
    if (!WinIsWindow(0, hwnd)) {
        return 0;
    }
    RECTL update{};
    if (!WinQueryUpdateRect(hwnd, &update)) {
        WinQueryWindowRect(hwnd, &update);  // painting asked for without an invalid area
    }
    if (prclPaint != nullptr) {
        *prclPaint = update;
    }
    WinValidateRect(hwnd, nullptr, FALSE);
    if (hps != 0) {
        return hps;  // the caller's own space
    }
    return AddWindowSpace(hwnd, true, &update);
}

BOOL WinEndPaint(HPS hps) {
    gpi::Objects& objects = gpi::TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    gpi::PresentationSpace* space = objects.spaces.Find(hps);
    if (space == nullptr) {
        return FALSE;
    }
    if (space->painting) {
        objects.spaces.Remove(hps);
    }
    return TRUE;
}
