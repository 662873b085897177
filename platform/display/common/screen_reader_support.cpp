/*
 * Runs screen reader support from the display's wait loop. Step decides once whether to start the
 * bridge, either directly or after the probe's answer; AddPollFds adds descriptors before the poll
 * and Dispatch serves them after it. These two share probeAt_ and glib_, so Dispatch must get the
 * same vector that the last AddPollFds filled.
 */
#include "platform/display/common/screen_reader_support.h"

#include <cerrno>
#include <cstdio>

#include "platform/display/common/program_modules.h"

namespace pevrold::platform::display {

ScreenReaderSupport::~ScreenReaderSupport() {
    Stop();
}

void ScreenReaderSupport::Stop() {
    // Clearing the pointer lets Stop run twice, as when the destructor follows an explicit call.
    if (bridge_ != nullptr) {
        bridge_->stop();
        bridge_ = nullptr;
    }
    probe_.reset();
}

void ScreenReaderSupport::Step(const std::function<std::string()>& displayBus) {
    if (!offered_) {
        return;
    }
    if (!decided_) {
        // Set before the choice is acted on, so a failed start is not tried again at the next
        // wait.
        decided_ = true;
        switch (ChooseAccessibility()) {
            case AccessibilityChoice::Off:
                return;
            case AccessibilityChoice::On:
                Start(displayBus());
                return;
            case AccessibilityChoice::AskTheDesktop:
                probe_ = std::make_unique<AccessibilityProbe>();
                if (!probe_->Start()) {
                    probe_.reset();  // no session bus: no screen reader can ask
                }
                return;
        }
    }
    if (probe_ != nullptr && bridge_ == nullptr && probe_->Wanted() &&
        !probe_->AccessibilityBusAddress().empty()) {
        Start(probe_->AccessibilityBusAddress());
        // Released only after Start returns, since the address passed by reference may belong to
        // the probe.
        probe_.reset();
    }
}

void ScreenReaderSupport::Start(const std::string& address) {
    std::string error;
    bridge_ = LoadBridgeModule(&error);
    if (bridge_ == nullptr) {
        std::fprintf(stderr, "%s: no screen reader support: %s\n", program_invocation_short_name,
                     error.c_str());
        return;
    }
    bridge_->start(address);
}

void ScreenReaderSupport::AddPollFds(std::vector<pollfd>& fds, int* timeoutMs) {
    probeAt_ = 0;
    if (probe_ != nullptr && !probe_->Finished()) {
        // Index 0 means no probe, so the caller's own descriptors must already be in fds.
        probeAt_ = fds.size();
        fds.push_back(probe_->PollFd());
        const int probeTimeout = probe_->TimeoutMs();
        // A negative timeout waits without limit, so both -1 and 500 become 200 when the probe
        // asks for 200.
        if (probeTimeout >= 0 && (*timeoutMs < 0 || probeTimeout < *timeoutMs)) {
            *timeoutMs = probeTimeout;
        }
    }
    glib_ = bridge_ != nullptr && bridge_->state() != accessibility::atk::BridgeState::Off;
    if (glib_) {
        bridge_->prepareMainContext(fds, timeoutMs);
    }
}

bool ScreenReaderSupport::Dispatch(const std::vector<pollfd>& fds, int ready) {
    bool handled = false;
    if (probeAt_ != 0 && probe_ != nullptr) {
        // The probe is called after a timeout too, with no events; revents counts only when poll
        // reported something.
        probe_->Dispatch(ready > 0 ? fds[probeAt_].revents : 0);
        handled = true;
    }
    if (glib_ && bridge_->dispatchMainContext(fds)) {
        handled = true;
    }
    return handled;
}

bool ScreenReaderSupport::OfferKey(const accessibility::atk::KeyEvent& key) {
    if (bridge_ == nullptr || bridge_->state() != accessibility::atk::BridgeState::Running) {
        return false;
    }
    return bridge_->offerKey(key);
}

}  // namespace pevrold::platform::display
