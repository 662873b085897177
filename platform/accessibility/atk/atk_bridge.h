// The ATK bridge: the accessible tree (platform/accessibility/accessible_tree.h) offered to screen
// readers through ATK and atk-bridge over AT-SPI, and the window system's changes sent to them as
// ATK signals. Only this folder includes ATK, atk-bridge and GLib; what a display needs of it is
// here, in the window system's own terms.
//
// The bridge lives on the thread that runs the windows. It never blocks the program: the address
// of the accessibility bus is looked up asynchronously, with a short limit, and without a session
// bus it is not looked up at all. While it looks up the address and while it runs, GLib's default
// main context must be served by the display's wait: PrepareMainContext adds GLib's descriptors
// and limit to the wait's poll() and DispatchMainContext runs what became ready.
#pragma once

#include <poll.h>

#include <string>
#include <vector>

namespace pevrold::platform::accessibility::atk {

// Environment variable: when set to 1 the bridge is never started (as for every ATK program).
inline constexpr char kNoBridge[] = "NO_AT_BRIDGE";

enum class BridgeState {
    Off,        // never started, turned off, or nothing to connect to
    LookingUp,  // waiting for the accessibility bus's address
    Running,    // registered on the accessibility bus
};

// Starts the bridge. addressFromDisplay: the accessibility bus's address the display read from
// the desktop (on X, the AT_SPI_BUS property of the root window), or "". Without it the address
// is asked of the session bus, without blocking; without a session bus the bridge stays off.
// Does nothing when the bridge was started before.
void StartBridge(const std::string& addressFromDisplay);
BridgeState TheBridgeState();
// Whether the display's wait must serve GLib's main context.
inline bool BridgeNeedsMainContext() {
    return TheBridgeState() != BridgeState::Off;
}
// Ends the bridge: the program's objects leave the bus. Called before the windows go.
void StopBridge();

// GLib's default main context in the display's one poll(): PrepareMainContext appends GLib's
// descriptors to fds and lowers *timeoutMs (negative: none) to GLib's next deadline; after the
// poll, DispatchMainContext reads back the descriptors from the same place and runs what is
// ready. Returns whether anything ran. Every Prepare must be followed by one Dispatch.
void PrepareMainContext(std::vector<pollfd>& fds, int* timeoutMs);
bool DispatchMainContext(const std::vector<pollfd>& fds);

// A key as the bridge's key listeners (a screen reader's key watchers) take it.
struct KeyEvent {
    bool press = true;
    unsigned modifiers = 0;  // X's modifier mask (ShiftMask 1, ControlMask 4, Mod1Mask 8)
    unsigned keysym = 0;     // the X key symbol
    unsigned keycode = 0;    // the X key code
    std::string text;        // UTF-8: what the key types, or its name for a key that types none
    unsigned timestamp = 0;  // milliseconds
};

// Offers a host key to the key listeners before it becomes window-system input. True: a listener
// consumed it, and the window system must not see it.
bool OfferKey(const KeyEvent& key);

}  // namespace pevrold::platform::accessibility::atk
