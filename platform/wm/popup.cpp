// Popups opened against an anchor: where they go, and the request kept with the window.
#include "platform/wm/popup.h"

#include <algorithm>
#include <mutex>

#include "platform/base/rect.h"
#include "platform/wm/state.h"
#include "platform/wm/tracking.h"
#include "platform/wm/work_area.h"

namespace pevrold::platform::wm {
namespace {

// One axis of a popup's place: where it starts (its lower or left edge), how long it is, and
// where it would start on the other side of the anchor.
struct Span {
    LONG start;
    LONG length;
    LONG flipped;
};

bool Fits(LONG start, LONG length, LONG low, LONG high) {
    return start >= low && start + length <= high;
}

// Within [low, high): the popup's own side where it fits, else the other side where flip allows
// and it fits there (a side that does not fit either is no better, so the popup stays on its
// own), then slid inside where slide allows. A popup longer than the area keeps its low end
// inside (keepHigh false: its left edge) or its high end (keepHigh true: its top).
LONG PlaceOnAxis(const Span& span, LONG low, LONG high, bool flip, bool slide, bool keepHigh) {
    LONG start = span.start;
    if (!Fits(start, span.length, low, high) && flip &&
        Fits(span.flipped, span.length, low, high)) {
        start = span.flipped;
    }
    if (!slide) {
        return start;
    }
    return keepHigh ? std::min(std::max(start, low), high - span.length)
                    : std::max(std::min(start, high - span.length), low);
}

// The lower left corner on the desktop of a popup cx by cy opened against `anchor` (on the
// desktop), kept within `area` unless that is null.
POINTL PlacePopup(const PopupRequest& request, const RECTL& anchor, LONG cx, LONG cy,
                  const RECTL* area) {
    // Below: under the anchor (above it flipped), left edges aligned. Right: beside it (left of
    // it flipped), top edges aligned.
    const bool below = request.side == PopupSide::Below;
    const Span across =
        below ? Span{anchor.xLeft, cx, anchor.xLeft} : Span{anchor.xRight, cx, anchor.xLeft - cx};
    const Span up = below ? Span{anchor.yBottom - cy, cy, anchor.yTop}
                          : Span{anchor.yTop - cy, cy, anchor.yTop - cy};
    if (area == nullptr) {
        return POINTL{across.start, up.start};
    }
    return POINTL{
        PlaceOnAxis(across, area->xLeft, area->xRight, request.flip && !below, request.slide,
                    false),
        PlaceOnAxis(up, area->yBottom, area->yTop, request.flip && below, request.slide, true)};
}

// A window whose parent is the desktop, or null.
Window* FindTopLevel(State& state, HWND hwnd) {
    Window* window = state.Find(hwnd);
    return window != nullptr && window->hwnd != state.desktop && window->parent == state.desktop
               ? window
               : nullptr;
}

}  // namespace

bool OpenPopup(HWND popup, const PopupRequest& request, LONG cx, LONG cy) {
    State& state = TheState();
    RECTL anchor{};
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = FindTopLevel(state, popup);
        const Window* owner = FindTopLevel(state, request.owner);
        if (window == nullptr || owner == nullptr) {
            SetLastError(PMERR_INVALID_HWND);
            return false;
        }
        // A top-level window's position is its place on the desktop.
        anchor = Offset(request.anchor, owner->x, owner->y);
        window->popup = request;
        window->popup->owner = owner->hwnd;
        popup = window->hwnd;
    }
    // The host that places windows is told what the popup opened against and puts it where its
    // own rules say; a clamp here would only move the anchor it measures from.
    const bool clamp = !HostPlacesWindows();
    const RECTL area = clamp ? WorkArea() : RECTL{};
    const POINTL at = PlacePopup(request, anchor, cx, cy, clamp ? &area : nullptr);
    return WinSetWindowPos(popup, HWND_TOP, at.x, at.y, cx, cy,
                           SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER) != FALSE;
}

std::optional<PopupRequest> PopupRequestOf(HWND popup) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    const Window* window = state.Find(popup);
    return window != nullptr ? window->popup : std::nullopt;
}

void PopupShownAt(HWND popup, POINTL origin) {
    State& state = TheState();
    POINTL at{};
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        const Window* window = state.Find(popup);
        const Window* owner =
            window != nullptr && window->popup ? state.Find(window->popup->owner) : nullptr;
        if (owner == nullptr) {
            return;
        }
        at = POINTL{owner->x + origin.x, owner->y + origin.y};
        popup = window->hwnd;
    }
    // Where the host put it is where it is: no adjusting, and its size and place in the z-order
    // stay as they are.
    WinSetWindowPos(popup, 0, at.x, at.y, 0, 0, SWP_MOVE | SWP_NOADJUST);
}

}  // namespace pevrold::platform::wm
