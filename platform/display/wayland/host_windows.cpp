// The surfaces of the top-level windows: an undecorated xdg_toplevel for each frame (the frame
// draws its own title bar), an xdg_popup for each menu, placed against what it opened from; their
// pels in shared memory, one frame at a time; the pointer's shape.
#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/display/common/pointer_image.h"
#include "platform/display/common/top_level.h"
#include "platform/display/wayland/host.h"
#include "platform/gpi/surfaces.h"
#include "platform/wm/placement.h"
#include "platform/wm/popup.h"
#include "platform/wm/wm.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace pevrold::platform::wayland {

namespace {

// The desktop entry's name: compositors find the program's icon and name by it.
constexpr char kAppId[] = "io.github.pevrold.pevrold";

struct WindowOf {
    Host* host;
    HostWindow* window;
};

WindowOf& Of(void* data) {
    return *static_cast<WindowOf*>(data);
}

// Each surface's listeners get the host and the window; the pair lives as long as the window.
std::vector<std::unique_ptr<WindowOf>> gListened;

void* Listen(Host* host, HostWindow* w) {
    gListened.push_back(std::make_unique<WindowOf>(WindowOf{host, w}));
    return gListened.back().get();
}

void Unlisten(const HostWindow* w) {
    std::erase_if(gListened, [&](const std::unique_ptr<WindowOf>& l) { return l->window == w; });
}

void OnSurfaceEnter(void* data, wl_surface* surface, wl_output* output) {
    Of(data).host->SurfaceEntered(surface, output, true);
}
void OnSurfaceLeave(void* data, wl_surface* surface, wl_output* output) {
    Of(data).host->SurfaceEntered(surface, output, false);
}
const wl_surface_listener kSurfaceListener = {OnSurfaceEnter, OnSurfaceLeave};

void OnXdgConfigure(void* data, xdg_surface*, std::uint32_t serial) {
    Of(data).host->SurfaceConfigured(*Of(data).window, serial);
}
const xdg_surface_listener kXdgSurfaceListener = {OnXdgConfigure};

void OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                         wl_array* states) {
    Of(data).host->ToplevelConfigured(*Of(data).window, width, height, states);
}
void OnToplevelClose(void* data, xdg_toplevel*) {
    Of(data).host->ToplevelClosed(*Of(data).window);
}
void OnToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void OnToplevelCapabilities(void* data, xdg_toplevel*, wl_array* capabilities) {
    Of(data).host->ToplevelCapabilities(capabilities);
}
const xdg_toplevel_listener kToplevelListener = {OnToplevelConfigure, OnToplevelClose,
                                                 OnToplevelBounds, OnToplevelCapabilities};

void OnPopupConfigure(void* data, xdg_popup*, std::int32_t x, std::int32_t y, std::int32_t,
                      std::int32_t) {
    Of(data).host->PopupConfigured(*Of(data).window, x, y);
}
void OnPopupDone(void* data, xdg_popup*) {
    Of(data).host->PopupDone(*Of(data).window);
}
void OnPopupRepositioned(void*, xdg_popup*, std::uint32_t) {}
const xdg_popup_listener kPopupListener = {OnPopupConfigure, OnPopupDone, OnPopupRepositioned};

void OnFrameDone(void* data, wl_callback*, std::uint32_t) {
    Of(data).host->FrameDone(*Of(data).window);
}
const wl_callback_listener kFrameListener = {OnFrameDone};

void OnStateAsked(void* data, wl_callback*, std::uint32_t) {
    HostWindow& w = *Of(data).window;
    wl_callback_destroy(w.stateAsked);
    w.stateAsked = nullptr;
}
const wl_callback_listener kStateAskedListener = {OnStateAsked};

void OnPreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
    Of(data).host->PreferredScale(*Of(data).window, scale);
}
const wp_fractional_scale_v1_listener kFractionalListener = {OnPreferredScale};

bool Sizable(HWND hwnd) {
    return (WinQueryWindowULong(hwnd, QWL_STYLE) & FS_SIZEBORDER) != 0;
}

// The window that holds a menu's popups: its bar, or the frame its system menu belongs to.
HWND MenuBarOf(HWND popup) {
    HWND h = popup;
    for (int depth = 0; depth < 32 && display::IsMenuPopup(h) &&
                        WinQueryWindow(h, QW_PARENT) == WinQueryDesktopWindow(0, 0);
         ++depth) {
        h = WinQueryWindow(h, QW_OWNER);
    }
    return h;
}

}  // namespace

void Host::Sync() {
    const std::vector<HWND> tops = wm::TopLevelWindows();
    // Gone first, with the popups opened from them (a popup goes only while it is the topmost),
    // the newest first: a popup goes before the popup it opened from, which is older.
    std::vector<const HostWindow*> gone;
    for (const auto& w : windows_) {
        if (std::find(tops.begin(), tops.end(), w->hwnd) == tops.end() ||
            std::find(gone.begin(), gone.end(), w->parent) != gone.end()) {
            gone.push_back(w.get());
        }
    }
    for (std::size_t i = windows_.size(); i-- > 0;) {
        if (std::find(gone.begin(), gone.end(), windows_[i].get()) != gone.end()) {
            Destroy(*windows_[i]);
            windows_.erase(windows_.begin() + static_cast<long>(i));
        }
    }
    for (HWND top : tops) {
        SWP swp{};
        if (!WinQueryWindowPos(top, &swp)) {
            continue;
        }
        HostWindow* w = Find(top);
        if (w == nullptr && (w = Create(top)) == nullptr) {
            continue;
        }
        if (!w->popup) {
            SyncToplevel(*w, swp);
        }
        Present(*w);
    }
    SyncPointer(false);
    wl_display_flush(display_);
}

HostWindow* Host::Create(HWND top) {
    auto owned = std::make_unique<HostWindow>();
    HostWindow* w = owned.get();
    w->hwnd = top;
    w->popup = display::IsMenuPopup(top) || wm::PopupRequestOf(top).has_value();
    if (w->popup) {
        // A popup is shown against its owner's surface, which must be on the screen first.
        const std::optional<wm::PopupRequest> request = wm::PopupRequestOf(top);
        const HWND owner = request ? request->owner : wm::TopLevelOf(WinQueryWindow(top, QW_OWNER));
        w->parent = Find(owner);
        if (w->parent == nullptr || !w->parent->mapped) {
            return nullptr;
        }
    }
    void* data = Listen(this, w);
    w->surface = wl_compositor_create_surface(compositor_);
    wl_surface_add_listener(w->surface, &kSurfaceListener, data);
    if (fractionalScale_ != nullptr) {
        w->fractional =
            wp_fractional_scale_manager_v1_get_fractional_scale(fractionalScale_, w->surface);
        wp_fractional_scale_v1_add_listener(w->fractional, &kFractionalListener, data);
    }
    if (viewporter_ != nullptr) {
        w->viewport = wp_viewporter_get_viewport(viewporter_, w->surface);
    }
    w->xdgSurface = xdg_wm_base_get_xdg_surface(wmBase_, w->surface);
    xdg_surface_add_listener(w->xdgSurface, &kXdgSurfaceListener, data);
    windows_.push_back(std::move(owned));
    if (w->popup) {
        if (!MakePopup(*w)) {
            Destroy(*w);
            windows_.pop_back();
            return nullptr;
        }
    } else {
        MakeToplevel(*w);
    }
    // The first commit carries no buffer: the compositor answers with the first configure.
    wl_surface_commit(w->surface);
    return w;
}

void Host::MakeToplevel(HostWindow& w) {
    w.toplevel = xdg_surface_get_toplevel(w.xdgSurface);
    xdg_toplevel_add_listener(w.toplevel, &kToplevelListener, gListened.back().get());
    xdg_toplevel_set_app_id(w.toplevel, kAppId);
    // An owned window (a dialog, a message box, the help, the distribution window) stays with its
    // owner's.
    const HWND owner = WinQueryWindow(w.hwnd, QW_OWNER);
    if (owner != 0 && owner != WinQueryDesktopWindow(0, 0)) {
        if (const HostWindow* o = Find(wm::TopLevelOf(owner));
            o != nullptr && o != &w && o->toplevel != nullptr) {
            xdg_toplevel_set_parent(w.toplevel, o->toplevel);
        }
    }
    // Windows it owns that are shown already (it was hidden and is shown again) stay with it.
    for (const auto& other : windows_) {
        const HWND owns = WinQueryWindow(other->hwnd, QW_OWNER);
        if (other.get() != &w && other->toplevel != nullptr && owns != 0 &&
            owns != WinQueryDesktopWindow(0, 0) && wm::TopLevelOf(owns) == w.hwnd) {
            xdg_toplevel_set_parent(other->toplevel, w.toplevel);
        }
    }
}

bool Host::MakePopup(HostWindow& w) {
    SWP self{};
    SWP parent{};
    if (!WinQueryWindowPos(w.hwnd, &self) || !WinQueryWindowPos(w.parent->hwnd, &parent)) {
        return false;
    }
    const std::optional<wm::PopupRequest> request = wm::PopupRequestOf(w.hwnd);
    const SurfaceScale size = ScaleSurface(self.cx, self.cy, scale_, viewporter_ != nullptr);
    xdg_positioner* positioner = xdg_wm_base_create_positioner(wmBase_);
    xdg_positioner_set_size(positioner, size.logicalWidth, size.logicalHeight);
    std::uint32_t adjust = XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_NONE;
    if (request) {
        const PositionerRect anchor =
            FitInParent(w, AnchorOnSurface(request->anchor, parent.cx, parent.cy, PelsPerUnit()));
        xdg_positioner_set_anchor_rect(positioner, anchor.x, anchor.y, anchor.width, anchor.height);
        const bool below = request->side == wm::PopupSide::Below;
        xdg_positioner_set_anchor(positioner, below ? XDG_POSITIONER_ANCHOR_BOTTOM_LEFT
                                                    : XDG_POSITIONER_ANCHOR_TOP_RIGHT);
        xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
        if (request->flip) {
            adjust |= below ? XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y
                            : XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_X;
        }
        if (request->slide) {
            adjust |= XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                      XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y;
        }
    } else {
        // A popup without a request opens where the window system put it, from its top left.
        const RECTL at{self.x - parent.x, self.y - parent.y + self.cy - 1, self.x - parent.x + 1,
                       self.y - parent.y + self.cy};
        const PositionerRect anchor =
            FitInParent(w, AnchorOnSurface(at, parent.cx, parent.cy, PelsPerUnit()));
        xdg_positioner_set_anchor_rect(positioner, anchor.x, anchor.y, anchor.width, anchor.height);
        xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
        xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
        adjust = XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                 XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y;
    }
    xdg_positioner_set_constraint_adjustment(positioner, adjust);
    w.xdgPopup = xdg_surface_get_popup(w.xdgSurface, w.parent->xdgSurface, positioner);
    xdg_positioner_destroy(positioner);
    xdg_popup_add_listener(w.xdgPopup, &kPopupListener, gListened.back().get());
    // Only the topmost of grabbing popups may grab: a popup of a popup that did not grab does
    // not either.
    const bool parentGrabs = w.parent->toplevel != nullptr || w.parent->grabbed;
    if ((!request || request->grab) && parentGrabs && seat_ != nullptr && inputSerial_ != 0) {
        xdg_popup_grab(w.xdgPopup, seat_, inputSerial_);
        w.grabbed = true;
    }
    StopRepeat();  // a key held when the menu opened does not go on in it
    return true;
}

void Host::Destroy(HostWindow& w) {
    if (pointerIn_ == &w) {
        pointerIn_ = nullptr;
    }
    for (auto& other : windows_) {
        if (other->parent == &w) {
            other->parent = nullptr;
        }
    }
    if (w.frame != nullptr) {
        wl_callback_destroy(w.frame);
    }
    if (w.stateAsked != nullptr) {
        wl_callback_destroy(w.stateAsked);
    }
    if (w.fractional != nullptr) {
        wp_fractional_scale_v1_destroy(w.fractional);
    }
    if (w.viewport != nullptr) {
        wp_viewport_destroy(w.viewport);
    }
    if (w.xdgPopup != nullptr) {
        xdg_popup_destroy(w.xdgPopup);
    }
    if (w.toplevel != nullptr) {
        xdg_toplevel_destroy(w.toplevel);
    }
    if (w.xdgSurface != nullptr) {
        xdg_surface_destroy(w.xdgSurface);
    }
    if (w.surface != nullptr) {
        wl_surface_destroy(w.surface);
    }
    w.buffers.Clear();
    Unlisten(&w);
}

// What the window system changed of a frame: its title, minimised and maximised states, and the
// sizes the compositor may give it.
void Host::SyncToplevel(HostWindow& w, const SWP& swp) {
    std::string title = display::TitleOf(w.hwnd);
    if (title != w.title) {
        w.title = std::move(title);
        xdg_toplevel_set_title(w.toplevel, w.title.c_str());
    }
    const bool minimized = (swp.fl & SWP_MINIMIZE) != 0;
    if (minimized != w.wantMinimized) {
        w.wantMinimized = minimized;
        if (minimized && !canMinimize_) {
            // A compositor that minimises nothing leaves the window as it was.
            w.wantMinimized = false;
            WinSetWindowPos(w.hwnd, 0, 0, 0, 0, 0, SWP_RESTORE);
            return;
        }
        if (minimized) {
            // Minimised until the compositor activates it again: nothing tells that it was shown.
            xdg_toplevel_set_minimized(w.toplevel);
            w.hostMinimized = true;
        }
    }
    const bool maximized = (swp.fl & SWP_MAXIMIZE) != 0;
    if (maximized != w.wantMaximized) {
        w.wantMaximized = maximized;
        if (maximized && !canMaximize_) {
            w.wantMaximized = false;
            WinSetWindowPos(w.hwnd, 0, 0, 0, 0, 0, SWP_RESTORE);
            return;
        }
        if (maximized) {
            // Sizes the compositor may give first: one that keeps a window's size is no
            // window to maximise.
            xdg_toplevel_set_min_size(w.toplevel, 0, 0);
            xdg_toplevel_set_max_size(w.toplevel, 0, 0);
            if (w.mapped) {
                wl_surface_commit(w.surface);
            }
            xdg_toplevel_set_maximized(w.toplevel);
        } else {
            xdg_toplevel_unset_maximized(w.toplevel);
        }
        // Configures the compositor sent before it had the request say nothing of it.
        if (w.stateAsked != nullptr) {
            wl_callback_destroy(w.stateAsked);
        }
        w.stateAsked = wl_display_sync(display_);
        wl_callback_add_listener(w.stateAsked, &kStateAskedListener, ListenerData(w));
    }
    if (minimized) {
        return;
    }
    if (swp.cx != w.size.cx || swp.cy != w.size.cy) {
        w.size = SIZEL{swp.cx, swp.cy};
        const SurfaceScale s = ScaleSurface(swp.cx, swp.cy, scale_, viewporter_ != nullptr);
        if (Sizable(w.hwnd) || maximized) {
            xdg_toplevel_set_min_size(w.toplevel, std::min(s.logicalWidth, 100),
                                      std::min(s.logicalHeight, 60));
            xdg_toplevel_set_max_size(w.toplevel, 0, 0);
        } else {
            // A window that cannot change its layout keeps its size.
            xdg_toplevel_set_min_size(w.toplevel, s.logicalWidth, s.logicalHeight);
            xdg_toplevel_set_max_size(w.toplevel, s.logicalWidth, s.logicalHeight);
        }
        w.fullPresent = true;
    }
}

// Shows what was painted since the last frame, once the compositor has configured the surface and
// shown the frame before. False while the window has never been painted.
bool Host::Present(HostWindow& w) {
    if (!w.configured || w.frame != nullptr) {
        CommitAlone(w);
        return gpi::WithSurface(w.hwnd, [](gpi::Surface&) {});
    }
    Buffer* buffer = nullptr;
    SurfaceScale scale;
    std::vector<RECTL> damage;
    LONG shownHeight = 0;
    bool all = w.fullPresent || !w.mapped;
    const std::uint32_t fill = display::DesktopColour();  // asked outside the graphics lock
    const bool painted = gpi::WithSurface(w.hwnd, [&](gpi::Surface& surface) {
        const int cx = surface.Width();
        const int cy = surface.Height();
        shownHeight = cy;
        scale = ScaleSurface(cx, cy, scale_, viewporter_ != nullptr);
        if (!FitsConfigure(w, scale)) {
            return;  // shown once the window has the size the compositor gave it
        }
        if (scale.bufferWidth != w.scale.bufferWidth ||
            scale.bufferHeight != w.scale.bufferHeight ||
            scale.bufferScale != w.scale.bufferScale || scale.viewport != w.scale.viewport ||
            scale.logicalWidth != w.scale.logicalWidth) {
            all = true;
        }
        if (!all) {
            damage = surface.TakeDirty();
            if (damage.empty()) {
                return;
            }
        } else {
            surface.TakeDirty();
        }
        buffer = TakeBuffer(w, scale);
        if (buffer == nullptr) {
            w.fullPresent = true;  // what changed goes whole with the next frame
            return;
        }
        // Every pel goes into the buffer, since the two buffers take turns; only what changed is
        // told to the compositor.
        for (int row = 0; row < scale.bufferHeight; ++row) {
            std::uint32_t* to = buffer->pels + static_cast<std::size_t>(row) * scale.bufferWidth;
            if (row < cy) {
                std::memcpy(to, surface.Row(row), static_cast<std::size_t>(cx) * 4);
                std::fill(to + cx, to + scale.bufferWidth, fill);
            } else {
                std::fill(to, to + scale.bufferWidth, fill);
            }
        }
        for (RECTL& r : damage) {
            // From the window system's rows (bottom up) to the buffer's (top down).
            r = RECTL{r.xLeft, cy - r.yTop, r.xRight, cy - r.yBottom};
        }
    });
    if (!painted || buffer == nullptr) {
        CommitAlone(w);
        return painted;
    }
    if (w.ackPending) {
        w.ackPending = false;
        xdg_surface_ack_configure(w.xdgSurface, w.ackSerial);
    }
    w.fullPresent = false;
    if (scale.bufferScale != w.scale.bufferScale && compositorVersion_ >= 3) {
        wl_surface_set_buffer_scale(w.surface, scale.bufferScale);
    }
    if (w.viewport != nullptr) {
        if (scale.viewport) {
            wp_viewport_set_destination(w.viewport, scale.logicalWidth, scale.logicalHeight);
        } else if (w.scale.viewport) {
            wp_viewport_set_destination(w.viewport, -1, -1);
        }
    }
    w.scale = scale;
    w.shownHeight = shownHeight;
    xdg_surface_set_window_geometry(w.xdgSurface, 0, 0, scale.logicalWidth, scale.logicalHeight);
    wl_surface_attach(w.surface, buffer->buffer, 0, 0);
    buffer->busy = true;
    if (all || damage.empty() || compositorVersion_ < 4) {
        wl_surface_damage(w.surface, 0, 0, INT32_MAX, INT32_MAX);
    } else {
        for (const RECTL& r : damage) {
            wl_surface_damage_buffer(w.surface, r.xLeft, r.yBottom, r.xRight - r.xLeft,
                                     r.yTop - r.yBottom);
        }
    }
    w.frame = wl_surface_frame(w.surface);
    wl_callback_add_listener(w.frame, &kFrameListener, ListenerData(w));
    wl_surface_commit(w.surface);
    if (!w.mapped) {
        w.mapped = true;
        firstFrameShown_ = true;
    }
    return true;
}

Buffer* Host::TakeBuffer(HostWindow& w, const SurfaceScale& scale) {
    return w.buffers.Take(shm_, scale.bufferWidth, scale.bufferHeight);
}

void* Host::ListenerData(const HostWindow& w) {
    for (auto& l : gListened) {
        if (l->window == &w) {
            return l.get();
        }
    }
    return nullptr;
}

// A configure is acknowledged with the commit that answers it: the next frame, or, with nothing
// new to show, a commit of its own. Only the last of several needs an answer.
// How many pels a surface unit holds: the display scale where it reaches the compositor, as a
// buffer scale or through a viewport; one where neither can carry it (a fractional scale without
// a viewporter), since the compositor then shows the pels one to one.
double Host::PelsPerUnit() const {
    const double whole = std::round(scale_);
    const bool integer = whole >= 1 && std::abs(scale_ - whole) < 1e-9;
    return integer || viewporter_ != nullptr ? scale_ : 1.0;
}

// An anchor kept within what the parent surface shows, in the units the compositor measured it
// by (rounding at a fractional scale could reach a unit beyond).
PositionerRect Host::FitInParent(const HostWindow& w, PositionerRect r) const {
    const int wide = std::max(w.parent->scale.logicalWidth, 1);
    const int high = std::max(w.parent->scale.logicalHeight, 1);
    r.x = std::clamp(r.x, 0, wide - 1);
    r.y = std::clamp(r.y, 0, high - 1);
    r.width = std::clamp(r.width, 1, wide - r.x);
    r.height = std::clamp(r.height, 1, high - r.y);
    return r;
}

void Host::SurfaceConfigured(HostWindow& w, std::uint32_t serial) {
    w.ackPending = true;
    w.ackSerial = serial;
    if (!w.configured) {
        w.configured = true;
        w.fullPresent = true;
    }
}

// A configure answered without new pels, where what the surface shows already fits it.
void Host::CommitAlone(HostWindow& w) {
    if (w.ackPending && w.mapped && FitsConfigure(w, w.scale)) {
        w.ackPending = false;
        xdg_surface_ack_configure(w.xdgSurface, w.ackSerial);
        wl_surface_commit(w.surface);
    }
}

// Whether a frame of that size may be committed: while the compositor says maximised, only one
// of exactly the size it gave.
bool Host::FitsConfigure(const HostWindow& w, const SurfaceScale& scale) {
    return !w.hostMaximized || w.hostSize.cx <= 0 || w.hostSize.cy <= 0 ||
           (scale.logicalWidth == w.hostSize.cx && scale.logicalHeight == w.hostSize.cy);
}

void Host::ToplevelConfigured(HostWindow& w, std::int32_t width, std::int32_t height,
                              const wl_array* states) {
    bool activated = false;
    bool maximized = false;
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
        activated = activated || state[i] == XDG_TOPLEVEL_STATE_ACTIVATED;
        maximized = maximized || state[i] == XDG_TOPLEVEL_STATE_MAXIMIZED;
    }
    w.activated = activated;
    w.hostMaximized = maximized;
    w.hostSize = SIZEL{width, height};
    SWP swp{};
    WinQueryWindowPos(w.hwnd, &swp);
    if (w.stateAsked == nullptr && maximized != ((swp.fl & SWP_MAXIMIZE) != 0) &&
        (swp.fl & SWP_MINIMIZE) == 0) {
        // The compositor's word on the state, once it has had what the window asked: its answer
        // to the window's own button (a compositor that would not maximise it leaves the state
        // out), or its own doing (a key of its own, a double click on its task bar). The window
        // system follows.
        w.wantMaximized = maximized;
        WinSetWindowPos(w.hwnd, 0, 0, 0, 0, 0, maximized ? SWP_MAXIMIZE : SWP_RESTORE);
        WinQueryWindowPos(w.hwnd, &swp);
    }
    if (activated && w.hostMinimized) {
        // Shown again from the task bar or the compositor's window list.
        w.hostMinimized = false;
        if ((swp.fl & SWP_MINIMIZE) != 0) {
            w.wantMinimized = false;
            WinSetWindowPos(w.hwnd, 0, 0, 0, 0, 0, SWP_RESTORE);
            WinQueryWindowPos(w.hwnd, &swp);
        }
    }
    // A size the compositor asks for is taken by a frame that can change its layout, and by a
    // maximised one; any other keeps its own (the compositor then shows it as it is).
    if (width > 0 && height > 0 && (swp.fl & SWP_MINIMIZE) == 0 &&
        (Sizable(w.hwnd) || (maximized && (swp.fl & SWP_MAXIMIZE) != 0))) {
        const auto cx = static_cast<LONG>(std::lround(width * PelsPerUnit()));
        const auto cy = static_cast<LONG>(std::lround(height * PelsPerUnit()));
        if (cx != swp.cx || cy != swp.cy) {
            WinSetWindowPos(w.hwnd, 0, swp.x, swp.y + swp.cy - cy, cx, cy, SWP_MOVE | SWP_SIZE);
        }
    }
}

void Host::ToplevelCapabilities(const wl_array* capabilities) {
    canMinimize_ = false;
    canMaximize_ = false;
    const auto* capability = static_cast<const std::uint32_t*>(capabilities->data);
    for (std::size_t i = 0; i < capabilities->size / sizeof(std::uint32_t); ++i) {
        canMinimize_ = canMinimize_ || capability[i] == XDG_TOPLEVEL_WM_CAPABILITIES_MINIMIZE;
        canMaximize_ = canMaximize_ || capability[i] == XDG_TOPLEVEL_WM_CAPABILITIES_MAXIMIZE;
    }
}

void Host::ToplevelClosed(HostWindow& w) {
    // Closed by the desktop. A window held by a modal one is not closed from outside either.
    if (!WinIsWindowEnabled(w.hwnd)) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    posted_ = WinPostMsg(w.hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE),
                         MPFROM2SHORT(CMDSRC_OTHER, FALSE)) != FALSE ||
              posted_;
}

// Where the compositor showed a popup, which may differ from what was asked where it had to
// flip or slide it: the window system moves it there, so that the pointer finds its items.
void Host::PopupConfigured(HostWindow& w, std::int32_t x, std::int32_t y) {
    if (w.parent == nullptr) {
        return;
    }
    SWP self{};
    SWP parent{};
    if (!WinQueryWindowPos(w.hwnd, &self) || !WinQueryWindowPos(w.parent->hwnd, &parent)) {
        return;
    }
    const POINTL origin = PopupOriginOfConfigure(x, y, PelsPerUnit(), parent.cy, self.cy);
    if (origin.x != self.x - parent.x || origin.y != self.y - parent.y) {
        wm::PopupShownAt(w.hwnd, origin);
    }
}

// The compositor took the popup away (a click on another program, a grab it refused): the menu
// ends as for a click elsewhere.
void Host::PopupDone(HostWindow& w) {
    const HWND bar = MenuBarOf(w.hwnd);
    if (bar != 0) {
        posted_ = WinPostMsg(bar, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr) != FALSE || posted_;
    }
}

void Host::FrameDone(HostWindow& w) {
    if (w.frame != nullptr) {
        wl_callback_destroy(w.frame);
        w.frame = nullptr;
    }
}

void Host::PreferredScale(HostWindow&, std::uint32_t scale120) {
    preferred120_ = scale120;
    ApplyScale();
}

void Host::SurfaceEntered(wl_surface* surface, wl_output* output, bool entered) {
    HostWindow* w = FindSurface(surface);
    if (w == nullptr) {
        return;
    }
    std::erase(w->outputs, output);
    if (entered) {
        w->outputs.push_back(output);
    }
    ApplyScale();
}

// The pointer's shape as the window system has it, as a cursor surface of its own pels.
void Host::SyncPointer(bool force) {
    const HPOINTER pointer = WinQueryPointer(HWND_DESKTOP);
    if (pointer == pointerShape_ && !force) {
        return;
    }
    pointerShape_ = pointer;
    ShowCursor();
}

void Host::ShowCursor() {
    if (pointer_ == nullptr || enterSerial_ == 0 || pointerIn_ == nullptr) {
        return;
    }
    display::PointerImage image;
    // Before the window system has set a pointer of its own the arrow shows, never none.
    const HPOINTER shape =
        pointerShape_ != 0 ? pointerShape_ : WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    if (shape == 0 || !display::ReadPointerImage(shape, image) || image.width <= 0 ||
        image.height <= 0) {
        wl_pointer_set_cursor(pointer_, enterSerial_, nullptr, 0, 0);
        return;
    }
    if (cursorSurface_ == nullptr) {
        cursorSurface_ = wl_compositor_create_surface(compositor_);
    }
    Buffer* buffer = cursorBuffers_.Take(shm_, image.width, image.height, true);
    if (buffer == nullptr) {
        cursorBuffers_.Clear();
        buffer = cursorBuffers_.Take(shm_, image.width, image.height, true);
        if (buffer == nullptr) {
            return;
        }
    }
    // The cursor is shown with its alpha: ARGB, premultiplied.
    for (std::size_t i = 0; i < image.argb.size() && i < buffer->bytes / 4; ++i) {
        const std::uint32_t p = image.argb[i];
        const std::uint32_t a = p >> 24;
        auto channel = [&](int shift) { return (((p >> shift) & 0xFF) * a / 255) << shift; };
        buffer->pels[i] = (a << 24) | channel(16) | channel(8) | channel(0);
    }
    const double whole = std::round(scale_);
    int scale = whole >= 1 && std::abs(scale_ - whole) < 1e-9 ? static_cast<int>(whole) : 1;
    if (image.width % scale != 0 || image.height % scale != 0) {
        scale = 1;
    }
    if (compositorVersion_ >= 3) {
        wl_surface_set_buffer_scale(cursorSurface_, scale);
    }
    wl_surface_attach(cursorSurface_, buffer->buffer, 0, 0);
    buffer->busy = true;
    wl_surface_damage(cursorSurface_, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(cursorSurface_);
    wl_pointer_set_cursor(pointer_, enterSerial_, cursorSurface_, image.xHotspot / scale,
                          image.yHotspot / scale);
}

HostWindow* Host::FindSurface(const wl_surface* surface) {
    for (auto& w : windows_) {
        if (surface != nullptr && w->surface == surface) {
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

}  // namespace pevrold::platform::wayland
