#include "platform/display/x11/x11_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility/atk/bridge_module.h"
#include "platform/base/display_host.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/common/accessibility_probe.h"
#include "platform/display/common/display_scale.h"
#include "platform/display/common/pointer_image.h"
#include "platform/display/common/program_modules.h"
#include "platform/display/common/xkb_keyboard.h"
#include "platform/display/common/xkbcommon_library.h"
#include "platform/display/x11/connection.h"
#include "platform/display/x11/cursors.h"
#include "platform/display/x11/desktop_settings.h"
#include "platform/display/x11/keyboard_library.h"
#include "platform/display/x11/pixels.h"
#include "platform/display/x11/selection.h"
#include "platform/gpi/codepage850.h"
#include "platform/gpi/gpi.h"
#include "platform/gpi/surfaces.h"
#include "platform/wm/display_scale.h"
#include "platform/wm/input.h"
#include "platform/wm/placement.h"
#include "platform/wm/wm.h"
#include "platform/wm/work_area.h"

namespace pevrold::platform {
namespace {

using x11::Clock;
using x11::Connection;

// A top-level window's X window and what it last showed of it.
struct HostWindow {
    HWND hwnd = 0;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_gcontext_t gc = 0;
    std::unique_ptr<x11::Pixels> pixels;
    bool popup = false;               // a menu's: placed by the program, past the window manager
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

// The program's signals to end (SIGTERM, SIGINT), turned into a byte on a pipe the wait polls.
int gSignalPipe[2] = {-1, -1};

void EndSignalled(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

void CatchEndSignals() {
    if (gSignalPipe[0] >= 0 || pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = EndSignalled;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void Drain(int fd) {
    char buffer[64];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text.empty() ? "unknown error" : text;
}

// The switch-list title of a window, or its own text, in UTF-8.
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

bool IsMenuPopup(HWND hwnd) {
    char className[8] = {};
    return WinQueryClassName(hwnd, sizeof className, className) > 0 &&
           std::strcmp(className, WC_MENU) == 0;
}

bool IsTitleBar(HWND hwnd) {
    char className[8] = {};
    return hwnd != 0 && WinQueryClassName(hwnd, sizeof className, className) > 0 &&
           std::strcmp(className, WC_TITLEBAR) == 0;
}

std::uint32_t DesktopColour() {
    return static_cast<std::uint32_t>(WinQuerySysColor(HWND_DESKTOP, SYSCLR_BACKGROUND, 0)) &
           0xFFFFFF;
}

// PM numbers the buttons left, right, middle; X left, middle, right.
int PmButton(std::uint8_t button) {
    switch (button) {
        case 1:
            return 1;
        case 2:
            return 3;
        case 3:
            return 2;
        default:
            return 0;
    }
}

USHORT PointerModifiers(std::uint16_t state) {
    USHORT flags = 0;
    flags |= (state & XCB_MOD_MASK_SHIFT) ? KC_SHIFT : 0;
    flags |= (state & XCB_MOD_MASK_CONTROL) ? KC_CTRL : 0;
    flags |= (state & XCB_MOD_MASK_1) ? KC_ALT : 0;
    return flags;
}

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

// ICCCM's WM_NORMAL_HINTS flags and states.
constexpr std::uint32_t kUsPosition = 1;
constexpr std::uint32_t kUsSize = 2;
constexpr std::uint32_t kProgramPosition = 4;
constexpr std::uint32_t kProgramSize = 8;
constexpr std::uint32_t kIconicState = 3;
// _NET_WM_MOVERESIZE's move, and its sources.
constexpr std::uint32_t kMoveResizeMove = 8;
constexpr std::uint32_t kSourceApplication = 1;

}  // namespace

class X11Display::Host : public DisplayHost {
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

    // The accessibility bridge.
    void StepAccessibility();
    void StartBridge(const std::string& address);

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
    HWND keyboardHost_ = 0;  // given the keyboard by the display itself (no window manager)
    HPOINTER pointer_ = 0;
    bool grabbing_ = false;  // a menu's pointer and keyboard grab
    xcb_timestamp_t lastTime_ = XCB_CURRENT_TIME;
    int wakeFd_ = -1;
    bool exitAfterFirstFrame_;
    bool firstFrameShown_ = false;
    double scale_ = 1.0;
    DisplayHost* previous_ = nullptr;
    // The accessibility bridge: offered by the program, decided after the first frame, asked of
    // the desktop through the probe, and loaded (never unloaded) when wanted.
    bool accessibilityOffered_ = false;
    bool accessibilityDecided_ = false;
    std::unique_ptr<display::AccessibilityProbe> probe_;
    const accessibility::atk::BridgeModule* bridge_ = nullptr;
    bool dropNextRelease_ = false;
};

X11Display::Host::Host(Connection x, bool exitAfterFirstFrame)
    : x_(std::move(x)),
      desktop_(x_),
      selection_(x_),
      cursors_(x_),
      exitAfterFirstFrame_(exitAfterFirstFrame) {
    const xcb_screen_t* screen = x_.Screen();
    WinSetSysValue(HWND_DESKTOP, SV_CXSCREEN, screen->width_in_pixels);
    WinSetSysValue(HWND_DESKTOP, SV_CYSCREEN, screen->height_in_pixels);
    ApplyWorkArea();
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    CatchEndSignals();
    ApplyScale(true);
    previous_ = InstallDisplayHost(this);
}

X11Display::Host::~Host() {
    // The clipboard manager, if one runs, keeps the text this program copied.
    if (selection_.StartHandOver()) {
        ServeUntil([this] { return !selection_.HandingOver(); },
                   Clock::now() + std::chrono::milliseconds(1000));
    }
    if (bridge_ != nullptr) {
        bridge_->stop();
    }
    InstallDisplayHost(previous_);
    for (auto& w : windows_) {
        Destroy(*w);
    }
    for (xcb_generic_event_t* event : pending_) {
        std::free(event);
    }
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
    xcb_flush(x_.get());
}

void X11Display::Host::WakeInputWait() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
}

[[noreturn]] void X11Display::Host::ConnectionLost() const {
    // Nothing can be shown any more; the windows' state is the program's only, and gone with it.
    std::fprintf(stderr, "%s: the connection to the X display \"%s\" was lost\n",
                 program_invocation_short_name, x_.Name().c_str());
    std::exit(1);
}

// The queue reader's wait: the X windows catch up with the window system, then the events the
// server has sent are handled, each that posts input ending the wait (so that a press is handled
// before its release is posted); with none, one poll() sleeps until something comes or the
// reader's timer is due.
bool X11Display::Host::WaitForInput(long timeoutMs) {
    Sync();
    if (exitAfterFirstFrame_ && firstFrameShown_) {
        exitAfterFirstFrame_ = false;
        return WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, nullptr, nullptr) != FALSE;
    }
    StepAccessibility();
    const Clock::time_point start = Clock::now();
    for (;;) {
        bool handled = false;
        while (xcb_generic_event_t* event = NextEvent()) {
            handled = true;
            const bool posted = Handle(event);
            std::free(event);
            if (posted) {
                return true;
            }
        }
        if (handled) {
            return false;  // the windows catch up before the next sleep
        }
        if (x_.Broken()) {
            ConnectionLost();
        }
        xcb_flush(x_.get());

        const Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> deadline;
        if (timeoutMs >= 0) {
            deadline = start + std::chrono::milliseconds(timeoutMs);
        }
        if (const auto transfer = selection_.NextDeadline()) {
            deadline = deadline ? std::min(*deadline, *transfer) : *transfer;
        }
        int timeout = -1;
        if (deadline) {
            timeout = static_cast<int>(std::clamp<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now).count() + 1,
                0, INT_MAX));
        }
        std::vector<pollfd> fds = {pollfd{x_.Fd(), POLLIN, 0}, pollfd{wakeFd_, POLLIN, 0},
                                   pollfd{gSignalPipe[0], POLLIN, 0}};
        std::size_t probeAt = 0;
        if (probe_ != nullptr && !probe_->Finished()) {
            probeAt = fds.size();
            fds.push_back(probe_->PollFd());
            const int probeTimeout = probe_->TimeoutMs();
            if (probeTimeout >= 0 && (timeout < 0 || probeTimeout < timeout)) {
                timeout = probeTimeout;
            }
        }
        const bool glib =
            bridge_ != nullptr && bridge_->state() != accessibility::atk::BridgeState::Off;
        if (glib) {
            bridge_->prepareMainContext(fds, &timeout);
        }
        const int ready = poll(fds.data(), fds.size(), timeout);
        if (ready < 0 && errno != EINTR) {
            ConnectionLost();
        }
        bool again = false;
        if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);
            again = true;  // another thread posted: the reader looks at its queue again
        }
        if (ready > 0 && (fds[2].revents & POLLIN) != 0) {
            Drain(gSignalPipe[0]);
            return WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, nullptr, nullptr) != FALSE;
        }
        if (probeAt != 0) {
            probe_->Dispatch(ready > 0 ? fds[probeAt].revents : 0);
            again = true;
        }
        if (glib && bridge_->dispatchMainContext(fds)) {
            again = true;
        }
        selection_.Expire(Clock::now());
        if ((fds[0].revents & (POLLERR | POLLHUP)) != 0 && x_.Broken()) {
            ConnectionLost();
        }
        if (again || (ready == 0 && deadline && Clock::now() >= *deadline)) {
            return false;
        }
    }
}

xcb_generic_event_t* X11Display::Host::NextEvent() {
    if (!pending_.empty()) {
        xcb_generic_event_t* event = pending_.front();
        pending_.pop_front();
        return event;
    }
    return xcb_poll_for_event(x_.get());
}

// Waits for the server's events until done() holds or the deadline passes. The clipboard's own
// events and the window manager's pings are answered at once, a window exposed meanwhile shows
// again what it showed; every other event waits for the input wait, in its order.
void X11Display::Host::ServeUntil(const std::function<bool()>& done, Clock::time_point deadline) {
    xcb_connection_t* c = x_.get();
    while (!done()) {
        xcb_flush(c);
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (event == nullptr) {
            if (x_.Broken()) {
                ConnectionLost();
            }
            const Clock::time_point now = Clock::now();
            selection_.Expire(now);
            if (done() || now >= deadline) {
                return;
            }
            Clock::time_point until = deadline;
            if (const auto transfer = selection_.NextDeadline()) {
                until = std::min(until, *transfer);
            }
            pollfd fd{x_.Fd(), POLLIN, 0};
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
            poll(&fd, 1, static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX)));
            continue;
        }
        const std::uint8_t type = event->response_type & 0x7F;
        bool served = selection_.Handle(event);
        if (!served && type == XCB_EXPOSE) {
            // Shown again from the surface, which the window system cannot change meanwhile.
            if (HostWindow* w =
                    FindHost(reinterpret_cast<const xcb_expose_event_t*>(event)->window);
                w != nullptr && w->mapped) {
                w->fullPresent = true;
                Present(*w);
            }
            served = true;
        }
        if (!served && type == XCB_CLIENT_MESSAGE) {
            served = AnswerPing(*reinterpret_cast<const xcb_client_message_event_t*>(event));
        }
        if (served) {
            std::free(event);
        } else {
            pending_.push_back(event);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The windows

void X11Display::Host::Sync() {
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

HostWindow* X11Display::Host::Create(HWND top, const SWP& swp) {
    xcb_connection_t* c = x_.get();
    auto w = std::make_unique<HostWindow>();
    w->hwnd = top;
    w->popup = IsMenuPopup(top);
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
// draws its own decorations, where the program placed the window, and for a window with an owner
// (a dialog) that it belongs to the owner's window, stays out of the task bar, and is modal when
// it keeps its owner disabled.
void X11Display::Host::SetHints(HostWindow& w, HWND top, const SWP& swp) {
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
    if (ownerHost == nullptr || ownerHost == &w) {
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

void X11Display::Host::SyncTitleAndIcon(HostWindow& w) {
    if (w.popup) {
        return;
    }
    std::string title = TitleOf(w.hwnd);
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

void X11Display::Host::Destroy(HostWindow& w) {
    if (keyboardHost_ == w.hwnd) {
        keyboardHost_ = 0;
    }
    xcb_free_gc(x_.get(), w.gc);
    w.pixels.reset();
    xcb_destroy_window(x_.get(), w.window);
}

// The window system decides place and size; the host follows. A move or size the host reports
// is taken back into the window system (Configured), and remembered here so it is not sent out
// again.
void X11Display::Host::Place(HostWindow& w, const SWP& swp) {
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
void X11Display::Host::Minimize(HostWindow& w, bool minimized) {
    if (!desktop_.WindowManagerRuns() || w.popup) {
        if (minimized) {
            WinSetWindowPos(w.hwnd, 0, 0, 0, 0, 0, SWP_RESTORE);
        }
        return;
    }
    if (minimized && !w.hostMinimized && w.mapped) {
        const std::uint32_t data[5] = {kIconicState, 0, 0, 0, 0};
        x_.SendToRoot(w.window, x_.atom(x11::kWmChangeState), data);
    } else if (!minimized && w.hostMinimized) {
        xcb_map_window(x_.get(), w.window);
        const std::uint32_t data[5] = {kSourceApplication, lastTime_, 0, 0, 0};
        x_.SendToRoot(w.window, x_.atom(x11::kNetActiveWindow), data);
    }
}

void X11Display::Host::Map(HostWindow& w) {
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
bool X11Display::Host::Present(HostWindow& w) {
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
void X11Display::Host::FillAround(const HostWindow& w, int cx, int cy) {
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
    const std::uint32_t colour = DesktopColour();
    xcb_change_gc(x_.get(), w.gc, XCB_GC_FOREGROUND, &colour);
    xcb_poly_fill_rectangle(x_.get(), w.window, w.gc, 4, around);
}

// The front window of the window system is the one the desktop shows on top, and (where no
// window manager hands out the keyboard) the one the keyboard goes to.
void X11Display::Host::SyncFront() {
    xcb_connection_t* c = x_.get();
    const std::vector<HWND> tops = wm::TopLevelWindows();
    if (!tops.empty() && tops.back() != front_) {
        front_ = tops.back();
        if (HostWindow* w = Find(front_); w != nullptr && w->mapped) {
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c, w->window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
            if (desktop_.WindowManagerRuns() && !w->popup) {
                const std::uint32_t data[5] = {kSourceApplication, lastTime_, 0, 0, 0};
                x_.SendToRoot(w->window, x_.atom(x11::kNetActiveWindow), data);
            }
        }
    }
    if (desktop_.WindowManagerRuns()) {
        return;
    }
    const HWND active = WinQueryActiveWindow(HWND_DESKTOP);
    const HostWindow* w = Find(active);
    if (w != nullptr && w->mapped && active != keyboardHost_) {
        keyboardHost_ = active;
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, w->window, XCB_CURRENT_TIME);
    }
}

// While a menu is open the program takes the pointer and the keyboard, so that a click anywhere
// else closes it, as the window system's menus expect.
void X11Display::Host::SyncGrab() {
    const HostWindow* popup = nullptr;
    for (const auto& w : windows_) {
        if (w->popup && w->mapped) {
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

void X11Display::Host::SyncPointer() {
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

HostWindow* X11Display::Host::FindHost(xcb_window_t window) {
    for (auto& w : windows_) {
        if (w->window == window) {
            return w.get();
        }
    }
    return nullptr;
}

HostWindow* X11Display::Host::Find(HWND hwnd) {
    for (auto& w : windows_) {
        if (hwnd != 0 && w->hwnd == hwnd) {
            return w.get();
        }
    }
    return nullptr;
}

// A point of the root window (origin top left, y down) as the desktop point (origin bottom left,
// y up) it shows of the window: the window's picture may stand centred in a larger X window.
POINTL X11Display::Host::DesktopPoint(const HostWindow& w, int rootX, int rootY) const {
    SWP swp{};
    WinQueryWindowPos(w.hwnd, &swp);
    const int x = rootX - w.placed.x - w.offset.x;
    const int y = rootY - w.placed.y - w.offset.y;
    return POINTL{swp.x + x, swp.y + (swp.cy - 1 - y)};
}

POINTL X11Display::Host::HostOrigin(const SWP& swp) const {
    return POINTL{swp.x, x_.Screen()->height_in_pixels - (swp.y + swp.cy)};
}

void X11Display::Host::ApplyWorkArea() {
    const LONG height = x_.Screen()->height_in_pixels;
    if (const std::optional<RECTL> area = desktop_.WorkArea()) {
        // X counts rows from the top; the window system from the bottom.
        wm::SetWorkArea(
            RECTL{area->xLeft, height - area->yTop, area->xRight, height - area->yBottom});
    } else {
        wm::SetWorkArea(RECTL{0, 0, 0, 0});
    }
}

// ---------------------------------------------------------------------------------------------
// The events

bool X11Display::Host::Handle(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == 0) {
        // An error of a request nobody waits for: a window or a clipboard requestor that went
        // away meanwhile. Nothing the program did can be undone for it.
        return false;
    }
    if (selection_.Handle(event)) {
        return false;
    }
    switch (const auto change = desktop_.Handle(event); change) {
        case x11::DesktopSettings::Change::Scale:
            ApplyScale();
            return false;
        case x11::DesktopSettings::Change::WorkArea:
            ApplyWorkArea();
            return false;
        case x11::DesktopSettings::Change::WindowManager:
            keyboardHost_ = 0;
            return false;
        case x11::DesktopSettings::Change::None:
            break;
    }
    if (const std::uint8_t xkb = xkbEvent_; xkb != 0 && type == xkb) {
        XkbEvent(event);
        return false;
    }
    if (x_.extensions().shm && type == x_.extensions().shmEvent) {
        const auto* done = reinterpret_cast<const xcb_shm_completion_event_t*>(event);
        for (auto& w : windows_) {
            w->pixels->Completed(done->shmseg);
        }
        return false;
    }
    switch (type) {
        case XCB_KEY_PRESS:
            return Key(*reinterpret_cast<const xcb_key_press_event_t*>(event), true);
        case XCB_KEY_RELEASE:
            return Key(*reinterpret_cast<const xcb_key_press_event_t*>(event), false);
        case XCB_BUTTON_PRESS:
            return Button(*reinterpret_cast<const xcb_button_press_event_t*>(event), true);
        case XCB_BUTTON_RELEASE:
            return Button(*reinterpret_cast<const xcb_button_press_event_t*>(event), false);
        case XCB_MOTION_NOTIFY:
            return Motion(*reinterpret_cast<const xcb_motion_notify_event_t*>(event));
        case XCB_ENTER_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_enter_notify_event_t*>(event);
            const HostWindow* w = FindHost(e->event);
            if (w == nullptr) {
                return false;
            }
            const POINTL point = DesktopPoint(*w, e->root_x, e->root_y);
            return PostPointerMove(point.x, point.y, PointerModifiers(e->state));
        }
        case XCB_EXPOSE:
            Exposed(*reinterpret_cast<const xcb_expose_event_t*>(event));
            return false;
        case XCB_CONFIGURE_NOTIFY:
            Configured(*reinterpret_cast<const xcb_configure_notify_event_t*>(event));
            return false;
        case XCB_REPARENT_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            if (HostWindow* w = FindHost(e->window)) {
                w->reparented = e->parent != x_.Root();
            }
            return false;
        }
        case XCB_MAP_NOTIFY:
            keyboardHost_ = 0;  // a window shown may have taken the keyboard
            return false;
        case XCB_PROPERTY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (e->atom == x_.atom(x11::kWmState)) {
                if (HostWindow* w = FindHost(e->window)) {
                    StateChanged(*w);
                }
            }
            return false;
        }
        case XCB_FOCUS_IN:
            Focused(*reinterpret_cast<const xcb_focus_in_event_t*>(event));
            return false;
        case XCB_FOCUS_OUT:
            Unfocused(*reinterpret_cast<const xcb_focus_out_event_t*>(event));
            return false;
        case XCB_CLIENT_MESSAGE:
            return ClientMessage(*reinterpret_cast<const xcb_client_message_event_t*>(event));
        case XCB_MAPPING_NOTIFY:
        default:
            return false;
    }
}

void X11Display::Host::Note(xcb_timestamp_t time) {
    if (time != XCB_CURRENT_TIME) {
        lastTime_ = time;
    }
}

// XKB taken into use on the connection, once, by whichever thread first needs it (a key, or a
// bell); false when the server or the libraries lack it.
bool X11Display::Host::UseXkb() {
    std::call_once(xkbUsed_, [this] {
        const x11::KeyboardLibrary* xkb = x11::LoadKeyboardLibrary();
        std::uint16_t major = 0;
        std::uint16_t minor = 0;
        std::uint8_t event = 0;
        std::uint8_t error = 0;
        if (xkb != nullptr && display::LoadXkbcommon() != nullptr &&
            xkb->xkb_x11_setup_xkb_extension(
                x_.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &event, &error) != 0) {
            xkbEvent_ = event;
        }
    });
    return xkbEvent_ != 0;
}

// The keyboard, set up at the first key: held keys repeat as presses alone, without a release
// before each; the keymap's changes and the modifiers come as events; then the keymap and its
// state are read from the server.
bool X11Display::Host::LoadKeymap() {
    if (keyboard_.HasKeymap() || keymapTried_) {
        return keyboard_.HasKeymap();
    }
    keymapTried_ = true;
    if (!UseXkb() || keyboard_.Context() == nullptr) {
        return false;
    }
    xcb_connection_t* c = x_.get();
    const x11::KeyboardLibrary& xkb = *x11::LoadKeyboardLibrary();
    if (!keyboardWatched_) {
        keyboardWatched_ = true;
        xkb.xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
        const std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                     XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                     XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
        const std::uint16_t maps =
            XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
            XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
            XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
        xkb.xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, maps, maps,
                                  nullptr);
    }
    keyboardDevice_ = xkb.xkb_x11_get_core_keyboard_device_id(c);
    if (keyboardDevice_ < 0) {
        return false;
    }
    xkb_keymap* keymap = xkb.xkb_x11_keymap_new_from_device(keyboard_.Context(), c, keyboardDevice_,
                                                            XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_state* state =
        keymap != nullptr ? xkb.xkb_x11_state_new_from_device(keymap, c, keyboardDevice_) : nullptr;
    if (state == nullptr) {
        if (keymap != nullptr) {
            display::LoadXkbcommon()->xkb_keymap_unref(keymap);
        }
        return false;
    }
    keyboard_.SetKeymap(keymap, state);
    return true;
}

// The keyboard's changes: a new keymap (another layout, another keyboard) and the modifiers and
// group the server keeps.
void X11Display::Host::XkbEvent(const xcb_generic_event_t* event) {
    const auto* any = reinterpret_cast<const xcb_xkb_map_notify_event_t*>(event);
    if (any->deviceID != keyboardDevice_) {
        return;
    }
    switch (any->xkbType) {
        case XCB_XKB_NEW_KEYBOARD_NOTIFY:
        case XCB_XKB_MAP_NOTIFY:
            keymapTried_ = false;
            keyboard_.SetKeymap(nullptr, nullptr);
            LoadKeymap();
            return;
        case XCB_XKB_STATE_NOTIFY: {
            const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
            keyboard_.UpdateModifiers(state->baseMods, state->latchedMods, state->lockedMods,
                                      static_cast<std::uint32_t>(state->lockedGroup));
            return;
        }
        default:
            return;
    }
}

bool X11Display::Host::Key(const xcb_key_press_event_t& event, bool press) {
    Note(event.time);
    if (!LoadKeymap()) {
        return false;
    }
    if (OfferedToBridge(event, press)) {
        if (press) {
            keyboard_.Forget(event.detail);
        }
        return false;
    }
    bool posted = false;
    for (const display::PmKey& key : keyboard_.Key(
             event.detail, press ? display::KeyAction::Press : display::KeyAction::Release)) {
        posted = PostKey(key.flags, key.repeat, key.scan, key.ch, key.vk) || posted;
    }
    return posted;
}

// Offers a key to the accessibility bridge's key listeners; true when one consumed it.
bool X11Display::Host::OfferedToBridge(const xcb_key_press_event_t& event, bool press) {
    if (bridge_ == nullptr || bridge_->state() != accessibility::atk::BridgeState::Running) {
        return false;
    }
    const display::XKeyName name = keyboard_.NameOf(event.detail);
    accessibility::atk::KeyEvent offered;
    offered.press = press;
    offered.modifiers = name.modifiers;
    offered.keysym = name.keysym;
    offered.keycode = event.detail;
    offered.text = name.text;
    offered.timestamp = event.time;
    return bridge_->offerKey(offered);
}

bool X11Display::Host::Button(const xcb_button_press_event_t& event, bool press) {
    Note(event.time);
    const int button = PmButton(event.detail);
    HostWindow* w = FindHost(event.event);
    if (button == 0) {
        return false;
    }
    if (w == nullptr) {
        // Outside the program's windows, while a menu holds the pointer: the menu closes as the
        // window system's menus do for a click elsewhere.
        if (!grabbing_ || windows_.empty()) {
            return false;
        }
        w = windows_.back().get();
    }
    const POINTL point = DesktopPoint(*w, event.root_x, event.root_y);
    const USHORT modifiers = PointerModifiers(event.state);
    if (press && button == 1 && !w->popup && desktop_.Supports(x_.atom(x11::kNetWmMoveResize))) {
        POINTL at = point;
        if (IsTitleBar(WinWindowFromPoint(HWND_DESKTOP, &at, TRUE))) {
            return MoveByWindowManager(*w, event, point, modifiers);
        }
    }
    return PostButton(button, press, point.x, point.y, modifiers);
}

// Button 1 went down on a title bar: the window manager moves the window, as it moves its own
// windows. The title bar sees a click (which activates its frame, and starts and ends its own
// drag at once), the pointer is let go, and the window manager is asked to move the window from
// the point the button went down, until it comes up.
bool X11Display::Host::MoveByWindowManager(HostWindow& w, const xcb_button_press_event_t& event,
                                           POINTL point, USHORT modifiers) {
    const bool posted = PostButton(1, true, point.x, point.y, modifiers);
    PostButton(1, false, point.x, point.y, modifiers);
    xcb_ungrab_pointer(x_.get(), event.time);
    const std::uint32_t data[5] = {static_cast<std::uint32_t>(event.root_x),
                                   static_cast<std::uint32_t>(event.root_y), kMoveResizeMove, 1,
                                   kSourceApplication};
    x_.SendToRoot(w.window, x_.atom(x11::kNetWmMoveResize), data);
    xcb_flush(x_.get());
    return posted;
}

bool X11Display::Host::Motion(const xcb_motion_notify_event_t& event) {
    Note(event.time);
    const HostWindow* w = FindHost(event.event);
    if (w == nullptr) {
        return false;
    }
    const POINTL point = DesktopPoint(*w, event.root_x, event.root_y);
    return PostPointerMove(point.x, point.y, PointerModifiers(event.state));
}

bool X11Display::Host::AnswerPing(const xcb_client_message_event_t& event) {
    if (event.type != x_.atom(x11::kWmProtocols) || event.format != 32 ||
        event.data.data32[0] != x_.atom(x11::kNetWmPing) || event.window == x_.Root()) {
        return false;
    }
    xcb_client_message_event_t reply = event;
    reply.window = x_.Root();
    xcb_send_event(x_.get(), 0, x_.Root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&reply));
    return true;
}

bool X11Display::Host::ClientMessage(const xcb_client_message_event_t& event) {
    if (AnswerPing(event)) {
        return false;
    }
    HostWindow* w = FindHost(event.window);
    if (w == nullptr || event.type != x_.atom(x11::kWmProtocols) || event.format != 32 ||
        event.data.data32[0] != x_.atom(x11::kWmDeleteWindow)) {
        return false;
    }
    // Closed by the desktop. A window held by a modal one is not closed from outside either.
    if (!WinIsWindowEnabled(w->hwnd)) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return false;
    }
    return WinPostMsg(w->hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE),
                      MPFROM2SHORT(CMDSRC_OTHER, FALSE)) != FALSE;
}

// Moved or sized by the desktop (the window manager, a tiling layout, a drag of its own). A
// frame that can change its layout (one with a sizing border) takes a new size; any other keeps
// its own, and its picture is centred in the X window with the desktop's colour around.
void X11Display::Host::Configured(const xcb_configure_notify_event_t& event) {
    HostWindow* w = FindHost(event.window);
    if (w == nullptr) {
        return;
    }
    SWP swp{};
    WinQueryWindowPos(w->hwnd, &swp);
    if (event.width != w->hostSize.cx || event.height != w->hostSize.cy) {
        w->hostSize = SIZEL{event.width, event.height};
        w->fullPresent = true;
        if ((WinQueryWindowULong(w->hwnd, QWL_STYLE) & FS_SIZEBORDER) != 0 &&
            (swp.fl & SWP_MINIMIZE) == 0) {
            w->size = SIZEL{event.width, event.height};
            WinSetWindowPos(w->hwnd, 0, swp.x, swp.y + swp.cy - event.height, event.width,
                            event.height, SWP_MOVE | SWP_SIZE);
            WinQueryWindowPos(w->hwnd, &swp);
        }
    }
    // Only the server's own notices of a window that is the root's child, and the window
    // manager's made-up ones, give a place on the root window; a window the manager put in a
    // frame of its own learns its place from the latter.
    const bool onRoot = (event.response_type & 0x80) != 0 || !w->reparented;
    if (onRoot && (event.x != w->placed.x || event.y != w->placed.y)) {
        w->placed = POINTL{event.x, event.y};
        const LONG x = event.x;
        const LONG y = x_.Screen()->height_in_pixels - event.y - swp.cy;
        if (x != swp.x || y != swp.y) {
            WinSetWindowPos(w->hwnd, 0, x, y, 0, 0, SWP_MOVE);
        }
    }
}

// The window manager iconified the window, or showed it again (ICCCM's WM_STATE): the window
// system follows. Unmapping alone says nothing: a window manager unmaps a window it puts into a
// frame of its own.
void X11Display::Host::StateChanged(HostWindow& w) {
    const auto state = x_.Property(w.window, x_.atom(x11::kWmState), x_.atom(x11::kWmState), 32, 8);
    if (!state || state->size() < 4) {
        return;
    }
    const bool iconic = *reinterpret_cast<const std::uint32_t*>(state->data()) == kIconicState;
    if (iconic == w.hostMinimized) {
        return;
    }
    w.hostMinimized = iconic;
    w.fullPresent = true;
    SWP swp{};
    if (!WinQueryWindowPos(w.hwnd, &swp) || ((swp.fl & SWP_MINIMIZE) != 0) == iconic) {
        return;
    }
    w.wantMinimized = iconic;
    WinSetWindowPos(w.hwnd, 0, 0, 0, 0, 0, iconic ? SWP_MINIMIZE : SWP_RESTORE);
}

void X11Display::Host::Exposed(const xcb_expose_event_t& event) {
    if (HostWindow* w = FindHost(event.window)) {
        w->fullPresent = true;
    }
}

// The desktop gave one of the program's windows the keyboard; a window disabled by a modal one
// stays inactive, and a menu's window never takes the keyboard from its frame.
void X11Display::Host::Focused(const xcb_focus_in_event_t& event) {
    if (event.detail == XCB_NOTIFY_DETAIL_POINTER) {
        return;
    }
    HostWindow* w = FindHost(event.event);
    if (w == nullptr || w->popup) {
        return;
    }
    if (WinQueryActiveWindow(HWND_DESKTOP) != w->hwnd && WinIsWindowEnabled(w->hwnd)) {
        WinSetActiveWindow(HWND_DESKTOP, w->hwnd);
    }
}

// The keyboard went elsewhere: keys held now are no longer the program's. A grab of the
// program's own (an open menu) leaves the keyboard with it.
void X11Display::Host::Unfocused(const xcb_focus_out_event_t& event) {
    if (event.detail == XCB_NOTIFY_DETAIL_POINTER || event.detail == XCB_NOTIFY_DETAIL_INFERIOR ||
        grabbing_ || event.mode == XCB_NOTIFY_MODE_UNGRAB) {
        return;
    }
    if (FindHost(event.event) != nullptr) {
        keyboard_.FocusLost();
    }
}

// ---------------------------------------------------------------------------------------------
// What the window system asks of the host

bool X11Display::Host::SetClipboardText(const std::string& text) {
    selection_.Own(gpi::Cp850ToUtf8(text), lastTime_);
    xcb_flush(x_.get());
    return true;
}

std::optional<std::string> X11Display::Host::ClipboardText() {
    selection_.StartRead(lastTime_);
    ServeUntil([this] { return !selection_.Reading(); },
               Clock::now() + 4 * x11::Selection::kPatience);
    selection_.AbandonRead();
    const std::optional<std::string> text = selection_.TakeResult();
    return gpi::Utf8ToCp850(text.value_or(""), nullptr);
}

// The server's bell through XKB, which honours the desktop's bell settings (a visible bell among
// them); the core bell where XKB is missing.
void X11Display::Host::Beep(ULONG frequency, ULONG duration) {
    xcb_connection_t* c = x_.get();
    if (UseXkb()) {
        const auto pitch = static_cast<std::int16_t>(std::min<ULONG>(frequency, 32767));
        const auto length = static_cast<std::int16_t>(std::min<ULONG>(duration, 32767));
        x11::LoadKeyboardLibrary()->xcb_xkb_bell(c, XCB_XKB_ID_USE_CORE_KBD,
                                                 XCB_XKB_ID_DFLT_XI_CLASS, XCB_XKB_ID_DFLT_XI_ID, 0,
                                                 0, 0, pitch, length, XCB_ATOM_NONE, x_.Root());
    } else {
        xcb_bell(c, 0);
    }
    xcb_flush(c);
}

// ---------------------------------------------------------------------------------------------
// The desktop's scale, changed while the program runs

void X11Display::Host::ApplyScale(bool first) {
    display::ScaleSources sources;
    sources.pevroldScale = std::getenv("PEVROLD_SCALE");
    if (const std::string warning = display::ScaleSettingWarning(sources.pevroldScale);
        first && !warning.empty()) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, OneLine(warning).c_str());
    }
    const x11::DesktopScale& desktop = desktop_.Scale();
    sources.xftDpi = desktop.xftDpi;
    sources.xsettingsXftDpi = desktop.xsettingsXftDpi;
    sources.xsettingsWindowScale = desktop.xsettingsWindowScale;
    sources.gdkScale = std::getenv("GDK_SCALE");
    sources.gdkDpiScale = std::getenv("GDK_DPI_SCALE");
    sources.qtScaleFactor = std::getenv("QT_SCALE_FACTOR");
    sources.qtScreenScaleFactors = std::getenv("QT_SCREEN_SCALE_FACTORS");
    const double scale = display::ChooseDisplayScale(sources);
    if (first) {
        scale_ = scale;
        wm::ApplyDisplayScale(scale);
    } else if (scale != scale_) {
        scale_ = scale;
        wm::ChangeDisplayScale(scale);
    }
}

// ---------------------------------------------------------------------------------------------
// Accessibility

void X11Display::Host::OfferAccessibility() {
    accessibilityOffered_ = true;
}

// Decided once the first frame is on the screen, so that nothing of it delays what the user sees:
// the bridge is loaded at once when asked for explicitly, and otherwise when the desktop says a
// screen reader wants it, then or later.
void X11Display::Host::StepAccessibility() {
    if (!accessibilityOffered_ || !firstFrameShown_) {
        return;
    }
    if (!accessibilityDecided_) {
        accessibilityDecided_ = true;
        switch (display::ChooseAccessibility()) {
            case display::AccessibilityChoice::Off:
                return;
            case display::AccessibilityChoice::On: {
                std::string address;
                if (const auto named =
                        x_.Property(x_.Root(), x_.atom(x11::kAtSpiBus), XCB_ATOM_STRING, 8, 4096)) {
                    address.assign(named->begin(), named->end());
                }
                StartBridge(address);
                return;
            }
            case display::AccessibilityChoice::AskTheDesktop:
                probe_ = std::make_unique<display::AccessibilityProbe>();
                if (!probe_->Start()) {
                    probe_.reset();  // no session bus: no screen reader can ask
                }
                return;
        }
    }
    if (probe_ != nullptr && bridge_ == nullptr && probe_->Wanted() &&
        !probe_->AccessibilityBusAddress().empty()) {
        StartBridge(probe_->AccessibilityBusAddress());
        probe_.reset();
    }
}

void X11Display::Host::StartBridge(const std::string& address) {
    std::string error;
    bridge_ = display::LoadBridgeModule(&error);
    if (bridge_ == nullptr) {
        std::fprintf(stderr, "%s: no screen reader support: %s\n", program_invocation_short_name,
                     error.c_str());
        return;
    }
    bridge_->start(address);
}

// ---------------------------------------------------------------------------------------------

X11Display::X11Display(std::unique_ptr<Host> host) : host_(std::move(host)) {}

X11Display::~X11Display() = default;

void X11Display::OfferAccessibility() {
    host_->OfferAccessibility();
}

std::unique_ptr<X11Display> X11Display::Open(std::string* error) {
    std::optional<Connection> x = Connection::Open(nullptr, error);
    if (!x) {
        if (error != nullptr) {
            *error = OneLine(*error);
        }
        return nullptr;
    }
    const char* exitAfterFirstFrame = std::getenv(kExitAfterFirstFrame);
    auto host =
        std::make_unique<Host>(std::move(*x), exitAfterFirstFrame != nullptr &&
                                                  std::strcmp(exitAfterFirstFrame, "1") == 0);
    return std::unique_ptr<X11Display>(new X11Display(std::move(host)));
}

}  // namespace pevrold::platform
