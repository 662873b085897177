// The accessibility bridge as a desktop display serves it: offered by the program, decided once
// the first frame is on the screen (so that nothing of it delays what the user sees), asked of the
// desktop through the probe, and loaded (never unloaded) when a screen reader wants it. Its
// descriptors (the probe's socket while it asks, GLib's while the bridge runs) join the display's
// one poll(), and keys go to the bridge's listeners before the window system.
#pragma once

#include <poll.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/accessibility/atk/bridge_module.h"
#include "platform/display/common/accessibility_probe.h"

namespace pevrold::platform::display {

class ScreenReaderSupport {
  public:
    ScreenReaderSupport() = default;
    ~ScreenReaderSupport();
    ScreenReaderSupport(const ScreenReaderSupport&) = delete;
    ScreenReaderSupport& operator=(const ScreenReaderSupport&) = delete;

    // The program offers its windows to screen readers (DesktopDisplay::OfferAccessibility).
    void Offer() { offered_ = true; }

    // Called at each wait once the first frame is shown: decides at the first call, then starts
    // the bridge when the probe has found a screen reader that wants it. displayBus gives the
    // accessibility bus the display itself names (the X root window's), asked only when the
    // bridge is asked for explicitly; "" lets the bridge look it up.
    void Step(const std::function<std::string()>& displayBus);

    // Adds the probe's and GLib's descriptors to a wait's, and lowers *timeoutMs to theirs.
    void AddPollFds(std::vector<pollfd>& fds, int* timeoutMs);
    // After the poll (ready: what it returned): serves what came. True when it handled something
    // the queue reader should look at again.
    bool Dispatch(const std::vector<pollfd>& fds, int ready);

    // Stops the bridge, before the display's windows go.
    void Stop();

    // Whether the bridge runs, and keys are to be offered to it.
    bool Listening() const {
        return bridge_ != nullptr && bridge_->state() == accessibility::atk::BridgeState::Running;
    }
    // A key offered to the bridge's key listeners; true when one consumed it.
    bool OfferKey(const accessibility::atk::KeyEvent& key);

  private:
    void Start(const std::string& address);

    bool offered_ = false;
    bool decided_ = false;
    std::unique_ptr<AccessibilityProbe> probe_;
    const accessibility::atk::BridgeModule* bridge_ = nullptr;
    std::size_t probeAt_ = 0;  // the probe's descriptor in the last wait's, 0: none
    bool glib_ = false;        // GLib's descriptors were in the last wait's
};

}  // namespace pevrold::platform::display
