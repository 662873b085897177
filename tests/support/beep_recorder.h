// Test support: a display that records DosBeep's tones and hands everything else to the display
// installed before it, if any, for as long as it lives.
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/display_host.h"

namespace pevrold::platform::testing {

class BeepRecorder : public DisplayHost {
  public:
    BeepRecorder() : previous_(InstallDisplayHost(this)) {}
    ~BeepRecorder() override { InstallDisplayHost(previous_); }
    BeepRecorder(const BeepRecorder&) = delete;
    BeepRecorder& operator=(const BeepRecorder&) = delete;

    // Frequency and duration of each beep, in order.
    const std::vector<std::pair<ULONG, ULONG>>& Beeps() const { return beeps_; }

    void Beep(ULONG frequency, ULONG duration) override {
        beeps_.emplace_back(frequency, duration);
    }
    bool WaitForInput(long timeoutMs) override {
        if (previous_ != nullptr) {
            return previous_->WaitForInput(timeoutMs);
        }
        // Alone, a short nap: the queue reader looks again for posts from other threads.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(timeoutMs < 0 ? 10 : std::min(timeoutMs, 10L)));
        return false;
    }
    void WakeInputWait() override {
        if (previous_ != nullptr) {
            previous_->WakeInputWait();
        }
    }
    bool SetClipboardText(const std::string& text) override {
        return previous_ != nullptr && previous_->SetClipboardText(text);
    }
    std::optional<std::string> ClipboardText() override {
        return previous_ != nullptr ? previous_->ClipboardText() : std::nullopt;
    }

  private:
    DisplayHost* previous_;
    std::vector<std::pair<ULONG, ULONG>> beeps_;
};

}  // namespace pevrold::platform::testing
