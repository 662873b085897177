// What a display gives the window system: the wait for host input, the host's clipboard and its
// sound. Each display (X, Wayland, headless, a test's double) implements this one class and
// installs itself while it runs. The surfaces it shows it reads from the graphics (gpi/surfaces.h)
// and the input it gets it posts through the window manager (wm/input.h); neither needs a hook.
//
// The contract lives at the bottom of the stand-in because every layer calls it: the window
// manager waits, the controls use the clipboard, the control program beeps.
#pragma once

#include <optional>
#include <string>

#include "platform/base/types.h"

namespace pevrold::platform {

class DisplayHost {
  public:
    virtual ~DisplayHost() = default;

    // Waits up to timeoutMs (negative: without limit) for host input and posts it; returns whether
    // anything was posted. Called on the thread that reads its queue, without any lock of the
    // window manager held.
    virtual bool WaitForInput(long timeoutMs) = 0;

    // Ends a WaitForInput early. Called when another thread posts to a queue, invalidates a window
    // of it or starts a timer, possibly under the window manager's lock: it must only signal the
    // host, never call back into the window system. By default nothing: the wait ends by itself.
    virtual void WakeInputWait() {}

    // The host's text clipboard, in UTF-8 as the host holds it: the window system converts it to
    // and from its code page in one place (controls/clipboard.h), by the same rules for every
    // display. False, or no text: the host has none, and the window system keeps the clipboard in
    // memory.
    virtual bool SetClipboardText(const std::string& text) {
        (void)text;
        return false;
    }
    virtual std::optional<std::string> ClipboardText() { return std::nullopt; }

    // Whether the host decides where top-level windows go and how large they are, as a Wayland
    // compositor does: the window system then neither moves nor sizes them from the keyboard, and
    // the system menu greys Move and Size. By default the window system places them.
    virtual bool HostPlacesWindows() const { return false; }

    // Sounds DosBeep's tone; by default silent.
    virtual void Beep(ULONG frequency, ULONG duration) {
        (void)frequency;
        (void)duration;
    }
};

// Installs the display (null: none; readers then wait only for posts from other threads) and
// returns the one installed before, which the caller puts back when it goes.
DisplayHost* InstallDisplayHost(DisplayHost* host);

// The installed display, or null.
DisplayHost* TheDisplayHost();

}  // namespace pevrold::platform
