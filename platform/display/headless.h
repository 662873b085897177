// The headless display: a virtual screen and scripted input, for tests and for rendering without
// a host window.
//
// Input is given as a script before (or while) the program runs. Whenever a queue reader finds
// its queue empty, the next event of the script is turned into messages through the same path a
// real display uses, so each key goes to the window that has the focus at that moment. Time does
// not pass on the virtual screen while input is left, except in the script's pauses. When the
// script has ended and the program still waits, WM_QUIT is posted (a few times in a row, for
// loops that refuse one); a program that goes on waiting after that is a failing test, and the
// process is aborted with a message rather than left hanging. More script given later starts the
// count again.
//
// It has a clipboard of its own that stands for the host's: it holds UTF-8, as a desktop's does,
// and a test puts on it what another program copied.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/display_host.h"
#include "platform/base/types.h"
#include "platform/dialogs/message_box_log.h"
#include "platform/display/image.h"

namespace pevrold::platform {

class HeadlessDisplay : public DisplayHost {
  public:
    // Installs the display with a screen of cx by cy pels; the destructor removes it.
    explicit HeadlessDisplay(LONG cx = 1024, LONG cy = 768);
    ~HeadlessDisplay() override;
    HeadlessDisplay(const HeadlessDisplay&) = delete;
    HeadlessDisplay& operator=(const HeadlessDisplay&) = delete;

    // A virtual key pressed and released, with KC_SHIFT, KC_CTRL or KC_ALT in modifiers.
    void Key(USHORT vk, USHORT modifiers = 0);
    // Characters typed (code page 850), each pressed and released.
    void Type(const std::string& text, USHORT modifiers = 0);
    // Button 1 pressed and released at a desktop point (origin lower left).
    void Click(LONG x, LONG y);
    // Button 1 pressed, or released, at a desktop point.
    void Press(LONG x, LONG y);
    void Release(LONG x, LONG y);
    void MoveTo(LONG x, LONG y);
    // The wheel turned with the pointer at a desktop point: notches away from the user when
    // positive, towards when negative.
    void Wheel(LONG x, LONG y, LONG notches);
    // Runs an action of the test's own at this point of the script.
    void Do(std::function<void()> action);
    // Lets real time pass at this point of the script: for that long no input comes, and the
    // program's timers are honoured (a button held down repeats meanwhile).
    void Pause(std::chrono::milliseconds duration);

    // The host's clipboard, in UTF-8: what another program copied, or what this one did.
    void SetHostClipboard(std::string utf8);
    std::string HostClipboard() const;

    bool ScriptEnded() const { return script_.empty(); }
    // Every message box shown while the display was installed, with its answer.
    const std::vector<MessageBoxRecord>& MessageBoxes() const { return boxes_; }
    // How many times WM_QUIT was posted because the script had ended.
    int QuitsPosted() const { return quitsPosted_; }

    // The virtual screen, or one top-level window (hwnd not 0), as painted so far. Painting is
    // done whenever the queue has nothing else, so a capture from a script action or after the
    // loop shows everything that was invalid.
    Image Capture(HWND hwnd = 0) const;
    bool SavePng(const std::string& path, HWND hwnd = 0) const;

  private:
    // An action, or with none a pause of the given length.
    struct Step {
        std::function<void()> action;
        std::chrono::milliseconds pause{0};
    };

    bool WaitForInput(long timeoutMs) override;
    bool Pausing(const Step& step, long timeoutMs);
    bool SetClipboardText(const std::string& text) override;
    std::optional<std::string> ClipboardText() override;

    LONG cx_;
    LONG cy_;
    std::deque<Step> script_;
    std::optional<std::chrono::steady_clock::time_point> pauseEnds_;
    int quitsPosted_ = 0;
    int idleQuits_ = 0;  // posted since the script last gave input
    std::vector<MessageBoxRecord> boxes_;
    mutable std::mutex clipboardLock_;  // a program may copy from any of its threads
    std::string clipboard_;
    DisplayHost* previous_ = nullptr;  // put back when this display goes
};

}  // namespace pevrold::platform
