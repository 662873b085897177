// The X display, on XCB alone: each visible top-level window is an undecorated X window (the
// frame draws its own title bar), host input becomes window-system input, and the server's
// clipboard, bell, screen and the desktop's scale serve the window system.
//
// The display lives on the thread that runs the message queue: all its work is done in the queue
// reader's input wait. There it brings the X windows in line with the top-level windows (place,
// size, title, icon, hints, minimised state, pointer shape), copies what was painted since the
// last wait, then sleeps in one poll() until the server, another thread (through an event
// descriptor), a signal, a deadline or, while the accessibility bridge runs, GLib has something.
// Nothing polls on a timer: an idle program stays asleep.
//
// What the first frame does not need waits for its first use: the keymap for the first key, the
// compose table for the first dead key, cursor themes for the first pointer other than the arrow,
// the clipboard's window for the first copy or paste, and the accessibility bridge for a screen
// reader that asks for it.
#pragma once

#include <memory>
#include <string>

#include "platform/display/desktop_display.h"

namespace pevrold::platform {

namespace x11 {
class Host;
}

class X11Display : public DesktopDisplay {
  public:
    // Opens the X display DISPLAY names and installs it; null, with a one-line reason (what
    // stands in the way, in words a user can act on), when it cannot.
    static std::unique_ptr<X11Display> Open(std::string* error);
    ~X11Display() override;

    // After the first frame, loads the accessibility bridge when a screen reader asks for it
    // (the desktop's org.a11y.Status, watched while the program runs), or when it is asked for
    // explicitly; NO_AT_BRIDGE=1 keeps it off.
    void OfferAccessibility() override;

  private:
    explicit X11Display(std::unique_ptr<x11::Host> host);
    std::unique_ptr<x11::Host> host_;
};

}  // namespace pevrold::platform
