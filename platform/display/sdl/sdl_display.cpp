#include "platform/display/sdl/sdl_display.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/display_host.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/common/display_scale.h"
#include "platform/display/common/pointer_image.h"
#include "platform/display/common/top_level.h"
#include "platform/display/common/wayland_display_name.h"
#include "platform/display/sdl/alsa_quiet.h"
#include "platform/display/sdl/sdl_keys.h"
#include "platform/gpi/gpi.h"
#include "platform/gpi/objects.h"
#include "platform/gpi/surfaces.h"
#include "platform/wm/display_scale.h"
#include "platform/wm/input.h"
#include "platform/wm/placement.h"
#include "platform/wm/wm.h"
#include "platform/wm/work_area.h"

namespace pevrold::platform {
namespace {

// A host window and what it last showed of its top-level window.
struct HostWindow {
    HWND hwnd = 0;
    SDL_Window* window = nullptr;
    bool shown = false;       // mapped, after its first pels were drawn
    bool fullPresent = true;  // the next present copies every pel
    SDL_Surface* target = nullptr;
    SDL_Point placed{INT_MIN, INT_MIN};  // the host position last asked for or reported
    SIZEL size{-1, -1};
    std::string title;
    HPOINTER icon = 0;
    bool hostMinimized = false;
    // Where the window's picture lies in the host window: at the origin, or centred when the
    // desktop made the host window larger than a window that cannot change its layout.
    SDL_Point offset{0, 0};
    // On a high-density Wayland output: the pels go through a texture of the window's pixels.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SIZEL textureSize{0, 0};
};

void DestroyHostWindow(HostWindow& w) {
    if (w.texture != nullptr) {
        SDL_DestroyTexture(w.texture);
    }
    if (w.renderer != nullptr) {
        SDL_DestroyRenderer(w.renderer);
    }
    SDL_DestroyWindow(w.window);
}

[[noreturn]] void NothingToDrawIn(const char* what) {
    // Nothing could ever be seen of the program: say so and end, rather than run unseen.
    std::fprintf(stderr, "%s: the desktop gives the window no %s to draw in: %s\n",
                 program_invocation_short_name, what, SDL_GetError());
    std::exit(1);
}

// The rectangles of a window's pels to copy to the host, in host rows (counted from the top) of
// the window's picture: all of them, or those changed since the last present; within width by
// height.
std::vector<SDL_Rect> RectsToPresent(gpi::Surface& surface, bool all, int width, int height) {
    const std::vector<RECTL> dirty = surface.TakeDirty();
    std::vector<SDL_Rect> rects;
    if (all) {
        if (width > 0 && height > 0) {
            rects.push_back(SDL_Rect{0, 0, width, height});
        }
        return rects;
    }
    for (const RECTL& r : dirty) {
        // PM rectangles count up from the bottom; host rows count down from the top.
        const int left = std::max<int>(r.xLeft, 0);
        const int top = std::max<int>(surface.Height() - r.yTop, 0);
        const int right = std::min<int>(r.xRight, width);
        const int bottom = std::min<int>(surface.Height() - r.yBottom, height);
        if (left < right && top < bottom) {
            rects.push_back(SDL_Rect{left, top, right - left, bottom - top});
        }
    }
    return rects;
}

// The picture of size cx by cy centred in a host area of hostCx by hostCy, never off its top left.
SDL_Point CentredIn(int hostCx, int hostCy, int cx, int cy) {
    return SDL_Point{std::max((hostCx - cx) / 2, 0), std::max((hostCy - cy) / 2, 0)};
}

// A surface over an image's pels (0xAARRGGBB); the image must outlive it.
SDL_Surface* SurfaceOver(display::PointerImage& image) {
    return SDL_CreateRGBSurfaceWithFormatFrom(image.argb.data(), image.width, image.height, 32,
                                              image.width * 4, SDL_PIXELFORMAT_ARGB8888);
}

std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text.empty() ? "unknown error" : text;
}

// What stands in the way of the compositor WAYLAND_DISPLAY names, found before SDL asks
// libwayland, which says only that it failed (and without XDG_RUNTIME_DIR prints a line of its
// own). A socket handed down in WAYLAND_SOCKET goes before the name: then nothing is looked at.
std::string WhyNoCompositor(const char* wayland) {
    const char* handed = std::getenv("WAYLAND_SOCKET");
    if (handed != nullptr && *handed != '\0') {
        return "";
    }
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    return display::WhyWaylandDisplayFails(wayland, runtimeDir != nullptr ? runtimeDir : "");
}

// Host cursors for the system pointers; the others are drawn from their bitmaps.
constexpr struct {
    LONG pointer;
    SDL_SystemCursor cursor;
} kSystemCursors[] = {
    {SPTR_ARROW, SDL_SYSTEM_CURSOR_ARROW},       {SPTR_TEXT, SDL_SYSTEM_CURSOR_IBEAM},
    {SPTR_WAIT, SDL_SYSTEM_CURSOR_WAIT},         {SPTR_MOVE, SDL_SYSTEM_CURSOR_SIZEALL},
    {SPTR_SIZE, SDL_SYSTEM_CURSOR_SIZEALL},      {SPTR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENWSE},
    {SPTR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENESW}, {SPTR_SIZEWE, SDL_SYSTEM_CURSOR_SIZEWE},
    {SPTR_SIZENS, SDL_SYSTEM_CURSOR_SIZENS},     {SPTR_ILLEGAL, SDL_SYSTEM_CURSOR_NO},
};

// PM numbers the buttons left, right, middle.
int PmButton(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 3;
        default:
            return 0;
    }
}

// The scale of the Wayland outputs, as SDL gives it to a high-density window before it is shown:
// its pixels over its points, a whole number.
int WaylandPixelsPerPoint() {
    SDL_Window* probe = SDL_CreateWindow(
        "", 0, 0, 64, 64, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALLOW_HIGHDPI);
    if (probe == nullptr) {
        return 1;
    }
    int points = 0;
    int pixels = 0;
    SDL_GetWindowSize(probe, &points, nullptr);
    SDL_GetWindowSizeInPixels(probe, &pixels, nullptr);
    SDL_DestroyWindow(probe);
    return points > 0 && pixels > points ? std::clamp(pixels / points, 1, 4) : 1;
}

// Where the desktop states its scale.
display::ScaleSources DesktopScaleSources() {
    display::ScaleSources sources;
    sources.pevroldScale = std::getenv("PEVROLD_SCALE");
    sources.gdkScale = std::getenv("GDK_SCALE");
    sources.gdkDpiScale = std::getenv("GDK_DPI_SCALE");
    sources.qtScaleFactor = std::getenv("QT_SCALE_FACTOR");
    sources.qtScreenScaleFactors = std::getenv("QT_SCREEN_SCALE_FACTORS");
    return sources;
}

}  // namespace

class SdlDisplay::Host : public DisplayHost {
  public:
    // bounds: the screen in host points; pixelsPerPoint: the host's pixels in a point (above 1
    // on high-density Wayland outputs).
    Host(SDL_Rect bounds, int pixelsPerPoint, Uint32 wakeEvent, bool exitAfterFirstFrame);
    ~Host() override;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // What the window system asks of the host.
    bool WaitForInput(long timeoutMs) override;
    // Called from any thread, maybe under the window manager's lock: only an event is pushed.
    void WakeInputWait() override;
    bool SetClipboardText(const std::string& text) override;
    std::optional<std::string> ClipboardText() override;
    void Beep(ULONG frequency, ULONG duration) override;

  private:
    void Sync();
    HostWindow* Create(HWND top, const SWP& swp);
    void Place(HostWindow& w, const SWP& swp);
    bool Present(HostWindow& w);
    bool PresentToSurface(HostWindow& w);
    bool PresentThroughTexture(HostWindow& w);
    LONG Points(LONG pels) const;
    void SyncPointer();
    void TieToOwner(HostWindow& w);
    SDL_Cursor* CursorFor(HPOINTER pointer);

    bool Translate(const SDL_Event& event);
    bool Mouse(Uint32 windowId, int x, int y, int button, bool down);
    bool Wheel(const SDL_MouseWheelEvent& event);
    bool WindowEvent(const SDL_WindowEvent& event);
    bool FocusLeaving(Uint32 windowId);
    void SizedByHost(HostWindow& w, const SWP& swp, int cxPoints, int cyPoints);
    void RestoreWhenFocused(HostWindow& w, const SWP& swp);
    HostWindow* FindHost(Uint32 windowId);
    HostWindow* Find(SDL_Window* window);
    HostWindow* Find(HWND hwnd);
    POINTL DesktopPoint(const HostWindow& w, int x, int y) const;
    SDL_Point HostOrigin(const SWP& swp) const;
    static SDL_HitTestResult HitTest(SDL_Window* window, const SDL_Point* area, void* data);

    long CloseAudioWhenPlayed(long timeoutMs);

    SDL_Rect bounds_;
    int pixelsPerPoint_;
    Uint32 wakeEvent_;
    bool exitAfterFirstFrame_;
    bool firstFrameShown_ = false;
    std::vector<std::unique_ptr<HostWindow>> windows_;
    HWND front_ = 0;
    Uint32 focusGainedAt_ = 0;  // SDL ticks of the last host window's keyboard gain
    sdl::KeyTranslator keys_;
    HPOINTER pointer_ = 0;
    std::map<HPOINTER, SDL_Cursor*> cursors_;
    std::mutex audioLock_;
    bool audioMissing_ = false;
    SDL_AudioDeviceID audio_ = 0;  // open only while a beep plays
    SDL_AudioSpec audioSpec_{};
    Uint64 audioEndsAt_ = 0;           // SDL ticks
    DisplayHost* previous_ = nullptr;  // put back when this display goes
};

SdlDisplay::Host::Host(SDL_Rect bounds, int pixelsPerPoint, Uint32 wakeEvent,
                       bool exitAfterFirstFrame)
    : bounds_(bounds),
      pixelsPerPoint_(std::max(pixelsPerPoint, 1)),
      wakeEvent_(wakeEvent),
      exitAfterFirstFrame_(exitAfterFirstFrame) {
    const int k = pixelsPerPoint_;
    WinSetSysValue(HWND_DESKTOP, SV_CXSCREEN, bounds.w * k);
    WinSetSysValue(HWND_DESKTOP, SV_CYSCREEN, bounds.h * k);
    // The work area, less the desktop's panels, in the window system's coordinates (origin at
    // the screen's lower left, y up).
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const LONG left = (usable.x - bounds.x) * k;
        const LONG bottom = (bounds.y + bounds.h - (usable.y + usable.h)) * k;
        wm::SetWorkArea(RECTL{left, bottom, left + usable.w * k, bottom + usable.h * k});
    } else {
        wm::SetWorkArea(RECTL{0, 0, 0, 0});
    }
    previous_ = InstallDisplayHost(this);
}

void SdlDisplay::Host::WakeInputWait() {
    SDL_Event event{};
    event.type = wakeEvent_;
    SDL_PushEvent(&event);
}

bool SdlDisplay::Host::SetClipboardText(const std::string& text) {
    SDL_SetClipboardText(text.c_str());
    return true;
}

std::optional<std::string> SdlDisplay::Host::ClipboardText() {
    char* utf8 = SDL_GetClipboardText();
    std::string text = utf8 != nullptr ? utf8 : "";
    SDL_free(utf8);
    return text;
}

SdlDisplay::Host::~Host() {
    InstallDisplayHost(previous_);
    for (auto& [pointer, cursor] : cursors_) {
        SDL_FreeCursor(cursor);
    }
    for (auto& w : windows_) {
        DestroyHostWindow(*w);
    }
    if (audio_ != 0) {
        SDL_CloseAudioDevice(audio_);
    }
    SDL_Quit();
}

// The queue reader's wait: the host catches up with the window system, then one host event is
// taken (without limit, or until the next timer is due) and turned into input.
bool SdlDisplay::Host::WaitForInput(long timeoutMs) {
    Sync();
    timeoutMs = CloseAudioWhenPlayed(timeoutMs);
    if (exitAfterFirstFrame_ && firstFrameShown_) {
        exitAfterFirstFrame_ = false;
        return WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, nullptr, nullptr) != FALSE;
    }
    SDL_Event event;
    const int got =
        timeoutMs < 0
            ? SDL_WaitEvent(&event)
            : SDL_WaitEventTimeout(&event, static_cast<int>(std::min<long>(timeoutMs, INT_MAX)));
    return got != 0 && Translate(event);
}

void SdlDisplay::Host::Sync() {
    const std::vector<HWND> tops = wm::TopLevelWindows();
    std::erase_if(windows_, [&](const std::unique_ptr<HostWindow>& w) {
        if (std::find(tops.begin(), tops.end(), w->hwnd) != tops.end()) {
            return false;
        }
        DestroyHostWindow(*w);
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
        std::string title = display::TitleOf(top);
        if (title != w->title) {
            w->title = std::move(title);
            SDL_SetWindowTitle(w->window, w->title.c_str());
        }
        const HPOINTER icon = LONGFROMMR(WinSendMsg(top, WM_QUERYICON, nullptr, nullptr));
        display::PointerImage image;
        if (icon != w->icon && icon != 0 && display::ReadPointerImage(icon, image)) {
            if (SDL_Surface* surface = SurfaceOver(image)) {
                SDL_SetWindowIcon(w->window, surface);
                SDL_FreeSurface(surface);
            }
        }
        w->icon = icon;
        Place(*w, swp);
        // A window is mapped only once it has pels, so no stale frame shows. Through a texture
        // (Wayland) nothing is presented before: a buffer given before the window has its place
        // on the desktop is lost.
        const bool ready = pixelsPerPoint_ > 1 && !w->shown
                               ? gpi::WithSurface(w->hwnd, [](gpi::Surface&) {})
                               : Present(*w);
        if (ready && !w->shown) {
            SDL_ShowWindow(w->window);
            TieToOwner(*w);
            w->shown = true;
            w->fullPresent = true;
            Present(*w);
            firstFrameShown_ = true;
        }
    }
    if (!tops.empty() && tops.back() != front_) {
        front_ = tops.back();
        if (HostWindow* w = Find(front_); w != nullptr && w->shown) {
            SDL_RaiseWindow(w->window);
        }
    }
    SyncPointer();
}

// A dialog's host window is transient for (modal for) the host window of its owner's top-level
// window: the desktop keeps it over its owner and lists only the owner. Done once it is shown:
// on Wayland SDL refuses a window that has no surface on the screen yet.
void SdlDisplay::Host::TieToOwner(HostWindow& w) {
    const HostWindow* host = Find(wm::TopLevelOf(WinQueryWindow(w.hwnd, QW_OWNER)));
    if (host != nullptr && host != &w && host->shown) {
        SDL_SetWindowModalFor(w.window, host->window);
    }
}

HostWindow* SdlDisplay::Host::Create(HWND top, const SWP& swp) {
    const SDL_Point origin = HostOrigin(swp);
    // A window with an owner (a dialog, a menu's popup) has no entry of its own in the desktop's
    // list of windows; a popup is a popup menu to the desktop.
    const HWND owner = WinQueryWindow(top, QW_OWNER);
    const bool owned = owner != 0 && owner != WinQueryDesktopWindow(0, 0);
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    if (display::IsMenuPopup(top)) {
        flags |= SDL_WINDOW_POPUP_MENU;
    } else if (owned) {
        flags |= SDL_WINDOW_SKIP_TASKBAR;
    }
    if (pixelsPerPoint_ > 1) {
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    }
    SDL_Window* window =
        SDL_CreateWindow("", origin.x, origin.y, Points(swp.cx), Points(swp.cy), flags);
    if (window == nullptr) {
        return nullptr;
    }
    SDL_SetWindowHitTest(window, &Host::HitTest, this);
    auto w = std::make_unique<HostWindow>();
    w->hwnd = top;
    w->window = window;
    w->placed = origin;
    w->size = SIZEL{swp.cx, swp.cy};
    windows_.push_back(std::move(w));
    return windows_.back().get();
}

// The window system decides place and size; the host follows. A move the host reports is taken
// back into the window system (WindowEvent), and remembered here so it is not sent out again.
void SdlDisplay::Host::Place(HostWindow& w, const SWP& swp) {
    const bool minimized = (swp.fl & SWP_MINIMIZE) != 0;
    if (minimized != w.hostMinimized) {
        w.hostMinimized = minimized;
        if (minimized) {
            SDL_MinimizeWindow(w.window);
        } else {
            SDL_RestoreWindow(w.window);
        }
    }
    if (minimized) {
        return;
    }
    const SDL_Point origin = HostOrigin(swp);
    if (origin.x != w.placed.x || origin.y != w.placed.y) {
        w.placed = origin;
        SDL_SetWindowPosition(w.window, origin.x, origin.y);
    }
    if (swp.cx != w.size.cx || swp.cy != w.size.cy) {
        w.size = SIZEL{swp.cx, swp.cy};
        SDL_SetWindowSize(w.window, Points(swp.cx), Points(swp.cy));
        w.fullPresent = true;
    }
}

// Copies the pels changed since the last present (all of them after an exposure or a new host
// surface) into the host window. False while the window has never been painted.
bool SdlDisplay::Host::Present(HostWindow& w) {
    return pixelsPerPoint_ > 1 ? PresentThroughTexture(w) : PresentToSurface(w);
}

bool SdlDisplay::Host::PresentToSurface(HostWindow& w) {
    SDL_Surface* target = SDL_GetWindowSurface(w.window);
    if (target == nullptr && !w.shown) {
        NothingToDrawIn("surface");
    }
    if (target == nullptr) {
        return false;
    }
    if (target != w.target) {
        w.target = target;
        w.fullPresent = true;
    }
    std::vector<SDL_Rect> rects;
    bool all = w.fullPresent;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
        return false;
    }
    const bool painted = gpi::WithSurface(w.hwnd, [&](gpi::Surface& surface) {
        const SDL_Point offset = CentredIn(target->w, target->h, surface.Width(), surface.Height());
        if (offset.x != w.offset.x || offset.y != w.offset.y) {
            w.offset = offset;
            all = true;
        }
        if (all && (offset.x > 0 || offset.y > 0)) {
            const Uint32 desktop = display::DesktopColour();
            SDL_FillRect(target, nullptr,
                         SDL_MapRGB(target->format, static_cast<Uint8>(desktop >> 16),
                                    static_cast<Uint8>(desktop >> 8), static_cast<Uint8>(desktop)));
            rects.push_back(SDL_Rect{0, 0, target->w, target->h});
        }
        const int bytesPerPel = target->format->BytesPerPixel;
        for (SDL_Rect r :
             RectsToPresent(surface, all, std::min<int>(surface.Width(), target->w - offset.x),
                            std::min<int>(surface.Height(), target->h - offset.y))) {
            SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, surface.Row(r.y) + r.x,
                              surface.Width() * 4, target->format->format,
                              static_cast<Uint8*>(target->pixels) +
                                  (r.y + offset.y) * target->pitch + (r.x + offset.x) * bytesPerPel,
                              target->pitch);
            r.x += offset.x;
            r.y += offset.y;
            rects.push_back(r);
        }
    });
    if (SDL_MUSTLOCK(target)) {
        SDL_UnlockSurface(target);
    }
    if (!painted) {
        return false;
    }
    w.fullPresent = false;
    if (!rects.empty()) {
        SDL_UpdateWindowSurfaceRects(w.window, rects.data(), static_cast<int>(rects.size()));
    }
    return true;
}

// On a high-density Wayland output the window surface SDL offers has the window's size in
// points, which the compositor would enlarge; the pels go instead into a texture of the window's
// pixels, one pel a pixel, so that the picture stays crisp.
bool SdlDisplay::Host::PresentThroughTexture(HostWindow& w) {
    if (w.renderer == nullptr && (w.renderer = SDL_CreateRenderer(w.window, -1, 0)) == nullptr) {
        NothingToDrawIn("renderer");
    }
    int cx = 0;
    int cy = 0;
    SDL_GetRendererOutputSize(w.renderer, &cx, &cy);
    if (w.texture == nullptr || cx != w.textureSize.cx || cy != w.textureSize.cy) {
        if (w.texture != nullptr) {
            SDL_DestroyTexture(w.texture);
        }
        w.texture =
            SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                              std::max(cx, 1), std::max(cy, 1));
        if (w.texture == nullptr) {
            NothingToDrawIn("texture");
        }
        w.textureSize = SIZEL{cx, cy};
        w.fullPresent = true;
    }
    bool all = w.fullPresent;
    const bool painted = gpi::WithSurface(w.hwnd, [&](gpi::Surface& surface) {
        const SDL_Point offset = CentredIn(cx, cy, surface.Width(), surface.Height());
        if (offset.x != w.offset.x || offset.y != w.offset.y) {
            w.offset = offset;
            all = true;
        }
        if (all && (offset.x > 0 || offset.y > 0)) {
            const std::vector<Uint32> surround(static_cast<std::size_t>(cx) * cy,
                                               display::DesktopColour());
            SDL_UpdateTexture(w.texture, nullptr, surround.data(), cx * 4);
        }
        for (SDL_Rect r :
             RectsToPresent(surface, all, std::min<int>(surface.Width(), cx - offset.x),
                            std::min<int>(surface.Height(), cy - offset.y))) {
            const Uint32* from = surface.Row(r.y) + r.x;
            r.x += offset.x;
            r.y += offset.y;
            SDL_UpdateTexture(w.texture, &r, from, surface.Width() * 4);
        }
    });
    if (!painted) {
        return false;
    }
    w.fullPresent = false;
    SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
    SDL_RenderPresent(w.renderer);
    return true;
}

void SdlDisplay::Host::SyncPointer() {
    const HPOINTER pointer = WinQueryPointer(HWND_DESKTOP);
    if (pointer == pointer_) {
        return;
    }
    pointer_ = pointer;
    SDL_Cursor* cursor = pointer != 0 ? CursorFor(pointer) : nullptr;
    SDL_SetCursor(cursor != nullptr ? cursor : SDL_GetDefaultCursor());
}

SDL_Cursor* SdlDisplay::Host::CursorFor(HPOINTER pointer) {
    if (auto it = cursors_.find(pointer); it != cursors_.end()) {
        return it->second;
    }
    SDL_Cursor* cursor = nullptr;
    for (const auto& system : kSystemCursors) {
        if (pointer == WinQuerySysPointer(HWND_DESKTOP, system.pointer, FALSE)) {
            cursor = SDL_CreateSystemCursor(system.cursor);
            break;
        }
    }
    display::PointerImage image;
    if (cursor == nullptr && display::ReadPointerImage(pointer, image)) {
        if (SDL_Surface* surface = SurfaceOver(image)) {
            cursor = SDL_CreateColorCursor(surface, image.xHotspot, image.yHotspot);
            SDL_FreeSurface(surface);
        }
    }
    if (cursor != nullptr) {
        cursors_[pointer] = cursor;
    }
    return cursor;
}

bool SdlDisplay::Host::Translate(const SDL_Event& event) {
    if (event.type == wakeEvent_) {
        return false;  // another thread posted: the reader looks at its queue again
    }
    switch (event.type) {
        case SDL_QUIT:
            return WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, nullptr, nullptr) != FALSE;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT: {
            bool posted = false;
            const std::vector<sdl::PmKey> keys = keys_.Translate(event);
            const bool alt = event.type != SDL_TEXTINPUT && (event.key.keysym.sym == SDLK_LALT ||
                                                             event.key.keysym.sym == SDLK_RALT);
            if (alt && event.type == SDL_KEYUP && FocusLeaving(event.key.windowID)) {
                return false;  // released by SDL as the window loses the keyboard (Alt+Tab)
            }
            if (alt && event.type == SDL_KEYDOWN && event.key.timestamp <= focusGainedAt_ + 1) {
                // Reported as held when the window got the keyboard: pressed elsewhere, or
                // before a popup took the keyboard for a moment. Neither it nor its release is
                // the user's Alt pressed alone.
                keys_.Forget(event.key.keysym.scancode);
                return false;
            }
            for (const sdl::PmKey& key : keys) {
                posted = PostKey(key.flags, key.repeat, key.scan, key.ch, key.vk) || posted;
            }
            return posted;
        }
        case SDL_MOUSEMOTION:
            return Mouse(event.motion.windowID, event.motion.x, event.motion.y, 0, false);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int button = PmButton(event.button.button);
            return button != 0 && Mouse(event.button.windowID, event.button.x, event.button.y,
                                        button, event.type == SDL_MOUSEBUTTONDOWN);
        }
        case SDL_MOUSEWHEEL:
            return Wheel(event.wheel);
        case SDL_WINDOWEVENT:
            return WindowEvent(event.window);
        default:
            return false;
    }
}

// The desktop gave the host window another size than the window system asked for (a window
// manager's maximize or fullscreen, a tiling layout). A frame that can change its layout (one
// with a sizing border) takes the size; any other keeps its own, and its picture is centred in
// the host window with the desktop's colour around.
void SdlDisplay::Host::SizedByHost(HostWindow& w, const SWP& swp, int cxPoints, int cyPoints) {
    const LONG cx = cxPoints * pixelsPerPoint_;
    const LONG cy = cyPoints * pixelsPerPoint_;
    if (Points(swp.cx) == cxPoints && Points(swp.cy) == cyPoints) {
        return;  // the size asked for
    }
    if (WinQueryWindowULong(w.hwnd, QWL_STYLE) & FS_SIZEBORDER) {
        w.size = SIZEL{cx, cy};
        WinSetWindowPos(w.hwnd, 0, swp.x, swp.y + swp.cy - cy, cx, cy, SWP_MOVE | SWP_SIZE);
    }
}

// On Wayland the host does not say when it brings a minimized window back; the window getting
// the keyboard again says it.
void SdlDisplay::Host::RestoreWhenFocused(HostWindow& w, const SWP& swp) {
    if ((swp.fl & SWP_MINIMIZE) != 0 &&
        (SDL_GetWindowFlags(w.window) & SDL_WINDOW_MINIMIZED) == 0) {
        w.hostMinimized = false;
        WinSetWindowPos(w.hwnd, 0, 0, 0, 0, 0, SWP_RESTORE);
    }
}

// Whether the host window is losing the keyboard: SDL releases the keys still held down just
// before it reports that, and an Alt released so must not enter the menu.
bool SdlDisplay::Host::FocusLeaving(Uint32 windowId) {
    SDL_Event pending[16];
    const int count = SDL_PeepEvents(pending, 16, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i) {
        if (pending[i].window.windowID == windowId &&
            pending[i].window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            return true;
        }
    }
    return false;
}

// A pointer move (button 0) or a button going down or up, at a point of a host window.
bool SdlDisplay::Host::Mouse(Uint32 windowId, int x, int y, int button, bool down) {
    const HostWindow* w = FindHost(windowId);
    if (w == nullptr) {
        return false;
    }
    const POINTL point = DesktopPoint(*w, x, y);
    const USHORT flags = sdl::ModifierFlags(static_cast<Uint16>(SDL_GetModState()));
    return button == 0 ? PostPointerMove(point.x, point.y, flags)
                       : PostButton(button, down, point.x, point.y, flags);
}

// The wheel's notches up and down, where the pointer is; a desktop set to scroll the natural way
// has them flipped.
bool SdlDisplay::Host::Wheel(const SDL_MouseWheelEvent& event) {
    const HostWindow* w = FindHost(event.windowID);
    if (w == nullptr || event.y == 0) {
        return false;
    }
    const POINTL point = DesktopPoint(*w, event.mouseX, event.mouseY);
    const LONG notches = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.y : event.y;
    return PostWheel(point.x, point.y, notches);
}

bool SdlDisplay::Host::WindowEvent(const SDL_WindowEvent& event) {
    HostWindow* w = FindHost(event.windowID);
    if (w == nullptr) {
        return false;
    }
    SWP swp{};
    WinQueryWindowPos(w->hwnd, &swp);
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            // A window held by a modal one is not closed from outside either.
            if (!WinIsWindowEnabled(w->hwnd)) {
                WinAlarm(HWND_DESKTOP, WA_WARNING);
                return false;
            }
            return WinPostMsg(w->hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE),
                              MPFROM2SHORT(CMDSRC_OTHER, FALSE)) != FALSE;
        case SDL_WINDOWEVENT_EXPOSED:
            w->fullPresent = true;
            return false;
        case SDL_WINDOWEVENT_SIZE_CHANGED:  // a new host surface, whatever its address
            w->fullPresent = true;
            SizedByHost(*w, swp, event.data1, event.data2);
            return false;
        case SDL_WINDOWEVENT_MOVED:
            // Moved by the host (a title bar dragged through the hit test, or the desktop's own
            // window manager); a move asked for by Place comes back unchanged and stops here.
            if (event.data1 != w->placed.x || event.data2 != w->placed.y) {
                w->placed = SDL_Point{event.data1, event.data2};
                WinSetWindowPos(w->hwnd, 0, (event.data1 - bounds_.x) * pixelsPerPoint_,
                                (bounds_.y + bounds_.h - event.data2) * pixelsPerPoint_ - swp.cy, 0,
                                0, SWP_MOVE);
            }
            return false;
        case SDL_WINDOWEVENT_MINIMIZED:
            w->hostMinimized = true;
            if ((swp.fl & SWP_MINIMIZE) == 0) {
                WinSetWindowPos(w->hwnd, 0, 0, 0, 0, 0, SWP_MINIMIZE);
            }
            return false;
        case SDL_WINDOWEVENT_RESTORED:
            w->hostMinimized = false;
            w->fullPresent = true;
            if (swp.fl & SWP_MINIMIZE) {
                WinSetWindowPos(w->hwnd, 0, 0, 0, 0, 0, SWP_RESTORE);
            }
            return false;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focusGainedAt_ = event.timestamp;
            RestoreWhenFocused(*w, swp);
            // The host gave this window the keyboard; a window disabled by a modal one stays
            // inactive, and a menu's popup never takes the keyboard from its frame.
            if (WinQueryActiveWindow(HWND_DESKTOP) != w->hwnd && WinIsWindowEnabled(w->hwnd) &&
                !display::IsMenuPopup(w->hwnd)) {
                WinSetActiveWindow(HWND_DESKTOP, w->hwnd);
            }
            return false;
        default:
            return false;
    }
}

HostWindow* SdlDisplay::Host::FindHost(Uint32 windowId) {
    return Find(SDL_GetWindowFromID(windowId));
}

HostWindow* SdlDisplay::Host::Find(SDL_Window* window) {
    for (auto& w : windows_) {
        if (window != nullptr && w->window == window) {
            return w.get();
        }
    }
    return nullptr;
}

HostWindow* SdlDisplay::Host::Find(HWND hwnd) {
    for (auto& w : windows_) {
        if (hwnd != 0 && w->hwnd == hwnd) {
            return w.get();
        }
    }
    return nullptr;
}

// A host window's point (top-left origin) on the desktop (bottom-left origin, y up, in pels).
POINTL SdlDisplay::Host::DesktopPoint(const HostWindow& w, int x, int y) const {
    SWP swp{};
    WinQueryWindowPos(w.hwnd, &swp);
    const int px = x * pixelsPerPoint_ - w.offset.x;
    const int py = y * pixelsPerPoint_ - w.offset.y;
    return POINTL{swp.x + px, swp.y + (swp.cy - 1 - py)};
}

SDL_Point SdlDisplay::Host::HostOrigin(const SWP& swp) const {
    return SDL_Point{bounds_.x + swp.x / pixelsPerPoint_,
                     bounds_.y + bounds_.h - (swp.y + swp.cy) / pixelsPerPoint_};
}

// A size in pels as host points, never less than one.
LONG SdlDisplay::Host::Points(LONG pels) const {
    return std::max<LONG>((pels + pixelsPerPoint_ - 1) / pixelsPerPoint_, 1);
}

// The host moves the window while its title bar is dragged; every other pel is the program's.
SDL_HitTestResult SdlDisplay::Host::HitTest(SDL_Window* window, const SDL_Point* area, void* data) {
    const HostWindow* w = static_cast<Host*>(data)->Find(window);
    if (w == nullptr || area == nullptr) {
        return SDL_HITTEST_NORMAL;
    }
    POINTL point = static_cast<Host*>(data)->DesktopPoint(*w, area->x, area->y);
    const HWND under = WinWindowFromPoint(HWND_DESKTOP, &point, TRUE);
    if (display::IsTitleBar(under)) {
        return SDL_HITTEST_DRAGGABLE;
    }
    return SDL_HITTEST_NORMAL;
}

// A square wave queued on the audio device. Audio is started for the beep and stopped when it
// has been played (CloseAudioWhenPlayed): an open device keeps a thread of SDL's busy even while
// it has nothing to play, and the audio subsystem watches for devices. Without a sound device
// the X server's bell rings instead; elsewhere the beep is silent. Either way nothing is said.
void SdlDisplay::Host::Beep(ULONG frequency, ULONG duration) {
    std::lock_guard<std::mutex> lock(audioLock_);
    if (frequency == 0 || duration == 0) {
        return;
    }
    if (audio_ == 0 && !audioMissing_) {
        sdl::QuietenAlsa();
        SDL_AudioSpec want{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &audioSpec_, 0);
            if (audio_ == 0) {
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        }
        audioMissing_ = audio_ == 0;
        if (audio_ != 0) {
            SDL_PauseAudioDevice(audio_, 0);
        }
    }
    if (audio_ == 0) {
        return;
    }
    constexpr Sint16 kAmplitude = 4000;
    constexpr ULONG kLongestMs = 2000;
    const ULONG ms = std::min(duration, kLongestMs);
    const auto rate = static_cast<std::size_t>(audioSpec_.freq);
    const std::size_t frames = rate * ms / 1000;
    const std::size_t channels = std::max<std::size_t>(audioSpec_.channels, 1);
    const double halfPeriod = static_cast<double>(rate) / (2.0 * frequency);
    std::vector<Sint16> wave(frames * channels);
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const auto frame = static_cast<double>(i / channels);
        wave[i] = static_cast<long>(frame / halfPeriod) % 2 == 0 ? kAmplitude : -kAmplitude;
    }
    SDL_QueueAudio(audio_, wave.data(), static_cast<Uint32>(wave.size() * sizeof(Sint16)));
    constexpr Uint64 kDrainMs = 100;  // what the device's own buffers still hold
    audioEndsAt_ = std::max(audioEndsAt_, SDL_GetTicks64()) + ms + kDrainMs;
}

// Closes the audio device once its beeps have been played, and until then keeps the wait short
// enough to come back for it.
long SdlDisplay::Host::CloseAudioWhenPlayed(long timeoutMs) {
    std::lock_guard<std::mutex> lock(audioLock_);
    if (audio_ == 0) {
        return timeoutMs;
    }
    const Uint64 now = SDL_GetTicks64();
    if (now >= audioEndsAt_ && SDL_GetQueuedAudioSize(audio_) == 0) {
        SDL_CloseAudioDevice(audio_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_ = 0;
        return timeoutMs;
    }
    constexpr long kRecheckMs = 20;
    const long left =
        std::max(static_cast<long>(audioEndsAt_ - std::min(now, audioEndsAt_)), kRecheckMs);
    return timeoutMs < 0 ? left : std::min(timeoutMs, left);
}

SdlDisplay::SdlDisplay(std::unique_ptr<Host> host) : host_(std::move(host)) {}

SdlDisplay::~SdlDisplay() = default;

std::unique_ptr<SdlDisplay> SdlDisplay::Open(std::string* error) {
    auto fail = [&](std::string reason) -> std::unique_ptr<SdlDisplay> {
        if (error != nullptr) {
            *error = OneLine(std::move(reason));
        }
        return nullptr;
    };
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // X has a display of its own; SDL serves only Wayland, and never falls back to drawing off
    // screen, where nobody would see the program.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland == nullptr || *wayland == '\0') {
        return fail("WAYLAND_DISPLAY is not set");
    }
    const std::string cannot =
        std::string("the Wayland display \"") + wayland + "\" (WAYLAND_DISPLAY) cannot be opened: ";
    if (const std::string why = WhyNoCompositor(wayland); !why.empty()) {
        return fail(cannot + why);
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return fail(cannot + SDL_GetError());
    }
    SDL_Rect bounds{};
    if (SDL_GetNumVideoDisplays() < 1 || SDL_GetDisplayBounds(0, &bounds) != 0 || bounds.w <= 0 ||
        bounds.h <= 0) {
        SDL_Quit();
        return fail("the host has no screen");
    }
    const Uint32 wakeEvent = SDL_RegisterEvents(1);
    if (wakeEvent == static_cast<Uint32>(-1)) {
        SDL_Quit();
        return fail("no SDL user event left");
    }
    display::ScaleSources sources = DesktopScaleSources();
    if (const std::string warning = display::ScaleSettingWarning(sources.pevroldScale);
        !warning.empty()) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, OneLine(warning).c_str());
    }
    const int pixelsPerPoint = WaylandPixelsPerPoint();
    if (pixelsPerPoint > 1) {
        sources.waylandOutputScale = pixelsPerPoint;
    }
    wm::ApplyDisplayScale(display::ChooseDisplayScale(sources));
    SDL_StartTextInput();
    const char* exitAfterFirstFrame = std::getenv(kExitAfterFirstFrame);
    const bool exitEarly =
        exitAfterFirstFrame != nullptr && std::strcmp(exitAfterFirstFrame, "1") == 0;
    return std::unique_ptr<SdlDisplay>(
        new SdlDisplay(std::make_unique<Host>(bounds, pixelsPerPoint, wakeEvent, exitEarly)));
}

}  // namespace pevrold::platform
