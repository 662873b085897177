/*
 * Queues a whole session on a headless display and then runs the program through it, collecting
 * pictures, texts and click points in a Reference. RunHeadless adds its script with Do, Key and
 * Type before PevroldMain starts, so the lambdas run later, inside the program, in the order they
 * were added. They share the Reference and the frame position, which the first lambda fills for
 * those after it. Window coordinates count rows upwards from the bottom, recorded pixels downwards
 * from the top, and the helpers convert between the two.
 */
#include "tests/e2e/calculator_reference.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "calc/distribution_window.h"
#include "calc/main_window.h"
#include "calc/program.h"
#include "platform/controls/clipboard.h"
#include "platform/display/headless.h"
#include "platform/wm/display_scale.h"
#include "platform/wm/input.h"

namespace pevrold::e2e {
namespace {

using namespace pevrold::platform;

// A control of the main window's client, or else of its frame.
HWND Control(ULONG id) {
    const HWND child = WinWindowFromID(MainWindow().hwndClient, id);
    return child != 0 ? child : WinWindowFromID(MainWindow().hwnd, id);
}

std::string TextOf(ULONG id) {
    char text[64] = {};
    WinQueryWindowText(Control(id), sizeof text, text);
    return text;
}

// The headless display of a desktop whose host decides where windows go, as a Wayland
// compositor does.
class HostPlacedDisplay : public HeadlessDisplay {
  public:
    using HeadlessDisplay::HeadlessDisplay;
    bool HostPlacesWindows() const override { return true; }
};

// The popup of the main window's system menu while it is open, or 0.
HWND SystemMenuPopup() {
    const HWND button = WinWindowFromID(MainWindow().hwnd, FID_SYSMENU);
    HWND popup = 0;
    const HENUM windows = WinBeginEnumWindows(HWND_DESKTOP);
    while (const HWND top = WinGetNextWindow(windows)) {
        // Without the test for button, a frame lacking FID_SYSMENU would match a visible window
        // that has no owner, since both handles are 0. The loop runs on after a match, and popup
        // == 0 keeps the first.
        if (popup == 0 && button != 0 && WinIsWindowVisible(top) &&
            WinQueryWindow(top, QW_OWNER) == button) {
            popup = top;
        }
    }
    WinEndEnumWindows(windows);
    return popup;
}

// A point of a window as a pixel of the main window (rows from its top).
POINTL MainWindowPixel(HWND window, POINTL point) {
    WinMapWindowPoints(window, HWND_DESKTOP, &point, 1);
    SWP frame{};
    WinQueryWindowPos(MainWindow().hwnd, &frame);
    // The top row is frame.y + frame.cy - 1: with frame.y 100 and cy 300, desktop row 399 becomes
    // 0 and row 100 becomes 299. RunHeadless applies the formula backwards when it clicks.
    return POINTL{point.x - frame.x, frame.y + frame.cy - 1 - point.y};
}

// The children of a window that have an identifier, and those of its client, as boxes of the
// top-level window.
void AddControls(HWND top, HWND parent, Shown& shown) {
    SWP topSwp{};
    WinQueryWindowPos(top, &topSwp);
    const HENUM children = WinBeginEnumWindows(parent);
    while (const HWND child = WinGetNextWindow(children)) {
        const USHORT id = WinQueryWindowUShort(child, QWS_ID);
        SWP swp{};
        WinQueryWindowPos(child, &swp);
        // The edge above the child's top row, not a pel in it, so the subtraction below has no -
        // 1: a child with y 270 and cy 20 directly in a window 300 high has its edge at 290 and
        // gets box row 10.
        POINTL corner{0, swp.cy};
        WinMapWindowPoints(child, top, &corner, 1);
        shown.controls[id] = Box{corner.x, topSwp.cy - corner.y, swp.cx, swp.cy};
        if (id == FID_CLIENT) {
            AddControls(top, child, shown);
        }
    }
    WinEndEnumWindows(children);
}

// The program's visible windows now.
Shot TakeShot(const HeadlessDisplay& display) {
    Shot shot;
    shot.main.name = "main";
    shot.main.image = display.Capture(MainWindow().hwnd);
    AddControls(MainWindow().hwnd, MainWindow().hwnd, shot.main);
    SWP frame{};
    WinQueryWindowPos(MainWindow().hwnd, &frame);
    const HWND popup = SystemMenuPopup();
    const HENUM windows = WinBeginEnumWindows(HWND_DESKTOP);
    while (const HWND top = WinGetNextWindow(windows)) {
        if (top == MainWindow().hwnd || !WinIsWindowVisible(top)) {
            continue;
        }
        Shown shown;
        if (top == popup) {
            shown.name = "system menu";
        } else if (top == AboutBox().hwnd) {
            shown.name = "About";
        } else if (top == DistributionFrame()) {
            shown.name = "Distribution";
        } else {
            char title[128] = {};
            WinQueryWindowText(top, sizeof title, title);
            shown.name = title;
        }
        shown.image = display.Capture(top);
        SWP swp{};
        WinQueryWindowPos(top, &swp);
        // The distance between the two top edges: a main window with y 100 and cy 300 and a popup
        // with y 250 and cy 120 give 400 - 370, so the popup begins 30 rows lower.
        shown.offset = POINTL{swp.x - frame.x, (frame.y + frame.cy) - (swp.y + swp.cy)};
        AddControls(top, top, shown);
        shot.others.push_back(std::move(shown));
    }
    WinEndEnumWindows(windows);
    return shot;
}

}  // namespace

Step Key(const char* x, USHORT vk, USHORT modifiers) {
    return Step{.kind = Step::kKey, .x = x, .vk = vk, .modifiers = modifiers};
}

// vk stays 0, which makes RunHeadless send the character through Type with the modifiers instead
// of through Key.
Step Chord(const char* x, char ch, USHORT modifiers) {
    return Step{.kind = Step::kKey, .x = x, .modifiers = modifiers, .text = std::string(1, ch)};
}

Step Text(const char* text) {
    return Step{.kind = Step::kText, .x = text, .text = text};
}

Step Click(ULONG control) {
    return Step{
        .kind = Step::kClick, .x = "click on " + std::to_string(control), .control = control};
}

Step ClickMenuItem(ULONG item, const char* name) {
    return Step{.kind = Step::kClickMenuItem,
                .x = std::string("click on the menu item ") + name,
                .control = item};
}

Step ClickAt(POINTL pixel, const char* name) {
    return Step{.kind = Step::kClickAt, .x = std::string("click on ") + name, .point = pixel};
}

Step CopyExpecting(std::string text) {
    Step step = Chord("ctrl+c", 'c', KC_CTRL);
    step.copied = std::move(text);
    return step;
}

Step Space() {
    return Step{.kind = Step::kKey, .x = "space", .text = " "};
}

Step Shooting(Step step, std::string shot) {
    step.shot = std::move(shot);
    return step;
}

// The main window is not searched, only the others; the first match wins, and the pointer is good
// while others stays unchanged.
const Shown* Shot::Find(const std::string& name) const {
    for (const Shown& shown : others) {
        if (shown.name == name) {
            return &shown;
        }
    }
    return nullptr;
}

Reference RunHeadless(std::span<const Step> steps, const HeadlessOptions& options) {
    Reference reference;
    // Set before the display and the program exist, and put back to 1.0 at the end so that a later
    // run in the same process does not inherit this scale.
    wm::ApplyDisplayScale(options.scale);
    std::unique_ptr<HeadlessDisplay> owned =
        options.hostPlacesWindows ? std::make_unique<HostPlacedDisplay>(kScreenWidth, kScreenHeight)
                                  : std::make_unique<HeadlessDisplay>(kScreenWidth, kScreenHeight);
    HeadlessDisplay& display = *owned;
    if (!options.clipboard.empty()) {
        display.SetHostClipboard(options.clipboard);
    }
    SWP frame{};
    // The places are read once the window exists but before any step acts. Each kClick step gets
    // its entry here, so the at() lookup further down finds it.
    display.Do([&] {
        WinQueryWindowPos(MainWindow().hwnd, &frame);
        for (const Step& step : steps) {
            if (step.kind != Step::kClick) {
                continue;
            }
            const HWND control = Control(step.control);
            SWP swp{};
            WinQueryWindowPos(control, &swp);
            reference.centres[step.control] =
                MainWindowPixel(control, POINTL{swp.cx / 2, swp.cy / 2});
        }
        const HWND buttons = WinWindowFromID(MainWindow().hwnd, FID_MINMAX);
        RECTL button{};
        WinSendMsg(buttons, MM_QUERYITEMRECT, MPFROM2SHORT(SC_MINIMIZE, FALSE), &button);
        reference.minimize = MainWindowPixel(buttons, POINTL{(button.xLeft + button.xRight) / 2,
                                                             (button.yBottom + button.yTop) / 2});
    });
    // What the desktop displays post for a click: the pointer moved there, then button 1
    // pressed and released, each handled before the next. The point is a desktop point.
    auto click = [&](std::function<POINTL()> at) {
        // The function is copied into each lambda because click has returned before they run. It
        // is called anew for each coordinate of each event, so the point is worked out at the time
        // of the event.
        display.Do([at] { PostPointerMove(at().x, at().y, 0); });
        display.Do([at] { PostButton(1, true, at().x, at().y, 0); });
        display.Do([at] { PostButton(1, false, at().x, at().y, 0); });
    };
    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::kKey:
                if (step.vk != 0) {
                    display.Key(step.vk, step.modifiers);
                } else {
                    display.Type(step.text, step.modifiers);
                }
                break;
            case Step::kText:
                display.Type(step.text);
                break;
            case Step::kClick:
                click([&, id = step.control] {
                    const POINTL pixel = reference.centres.at(id);
                    return POINTL{frame.x + pixel.x, frame.y + frame.cy - 1 - pixel.y};
                });
                break;
            case Step::kClickAt:
                click([&, pixel = step.point] {
                    return POINTL{frame.x + pixel.x, frame.y + frame.cy - 1 - pixel.y};
                });
                break;
            case Step::kClickMenuItem: {
                // The item's middle where the open menu shows it now, kept for the desktop run.
                display.Do([&, id = step.control] {
                    RECTL item{};
                    const HWND popup = SystemMenuPopup();
                    if (popup == 0 || WinSendMsg(popup, MM_QUERYITEMRECT, MPFROM2SHORT(id, FALSE),
                                                 &item) == nullptr) {
                        return;
                    }
                    reference.menuItems[id] = MainWindowPixel(
                        popup,
                        POINTL{(item.xLeft + item.xRight) / 2, (item.yBottom + item.yTop) / 2});
                });
                click([&, id = step.control] {
                    const auto found = reference.menuItems.find(id);
                    // Nothing was stored if the menu was closed or lacked the item; then -1, -1
                    // puts the click one pel left of and above the main window.
                    const POINTL pixel =
                        found != reference.menuItems.end() ? found->second : POINTL{-1, -1};
                    // The position is read again instead of taken from frame, so the click follows
                    // a window that earlier steps have moved.
                    SWP now{};
                    WinQueryWindowPos(MainWindow().hwnd, &now);
                    return POINTL{now.x + pixel.x, now.y + now.cy - 1 - pixel.y};
                });
                break;
            }
        }
        // Queued behind the step's input, so the clipboard is read after it; copied gains one
        // entry per step that expects a text, in step order.
        if (!step.copied.empty()) {
            display.Do([&] { reference.copied.push_back(ClipboardText()); });
        }
        if (!step.shot.empty()) {
            display.Do([&, name = step.shot] { reference.shots[name] = TakeShot(display); });
        }
    }
    display.Do([&] {
        if (MainWindow().hwnd == 0) {
            return;  // the steps ended the program
        }
        reference.image = display.Capture(MainWindow().hwnd);
        reference.result = TextOf(kIdResult);
        reference.value = TextOf(kIdValue);
        reference.clipboard = ClipboardText();
    });
    // The closing key is queued after the last snapshot and before PevroldMain is entered, as the
    // script must be complete by then. If a step has already closed the program, the image and
    // texts stay empty.
    display.Key(VK_F4, KC_ALT);
    char name[] = "pevrold";
    char* argv[] = {name, nullptr};
    reference.exitCode = PevroldMain(1, argv);
    wm::ApplyDisplayScale(1.0);
    return reference;
}

TemporaryDirectory::TemporaryDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable string. On
    // failure path_ stays empty, which makes the destructor delete nothing.
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/pevrold-e2e-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

TemporaryDirectory::~TemporaryDirectory() {
    if (!path_.empty()) {
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing, which in a destructor
        // would end the process.
        std::filesystem::remove_all(path_, ec);
    }
}

}  // namespace pevrold::e2e
