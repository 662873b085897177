// The X display's inner workings, shared by its files: the host, which serves the window system
// (host.cpp: the wait, the clipboard, the bell, the scale, accessibility), keeps an X window for
// each top-level window (host_windows.cpp) and turns the server's events into input
// (host_events.cpp). x11_display.h is its public face.
#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility/atk/bridge_module.h"
#include "platform/base/display_host.h"
#include "platform/base/types.h"
#include "platform/display/common/screen_reader_support.h"
#include "platform/display/common/xkb_keyboard.h"
#include "platform/display/x11/connection.h"
#include "platform/display/x11/cursors.h"
#include "platform/display/x11/desktop_settings.h"
#include "platform/display/x11/pixels.h"
#include "platform/display/x11/selection.h"
#include "platform/display/x11/xcb_xkb.h"
#include "platform/pm.h"

namespace pevrold::platform::x11 {

// A top-level window's X window and what it last showed of it.
struct HostWindow {
    HWND hwnd = 0;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_gcontext_t gc = 0;
    std::unique_ptr<Pixels> pixels;
    bool popup = false;               // a popup's: placed by the program, past the window manager
    bool mapped = false;              // shown, once its first pels were drawn
    bool fullPresent = true;          // the next present copies every pel
    POINTL placed{INT_MIN, INT_MIN};  // the X window's origin (from the top left) asked or told
    SIZEL size{-1, -1};               // the window system's size last given to the X window
    SIZEL hostSize{0, 0};             // the X window's size as the server has it
    // Where the window's picture lies in the X window: at the origin, or centred when the
    // desktop made the X window larger than a window that cannot change its layout.
    POINTL offset{0, 0};
    std::string title;
    HPOINTER icon = 0;
    bool reparented = false;     // put in a frame of the window manager's
    bool hostMinimized = false;  // iconified by the window manager
    bool wantMinimized = false;  // the window system's state last given to the host
};

// ICCCM's iconic state (WM_STATE, WM_CHANGE_STATE), and EWMH's source of a request that is the
// program's own.
inline constexpr std::uint32_t kIconicState = 3;
inline constexpr std::uint32_t kSourceApplication = 1;

// The X display's host of the window system (base/display_host.h).
class Host : public DisplayHost {
  public:
    Host(Connection x, bool exitAfterFirstFrame);
    ~Host() override;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool WaitForInput(long timeoutMs) override;
    // From any thread, maybe under the window manager's lock: only the descriptor is written.
    void WakeInputWait() override;
    bool SetClipboardText(const std::string& text) override;
    std::optional<std::string> ClipboardText() override;
    void Beep(ULONG frequency, ULONG duration) override;

    void OfferAccessibility();

  private:
    // The windows.
    void Sync();
    HostWindow* Create(HWND top, const SWP& swp);
    void Destroy(HostWindow& w);
    void SetHints(HostWindow& w, HWND top, const SWP& swp);
    void SyncTitleAndIcon(HostWindow& w);
    void Place(HostWindow& w, const SWP& swp);
    void Minimize(HostWindow& w, bool minimized);
    bool Present(HostWindow& w);
    void FillAround(const HostWindow& w, int cx, int cy);
    void Map(HostWindow& w);
    void SyncFront();
    void SyncPointer();
    void SyncGrab();
    HostWindow* FindHost(xcb_window_t window);
    HostWindow* Find(HWND hwnd);
    POINTL DesktopPoint(const HostWindow& w, int rootX, int rootY) const;
    POINTL HostOrigin(const SWP& swp) const;
    // The scale the desktop asks for, set before the first window is made and changed with the
    // desktop's settings while the program runs.
    void ApplyScale(bool first = false);
    void ApplyWorkArea();

    // The events.
    xcb_generic_event_t* NextEvent();
    bool Handle(const xcb_generic_event_t* event);
    bool Key(const xcb_key_press_event_t& event, bool press);
    bool Button(const xcb_button_press_event_t& event, bool press);
    bool Motion(const xcb_motion_notify_event_t& event);
    bool MoveByWindowManager(HostWindow& w, const xcb_button_press_event_t& event, POINTL point,
                             USHORT modifiers);
    bool ClientMessage(const xcb_client_message_event_t& event);
    void Configured(const xcb_configure_notify_event_t& event);
    void Focused(const xcb_focus_in_event_t& event);
    void Unfocused(const xcb_focus_out_event_t& event);
    void XkbEvent(const xcb_generic_event_t* event);
    void Exposed(const xcb_expose_event_t& event);
    void StateChanged(HostWindow& w);
    bool AnswerPing(const xcb_client_message_event_t& event);
    bool UseXkb();
    bool LoadKeymap();
    bool OfferedToBridge(const xcb_key_press_event_t& event, bool press);
    void Note(xcb_timestamp_t time);

    // Waits beside the input wait: for the clipboard, serving what must not wait meanwhile.
    void ServeUntil(const std::function<bool()>& done, Clock::time_point deadline);
    [[noreturn]] void ConnectionLost() const;

    std::string AccessibilityBusOfRoot();

    Connection x_;
    x11::DesktopSettings desktop_;
    x11::Selection selection_;
    x11::Cursors cursors_;
    display::XkbKeyboard keyboard_;
    std::once_flag xkbUsed_;
    std::atomic<std::uint8_t> xkbEvent_{0};  // XKB's first event, once it is in use
    bool keyboardWatched_ = false;
    bool keymapTried_ = false;
    std::int32_t keyboardDevice_ = -1;
    std::vector<std::unique_ptr<HostWindow>> windows_;
    std::deque<xcb_generic_event_t*> pending_;  // read while the clipboard was awaited
    HWND front_ = 0;
    HWND activeAsked_ = 0;   // the window the window manager was last asked to activate
    HWND keyboardHost_ = 0;  // given the keyboard by the display itself (no window manager)
    HPOINTER pointer_ = 0;
    bool grabbing_ = false;  // a popup's pointer and keyboard grab, as its request asks
    xcb_timestamp_t lastTime_ = XCB_CURRENT_TIME;
    int wakeFd_ = -1;
    bool exitAfterFirstFrame_;
    bool firstFrameShown_ = false;
    double scale_ = 1.0;
    DisplayHost* previous_ = nullptr;
    display::ScreenReaderSupport screenReaders_;
    bool dropNextRelease_ = false;
};

}  // namespace pevrold::platform::x11
