/*
 * Opens the connection to the compositor, binds its globals, picks the display scale and runs the
 * wait that drives everything else. Connect does its two round trips first, during which the
 * listeners fill in the globals and outputs, and only then installs the host. From there each
 * WaitForInput call syncs the windows, dispatches compositor events back into the Host through the
 * C callbacks, and serves the clipboard, the screen readers and key repeat. Output changes lead to
 * ApplyScale, which keeps one scale for all windows. A broken connection after the start ends the
 * process, while a failed start is reported to the caller.
 */
#include "platform/display/wayland/host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/display/common/display_scale.h"
#include "platform/display/common/end_signals.h"
#include "platform/display/common/program_modules.h"
#include "platform/display/common/wayland_display_name.h"
#include "platform/display/desktop_display.h"
#include "platform/wm/display_scale.h"
#include "platform/wm/wm.h"
#include "platform/wm/work_area.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace pevrold::platform::wayland {

namespace {

// The versions the display knows; a compositor's older ones are taken as they are.
constexpr std::uint32_t kCompositorVersion = 4;
constexpr std::uint32_t kShmVersion = 1;
constexpr std::uint32_t kWmBaseVersion = 5;
constexpr std::uint32_t kSeatVersion = 7;
// Version 2 brings the scale and done events, and kOutputListener has handlers up to there.
// Version 4 adds name and description events, so raising this number means adding handlers for
// them first.
constexpr std::uint32_t kOutputVersion = 2;
constexpr std::uint32_t kDataDeviceManagerVersion = 3;

// Keeps a message to a single line of output, and gives an empty one some text to show.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text.empty() ? "unknown error" : text;
}

// The cast holds because the listeners that use it are added with the Host itself as their data.
// Passing anything else there would make the callbacks work on the wrong object.
Host* HostOf(void* data) {
    return static_cast<Host*>(data);
}

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    HostOf(data)->Global(registry, name, interface, version);
}
void OnGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    HostOf(data)->GlobalRemoved(name);
}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void OnPing(void* data, xdg_wm_base*, std::uint32_t serial) {
    HostOf(data)->Ping(serial);
}
const xdg_wm_base_listener kWmBaseListener = {OnPing};

// Nothing is needed from this event, but the slot must be filled: libwayland aborts the program
// when an event arrives for a null handler.
void OnOutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, const char*, const char*, std::int32_t) {}
void OnOutputMode(void* data, wl_output* output, std::uint32_t flags, std::int32_t width,
                  std::int32_t height, std::int32_t) {
    // An output may announce modes it is not using; only the current one gives its size.
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        HostOf(data)->OutputMode(output, width, height);
    }
}
void OnOutputDone(void*, wl_output*) {}
void OnOutputScale(void* data, wl_output* output, std::int32_t scale) {
    HostOf(data)->OutputScale(output, scale);
}
const wl_output_listener kOutputListener = {OnOutputGeometry, OnOutputMode, OnOutputDone,
                                            OnOutputScale};

}  // namespace

// When Connect fails midway, the unique_ptr runs the destructor on the half-built host, so the
// destructor has to cope with whichever members are still null.
std::unique_ptr<Host> Host::Open(std::string* error) {
    std::unique_ptr<Host> host(new Host());
    if (!host->Connect(error)) {
        return nullptr;
    }
    return host;
}

bool Host::Connect(std::string* error) {
    const char* named = std::getenv("WAYLAND_DISPLAY");
    // An empty variable counts as unset. The name is also kept for the messages, including the one
    // ConnectionLost prints much later.
    name_ = named != nullptr && *named != '\0' ? named : "";
    if (name_.empty()) {
        *error = "WAYLAND_DISPLAY is not set";
        return false;
    }
    display_ = wl_display_connect(name_.c_str());
    if (display_ == nullptr) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::string why = display::WhyWaylandDisplayFails(name_, runtime != nullptr ? runtime : "");
        *error =
            OneLine("the Wayland display \"" + name_ + "\" (WAYLAND_DISPLAY) cannot be opened: " +
                    (why.empty() ? "the compositor did not accept the program" : why));
        return false;
    }
    // The listener has to be in place before the first round trip, which is what delivers the
    // globals to it. Objects bound during that trip send their own first events in the second.
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // The globals, then what they say at once (the outputs' scales, the seat's devices).
    if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) {
        *error = "the Wayland compositor \"" + name_ + "\" broke the connection at once";
        return false;
    }
    // These three are the globals the program cannot do without. The others may stay null, and the
    // code that uses them checks: without a seat or a data device manager, for instance, there is
    // no clipboard.
    if (compositor_ == nullptr || shm_ == nullptr || wmBase_ == nullptr) {
        *error = "the Wayland compositor \"" + name_ + "\" lacks " +
                 (compositor_ == nullptr ? "wl_compositor"
                  : shm_ == nullptr      ? "wl_shm"
                                         : "xdg_wm_base (xdg-shell)") +
                 ", which the program needs";
        return false;
    }
    const char* exit = std::getenv(DesktopDisplay::kExitAfterFirstFrame);
    exitAfterFirstFrame_ = exit != nullptr && std::strcmp(exit, "1") == 0;
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    display::EndSignalFd();
    // The desktop is the first output as large as the program may draw on it; where windows
    // stand on it the compositor alone knows.
    LONG width = 1024;
    LONG height = 768;
    // A width of 0 means no current mode was reported for the first output, and the desktop then
    // stays at 1024 by 768.
    if (!outputs_.empty() && outputs_.front().width > 0) {
        width = outputs_.front().width;
        height = outputs_.front().height;
    }
    WinSetSysValue(HWND_DESKTOP, SV_CXSCREEN, width);
    WinSetSysValue(HWND_DESKTOP, SV_CYSCREEN, height);
    wm::SetWorkArea(RECTL{0, 0, 0, 0});
    display::ScaleSources sources;
    sources.pevroldScale = std::getenv("PEVROLD_SCALE");
    if (const std::string warning = display::ScaleSettingWarning(sources.pevroldScale);
        !warning.empty()) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, OneLine(warning).c_str());
    }
    // With no window yet, null asks for the largest scale among all outputs.
    sources.waylandOutputScale = OutputScaleOf(nullptr);
    scale_ = display::ChooseDisplayScale(sources);
    const std::string chosen = sources.pevroldScale != nullptr ? sources.pevroldScale : "";
    // The setting pins the scale only if it is more than blanks and drew no warning. A blank or
    // rejected value leaves ApplyScale free to follow the compositor.
    scaleChosen_ = chosen.find_first_not_of(" \t") != std::string::npos &&
                   display::ScaleSettingWarning(sources.pevroldScale).empty();
    wm::ApplyDisplayScale(scale_);
    previous_ = InstallDisplayHost(this);
    // Set last because output events already arrive during the round trips above. ApplyScale
    // returns early until this is true, so it cannot change the scale before the first one has
    // been applied.
    connected_ = true;
    return true;
}

Host::~Host() {
    screenReaders_.Stop();
    // Without a connection nothing below was ever made; the wake descriptor too is opened only
    // after connecting.
    if (display_ == nullptr) {
        return;
    }
    // If Connect failed before installing this host, previous_ is null and another host, or none,
    // is current, so the installed one is left alone.
    if (previous_ != nullptr || TheDisplayHost() == this) {
        InstallDisplayHost(previous_);
    }
    // The walk goes from the back of the list because xdg-shell wants the topmost popup destroyed
    // before the ones beneath it.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        Destroy(**it);
    }
    windows_.clear();
    // The clipboard was built on the raw display, manager and seat pointers, so it goes while all
    // three still exist.
    clipboard_.reset();
    cursorBuffers_.Clear();
    if (cursorSurface_ != nullptr) {
        wl_surface_destroy(cursorSurface_);
    }
    if (pointer_ != nullptr) {
        wl_pointer_destroy(pointer_);
    }
    if (keyboard_ != nullptr) {
        wl_keyboard_destroy(keyboard_);
    }
    // The globals too: libwayland frees no proxy at the disconnection.
    for (const Output& o : outputs_) {
        wl_output_destroy(o.output);
    }
    if (seat_ != nullptr) {
        wl_seat_destroy(seat_);
    }
    if (dataDeviceManager_ != nullptr) {
        wl_data_device_manager_destroy(dataDeviceManager_);
    }
    if (fractionalScale_ != nullptr) {
        wp_fractional_scale_manager_v1_destroy(fractionalScale_);
    }
    if (viewporter_ != nullptr) {
        wp_viewporter_destroy(viewporter_);
    }
    if (wmBase_ != nullptr) {
        xdg_wm_base_destroy(wmBase_);
    }
    if (shm_ != nullptr) {
        wl_shm_destroy(shm_);
    }
    if (compositor_ != nullptr) {
        wl_compositor_destroy(compositor_);
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    // The destroy requests above are only buffered; this tries to send them before the connection
    // closes.
    wl_display_flush(display_);
    wl_display_disconnect(display_);
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
}

void Host::Global(wl_registry* registry, std::uint32_t name, const char* interface,
                  std::uint32_t version) {
    // Binding a version above the advertised one is a protocol error, hence the smaller of the
    // two: a seat offered at 9 is bound at 7, one offered at 5 stays at 5.
    auto bind = [&](const wl_interface* type, std::uint32_t known) {
        return wl_registry_bind(registry, name, type, std::min(version, known));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        compositorVersion_ = std::min(version, kCompositorVersion);
        compositor_ =
            static_cast<wl_compositor*>(bind(&wl_compositor_interface, kCompositorVersion));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        shm_ = static_cast<wl_shm*>(bind(&wl_shm_interface, kShmVersion));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        wmBaseVersion_ = std::min(version, kWmBaseVersion);
        wmBase_ = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, kWmBaseVersion));
        xdg_wm_base_add_listener(wmBase_, &kWmBaseListener, this);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && seat_ == nullptr) {
        seatVersion_ = std::min(version, kSeatVersion);
        seat_ = static_cast<wl_seat*>(bind(&wl_seat_interface, kSeatVersion));
        static const wl_seat_listener listener = {
            [](void* data, wl_seat*, std::uint32_t capabilities) {
                HostOf(data)->SeatCapabilities(capabilities);
            },
            [](void*, wl_seat*, const char*) {}};
        wl_seat_add_listener(seat_, &listener, this);
        // The clipboard needs both the seat and the data device manager, and the registry may
        // announce them in either order. Whichever comes second builds it, and the null check
        // keeps it to one.
        if (dataDeviceManager_ != nullptr && clipboard_ == nullptr) {
            clipboard_ = std::make_unique<Clipboard>(display_, dataDeviceManager_, seat_);
        }
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        Output output;
        output.name = name;
        output.output = static_cast<wl_output*>(bind(&wl_output_interface, kOutputVersion));
        wl_output_add_listener(output.output, &kOutputListener, this);
        outputs_.push_back(output);
    } else if (std::strcmp(interface, wl_data_device_manager_interface.name) == 0) {
        dataDeviceManager_ = static_cast<wl_data_device_manager*>(
            bind(&wl_data_device_manager_interface, kDataDeviceManagerVersion));
        if (seat_ != nullptr && clipboard_ == nullptr) {
            clipboard_ = std::make_unique<Clipboard>(display_, dataDeviceManager_, seat_);
        }
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        viewporter_ = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
    } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        fractionalScale_ = static_cast<wp_fractional_scale_manager_v1*>(
            bind(&wp_fractional_scale_manager_v1_interface, 1));
    }
}

void Host::GlobalRemoved(std::uint32_t name) {
    // An output unplugged: the windows on it are on the others now.
    std::erase_if(outputs_, [&](const Output& o) {
        if (o.name != name) {
            return false;
        }
        // The windows hold plain pointers to the output, so these must be dropped before the proxy
        // is destroyed. Otherwise OutputScaleOf would compare against a dead pointer.
        for (auto& w : windows_) {
            std::erase(w->outputs, o.output);
        }
        wl_output_destroy(o.output);
        return true;
    });
    // The output that went may have had the largest scale, so the choice is made anew.
    ApplyScale();
}

void Host::Ping(std::uint32_t serial) {
    xdg_wm_base_pong(wmBase_, serial);
}

void Host::OutputScale(wl_output* output, std::int32_t scale) {
    for (Output& o : outputs_) {
        if (o.output == output) {
            o.scale = std::max(scale, 1);
        }
    }
    ApplyScale();
}

void Host::OutputMode(wl_output* output, std::int32_t width, std::int32_t height) {
    // Connect takes the desktop's size from these fields, which is why it needs the second round
    // trip before reading them.
    for (Output& o : outputs_) {
        if (o.output == output) {
            o.width = width;
            o.height = height;
        }
    }
}

// The largest scale of the outputs a window is on (any window when null or on none yet); 1 when
// the compositor names none.
double Host::OutputScaleOf(const HostWindow* w) const {
    std::int32_t scale = 0;
    for (const Output& o : outputs_) {
        // A window that has entered no output yet counts as being on all of them, so it starts at
        // the largest scale and not at 1.
        const bool on =
            w == nullptr || w->outputs.empty() ||
            std::find(w->outputs.begin(), w->outputs.end(), o.output) != w->outputs.end();
        if (on) {
            scale = std::max(scale, o.scale);
        }
    }
    return scale > 0 ? scale : 1;
}

// The window system draws at one scale: the compositor's preferred fractional scale where it says
// one, else the largest integer scale of the outputs the program's windows are on; PEVROLD_SCALE
// overrides both.
void Host::ApplyScale() {
    if (scaleChosen_ || !connected_) {
        return;
    }
    double scale = 0;
    // The preferred scale is counted in 120ths, so 150 means 1.25 and 180 means 1.5. Zero means
    // that the compositor has named none.
    if (preferred120_ != 0) {
        scale = preferred120_ / 120.0;
    } else {
        for (const auto& w : windows_) {
            scale = std::max(scale, OutputScaleOf(w.get()));
        }
        // Only an empty window list leaves 0 here, because OutputScaleOf returns at least 1.
        if (scale == 0) {
            scale = OutputScaleOf(nullptr);
        }
    }
    scale = std::clamp(scale, 1.0, 4.0);
    // Output events often leave the result as it was; comparing first spares the window system a
    // needless change. After a real one, each window is marked to be shown in full, since its
    // earlier pels were drawn at the old scale.
    if (scale != scale_) {
        scale_ = scale;
        wm::ChangeDisplayScale(scale);
        for (auto& w : windows_) {
            w->fullPresent = true;
        }
    }
}

void Host::WakeInputWait() {
    // An eventfd takes exactly eight bytes and adds them to its counter. Several wakes before the
    // next read therefore merge into one, and a failed write on a full counter does no harm, as
    // the descriptor is readable already.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
}

[[noreturn]] void Host::ConnectionLost() {
    // Nothing can be shown any more: the program ends at once, without the exit handlers, which
    // could only reach for the dead connection again.
    const int code = wl_display_get_error(display_);
    std::string why;
    // Only EPROTO has details to ask for: the error code, and the interface of the object it
    // concerns.
    if (code == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t error = wl_display_get_protocol_error(display_, &interface, &id);
        why = std::string(": protocol error ") + std::to_string(error) + " on " +
              (interface != nullptr ? interface->name : "an unknown interface");
    }
    std::fprintf(stderr, "%s: the connection to the Wayland compositor \"%s\" was lost%s\n",
                 program_invocation_short_name, name_.c_str(), why.c_str());
    std::_Exit(1);
}

// The queue reader's wait: the surfaces catch up with the window system, then the events the
// compositor has sent are handled; with none, one poll() sleeps until something comes, a key's
// repeat or the reader's timer is due.
bool Host::WaitForInput(long timeoutMs) {
    Sync();
    if (exitAfterFirstFrame_ && firstFrameShown_) {
        // Cleared first, so that later waits do not post a second WM_QUIT.
        exitAfterFirstFrame_ = false;
        return WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, nullptr, nullptr) != FALSE;
    }
    if (firstFrameShown_) {
        screenReaders_.Step([] { return std::string(); });  // the bridge looks the bus up
    }
    posted_ = false;
    const Clock::time_point start = Clock::now();
    for (;;) {
        int handled = 0;
        // prepare_read refuses while events sit undispatched in the queue, so they are dispatched
        // until it succeeds. From then on this thread has announced a read, and each way out must
        // either read the events or cancel; otherwise other readers of the display could block.
        while (wl_display_prepare_read(display_) != 0) {
            const int n = wl_display_dispatch_pending(display_);
            if (n < 0) {
                ConnectionLost();
            }
            handled += n;
        }
        if (posted_ || handled > 0) {
            // The windows catch up with what the events changed before the next sleep.
            wl_display_cancel_read(display_);
            return posted_;
        }
        short displayEvents = POLLIN;
        if (wl_display_flush(display_) < 0) {
            // EAGAIN only means that the socket is full, so the wait goes on and also watches for
            // room to write. Any other error means the connection is gone.
            if (errno != EAGAIN) {
                wl_display_cancel_read(display_);
                ConnectionLost();
            }
            displayEvents |= POLLOUT;  // the rest goes once the compositor reads
        }
        // The sleep ends at the earliest of the caller's timeout, the next key repeat and the
        // clipboard's next deadline. A negative timeoutMs sets no limit of its own.
        std::optional<Clock::time_point> deadline;
        if (timeoutMs >= 0) {
            deadline = start + std::chrono::milliseconds(timeoutMs);
        }
        if (repeatKey_ != 0) {
            deadline = deadline ? std::min(*deadline, repeatNext_) : repeatNext_;
        }
        if (clipboard_ != nullptr) {
            if (const auto transfer = clipboard_->NextDeadline()) {
                deadline = deadline ? std::min(*deadline, *transfer) : *transfer;
            }
        }
        int timeout = -1;
        if (deadline) {
            // The cast drops fractions of a millisecond, so one is added to avoid waking just
            // before the deadline: 9.4 ms left becomes 10. A deadline already past by more than
            // that clamps to 0, and poll returns at once.
            timeout = static_cast<int>(std::clamp<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now())
                        .count() +
                    1,
                0, INT_MAX));
        }
        // The checks after poll use these three by index: 0 the compositor, 1 the wake descriptor,
        // 2 the end signals. New entries belong behind them, and the clipboard is told where its
        // own begin.
        std::vector<pollfd> fds = {pollfd{wl_display_get_fd(display_), displayEvents, 0},
                                   pollfd{wakeFd_, POLLIN, 0},
                                   pollfd{display::EndSignalFd(), POLLIN, 0}};
        const std::size_t transfersAt = fds.size();
        if (clipboard_ != nullptr) {
            clipboard_->AddPollFds(fds);
        }
        screenReaders_.AddPollFds(fds, &timeout);
        const int ready = poll(fds.data(), fds.size(), timeout);
        // A signal's EINTR is no failure: it falls through to the cancel below and the loop
        // carries on.
        if (ready < 0 && errno != EINTR) {
            wl_display_cancel_read(display_);
            ConnectionLost();
        }
        // Reading ends the announced read just as cancelling does, so exactly one of the two
        // branches must run.
        if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
            if (wl_display_read_events(display_) < 0) {
                ConnectionLost();
            }
        } else {
            wl_display_cancel_read(display_);
        }
        // A hang-up with data still to read is not treated as the end yet, so the last events,
        // perhaps a protocol error, are taken in first.
        if ((fds[0].revents & (POLLERR | POLLHUP)) != 0 && (fds[0].revents & POLLIN) == 0) {
            ConnectionLost();
        }
        const int handledNow = wl_display_dispatch_pending(display_);
        if (handledNow < 0) {
            ConnectionLost();
        }
        bool again = handledNow > 0;
        if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
            // One read resets the counter to zero, however many wakes it held. Left unread, the
            // descriptor would make each later poll return at once.
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);
            again = true;  // another thread posted: the reader looks at its queue again
        }
        if (ready > 0 && (fds[2].revents & POLLIN) != 0) {
            display::DrainEndSignals();
            return WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, nullptr, nullptr) != FALSE;
        }
        if (clipboard_ != nullptr) {
            clipboard_->Serve(fds, transfersAt, Clock::now());
        }
        if (screenReaders_.Dispatch(fds, ready)) {
            again = true;
        }
        // Runs on each pass that gets this far, whatever woke the poll, so a steady flow of other
        // events cannot hold up a repeat that is due.
        RepeatDue(Clock::now());
        if (posted_) {
            return true;
        }
        // False sends the caller back to its queue with nothing posted here. While a key repeats,
        // a deadline that has passed may be just the repeat's, so the loop goes on, and the check
        // below decides whether the caller's own time is up.
        if (again || (ready == 0 && deadline && Clock::now() >= *deadline && repeatKey_ == 0)) {
            return false;
        }
        if (timeoutMs >= 0 && Clock::now() >= start + std::chrono::milliseconds(timeoutMs)) {
            return false;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// What the window system asks of the host

bool Host::SetClipboardText(const std::string& text) {
    if (clipboard_ == nullptr) {
        return false;
    }
    // Wayland ties a selection to a recent input event, so the serial of the last press or key
    // goes with the text.
    clipboard_->Own(text, inputSerial_);
    return true;
}

std::optional<std::string> Host::ClipboardText() {
    if (clipboard_ == nullptr) {
        return std::nullopt;
    }
    // Null means there is no clipboard at all; a clipboard that yields no text gives an empty
    // string instead.
    return clipboard_->Read().value_or("");
}

void Host::OfferAccessibility() {
    screenReaders_.Offer();
}

}  // namespace pevrold::platform::wayland
