// The X windows of the top-level windows: made, hinted, placed, shown and given their pels.
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/display/common/pointer_image.h"
#include "platform/display/common/top_level.h"
#include "platform/display/x11/host.h"
#include "platform/gpi/codepage850.h"
#include "platform/gpi/gpi.h"
#include "platform/gpi/surfaces.h"
#include "platform/wm/placement.h"
#include "platform/wm/popup.h"
#include "platform/wm/wm.h"
#include "platform/wm/work_area.h"

namespace pevrold::platform::x11 {

namespace {

// The rectangles of a window's pels to copy, in rows from the top of its picture: all of them,
// or those changed since the last copy; within width by height.
std::vector<x11::PelRect> RectsToPresent(gpi::Surface& surface, bool all, int width, int height) {
    const std::vector<RECTL> dirty = surface.TakeDirty();
    std::vector<x11::PelRect> rects;
    if (all) {
        if (width > 0 && height > 0) {
            rects.push_back(x11::PelRect{0, 0, width, height});
        }
        return rects;
    }
    for (const RECTL& r : dirty) {
        const int left = std::max<int>(r.xLeft, 0);
        const int top = std::max<int>(surface.Height() - r.yTop, 0);
        const int right = std::min<int>(r.xRight, width);
        const int bottom = std::min<int>(surface.Height() - r.yBottom, height);
        if (left < right && top < bottom) {
            rects.push_back(x11::PelRect{left, top, right - left, bottom - top});
        }
    }
    return rects;
}

// _MOTIF_WM_HINTS: no decorations; the frame draws its own.
constexpr std::uint32_t kMotifNoDecorations[5] = {2, 0, 0, 0, 0};

// ICCCM's WM_NORMAL_HINTS flags.
constexpr std::uint32_t kUsPosition = 1;
constexpr std::uint32_t kUsSize = 2;
constexpr std::uint32_t kProgramPosition = 4;
constexpr std::uint32_t kProgramSize = 8;

}  // namespace

void Host::Sync() {
    const std::vector<HWND> tops = wm::TopLevelWindows();
    std::erase_if(windows_, [&](const std::unique_ptr<HostWindow>& w) {
        if (std::find(tops.begin(), tops.end(), w->hwnd) != tops.end()) {
            return false;
        }
        Destroy(*w);
        return true;
    });
    for (HWND top : tops) {
        SWP swp{};
        if (!WinQueryWindowPos(top, &swp)) {
            continue;
        }
        HostWindow* w = Find(top);
        if (w == nullptr && (w = Create(top, swp)) == nullptr) {
            continue;
        }
        SyncTitleAndIcon(*w);
        Place(*w, swp);
        // A window is shown only once it has pels, so no stale frame shows.
        if (Present(*w) && !w->mapped) {
            Map(*w);
        }
    }
    SyncFront();
    SyncGrab();
    SyncPointer();
}

HostWindow* Host::Create(HWND top, const SWP& swp) {
    xcb_connection_t* c = x_.get();
    auto w = std::make_unique<HostWindow>();
    w->hwnd = top;
    // A popup opened against an anchor (wm/popup.h), or else any menu's window: where the window
    // system put it on its desktop is where it is on the server's.
    w->popup = wm::PopupRequestOf(top).has_value() || display::IsMenuPopup(top);
    w->window = xcb_generate_id(c);
    const POINTL origin = HostOrigin(swp);
    const std::uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                 XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                 XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                 XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                 XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE;
    // No background: what the window showed stays until the program draws over it.
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_GRAVITY_NORTH_WEST,
                                    w->popup ? 1u : 0u, events};
    const auto cx = static_cast<std::uint16_t>(std::clamp<LONG>(swp.cx, 1, 32767));
    const auto cy = static_cast<std::uint16_t>(std::clamp<LONG>(swp.cy, 1, 32767));
    xcb_create_window(
        c, XCB_COPY_FROM_PARENT, w->window, x_.Root(), static_cast<std::int16_t>(origin.x),
        static_cast<std::int16_t>(origin.y), cx, cy, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        x_.Screen()->root_visual,
        XCB_CW_BACK_PIXMAP | XCB_CW_BIT_GRAVITY | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
        values);
    w->gc = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, w->gc, w->window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    w->pixels = std::make_unique<x11::Pixels>(x_);
    w->placed = origin;
    w->size = SIZEL{swp.cx, swp.cy};
    w->hostSize = SIZEL{cx, cy};
    SetHints(*w, top, swp);
    windows_.push_back(std::move(w));
    return windows_.back().get();
}

// What the window manager is told before the window is shown: who the program is, that the frame
// draws its own decorations, where the program placed the window, and for a dialog with an owner
// that it belongs to the owner's window, stays out of the task bar, and is modal when it keeps its
// owner disabled. An owned frame with its own minimize button is a window of its own: a window
// manager would minimize its owner with it.
void Host::SetHints(HostWindow& w, HWND top, const SWP& swp) {
    const xcb_window_t window = w.window;
    std::string instance = program_invocation_short_name;
    std::string classes = instance + '\0' + instance + '\0';
    classes[instance.size() + 1] =
        static_cast<char>(std::toupper(static_cast<unsigned char>(classes[instance.size() + 1])));
    x_.SetProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, classes.data(),
                   static_cast<std::uint32_t>(classes.size()));
    if (w.popup) {
        x_.SetAtoms(window, x_.atom(x11::kNetWmWindowType),
                    {x_.atom(x11::kNetWmWindowTypePopupMenu)});
        return;
    }
    x_.SetAtoms(window, x_.atom(x11::kWmProtocols),
                {x_.atom(x11::kWmDeleteWindow), x_.atom(x11::kNetWmPing)});
    const auto pid = static_cast<std::uint32_t>(getpid());
    x_.SetProperty(window, x_.atom(x11::kNetWmPid), XCB_ATOM_CARDINAL, 32, &pid, 1);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        x_.SetProperty(window, x_.atom(x11::kWmClientMachine), XCB_ATOM_STRING, 8, host,
                       static_cast<std::uint32_t>(std::strlen(host)));
    }
    x_.SetProperty(window, x_.atom(x11::kMotifWmHints), x_.atom(x11::kMotifWmHints), 32,
                   kMotifNoDecorations, 5);
    // WM_HINTS: takes the keyboard, starts in the normal state.
    const std::uint32_t hints[9] = {1 | 2, 1, 1, 0, 0, 0, 0, 0, 0};
    x_.SetProperty(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, hints, 9);
    const POINTL origin = HostOrigin(swp);
    std::uint32_t normal[18] = {};
    normal[0] = kUsPosition | kUsSize | kProgramPosition | kProgramSize;
    normal[1] = static_cast<std::uint32_t>(origin.x);
    normal[2] = static_cast<std::uint32_t>(origin.y);
    normal[3] = static_cast<std::uint32_t>(std::max<LONG>(swp.cx, 1));
    normal[4] = static_cast<std::uint32_t>(std::max<LONG>(swp.cy, 1));
    x_.SetProperty(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, normal, 18);

    const HWND owner = WinQueryWindow(top, QW_OWNER);
    const HostWindow* ownerHost =
        owner != 0 && owner != WinQueryDesktopWindow(0, 0) ? Find(wm::TopLevelOf(owner)) : nullptr;
    if (ownerHost == nullptr || ownerHost == &w || display::HasOwnMinMax(top)) {
        x_.SetAtoms(window, x_.atom(x11::kNetWmWindowType), {x_.atom(x11::kNetWmWindowTypeNormal)});
        return;
    }
    x_.SetProperty(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, &ownerHost->window, 1);
    x_.SetAtoms(window, x_.atom(x11::kNetWmWindowType), {x_.atom(x11::kNetWmWindowTypeDialog)});
    std::vector<xcb_atom_t> state = {x_.atom(x11::kNetWmStateSkipTaskbar)};
    if (!WinIsWindowEnabled(ownerHost->hwnd)) {
        state.push_back(x_.atom(x11::kNetWmStateModal));
    }
    x_.SetAtoms(window, x_.atom(x11::kNetWmState), state);
}

void Host::SyncTitleAndIcon(HostWindow& w) {
    if (w.popup) {
        return;
    }
    std::string title = display::TitleOf(w.hwnd);
    if (title != w.title) {
        w.title = std::move(title);
        x_.SetText(w.window, x_.atom(x11::kNetWmName), w.title);
        // WM_NAME is Latin-1 by its definition.
        std::string latin1;
        for (const unsigned char c : gpi::Utf8ToCp850(w.title, nullptr)) {
            const char32_t u = gpi::Cp850ToUnicode(c);
            latin1 += u < 0x100 ? static_cast<char>(u) : '?';
        }
        x_.SetProperty(w.window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, latin1.data(),
                       static_cast<std::uint32_t>(latin1.size()));
    }
    const HPOINTER icon = LONGFROMMR(WinSendMsg(w.hwnd, WM_QUERYICON, nullptr, nullptr));
    if (icon == w.icon) {
        return;
    }
    w.icon = icon;
    display::PointerImage image;
    if (icon != 0 && display::ReadPointerImage(icon, image)) {
        std::vector<std::uint32_t> data = {static_cast<std::uint32_t>(image.width),
                                           static_cast<std::uint32_t>(image.height)};
        data.insert(data.end(), image.argb.begin(), image.argb.end());
        x_.SetProperty(w.window, x_.atom(x11::kNetWmIcon), XCB_ATOM_CARDINAL, 32, data.data(),
                       static_cast<std::uint32_t>(data.size()));
    }
}

void Host::Destroy(HostWindow& w) {
    if (keyboardHost_ == w.hwnd) {
        keyboardHost_ = 0;
    }
    if (activeAsked_ == w.hwnd) {
        activeAsked_ = 0;  // shown again, its new X window is asked for anew
    }
    xcb_free_gc(x_.get(), w.gc);
    w.pixels.reset();
    xcb_destroy_window(x_.get(), w.window);
}

// The window system decides place and size; the host follows. A move or size the host reports
// is taken back into the window system (Configured), and remembered here so it is not sent out
// again.
void Host::Place(HostWindow& w, const SWP& swp) {
    const bool minimized = (swp.fl & SWP_MINIMIZE) != 0;
    if (minimized != w.wantMinimized) {
        w.wantMinimized = minimized;
        Minimize(w, minimized);
    }
    if (minimized) {
        return;
    }
    xcb_connection_t* c = x_.get();
    const POINTL origin = HostOrigin(swp);
    if (origin.x != w.placed.x || origin.y != w.placed.y) {
        w.placed = origin;
        const std::int32_t at[] = {origin.x, origin.y};
        xcb_configure_window(c, w.window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
    }
    if (swp.cx != w.size.cx || swp.cy != w.size.cy) {
        w.size = SIZEL{swp.cx, swp.cy};
        w.hostSize = SIZEL{std::clamp<LONG>(swp.cx, 1, 32767), std::clamp<LONG>(swp.cy, 1, 32767)};
        const std::uint32_t size[] = {static_cast<std::uint32_t>(w.hostSize.cx),
                                      static_cast<std::uint32_t>(w.hostSize.cy)};
        xcb_configure_window(c, w.window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        w.fullPresent = true;
    }
}

// Iconified through the window manager (ICCCM's WM_CHANGE_STATE), and shown again by mapping the
// window and asking for it to be made active. Without a window manager nothing could bring an
// iconified window back, so the window stays, restored.
void Host::Minimize(HostWindow& w, bool minimized) {
    if (!desktop_.WindowManagerRuns() || w.popup) {
        if (minimized) {
            WinSetWindowPos(w.hwnd, 0, 0, 0, 0, 0, SWP_RESTORE);
        }
        return;
    }
    if (minimized && !w.hostMinimized && w.mapped) {
        const std::uint32_t data[5] = {x11::kIconicState, 0, 0, 0, 0};
        x_.SendToRoot(w.window, x_.atom(x11::kWmChangeState), data);
    } else if (!minimized && w.hostMinimized) {
        xcb_map_window(x_.get(), w.window);
        const std::uint32_t data[5] = {x11::kSourceApplication, lastTime_, 0, 0, 0};
        x_.SendToRoot(w.window, x_.atom(x11::kNetActiveWindow), data);
    }
}

void Host::Map(HostWindow& w) {
    xcb_map_window(x_.get(), w.window);
    w.mapped = true;
    w.fullPresent = true;
    // Shown at once where no window manager stands between; else again when the server says the
    // window was exposed.
    Present(w);
    firstFrameShown_ = true;
}

// Copies the pels changed since the last copy (all of them after an exposure or a new size)
// into the X window. False while the window has never been painted.
bool Host::Present(HostWindow& w) {
    x11::Pixels& pixels = *w.pixels;
    if (pixels.Busy()) {
        // The server still reads the last copy; what changed meanwhile stays marked and goes
        // with the next.
        return gpi::WithSurface(w.hwnd, [](gpi::Surface&) {});
    }
    const int hostCx = w.hostSize.cx;
    const int hostCy = w.hostSize.cy;
    bool all = w.fullPresent;
    const bool painted = gpi::WithSurface(w.hwnd, [&](gpi::Surface& surface) {
        const int cx = surface.Width();
        const int cy = surface.Height();
        const POINTL offset{std::max((hostCx - cx) / 2, 0), std::max((hostCy - cy) / 2, 0)};
        if (offset.x != w.offset.x || offset.y != w.offset.y) {
            w.offset = offset;
            all = true;
        }
        const std::vector<x11::PelRect> rects =
            RectsToPresent(surface, all, std::min<int>(cx, hostCx - offset.x),
                           std::min<int>(cy, hostCy - offset.y));
        if (!w.mapped) {
            return;
        }
        if (all && (cx < hostCx || cy < hostCy)) {
            FillAround(w, cx, cy);
        }
        pixels.Put(w.window, w.gc, surface, rects, offset.x, offset.y);
    });
    if (painted && w.mapped) {
        w.fullPresent = false;
    }
    return painted;
}

// The desktop's colour around a picture smaller than its X window.
void Host::FillAround(const HostWindow& w, int cx, int cy) {
    const auto x = static_cast<std::int16_t>(w.offset.x);
    const auto y = static_cast<std::int16_t>(w.offset.y);
    const auto hostCx = static_cast<std::uint16_t>(w.hostSize.cx);
    const auto hostCy = static_cast<std::uint16_t>(w.hostSize.cy);
    const auto right = static_cast<std::int16_t>(w.offset.x + cx);
    const auto bottom = static_cast<std::int16_t>(w.offset.y + cy);
    const xcb_rectangle_t around[] = {
        {0, 0, hostCx, static_cast<std::uint16_t>(y)},
        {0, bottom, hostCx, static_cast<std::uint16_t>(std::max(hostCy - bottom, 0))},
        {0, y, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(cy)},
        {right, y, static_cast<std::uint16_t>(std::max(hostCx - right, 0)),
         static_cast<std::uint16_t>(cy)},
    };
    const std::uint32_t colour = display::DesktopColour();
    xcb_change_gc(x_.get(), w.gc, XCB_GC_FOREGROUND, &colour);
    xcb_poly_fill_rectangle(x_.get(), w.window, w.gc, 4, around);
}

// The front window of the window system is the one the desktop shows on top, and (where no
// window manager hands out the keyboard) the one the keyboard goes to.
void Host::SyncFront() {
    xcb_connection_t* c = x_.get();
    const std::vector<HWND> tops = wm::TopLevelWindows();
    if (!tops.empty() && tops.back() != front_) {
        front_ = tops.back();
        if (HostWindow* w = Find(front_); w != nullptr && w->mapped) {
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c, w->window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        }
    }
    const HWND active = WinQueryActiveWindow(HWND_DESKTOP);
    if (desktop_.WindowManagerRuns()) {
        // The window manager is asked to give the keyboard to the window the window system made
        // active, not to the front-most one: that may be a window minimised meanwhile, which
        // the request would bring back and which would then take the keyboard.
        if (active != activeAsked_) {
            const HostWindow* w = Find(active);
            if (w == nullptr || !w->mapped || w->popup || w->hostMinimized || w->wantMinimized) {
                return;  // asked again once it can be given
            }
            activeAsked_ = active;
            const std::uint32_t data[5] = {x11::kSourceApplication, lastTime_, 0, 0, 0};
            x_.SendToRoot(w->window, x_.atom(x11::kNetActiveWindow), data);
        }
        return;
    }
    const HostWindow* w = Find(active);
    if (w != nullptr && w->mapped && active != keyboardHost_) {
        keyboardHost_ = active;
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, w->window, XCB_CURRENT_TIME);
    }
}

// While a popup that asked for it is open (a menu's do) the program takes the pointer and the
// keyboard, so that a click anywhere else closes it, as the window system's menus expect. A menu's
// window opened without a request grabs as every menu did.
void Host::SyncGrab() {
    const HostWindow* popup = nullptr;
    for (const auto& w : windows_) {
        if (!w->popup || !w->mapped) {
            continue;
        }
        const std::optional<wm::PopupRequest> request = wm::PopupRequestOf(w->hwnd);
        if (request ? request->grab : display::IsMenuPopup(w->hwnd)) {
            popup = w.get();
        }
    }
    xcb_connection_t* c = x_.get();
    if (popup != nullptr && !grabbing_) {
        grabbing_ = true;
        xcb_grab_pointer(c, 1, popup->window,
                         XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                             XCB_EVENT_MASK_POINTER_MOTION,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE,
                         XCB_CURRENT_TIME);
        xcb_grab_keyboard(c, 1, popup->window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                          XCB_GRAB_MODE_ASYNC);
    } else if (popup == nullptr && grabbing_) {
        grabbing_ = false;
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    }
}

void Host::SyncPointer() {
    const HPOINTER pointer = WinQueryPointer(HWND_DESKTOP);
    if (pointer == pointer_) {
        return;
    }
    pointer_ = pointer;
    const xcb_cursor_t cursor = cursors_.For(pointer);
    for (const auto& w : windows_) {
        xcb_change_window_attributes(x_.get(), w->window, XCB_CW_CURSOR, &cursor);
    }
}

HostWindow* Host::FindHost(xcb_window_t window) {
    for (auto& w : windows_) {
        if (w->window == window) {
            return w.get();
        }
    }
    return nullptr;
}

HostWindow* Host::Find(HWND hwnd) {
    for (auto& w : windows_) {
        if (hwnd != 0 && w->hwnd == hwnd) {
            return w.get();
        }
    }
    return nullptr;
}

// A point of the root window (origin top left, y down) as the desktop point (origin bottom left,
// y up) it shows of the window: the window's picture may stand centred in a larger X window.
POINTL Host::DesktopPoint(const HostWindow& w, int rootX, int rootY) const {
    SWP swp{};
    WinQueryWindowPos(w.hwnd, &swp);
    const int x = rootX - w.placed.x - w.offset.x;
    const int y = rootY - w.placed.y - w.offset.y;
    return POINTL{swp.x + x, swp.y + (swp.cy - 1 - y)};
}

POINTL Host::HostOrigin(const SWP& swp) const {
    return POINTL{swp.x, x_.Screen()->height_in_pixels - (swp.y + swp.cy)};
}

void Host::ApplyWorkArea() {
    const LONG height = x_.Screen()->height_in_pixels;
    if (const std::optional<RECTL> area = desktop_.WorkArea()) {
        // X counts rows from the top; the window system from the bottom.
        wm::SetWorkArea(
            RECTL{area->xLeft, height - area->yTop, area->xRight, height - area->yBottom});
    } else {
        wm::SetWorkArea(RECTL{0, 0, 0, 0});
    }
}

}  // namespace pevrold::platform::x11
