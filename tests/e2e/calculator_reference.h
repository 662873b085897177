// What the end-to-end runs of the calculator share: the steps a person takes, given to the
// program on a desktop through xdotool and to the same program run headless in the test's own
// process, whose rendering and answers are the reference the desktop run is checked against; and
// the comparison of pictures, whole or found inside a screenshot.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/display/image.h"
#include "platform/pm.h"
#include "tests/e2e/image_compare.h"

namespace pevrold::e2e {

// The virtual screen of every run: the headless one and the X display's.
inline constexpr LONG kScreenWidth = 1024;
inline constexpr LONG kScreenHeight = 768;

// One thing a person does, given to the headless run as script and to the program on a desktop
// through xdotool, so that both see the same input in the same order.
struct Step {
    enum Kind {
        kKey,
        kText,
        kClick,          // in the middle of a control of the main window
        kClickMenuItem,  // in the middle of an item of the main window's open system menu
        kClickAt,        // at a pixel of the main window
    } kind;
    std::string x;  // xdotool: the key's name ("shift+End") or the text typed; names the step
    USHORT vk = 0;  // headless: the virtual key, or 0 for a character key
    USHORT modifiers = 0;
    std::string text;    // headless: the characters typed
    ULONG control = 0;   // clicked in its middle: a control of the client or of the frame, or an
                         // item of the system menu
    POINTL point{0, 0};  // clicked at, as a pixel of the main window (rows from its top)
    // After the step the host clipboard must hold this text (the step copied it); empty: no check.
    std::string copied;
    // After the step the window must have this size ("1024x768"); empty: no check.
    std::string size;
    // Not empty: after the step the program's windows are captured under this name (Shot).
    std::string shot;
};

Step Key(const char* x, USHORT vk, USHORT modifiers = 0);
// A character key held with Ctrl or Alt: no text, the command character only.
Step Chord(const char* x, char ch, USHORT modifiers);
Step Text(const char* text);
// A control of the main window's client, or of its frame (FID_SYSMENU, the system menu's button).
Step Click(ULONG control);
// An item of the main window's system menu while it is open (SC_CLOSE, kIdDistributionWindow...).
Step ClickMenuItem(ULONG item, const char* name);
// A pixel of the main window, rows counted from its top.
Step ClickAt(POINTL pixel, const char* name);
// Ctrl+C, after which the clipboard must hold the text.
Step CopyExpecting(std::string text);
// Space, which presses the button that has the focus.
Step Space();
// The step, and after it the program's windows captured under the name.
Step Shooting(Step step, std::string shot);

// A rectangle of pels, from its top-left corner, rows counted downwards.
struct Box {
    LONG x = 0;
    LONG y = 0;
    LONG cx = 0;
    LONG cy = 0;
    bool Contains(LONG px, LONG py) const {
        return px >= x && px < x + cx && py >= y && py < y + cy;
    }
};

// A top-level window of the program, as it was shown.
struct Shown {
    std::string name;  // "main", "system menu", "About", "Distribution", or the window's title
    platform::Image image;
    POINTL offset{0, 0};  // its top-left corner from the main window's, rows counted downwards
    // Where its controls are (the children of the window, and of its client), by identifier.
    std::map<ULONG, Box> controls;
};

// The program's visible windows after a step.
struct Shot {
    Shown main;
    std::vector<Shown> others;
    // The window of that name, or null.
    const Shown* Find(const std::string& name) const;
};

// The headless run of the same steps, and what the desktop run is checked against.
struct Reference {
    std::map<ULONG, POINTL> centres;    // the middle of each control clicked, as a window pixel
    std::map<ULONG, POINTL> menuItems;  // the middle of each menu item clicked, as a window pixel
    platform::Image image;              // the main window after the last step
    std::string result;                 // the result field's text then
    std::string value;                  // the value field's text then
    std::string clipboard;
    std::vector<std::string> copied;  // the clipboard after each step that expects a text
    std::map<std::string, Shot> shots;
    POINTL minimize{0, 0};  // the middle of the minimise button, as a window pixel
    int exitCode = -1;
};

struct HeadlessOptions {
    double scale = 1.0;  // the display's scale, as PEVROLD_SCALE or the desktop's gives it
    // The host decides where windows go, as a Wayland compositor does: the system menu greys
    // Move and Size.
    bool hostPlacesWindows = false;
    // What the host's clipboard holds when the program starts.
    std::string clipboard;
};

// Runs the program headless on a screen of the virtual display's size through the steps, then
// closes it with Alt+F4. The controls' places are taken from the loaded window, so a change of
// the layout moves the desktop run's clicks with it.
Reference RunHeadless(std::span<const Step> steps, const HeadlessOptions& options = {});

// A private directory (mode 0700) under TMPDIR, removed at the end of the scope.
class TemporaryDirectory {
  public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace pevrold::e2e
