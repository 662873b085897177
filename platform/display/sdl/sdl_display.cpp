#include "platform/display/sdl/sdl_display.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

#include "platform/accessibility/atk/bridge_module.h"
#include "platform/base/display_host.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/sdl/alsa_quiet.h"
#include "platform/display/sdl/bridge_loader.h"
#include "platform/display/sdl/display_scale.h"
#include "platform/display/sdl/pointer_image.h"
#include "platform/display/sdl/sdl_keys.h"
#include "platform/display/sdl/x_clipboard.h"
#include "platform/display/sdl/x_desktop.h"
#include "platform/display/sdl/x_display_name.h"
#include "platform/display/sdl/x_errors.h"
#include "platform/dos/cache_directory.h"
#include "platform/gpi/codepage850.h"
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

// The desktop's colour, as XRGB.
Uint32 DesktopColour() {
    return static_cast<Uint32>(WinQuerySysColor(HWND_DESKTOP, SYSCLR_BACKGROUND, 0)) & 0xFFFFFF;
}

// The switch-list title of a window, or its own text.
std::string TitleOf(HWND top) {
    SWCNTRL entry{};
    const HSWITCH hsw = WinQuerySwitchHandle(top, 0);
    if (hsw != 0 && WinQuerySwitchEntry(hsw, &entry) == 0) {
        return gpi::Cp850ToUtf8(entry.szSwtitle);
    }
    char text[256] = {};
    WinQueryWindowText(top, sizeof text, text);
    return gpi::Cp850ToUtf8(text);
}

// A surface over an image's pels (0xAARRGGBB); the image must outlive it.
SDL_Surface* SurfaceOver(sdl::PointerImage& image) {
    return SDL_CreateRGBSurfaceWithFormatFrom(image.argb.data(), image.width, image.height, 32,
                                              image.width * 4, SDL_PIXELFORMAT_ARGB8888);
}

// SDL opens an input method at start on X, for which Xlib parses the locale's whole Compose
// table (some 5,700 lines for UTF-8 locales): more than a third of the program's start. Xlib keeps
// the parsed table in a cache directory when it is given one it may write to, and then maps it in
// at the next start. Unless the user chose a directory, it gets one of the program's own. (Xlib
// keeps no such cache for root.)
void GiveComposeTableACache() {
    const char* chosen = std::getenv("XCOMPOSECACHE");
    if (chosen != nullptr && *chosen != '\0') {
        return;
    }
    const std::string directory = ProgramCacheDirectory(program_invocation_short_name);
    if (!directory.empty() && MakePrivateDirectories(directory + "/compose")) {
        setenv("XCOMPOSECACHE", (directory + "/compose").c_str(), 1);
    }
}

std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text.empty() ? "unknown error" : text;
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

bool IsMenuPopup(HWND hwnd) {
    char className[8] = {};
    return WinQueryClassName(hwnd, sizeof className, className) > 0 &&
           std::strcmp(className, WC_MENU) == 0;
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

// Where the desktop states its scale, for the video driver in use.
sdl::ScaleSources DesktopScaleSources(const char* driver) {
    sdl::ScaleSources sources;
    sources.pevroldScale = std::getenv("PEVROLD_SCALE");
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
        const sdl::XScaleSettings x = sdl::ReadXScaleSettings(nullptr);
        sources.xftDpi = x.xftDpi;
        sources.xsettingsXftDpi = x.xsettingsXftDpi;
        sources.xsettingsWindowScale = x.xsettingsWindowScale;
    }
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

    void OfferAccessibility();

  private:
    void StartAccessibility();
    bool WaitServingMainContext(long timeoutMs);
    bool OfferedToBridge(const SDL_Event& event);
    void Sync();
    HostWindow* Create(HWND top, const SWP& swp);
    void Place(HostWindow& w, const SWP& swp);
    bool Present(HostWindow& w);
    bool PresentToSurface(HostWindow& w);
    bool PresentThroughTexture(HostWindow& w);
    LONG Points(LONG pels) const;
    void SyncPointer();
    void SyncKeyboardHost();
    void TieToOwner(HostWindow& w);
    SDL_Cursor* CursorFor(HPOINTER pointer);

    bool Translate(const SDL_Event& event);
    bool Mouse(Uint32 windowId, int x, int y, int button, bool down);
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
    // Without a host window manager the display hands the keyboard to the active window's host
    // window itself, whenever that changes or a host window is shown or goes.
    std::optional<bool> noWindowManager_;
    SDL_Window* keyboardHost_ = nullptr;
    bool hostWindowsChanged_ = false;
    Uint32 focusGainedAt_ = 0;  // SDL ticks of the last host window's keyboard gain
    sdl::KeyTranslator keys_;
    HPOINTER pointer_ = 0;
    std::map<HPOINTER, SDL_Cursor*> cursors_;
    std::mutex audioLock_;
    bool audioMissing_ = false;
    SDL_AudioDeviceID audio_ = 0;  // open only while a beep plays
    SDL_AudioSpec audioSpec_{};
    Uint64 audioEndsAt_ = 0;                 // SDL ticks
    sdl::XBell bell_;                        // the beep when there is no sound, on X
    sdl::XClipboardReader clipboardReader_;  // a text too large for SDL, on X
    DisplayHost* previous_ = nullptr;        // put back when this display goes
    // The accessibility bridge: offered, started (after the first frame), the descriptor other
    // threads wake the wait through while it serves GLib, and whether the text input of a key a
    // listener consumed is still to be dropped.
    bool accessibilityOffered_ = false;
    bool accessibilityStarted_ = false;
    const accessibility::atk::BridgeModule* bridge_ = nullptr;  // loaded when there is a bus
    std::atomic<int> wakeFd_{-1};
    bool dropText_ = false;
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
    // SDL's queue does not end a poll() of the accessibility bridge's wait: the descriptor does.
    if (const int fd = wakeFd_.load(); fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
    }
}

void SdlDisplay::Host::OfferAccessibility() {
    accessibilityOffered_ = true;
    const char* off = std::getenv(accessibility::atk::kNoBridge);
    if (off != nullptr && std::atoi(off) == 1) {
        accessibilityStarted_ = true;  // never
        return;
    }
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

// The bridge starts with the first frame on the screen: its bus lookup and registration never
// come before what the user sees. On X the desktop may name the accessibility bus on the root
// window, which spares the session bus the question.
//
// Only on X: there the wait can sleep on the connection itself. Elsewhere (native Wayland) SDL
// keeps work of its own between waits, key repeats among them, and the bridge stays off.
void SdlDisplay::Host::StartAccessibility() {
    accessibilityStarted_ = true;
    for (const auto& w : windows_) {
        if (w->shown && sdl::XConnectionOf(w->window) >= 0) {
            const std::string address = sdl::XAccessibilityBusAddress(w->window);
            if (!accessibility::atk::MayHaveAccessibilityBus(address)) {
                return;  // no bus, no bridge: nothing of it is even loaded
            }
            std::string error;
            bridge_ = sdl::LoadBridgeModule(&error);
            if (bridge_ == nullptr) {
                std::fprintf(stderr, "%s: no screen reader support: %s\n",
                             program_invocation_short_name, error.c_str());
                return;
            }
            bridge_->start(address);
            return;
        }
    }
}

bool SdlDisplay::Host::SetClipboardText(const std::string& text) {
    SDL_SetClipboardText(gpi::Cp850ToUtf8(text).c_str());
    return true;
}

// On X the clipboard is read by the display's own reader, which takes a large text in pieces;
// SDL's events are handled meanwhile, so that a text this program copied is handed over by
// SDL's window. Elsewhere SDL reads it.
std::optional<std::string> SdlDisplay::Host::ClipboardText() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
        constexpr std::size_t kLongestPaste = 16 << 20;
        if (const std::optional<std::string> text =
                clipboardReader_.Read(kLongestPaste, [] { SDL_PumpEvents(); })) {
            return gpi::Utf8ToCp850(*text, nullptr);
        }
    }
    char* utf8 = SDL_GetClipboardText();
    std::string text = gpi::Utf8ToCp850(utf8 != nullptr ? utf8 : "", nullptr);
    SDL_free(utf8);
    return text;
}

SdlDisplay::Host::~Host() {
    if (bridge_ != nullptr) {
        bridge_->stop();
    }
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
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
    if (accessibilityOffered_ && !accessibilityStarted_ && firstFrameShown_) {
        StartAccessibility();
    }
    if (bridge_ != nullptr && bridge_->state() != accessibility::atk::BridgeState::Off) {
        return WaitServingMainContext(timeoutMs);
    }
    SDL_Event event;
    const int got =
        timeoutMs < 0
            ? SDL_WaitEvent(&event)
            : SDL_WaitEventTimeout(&event, static_cast<int>(std::min<long>(timeoutMs, INT_MAX)));
    return got != 0 && Translate(event);
}

// The wait while the accessibility bridge needs GLib's main context: SDL's queue is emptied
// first (pumping reads everything Xlib has, so nothing waits unseen in its queue), then one
// poll() sleeps on the X connection, the wake descriptor and GLib's descriptors, until one of
// them has something or the earliest deadline (the window system's timer, GLib's sources) is
// due. GLib's work runs here, on this thread; what it posts wakes the reader through the queue.
bool SdlDisplay::Host::WaitServingMainContext(long timeoutMs) {
    const Uint64 start = SDL_GetTicks64();
    int xFd = -1;
    for (const auto& w : windows_) {
        if ((xFd = sdl::XConnectionOf(w->window)) >= 0) {
            break;
        }
    }
    for (;;) {
        SDL_PumpEvents();
        SDL_Event event;
        if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            return Translate(event);
        }
        int timeout = -1;
        if (timeoutMs >= 0) {
            const Uint64 waited = SDL_GetTicks64() - start;
            timeout = static_cast<int>(std::min<Uint64>(
                waited >= static_cast<Uint64>(timeoutMs) ? 0 : timeoutMs - waited, INT_MAX));
        }
        std::vector<pollfd> fds = {pollfd{xFd, POLLIN, 0}, pollfd{wakeFd_.load(), POLLIN, 0}};
        bridge_->prepareMainContext(fds, &timeout);
        const int ready = poll(fds.data(), fds.size(), timeout);
        bool woken = false;
        if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(fds[1].fd, &count, sizeof count);
            woken = true;
        }
        const bool ran = bridge_->dispatchMainContext(fds);
        if (woken || ran) {
            return false;  // the reader looks at its queue again
        }
        if (ready == 0 && timeoutMs >= 0 &&
            SDL_GetTicks64() - start >= static_cast<Uint64>(timeoutMs)) {
            return false;
        }
    }
}

void SdlDisplay::Host::Sync() {
    const std::vector<HWND> tops = wm::TopLevelWindows();
    std::erase_if(windows_, [&](const std::unique_ptr<HostWindow>& w) {
        if (std::find(tops.begin(), tops.end(), w->hwnd) != tops.end()) {
            return false;
        }
        if (w->window == keyboardHost_) {
            keyboardHost_ = nullptr;
        }
        DestroyHostWindow(*w);
        hostWindowsChanged_ = true;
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
        std::string title = TitleOf(top);
        if (title != w->title) {
            w->title = std::move(title);
            SDL_SetWindowTitle(w->window, w->title.c_str());
        }
        const HPOINTER icon = LONGFROMMR(WinSendMsg(top, WM_QUERYICON, nullptr, nullptr));
        sdl::PointerImage image;
        if (icon != w->icon && icon != 0 && sdl::ReadPointerImage(icon, image)) {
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
            hostWindowsChanged_ = true;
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
    SyncKeyboardHost();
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

void SdlDisplay::Host::SyncKeyboardHost() {
    const HostWindow* active = Find(WinQueryActiveWindow(HWND_DESKTOP));
    if (active == nullptr || !active->shown) {
        return;
    }
    if (!noWindowManager_) {
        noWindowManager_ = sdl::XWindowManagerAbsent(active->window);
    }
    if (*noWindowManager_ && (active->window != keyboardHost_ || hostWindowsChanged_)) {
        SDL_SetWindowInputFocus(active->window);
        keyboardHost_ = active->window;
    }
    hostWindowsChanged_ = false;
}

HostWindow* SdlDisplay::Host::Create(HWND top, const SWP& swp) {
    const SDL_Point origin = HostOrigin(swp);
    // A window with an owner (a dialog, a menu's popup) has no entry of its own in the desktop's
    // list of windows; a popup is a popup menu to the desktop.
    const HWND owner = WinQueryWindow(top, QW_OWNER);
    const bool owned = owner != 0 && owner != WinQueryDesktopWindow(0, 0);
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    if (IsMenuPopup(top)) {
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
            const Uint32 desktop = DesktopColour();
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
            const std::vector<Uint32> surround(static_cast<std::size_t>(cx) * cy, DesktopColour());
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
    sdl::PointerImage image;
    if (cursor == nullptr && sdl::ReadPointerImage(pointer, image)) {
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
            if (OfferedToBridge(event)) {
                return false;
            }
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
        case SDL_WINDOWEVENT:
            return WindowEvent(event.window);
        default:
            return false;
    }
}

// Offers a key to the accessibility bridge's key listeners; true when one consumed it. The text
// input of a consumed key press is consumed with it.
bool SdlDisplay::Host::OfferedToBridge(const SDL_Event& event) {
    if (bridge_ == nullptr || bridge_->state() != accessibility::atk::BridgeState::Running) {
        return false;
    }
    if (event.type == SDL_TEXTINPUT) {
        const bool drop = dropText_;
        dropText_ = false;
        return drop;
    }
    const SDL_KeyboardEvent& key = event.key;
    const sdl::XKeyName name = sdl::XKeyNameOf(key.keysym.sym);
    accessibility::atk::KeyEvent offered;
    offered.press = event.type == SDL_KEYDOWN;
    offered.modifiers = sdl::XModifierMask(key.keysym.mod);
    offered.keysym = static_cast<unsigned>(name.keysym);
    const HostWindow* w = FindHost(key.windowID);
    offered.keycode = w != nullptr ? sdl::XKeycodeOf(w->window, name.keysym) : 0;
    if (*name.name != '\0') {
        offered.text = name.name;
    } else if (name.keysym != 0) {
        const char utf8[3] = {
            name.keysym < 0x80 ? static_cast<char>(name.keysym)
                               : static_cast<char>(0xC0 | (name.keysym >> 6)),
            name.keysym < 0x80 ? '\0' : static_cast<char>(0x80 | (name.keysym & 0x3F)), '\0'};
        offered.text = utf8;
    }
    offered.timestamp = key.timestamp;
    const bool consumed = bridge_->offerKey(offered);
    if (offered.press) {
        dropText_ = consumed;
    }
    if (consumed) {
        keys_.Forget(key.keysym.scancode);
    }
    return consumed;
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
                !IsMenuPopup(w->hwnd)) {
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
    char className[8] = {};
    if (under != 0 && WinQueryClassName(under, sizeof className, className) > 0 &&
        std::strcmp(className, WC_TITLEBAR) == 0) {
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
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
            bell_.Ring();
        }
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

void SdlDisplay::OfferAccessibility() {
    host_->OfferAccessibility();
}

std::unique_ptr<SdlDisplay> SdlDisplay::Open(std::string* error) {
    auto fail = [&](std::string reason) -> std::unique_ptr<SdlDisplay> {
        if (error != nullptr) {
            *error = OneLine(std::move(reason));
        }
        return nullptr;
    };
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Without a display server SDL would fall back to drawing off screen, where nobody sees the
    // program; that is only taken when asked for by name.
    auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    const bool driverChosen = isSet("SDL_VIDEODRIVER");
    if (!driverChosen && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        return fail("neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    // Xlib's own handler ends the process on any protocol error; a peer that went away in the
    // meantime (a clipboard requestor that gave up, a window already closed) must not end the
    // program. SDL keeps the handler it finds at start and puts it back when it ends, so ours
    // goes in first.
    sdl::KeepRunningOnProtocolErrors();
    if (!driverChosen && isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");  // no Wayland attempt with its own complaints
    }
    GiveComposeTableACache();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        const std::string why = SDL_GetError();
        if (isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !driverChosen) {
            // SDL only says that X is not available: name the display and what stands in the way.
            const std::string display = std::getenv("DISPLAY");
            return fail("the X display \"" + display + "\" (DISPLAY) cannot be opened: " +
                        sdl::WhyXDisplayFails(display) + " (SDL: " + why + ")");
        }
        return fail(why);
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // On X11 window surfaces are drawn by the host's own means (shared memory): exact pels, and
    // no graphics-library context to set up at start. Wayland has no such surfaces: SDL draws
    // them through its renderer there.
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!driverChosen && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_Quit();
        const char* display = std::getenv("DISPLAY");
        return fail(std::string("no display server answers (DISPLAY=") +
                    (display != nullptr ? display : "") + ")");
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
    sdl::ScaleSources sources = DesktopScaleSources(driver);
    if (const std::string warning = sdl::ScaleSettingWarning(sources.pevroldScale);
        !warning.empty()) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, OneLine(warning).c_str());
    }
    const int pixelsPerPoint =
        driver != nullptr && std::strcmp(driver, "wayland") == 0 ? WaylandPixelsPerPoint() : 1;
    if (pixelsPerPoint > 1) {
        sources.waylandOutputScale = pixelsPerPoint;
    }
    wm::ApplyDisplayScale(sdl::ChooseDisplayScale(sources));
    SDL_StartTextInput();
    const char* exitAfterFirstFrame = std::getenv(kExitAfterFirstFrame);
    const bool exitEarly =
        exitAfterFirstFrame != nullptr && std::strcmp(exitAfterFirstFrame, "1") == 0;
    return std::unique_ptr<SdlDisplay>(
        new SdlDisplay(std::make_unique<Host>(bounds, pixelsPerPoint, wakeEvent, exitEarly)));
}

}  // namespace pevrold::platform
