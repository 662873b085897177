// The Wayland display's inner workings, shared by its files: the host, which serves the window
// system (host.cpp: the connection, the globals, the wait, the scale, accessibility), keeps a
// surface for each top-level window (host_windows.cpp: toplevels, popups, buffers, cursors) and
// turns the seat's events into input (host_input.cpp). wayland_module.h is its public face.
#pragma once

#include <poll.h>
#include <wayland-client.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/display_host.h"
#include "platform/base/types.h"
#include "platform/display/common/screen_reader_support.h"
#include "platform/display/common/xkb_keyboard.h"
#include "platform/display/wayland/buffers.h"
#include "platform/display/wayland/clipboard.h"
#include "platform/display/wayland/geometry.h"
#include "platform/pm.h"

struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_popup;
struct wp_viewporter;
struct wp_viewport;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;

namespace pevrold::platform::wayland {

using Clock = std::chrono::steady_clock;

// A top-level window's surface and what it last showed of it.
struct HostWindow {
    HWND hwnd = 0;
    bool popup = false;
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    xdg_popup* xdgPopup = nullptr;
    wp_viewport* viewport = nullptr;
    wp_fractional_scale_v1* fractional = nullptr;
    HostWindow* parent = nullptr;  // a popup's
    bool grabbed = false;          // a popup that took the seat's grab
    LONG shownHeight = 0;          // pels high as last committed, for the pointer's rows
    Buffers buffers;
    SurfaceScale scale;
    bool configured = false;  // the first configure came: it may show pels
    // The compositor's last configure, acknowledged with the commit that answers it: a commit while
    // it says maximised must show exactly its size.
    bool ackPending = false;
    std::uint32_t ackSerial = 0;
    bool hostMaximized = false;
    SIZEL hostSize{0, 0};          // surface units; 0: the client's choice
    wl_callback* frame = nullptr;  // a frame shown and not yet on the screen
    // Maximising or restoring asked, until the compositor has had the request: what it says of
    // the state before then is not its answer.
    wl_callback* stateAsked = nullptr;
    bool fullPresent = true;
    bool mapped = false;
    SIZEL size{-1, -1};  // the window system's size last shown
    std::string title;
    bool wantMinimized = false;  // the window system's state last given to the compositor
    bool hostMinimized = false;  // minimised through the compositor, until it activates it again
    bool wantMaximized = false;
    bool activated = false;
    std::vector<wl_output*> outputs;  // the outputs the surface is on
};

struct Output {
    wl_output* output = nullptr;
    std::uint32_t name = 0;
    std::int32_t scale = 1;
    std::int32_t width = 0;  // the mode's pels
    std::int32_t height = 0;
};

// The Wayland display's host of the window system (base/display_host.h).
class Host : public DisplayHost {
  public:
    // Connects to the compositor WAYLAND_DISPLAY names and reads its globals; null, with a
    // one-line reason, when it cannot.
    static std::unique_ptr<Host> Open(std::string* error);
    ~Host() override;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool WaitForInput(long timeoutMs) override;
    void WakeInputWait() override;
    bool SetClipboardText(const std::string& text) override;
    std::optional<std::string> ClipboardText() override;
    bool HostPlacesWindows() const override { return true; }

    void OfferAccessibility();

    // The listeners' way in (C callbacks call these).
    void Global(wl_registry* registry, std::uint32_t name, const char* interface,
                std::uint32_t version);
    void GlobalRemoved(std::uint32_t name);
    void Ping(std::uint32_t serial);
    void OutputScale(wl_output* output, std::int32_t scale);
    void OutputMode(wl_output* output, std::int32_t width, std::int32_t height);
    void SurfaceEntered(wl_surface* surface, wl_output* output, bool entered);
    void SurfaceConfigured(HostWindow& w, std::uint32_t serial);
    void ToplevelConfigured(HostWindow& w, std::int32_t width, std::int32_t height,
                            const wl_array* states);
    void ToplevelClosed(HostWindow& w);
    void ToplevelCapabilities(const wl_array* capabilities);
    void PopupConfigured(HostWindow& w, std::int32_t x, std::int32_t y);
    void PopupDone(HostWindow& w);
    void FrameDone(HostWindow& w);
    void PreferredScale(HostWindow& w, std::uint32_t scale120);
    void SeatCapabilities(std::uint32_t capabilities);
    void PointerEnter(std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
    void PointerLeave(wl_surface* surface);
    void PointerMotion(wl_fixed_t x, wl_fixed_t y);
    void PointerButton(std::uint32_t serial, std::uint32_t button, std::uint32_t state);
    void PointerAxis(std::uint32_t axis, wl_fixed_t value);
    void PointerAxisDiscrete(std::uint32_t axis, std::int32_t discrete);
    void PointerFrame();
    void Keymap(std::uint32_t format, int fd, std::uint32_t size);
    void KeyboardEnter(wl_surface* surface);
    void KeyboardLeave();
    void Key(std::uint32_t serial, std::uint32_t time, std::uint32_t key, std::uint32_t state);
    void Modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                   std::uint32_t group);
    void RepeatInfo(std::int32_t rate, std::int32_t delay);

  private:
    Host() = default;
    bool Connect(std::string* error);

    // The windows (host_windows.cpp).
    void Sync();
    HostWindow* Create(HWND top);
    void Destroy(HostWindow& w);
    void MakeToplevel(HostWindow& w);
    bool MakePopup(HostWindow& w);
    void SyncToplevel(HostWindow& w, const SWP& swp);
    bool Present(HostWindow& w);
    void CommitAlone(HostWindow& w);
    static bool FitsConfigure(const HostWindow& w, const SurfaceScale& scale);
    Buffer* TakeBuffer(HostWindow& w, const SurfaceScale& scale);
    static void* ListenerData(const HostWindow& w);
    void SyncPointer(bool force);
    void ShowCursor();
    HostWindow* FindSurface(const wl_surface* surface);
    HostWindow* Find(HWND hwnd);
    void ApplyScale();
    double PelsPerUnit() const;
    PositionerRect FitInParent(const HostWindow& w, PositionerRect r) const;
    double OutputScaleOf(const HostWindow* w) const;

    // The input (host_input.cpp).
    bool LoadKeymap();
    void PostKeys(std::uint32_t keycode, display::KeyAction action);
    void StopRepeat();
    void RepeatDue(Clock::time_point now);
    bool OfferedToBridge(std::uint32_t keycode, bool press, std::uint32_t time);
    POINTL PelOf(const HostWindow& w, wl_fixed_t x, wl_fixed_t y) const;
    bool FrameEdgePress(HostWindow& w, POINTL at, std::uint32_t serial);
    USHORT PointerModifiers() const;

    [[noreturn]] void ConnectionLost();
    void Dispatch();

    wl_display* display_ = nullptr;
    std::string name_;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    std::uint32_t compositorVersion_ = 0;
    wl_shm* shm_ = nullptr;
    xdg_wm_base* wmBase_ = nullptr;
    std::uint32_t wmBaseVersion_ = 0;
    wl_seat* seat_ = nullptr;
    std::uint32_t seatVersion_ = 0;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_data_device_manager* dataDeviceManager_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale_ = nullptr;
    std::vector<Output> outputs_;
    std::unique_ptr<Clipboard> clipboard_;

    std::vector<std::unique_ptr<HostWindow>> windows_;
    HWND front_ = 0;
    double scale_ = 1.0;
    // What the compositor does for a toplevel (it says so from xdg-shell 5 on; before, all).
    bool canMinimize_ = true;
    bool canMaximize_ = true;
    bool scaleChosen_ = false;        // PEVROLD_SCALE holds it
    std::uint32_t preferred120_ = 0;  // the compositor's fractional scale, if it says one

    // The pointer.
    HostWindow* pointerIn_ = nullptr;
    std::uint32_t enterSerial_ = 0;
    POINTL pointerAt_{0, 0};  // in pointerIn_'s window, pels
    HPOINTER pointerShape_ = 0;
    wl_surface* cursorSurface_ = nullptr;
    Buffers cursorBuffers_;
    POINTL cursorHotspot_{0, 0};
    int cursorScale_ = 1;
    HWND pressedIn_ = 0;  // the window a button went down in, for its release
    int buttonsDown_ = 0;
    double axisAccumulated_ = 0;
    int axisDiscrete_ = 0;
    bool axisDiscreteSeen_ = false;
    std::uint32_t inputSerial_ = 0;  // of the last press or key, for grabs and the clipboard

    // The keyboard.
    display::XkbKeyboard xkb_;
    std::string keymapText_;  // compiled at the first key
    bool keymapPending_ = false;
    std::uint32_t modifiers_[4] = {0, 0, 0, 0};  // depressed, latched, locked, group
    HWND keyboardIn_ = 0;
    std::int32_t repeatRate_ = 25;
    std::int32_t repeatDelay_ = 600;
    std::uint32_t repeatKey_ = 0;  // 0: none repeats
    Clock::time_point repeatNext_{};

    bool connected_ = false;  // the globals are read and the host installed
    bool posted_ = false;     // input posted in this wait
    int wakeFd_ = -1;
    bool exitAfterFirstFrame_ = false;
    bool firstFrameShown_ = false;
    DisplayHost* previous_ = nullptr;
    display::ScreenReaderSupport screenReaders_;
};

}  // namespace pevrold::platform::wayland
