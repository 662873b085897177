#include "platform/display/sdl/x_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>

namespace pevrold::platform::sdl {
namespace {

// How long an owner may take to answer, for the whole text or for each piece of it.
constexpr std::chrono::milliseconds kAnswerTime(2000);

constexpr int kSliceMs = 5;

// Waits for an event that `wanted` accepts; events of other kinds are dropped (nothing else is
// asked of this connection). False when none came in time.
bool WaitFor(Display* display, const std::function<bool(const XEvent&)>& wanted,
             const std::function<void()>& whileWaiting, XEvent& event) {
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
    for (;;) {
        while (XPending(display) > 0) {
            XNextEvent(display, &event);
            if (wanted(event)) {
                return true;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, std::min(kSliceMs, static_cast<int>(left.count())));
        whileWaiting();
    }
}

// Takes the whole property off the window (deleting it, which tells an owner sending pieces that
// the next may come): its type and bytes.
Atom TakeProperty(Display* display, Window window, Atom property, std::string& bytes) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    bytes.clear();
    if (XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type,
                           &format, &count, &remaining, &data) != Success) {
        return None;
    }
    if (data != nullptr) {
        if (format == 8) {
            bytes.assign(reinterpret_cast<const char*>(data), count);
        }
        XFree(data);
    }
    return type;
}

}  // namespace

XClipboardReader::~XClipboardReader() {
    if (display_ != nullptr) {
        Display* display = static_cast<Display*>(display_);
        XDestroyWindow(display, window_);
        XCloseDisplay(display);
    }
}

bool XClipboardReader::Open() {
    if (display_ == nullptr && !failed_) {
        Display* display = XOpenDisplay(nullptr);
        failed_ = display == nullptr;
        if (display != nullptr) {
            window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
            XSelectInput(display, window_, PropertyChangeMask);
            display_ = display;
        }
    }
    return display_ != nullptr;
}

std::optional<std::string> XClipboardReader::Read(std::size_t limit,
                                                  const std::function<void()>& whileWaiting) {
    if (!Open()) {
        return std::nullopt;
    }
    Display* display = static_cast<Display*>(display_);
    const Window window = window_;
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom incremental = XInternAtom(display, "INCR", False);
    const Atom property = XInternAtom(display, "PEVROLD_CLIPBOARD", False);
    if (XGetSelectionOwner(display, clipboard) == None) {
        return std::string();
    }
    XDeleteProperty(display, window, property);
    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
    XFlush(display);
    XEvent event;
    const bool answered = WaitFor(
        display,
        [&](const XEvent& e) {
            return e.type == SelectionNotify && e.xselection.requestor == window;
        },
        whileWaiting, event);
    if (!answered || event.xselection.property == None) {
        return std::string();
    }
    std::string piece;
    const Atom type = TakeProperty(display, window, property, piece);
    if (type != incremental) {
        if (type != utf8 && type != XA_STRING) {
            return std::string();
        }
        piece.resize(std::min(piece.size(), limit));
        return piece;
    }
    // Pieces follow, each as a new value of the property, until an empty one. All are taken, so
    // that the owner finishes; what lies beyond the limit is dropped.
    std::string text;
    for (;;) {
        const bool more = WaitFor(
            display,
            [&](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.window == window &&
                       e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
            },
            whileWaiting, event);
        if (!more) {
            return std::string();
        }
        TakeProperty(display, window, property, piece);
        if (piece.empty()) {
            return text;
        }
        text.append(piece, 0, std::min(piece.size(), limit - std::min(limit, text.size())));
    }
}

}  // namespace pevrold::platform::sdl
