#include "platform/display/headless.h"

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "platform/dialogs/dialogs.h"
#include "platform/wm/input.h"
#include "platform/wm/wm.h"
#include "platform/wm/work_area.h"

namespace pevrold::platform {
namespace {

constexpr int kQuitsBeforeAbort = 3;

// The virtual key of a character that has one of its own.
USHORT VirtualKeyOf(unsigned char ch) {
    switch (ch) {
        case ' ':
            return VK_SPACE;
        case '\r':
        case '\n':
            return VK_NEWLINE;
        case '\t':
            return VK_TAB;
        case '\b':
            return VK_BACKSPACE;
        case 0x1B:
            return VK_ESC;
        default:
            return 0;
    }
}

}  // namespace

HeadlessDisplay::HeadlessDisplay(LONG cx, LONG cy) : cx_(cx), cy_(cy) {
    WinSetSysValue(HWND_DESKTOP, SV_CXSCREEN, cx);
    WinSetSysValue(HWND_DESKTOP, SV_CYSCREEN, cy);
    wm::SetWorkArea(RECTL{0, 0, 0, 0});  // the whole virtual screen
    previous_ = InstallDisplayHost(this);
    SetMessageBoxObserver([this](const MessageBoxRecord& record) {
        for (MessageBoxRecord& known : boxes_) {
            if (known.hwnd == record.hwnd && known.result == MBID_ERROR) {
                known = record;  // the answer to a box already recorded
                return;
            }
        }
        boxes_.push_back(record);
    });
}

HeadlessDisplay::~HeadlessDisplay() {
    InstallDisplayHost(previous_);
    SetMessageBoxObserver(nullptr);
}

Image HeadlessDisplay::Capture(HWND hwnd) const {
    if (hwnd == 0) {
        return CaptureScreen(cx_, cy_);
    }
    Image window;
    CaptureWindow(hwnd, window);
    return window;
}

bool HeadlessDisplay::SavePng(const std::string& path, HWND hwnd) const {
    return WritePng(path, Capture(hwnd));
}

void HeadlessDisplay::SetHostClipboard(std::string utf8) {
    std::lock_guard<std::mutex> lock(clipboardLock_);
    clipboard_ = std::move(utf8);
}

std::string HeadlessDisplay::HostClipboard() const {
    std::lock_guard<std::mutex> lock(clipboardLock_);
    return clipboard_;
}

bool HeadlessDisplay::SetClipboardText(const std::string& text) {
    SetHostClipboard(text);
    return true;
}

std::optional<std::string> HeadlessDisplay::ClipboardText() {
    return HostClipboard();
}

void HeadlessDisplay::Key(USHORT vk, USHORT modifiers) {
    script_.push_back(Step{[vk, modifiers] {
        PostKey(KC_VIRTUALKEY | modifiers, 1, 0, 0, vk);
        PostKey(KC_VIRTUALKEY | KC_KEYUP | KC_PREVDOWN | modifiers, 1, 0, 0, vk);
    }});
}

void HeadlessDisplay::Type(const std::string& text, USHORT modifiers) {
    for (unsigned char ch : text) {
        script_.push_back(Step{[ch, modifiers] {
            const USHORT vk = VirtualKeyOf(ch);
            const USHORT flags = KC_CHAR | (vk != 0 ? KC_VIRTUALKEY : 0) | modifiers;
            PostKey(flags, 1, 0, ch, vk);
            PostKey(flags | KC_KEYUP | KC_PREVDOWN, 1, 0, ch, vk);
        }});
    }
}

// Each mouse event is a step of its own: its window is chosen when it is posted, so a release
// must wait until the press has been handled (and has perhaps captured the pointer).
void HeadlessDisplay::Click(LONG x, LONG y) {
    script_.push_back(Step{[x, y] { PostPointerMove(x, y, 0); }});
    script_.push_back(Step{[x, y] { PostButton(1, true, x, y, 0); }});
    script_.push_back(Step{[x, y] { PostButton(1, false, x, y, 0); }});
}

void HeadlessDisplay::Press(LONG x, LONG y) {
    script_.push_back(Step{[x, y] { PostButton(1, true, x, y, 0); }});
}

void HeadlessDisplay::Release(LONG x, LONG y) {
    script_.push_back(Step{[x, y] { PostButton(1, false, x, y, 0); }});
}

void HeadlessDisplay::MoveTo(LONG x, LONG y) {
    script_.push_back(Step{[x, y] { PostPointerMove(x, y, 0); }});
}

void HeadlessDisplay::Wheel(LONG x, LONG y, LONG notches) {
    script_.push_back(Step{[x, y, notches] { PostWheel(x, y, notches); }});
}

void HeadlessDisplay::Do(std::function<void()> action) {
    script_.push_back(Step{std::move(action)});
}

void HeadlessDisplay::Pause(std::chrono::milliseconds duration) {
    script_.push_back(Step{nullptr, duration});
}

// Time does not pass on the virtual screen: a timer's wait is not honoured while input is left,
// except in a pause, which sleeps until the next timer is due or the pause is over.
bool HeadlessDisplay::Pausing(const Step& step, long timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    if (!pauseEnds_) {
        pauseEnds_ = now + step.pause;
    }
    if (now >= *pauseEnds_) {
        pauseEnds_.reset();
        return false;
    }
    auto sleep = std::chrono::duration_cast<std::chrono::milliseconds>(*pauseEnds_ - now);
    if (timeoutMs >= 0) {
        sleep = std::min(sleep, std::chrono::milliseconds(timeoutMs));
    }
    std::this_thread::sleep_for(sleep);
    return true;
}

bool HeadlessDisplay::WaitForInput(long timeoutMs) {
    while (!script_.empty() && !script_.front().action) {
        idleQuits_ = 0;
        if (Pausing(script_.front(), timeoutMs)) {
            return false;  // the reader looks for due timers, then waits again
        }
        script_.pop_front();
    }
    if (!script_.empty()) {
        auto next = std::move(script_.front().action);
        script_.pop_front();
        idleQuits_ = 0;
        next();
        return true;
    }
    if (idleQuits_ >= kQuitsBeforeAbort) {
        std::fprintf(stderr,
                     "headless display: the program still waits for input after its script ended "
                     "and %d WM_QUIT messages\n",
                     idleQuits_);
        std::abort();
    }
    ++idleQuits_;
    ++quitsPosted_;
    WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, nullptr, nullptr);
    return true;
}

}  // namespace pevrold::platform
