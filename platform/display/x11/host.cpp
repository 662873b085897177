#include "platform/display/x11/host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/common/display_scale.h"
#include "platform/display/common/end_signals.h"
#include "platform/display/common/program_modules.h"
#include "platform/display/common/xkbcommon_library.h"
#include "platform/display/x11/host.h"
#include "platform/display/x11/keyboard_library.h"
#include "platform/wm/display_scale.h"
#include "platform/wm/wm.h"
#include "platform/wm/work_area.h"

namespace pevrold::platform::x11 {

namespace {

std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text.empty() ? "unknown error" : text;
}

}  // namespace

Host::Host(Connection x, bool exitAfterFirstFrame)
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
    display::EndSignalFd();
    ApplyScale(true);
    previous_ = InstallDisplayHost(this);
}

Host::~Host() {
    // The clipboard manager, if one runs, keeps the text this program copied.
    if (selection_.StartHandOver()) {
        ServeUntil([this] { return !selection_.HandingOver(); },
                   Clock::now() + std::chrono::milliseconds(1000));
    }
    screenReaders_.Stop();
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

void Host::WakeInputWait() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
}

[[noreturn]] void Host::ConnectionLost() const {
    // Nothing can be shown any more, and nothing the program holds is worth more than its end:
    // it ends at once, without the exit handlers (which could only reach for the dead connection
    // again, and would report everything still held as lost).
    std::fprintf(stderr, "%s: the connection to the X display \"%s\" was lost\n",
                 program_invocation_short_name, x_.Name().c_str());
    std::_Exit(1);
}

// The queue reader's wait: the X windows catch up with the window system, then the events the
// server has sent are handled, each that posts input ending the wait (so that a press is handled
// before its release is posted); with none, one poll() sleeps until something comes or the
// reader's timer is due.
bool Host::WaitForInput(long timeoutMs) {
    Sync();
    if (exitAfterFirstFrame_ && firstFrameShown_) {
        exitAfterFirstFrame_ = false;
        return WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, nullptr, nullptr) != FALSE;
    }
    if (firstFrameShown_) {
        screenReaders_.Step([this] { return AccessibilityBusOfRoot(); });
    }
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
                                   pollfd{display::EndSignalFd(), POLLIN, 0}};
        screenReaders_.AddPollFds(fds, &timeout);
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
            display::DrainEndSignals();
            return WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, nullptr, nullptr) != FALSE;
        }
        if (screenReaders_.Dispatch(fds, ready)) {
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

xcb_generic_event_t* Host::NextEvent() {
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
void Host::ServeUntil(const std::function<bool()>& done, Clock::time_point deadline) {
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
// What the window system asks of the host

bool Host::SetClipboardText(const std::string& text) {
    selection_.Own(text, lastTime_);
    xcb_flush(x_.get());
    return true;
}

std::optional<std::string> Host::ClipboardText() {
    selection_.StartRead(lastTime_);
    ServeUntil([this] { return !selection_.Reading(); },
               Clock::now() + 4 * x11::Selection::kPatience);
    selection_.AbandonRead();
    return selection_.TakeResult().value_or("");
}

// The server's bell through XKB, which honours the desktop's bell settings (a visible bell among
// them); the core bell where XKB is missing.
void Host::Beep(ULONG frequency, ULONG duration) {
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

void Host::ApplyScale(bool first) {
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

void Host::OfferAccessibility() {
    screenReaders_.Offer();
}

// The accessibility bus the root window names (AT_SPI_BUS), for a bridge asked for explicitly.
std::string Host::AccessibilityBusOfRoot() {
    std::string address;
    if (const auto named =
            x_.Property(x_.Root(), x_.atom(x11::kAtSpiBus), XCB_ATOM_STRING, 8, 4096)) {
        address.assign(named->begin(), named->end());
    }
    return address;
}

}  // namespace pevrold::platform::x11
