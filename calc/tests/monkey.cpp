// A monkey at the keyboard and mouse: the real program, on the headless display, driven by a long
// seeded stream of random keys, typed texts, clicks and pastes. After every step of every event
// the window must still agree with itself:
// - exactly one radio button is marked;
// - each d.o.f. field reads, blanks around aside, the plain decimal text of 1 to 999 (a rejected
//   text is put back within the change that brought it, so there is no pending edit to allow);
// - the result is ComputeTypeIError of the marked distribution, the value field's text read as
//   the calculator reads it (Decimal, AsDouble), both d.o.f. and the check box; it may be empty
//   only while it has been empty since the start;
// - the calculator's state is what the window shows;
// - with the About box closed, the framework records and image uses are those of the first step;
// - while the distribution window is open, its text is what the calculator's question gives and
//   its exact p agrees with the exact tail of that question;
// - the keyboard is never in a window that cannot take it (disabled, or in a disabled window), and
//   when the help window closes it goes to a window that can.
// Besides the main window the monkey works every window the program has: the help (F1), the
// distribution window (F2), the About box, the system menus and each of their items (from
// Alt+Space, F10 or Alt alone), Alt+F6 from window to window, and any window closed in any order.
// An event that means no change (see IsNeutral) must leave the window's question and result as
// they were. When the program ends (Alt+F4, Exit, Enter on the default button, the system menu's
// Close) it is started again and the stream goes on; after each run no window, framework record
// or image use is left over and no message box was shown.
#include "calc/tests/monkey.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

#include "calc/calculator_model.h"
#include "calc/distribution_view.h"
#include "calc/distribution_window.h"
#include "calc/main_window.h"
#include "calc/program.h"
#include "decimal/decimal.h"
#include "gui/app/image.h"
#include "gui/app/lock_guard.h"
#include "gui/app/window_record.h"
#include "platform/controls/clipboard.h"
#include "platform/display/headless.h"
#include "platform/wm/input.h"
#include "stats/exact_tails.h"
#include "tests/support/top_level_windows.h"

namespace pevrold::monkey {
namespace {

using namespace pevrold::platform;

using pevrold::testing::TopLevelWindowCount;

// How the monkey opens the active window's system menu, and what it does there.
const char* const kMenuOpeners[] = {"Alt+Space", "F10", "Alt alone"};
// An item's letter (Restore, Move, Size, Minimize, Maximize, Close, Distribution...), the arrows
// and Enter, or Escape.
constexpr char kMenuLetters[] = {'r', 'm', 's', 'n', 'x', 'c', 'd'};
constexpr std::uint32_t kMenuWays = sizeof kMenuLetters + 2;

struct WindowKey {
    USHORT vk;
    USHORT modifiers;
    const char* name;
};
const WindowKey kWindowKeys[] = {{VK_F1, 0, "F1"},
                                 {VK_F2, 0, "F2"},
                                 {VK_F6, KC_ALT, "Alt+F6"},
                                 {VK_ESC, 0, "Escape"},
                                 {VK_F4, KC_ALT, "Alt+F4"}};
constexpr std::uint32_t kWindowKeyCount = sizeof kWindowKeys / sizeof kWindowKeys[0];

struct KeyChord {
    USHORT vk;
    USHORT modifiers;
    const char* name;
};

const KeyChord kKeys[] = {
    {VK_TAB, 0, "Tab"},
    {VK_BACKTAB, KC_SHIFT, "Shift+Tab"},
    {VK_LEFT, 0, "Left"},
    {VK_RIGHT, 0, "Right"},
    {VK_UP, 0, "Up"},
    {VK_DOWN, 0, "Down"},
    {VK_LEFT, KC_SHIFT, "Shift+Left"},
    {VK_RIGHT, KC_SHIFT, "Shift+Right"},
    {VK_HOME, 0, "Home"},
    {VK_END, 0, "End"},
    {VK_END, KC_SHIFT, "Shift+End"},
    {VK_HOME, KC_SHIFT, "Shift+Home"},
    {VK_DELETE, 0, "Delete"},
    {VK_BACKSPACE, 0, "Backspace"},
    {VK_INSERT, 0, "Insert"},
    {VK_NEWLINE, 0, "Enter"},
    {VK_ENTER, 0, "Keypad Enter"},
    {VK_ESC, 0, "Escape"},
    {VK_SPACE, 0, "Space"},
    {VK_F1, 0, "F1"},
    {VK_F10, 0, "F10"},
    {VK_SPACE, KC_ALT, "Alt+Space"},
    {VK_F4, KC_ALT, "Alt+F4"},
    {VK_PAGEUP, 0, "PageUp"},
    {VK_PAGEDOWN, 0, "PageDown"},
    {VK_F6, 0, "F6"},
    {VK_F2, 0, "F2"},
    {VK_F3, 0, "F3"},
    {VK_F5, 0, "F5"},
    {VK_F11, 0, "F11"},
    {VK_F12, 0, "F12"},
    {VK_F10, KC_SHIFT, "Shift+F10"},
    {VK_TAB, KC_CTRL, "Ctrl+Tab"},
    {VK_HOME, KC_CTRL, "Ctrl+Home"},
    {VK_END, KC_CTRL, "Ctrl+End"},
    {VK_LEFT, KC_CTRL, "Ctrl+Left"},
    {VK_RIGHT, KC_CTRL, "Ctrl+Right"},
};
constexpr std::uint32_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

// Keys that only move the focus, the caret or the keyboard's attention (Up, Down, Left and Right
// are among them unless the focus is on a radio button, where they choose a distribution).
bool IsNeutralKey(const KeyChord& key) {
    switch (key.vk) {
        case VK_TAB:
        case VK_BACKTAB:
        case VK_HOME:
        case VK_END:
        case VK_INSERT:
        case VK_F1:
        case VK_F10:
        case VK_ESC:
        case VK_PAGEUP:
        case VK_PAGEDOWN:
        case VK_F6:
        case VK_F2:
        case VK_F3:
        case VK_F5:
        case VK_F11:
        case VK_F12:
            return key.modifiers != KC_ALT;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            return key.modifiers == 0;
        default:
            return false;
    }
}

const ULONG kControls[] = {
    kIdDistributionBox, kIdNormal,
    kIdStudentT,        kIdTwoTailed,
    kIdChiSquare,       kIdFisherF,
    kIdParameterBox,    kIdValueLabel,
    kIdValue,           kIdNumeratorLabel,
    kIdNumerator,       kIdNumeratorUp,
    kIdNumeratorDown,   kIdDenominatorLabel,
    kIdDenominator,     kIdDenominatorUp,
    kIdDenominatorDown, kIdResultBox,
    kIdResultLabel,     kIdResult,
    kIdAbout,           kIdExit,
};
constexpr std::uint32_t kControlCount = sizeof kControls / sizeof kControls[0];

const char* const kClipboards[] = {
    "",      "12",   " 12 ",         "7",     "999",     "1000",     "0",    "-0",
    "+5",    "1.96", "-1.96",        "1e999", "-1e-999", "1.5\r\n2", "\r\n", "3\n",
    "\t7",   "abc",  "\xE9\xFF\x80", "1\xB0", "0x10",    "1,5",      "NaN",  "inf",
    "2.228", "  ",   "00012",        "9e2",   "-"};
constexpr std::uint32_t kClipboardCount = sizeof kClipboards / sizeof kClipboards[0];

// A huge clipboard: many digits with a point, line ends and a byte beyond ASCII.
const std::string& HugeClipboard() {
    static const std::string huge = [] {
        std::string text(40000, '9');
        text[3] = '.';
        text[20000] = '\n';
        text[30000] = '\xE4';
        return text;
    }();
    return huge;
}

std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char ch : text) {
        if (ch >= 0x20 && ch < 0x7F && ch != '"' && ch != '\\') {
            out += static_cast<char>(ch);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", ch);
            out += hex;
        }
    }
    return out;
}

std::string EventText(const Event& e) {
    std::ostringstream out;
    switch (e.act) {
        case Act::Key:
            out << "key " << kKeys[e.a % kKeyCount].name;
            break;
        case Act::Type:
            out << "type \"" << Printable(e.text) << "\"";
            break;
        case Act::AltLetter:
            out << "Alt+" << static_cast<char>('a' + e.a % 26);
            break;
        case Act::AltAlone:
            out << "Alt alone";
            break;
        case Act::ClickId:
            if (e.a % (kControlCount + 1) == kControlCount) {
                out << "click About's OK";
            } else {
                out << "click control " << kControls[e.a % (kControlCount + 1)];
            }
            break;
        case Act::ClickPoint:
            out << "click point " << e.a << "," << e.b;
            break;
        case Act::Paste:
            out << (e.b % 2 ? "Ctrl+V" : "Shift+Insert") << " of ";
            if (e.a % (kClipboardCount + 1) == kClipboardCount) {
                out << "a huge clipboard";
            } else {
                out << "\"" << Printable(kClipboards[e.a % (kClipboardCount + 1)]) << "\"";
            }
            break;
        case Act::ClipKey: {
            static const char* const names[] = {"Ctrl+X", "Shift+Delete", "Ctrl+C", "Ctrl+Insert"};
            out << names[e.a % 4];
            break;
        }
        case Act::SelectAll:
            out << "Home, Shift+End";
            break;
        case Act::About:
            out << (e.a % 2 ? "About and OK" : "About");
            break;
        case Act::CtrlLetter:
            out << "Ctrl+" << static_cast<char>('a' + e.a % 26);
            break;
        case Act::Drag:
            out << "drag from control " << kControls[e.a % kControlCount] << " to point "
                << e.b % 1024 << "," << (e.b >> 10) % 768;
            break;
        case Act::Window:
            out << "window key " << kWindowKeys[e.a % kWindowKeyCount].name;
            break;
        case Act::SystemMenu: {
            out << "system menu by " << kMenuOpeners[e.a % 3] << ", then ";
            const std::uint32_t way = e.b % kMenuWays;
            if (way < sizeof kMenuLetters) {
                out << "'" << kMenuLetters[way] << "'";
                if (kMenuLetters[way] == 'm' || kMenuLetters[way] == 's') {
                    out << ", " << (e.b >> 8) % 6 << " arrows and "
                        << ((e.b >> 16) % 2 ? "Escape" : "Enter");
                }
            } else if (way == sizeof kMenuLetters) {
                out << (e.b >> 8) % 8 << " times Down and Enter";
            } else {
                out << "Escape";
            }
            break;
        }
    }
    return out.str();
}

// Typed texts: numbers in every spelling, with signs, points, exponents, and junk among them.
std::string RandomText(std::mt19937_64& rng) {
    static const char* const pieces[] = {
        "0", "1", "2",  "5",  "7", "9", "12", "999",  "1000", "-",  "+",  ".",    ",",
        "e", "E", "e-", "e+", " ", "x", "*",  "\xE9", "\x80", "\t", "\b", "1.96", "99"};
    const std::size_t count = 1 + rng() % 5;
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
    }
    return text;
}

std::vector<Event> MakeEvents(std::uint64_t seed, std::size_t count) {
    std::mt19937_64 rng(seed);
    std::vector<Event> events;
    events.reserve(count);
    while (events.size() < count) {
        Event e{};
        const std::uint64_t roll = rng() % 100;
        e.a = static_cast<std::uint32_t>(rng());
        e.b = static_cast<std::uint32_t>(rng());
        if (roll < 3) {
            e.act = Act::Window;
            // Alt+F4 ends the program when the main window is active: rarer, so runs last.
            if (kWindowKeys[e.a % kWindowKeyCount].vk == VK_F4 && rng() % 4 != 0) {
                continue;
            }
        } else if (roll < 6) {
            e.act = Act::SystemMenu;
            if (e.b % kMenuWays < sizeof kMenuLetters && kMenuLetters[e.b % kMenuWays] == 'c' &&
                rng() % 4 != 0) {
                continue;
            }
        } else if (roll < 38) {
            e.act = Act::Key;
            // The keys that end the program are rarer, so that runs last a while.
            const KeyChord& key = kKeys[e.a % kKeyCount];
            if ((key.vk == VK_NEWLINE || key.vk == VK_ENTER || key.modifiers == KC_ALT) &&
                rng() % 4 != 0) {
                continue;
            }
        } else if (roll < 56) {
            e.act = Act::Type;
            e.text = RandomText(rng);
        } else if (roll < 59) {
            e.act = Act::AltLetter;
        } else if (roll < 60) {
            e.act = Act::AltAlone;
        } else if (roll < 77) {
            e.act = Act::ClickId;
            if (kControls[e.a % (kControlCount + 1) % kControlCount] == kIdExit &&
                e.a % (kControlCount + 1) != kControlCount && rng() % 4 != 0) {
                continue;
            }
        } else if (roll < 83) {
            e.act = Act::ClickPoint;
        } else if (roll < 89) {
            e.act = Act::Paste;
        } else if (roll < 92) {
            e.act = Act::ClipKey;
        } else if (roll < 94) {
            e.act = Act::SelectAll;
        } else if (roll < 96) {
            e.act = Act::CtrlLetter;
        } else if (roll < 98) {
            e.act = Act::Drag;
        } else {
            e.act = Act::About;
        }
        events.push_back(std::move(e));
    }
    return events;
}

HWND Control(ULONG id) {
    return WinWindowFromID(MainWindow().hwndClient, id);
}

std::string WindowText(HWND hwnd) {
    const LONG length = WinQueryWindowTextLength(hwnd);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        WinQueryWindowText(hwnd, static_cast<LONG>(text.size()), text.data())));
    return text;
}

std::string Text(ULONG id) {
    return WindowText(Control(id));
}

bool Checked(ULONG id) {
    return SHORT1FROMMR(WinSendMsg(Control(id), BM_QUERYCHECK, nullptr, nullptr)) != 0;
}

bool Running() {
    return MainWindow().hwnd != 0 && MainWindow().hwndClient != 0 &&
           WinIsWindow(0, MainWindow().hwndClient);
}

// What the user sees as the question asked and its answer.
struct Question {
    short kind = 0;
    std::string value;
    std::string numerator;
    std::string denominator;
    bool twoTailed = false;
    std::string result;

    bool operator==(const Question&) const = default;
};

std::string Describe(const Question& q) {
    std::ostringstream out;
    out << "kind " << q.kind << ", value \"" << Printable(q.value.substr(0, 40)) << "\", dof \""
        << Printable(q.numerator) << "\"/\"" << Printable(q.denominator) << "\""
        << (q.twoTailed ? ", two-tailed" : "") << ", result \"" << q.result << "\"";
    return out.str();
}

Question Shown() {
    Question q;
    const ULONG radios[] = {kIdNormal, kIdStudentT, kIdChiSquare, kIdFisherF};
    const short kinds[] = {KindNormal, KindStudentT, KindChiSquare, KindFisherF};
    for (int i = 0; i < 4; ++i) {
        if (Checked(radios[i])) {
            q.kind = q.kind == 0 ? kinds[i] : short{-1};  // -1: more than one
        }
    }
    q.value = Text(kIdValue);
    q.numerator = Text(kIdNumerator);
    q.denominator = Text(kIdDenominator);
    q.twoTailed = Checked(kIdTwoTailed);
    q.result = Text(kIdResult);
    return q;
}

// A d.o.f. field shows, blanks around aside, the plain decimal text of a whole number from 1 to
// 999: the calculator takes over nothing else and puts the last accepted number back at once.
std::optional<short> DegreesShown(const std::string& text) {
    std::size_t begin = text.find_first_not_of(' ');
    std::size_t end = text.find_last_not_of(' ');
    if (begin == std::string::npos) {
        return std::nullopt;
    }
    const std::string digits = text.substr(begin, end - begin + 1);
    if (digits.empty() || digits.size() > 3 || digits[0] == '0') {
        return std::nullopt;
    }
    for (char ch : digits) {
        if (ch < '0' || ch > '9') {
            return std::nullopt;
        }
    }
    return static_cast<short>(std::atoi(digits.c_str()));
}

bool SameDouble(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// The invariants of the running program, "" when they hold. resultSeen: a result has been shown
// in this run (before the first change the result field is empty, and only then).
std::string CheckWindow(bool& resultSeen) {
    const Question q = Shown();
    const CalculatorState& state = TheCalculatorState();
    std::ostringstream failure;
    if (q.kind <= 0) {
        failure << "not exactly one distribution is marked";
    }
    const std::optional<short> numerator = DegreesShown(q.numerator);
    const std::optional<short> denominator = DegreesShown(q.denominator);
    if (!numerator) {
        failure << "the numerator field does not hold a number from 1 to 999; ";
    }
    if (!denominator) {
        failure << "the denominator field does not hold a number from 1 to 999; ";
    }
    const double value = Decimal(q.value.c_str()).AsDouble();
    if (q.kind > 0 && numerator && denominator) {
        if (state.sKind != q.kind || !SameDouble(state.dValue, value) ||
            state.sDofNumerator != *numerator || state.sDofDenominator != *denominator) {
            failure << "the calculator's state (kind " << state.sKind << ", value " << state.dValue
                    << ", dof " << state.sDofNumerator << "/" << state.sDofDenominator
                    << ") is not what the window shows; ";
        }
        if (q.result.empty() && !resultSeen) {
            // Nothing computed yet since the start.
        } else {
            const std::string expected =
                ComputeTypeIError(q.kind, value, *numerator, *denominator, q.twoTailed);
            if (q.result != expected) {
                failure << "the result is not the model's \"" << expected << "\"; ";
            }
        }
    }
    if (!q.result.empty()) {
        resultSeen = true;
    }
    if (failure.tellp() > 0) {
        failure << "shown: " << Describe(q);
    }
    return failure.str();
}

// Whether a window and every window around it are shown and enabled: a key can reach it.
bool TakesInput(HWND hwnd) {
    const HWND desktop = WinQueryDesktopWindow(0, 0);
    for (; hwnd != 0 && hwnd != desktop; hwnd = WinQueryWindow(hwnd, QW_PARENT)) {
        if (!WinIsWindowVisible(hwnd) || !WinIsWindowEnabled(hwnd)) {
            return false;
        }
    }
    return hwnd == desktop;
}

// The help window while it is open: the shown frame that is none of the calculator's own windows.
HWND HelpWindow() {
    HWND help = 0;
    const HENUM henum = WinBeginEnumWindows(HWND_DESKTOP);
    while (const HWND top = WinGetNextWindow(henum)) {
        char className[8] = {};
        WinQueryClassName(top, sizeof className, className);
        if (std::strcmp(className, WC_FRAME) == 0 && WinIsWindowVisible(top) &&
            top != MainWindow().hwnd && top != AboutBox().hwnd && top != DistributionFrame()) {
            help = top;
        }
    }
    WinEndEnumWindows(henum);
    return help;
}

// The distribution window's text as it stands, line ends as '\n'.
std::string DistributionText() {
    const HWND frame = DistributionFrame();
    const HWND text = WinWindowFromID(WinWindowFromID(frame, FID_CLIENT), kIdDistributionText);
    std::string shown;
    for (const char ch : WindowText(text)) {
        if (ch != '\r') {
            shown += ch;
        }
    }
    return shown;
}

// The distribution window agrees with the calculator's question: its text is the question's, and
// the exact p it writes is the exact tail of that question to the digits written. "" when it does.
std::string CheckDistributionWindow() {
    if (DistributionFrame() == 0) {
        return "";
    }
    const CalculatorState& state = TheCalculatorState();
    const DistributionRules rules = RulesOf(state.sKind);
    const bool outside = state.dValue < 0.0 && rules.negativeIsError;
    const bool twoTailed = rules.twoTailable && !outside && Checked(kIdTwoTailed);
    const DistributionQuestion question{state.sKind, state.dValue, state.sDofNumerator,
                                        state.sDofDenominator, twoTailed};
    std::string expected;
    for (const std::string& line : DescribeDistribution(question).lines) {
        expected += (expected.empty() ? "" : "\n") + line;
    }
    const std::string shown = DistributionText();
    if (shown != expected) {
        return "the distribution window shows \"" + Printable(shown.substr(0, 200)) +
               "\", not its question's \"" + Printable(expected.substr(0, 200)) + "\"; ";
    }
    static constexpr pevrold::stats::Distribution kDistributions[] = {
        pevrold::stats::Distribution::Normal, pevrold::stats::Distribution::StudentT,
        pevrold::stats::Distribution::ChiSquare, pevrold::stats::Distribution::FisherF};
    const std::size_t at = shown.find("p = ");
    if (at == std::string::npos || state.sKind < KindNormal || state.sKind > KindFisherF) {
        return "";
    }
    const double written = std::strtod(shown.c_str() + at + 4, nullptr);
    const double exact =
        pevrold::stats::ExactTypeIError(kDistributions[state.sKind - KindNormal], state.dValue,
                                        static_cast<uint32_t>(state.sDofNumerator),
                                        static_cast<uint32_t>(state.sDofDenominator), twoTailed);
    // Three significant digits at the least: within half a unit of the third.
    const bool agrees = std::isfinite(exact) && exact > 0.0
                            ? std::fabs(written - exact) <= 5e-3 * exact
                            : written == exact || (std::isnan(exact) && std::isnan(written));
    if (!agrees) {
        return "the distribution window's p " + std::to_string(written) +
               " is not the exact tail " + std::to_string(exact) + "; ";
    }
    return "";
}

// The image cache as seen from a new entry, which goes in at the head: every entry after it,
// with its uses.
std::vector<std::pair<LHANDLE, LONG>> ImageUses() {
    constexpr LHANDLE kProbe = 0x7E57F00Du;
    std::vector<std::pair<LHANDLE, LONG>> uses;
    {
        const GuiImage probe = GuiImage::FromHandle(ImageNone, kProbe);
        pevrold::gui::LockGuard guard(pevrold::gui::ImageCacheLock());
        if (probe.Entry() != nullptr && guard.Held()) {
            for (const GuiImageEntry* entry = probe.Entry()->pNext; entry != nullptr;
                 entry = entry->pNext) {
                uses.emplace_back(entry->lhImage, entry->cRef);
            }
        }
    }
    ReleaseCachedImage(kProbe);  // the cache's own use: the probe is gone
    return uses;
}

// Runs the program over the events, from a fresh start, starting it again whenever an event
// ends it; stops at the first invariant that fails.
class Monkey {
  public:
    explicit Monkey(const std::vector<Event>& events) : events_(events) {}

    Outcome Run() {
        SetClipboardText("");
        HeadlessDisplay display;
        display_ = &display;
        int idleRuns = 0;  // starts in a row that took no event
        while (!outcome_.failed && (next_ < events_.size() || outcome_.runs == 0)) {
            const std::size_t first = next_;
            const int records = pevrold::gui::RegistryCount();
            const int windows = TopLevelWindowCount();
            const auto images = ImageUses();
            resultSeen_ = false;
            rest_.reset();
            ++outcome_.runs;
            if (display.ScriptEnded()) {
                display.Do([this] { Pump(); });
            }
            char name[] = "pevrold";
            char* argv[] = {name, nullptr};
            const int code = PevroldMain(1, argv);
            idleRuns = next_ == first ? idleRuns + 1 : 0;
            const std::size_t after = next_ == 0 ? 0 : next_ - 1;
            if (outcome_.failed) {
                break;
            }
            std::ostringstream failure;
            if (code != 0) {
                failure << "the program ended with " << code << "; ";
            }
            if (!display.MessageBoxes().empty()) {
                failure << "a message box \"" << display.MessageBoxes()[0].caption
                        << "\" was shown; ";
            }
            if (pevrold::gui::RegistryCount() != records) {
                failure << "framework records left: " << pevrold::gui::RegistryCount() << " after, "
                        << records << " before; ";
            }
            if (TopLevelWindowCount() != windows) {
                failure << "windows left: " << TopLevelWindowCount() << " after, " << windows
                        << " before; ";
            }
            if (ImageUses() != images) {
                failure << "image uses left over; ";
            }
            if (idleRuns >= 3) {
                failure << "the program ended three times in a row without taking input; ";
            }
            if (failure.tellp() > 0) {
                Fail(after, "after the program ended: " + failure.str());
            }
        }
        display_ = nullptr;
        return outcome_;
    }

  private:
    void Fail(std::size_t event, const std::string& message) {
        if (!outcome_.failed) {
            outcome_.failed = true;
            outcome_.failingEvent = event;
            outcome_.message = message;
        }
    }

    void Then(std::function<void()> step) {
        display_->Do(std::move(step));
        display_->Do([this] { Check(); });
    }

    void Check() {
        if (outcome_.failed || !Running() || next_ == 0) {
            return;
        }
        std::string failure = CheckWindow(resultSeen_) + CheckDistributionWindow();
        outcome_.seen.distribution += DistributionFrame() != 0 ? 1 : 0;
        outcome_.seen.about += AboutBox().hwnd != 0 ? 1 : 0;
        outcome_.seen.menu += WinQueryCapture(HWND_DESKTOP) != 0 ? 1 : 0;
        const HWND focus = WinQueryFocus(HWND_DESKTOP);
        if (focus != 0 && !TakesInput(focus)) {
            failure += "the keyboard is in a window that takes no input; ";
        }
        const HWND help = HelpWindow();
        if (help_ != 0 && help == 0 && focus == 0) {
            failure += "the help window closed and left the keyboard nowhere; ";
        }
        help_ = help;
        outcome_.seen.help += help != 0 ? 1 : 0;
        // At rest, with the About box closed, the program holds the same framework records and
        // image uses after every step as after its first: the handlers bind a record for the
        // length of one handler only. (The end of the program releases whatever is left, so
        // only here can a record forgotten by a handler be seen.)
        if (AboutBox().hwnd == 0) {
            const int records = pevrold::gui::RegistryCount();
            const auto images = ImageUses();
            if (!rest_) {
                rest_ = Rest{records, images};
            } else if (records != rest_->records || images != rest_->images) {
                failure +=
                    "framework records or image uses at rest changed: " + std::to_string(records) +
                    " records, " + std::to_string(rest_->records) + " at the first step; ";
            }
        }
        if (!failure.empty()) {
            Fail(next_ - 1, failure);
        }
    }

    // Checks the event just applied as a whole, then gives the next event's steps, each followed
    // by the checks, and itself after them.
    void Pump() {
        if (!Running()) {
            return;
        }
        if (neutral_ && next_ > 0 && !outcome_.failed && neutralRun_ == outcome_.runs) {
            Question now = Shown();
            if (before_.result.empty()) {
                // Nothing was computed yet: the first result may come with the key that brings
                // the focus to the distribution (its radio button is clicked on arrival); the
                // check after every step holds it to the model.
                now.result.clear();
            }
            if (!(now == before_)) {
                Fail(next_ - 1, "an event that means no change changed the question: before " +
                                    Describe(before_) + "; after " + Describe(now));
            }
        }
        if (outcome_.failed || next_ >= events_.size()) {
            End();
            return;
        }
        const Event& e = events_[next_++];
        neutral_ = IsNeutral(e);
        if (neutral_) {
            before_ = Shown();
            neutralRun_ = outcome_.runs;
        }
        Apply(e);
        display_->Do([this] { Pump(); });
    }

    // Whether the event leaves the question and its answer as they are: while the About box is
    // open everything but typing (whose Space or Enter may close the box and whose next
    // characters then go to the main window); otherwise keys that only move, Alt with a letter
    // (no control has a mnemonic) or alone, copying, and clicks on labels and on the result.
    static bool IsNeutral(const Event& e) {
        if (AboutBox().hwnd != 0) {
            return e.act != Act::Type;
        }
        switch (e.act) {
            case Act::Key:
                break;
            case Act::AltLetter:
            case Act::AltAlone:
            case Act::Window:  // windows opened, closed and gone through ask nothing new
                return true;
            case Act::ClipKey:
                return e.a % 4 >= 2;
            case Act::CtrlLetter: {
                // Ctrl+V pastes, Ctrl+X cuts; no other letter is bound to anything that edits.
                const char letter = static_cast<char>('a' + e.a % 26);
                return letter != 'v' && letter != 'x';
            }
            case Act::ClickId: {
                const std::uint32_t which = e.a % (kControlCount + 1);
                if (which == kControlCount) {
                    return true;  // OK of a box that is not there
                }
                // The middle of a group box is where its controls lie: not a neutral click.
                switch (kControls[which]) {
                    case kIdValueLabel:
                    case kIdNumeratorLabel:
                    case kIdDenominatorLabel:
                    case kIdResultLabel:
                    case kIdResult:
                        return true;
                    default:
                        return false;
                }
            }
            default:
                return false;
        }
        {
            const KeyChord& key = kKeys[e.a % kKeyCount];
            const HWND focus = WinQueryFocus(HWND_DESKTOP);
            const bool onRadio =
                focus != 0 && WinQueryWindow(focus, QW_PARENT) == MainWindow().hwndClient &&
                [focus] {
                    const USHORT id = WinQueryWindowUShort(focus, QWS_ID);
                    return id == kIdNormal || id == kIdStudentT || id == kIdTwoTailed ||
                           id == kIdChiSquare || id == kIdFisherF;
                }();
            const bool arrow =
                key.vk == VK_LEFT || key.vk == VK_RIGHT || key.vk == VK_UP || key.vk == VK_DOWN;
            return IsNeutralKey(key) && !(arrow && onRadio);
        }
    }

    static void PostVirtualKey(USHORT vk, USHORT modifiers) {
        PostKey(KC_VIRTUALKEY | modifiers, 1, 0, 0, vk);
        PostKey(KC_VIRTUALKEY | KC_KEYUP | KC_PREVDOWN | modifiers, 1, 0, 0, vk);
    }

    static void PostCharacter(unsigned char ch, USHORT modifiers) {
        USHORT vk = 0;
        switch (ch) {
            case ' ':
                vk = VK_SPACE;
                break;
            case '\r':
            case '\n':
                vk = VK_NEWLINE;
                break;
            case '\t':
                vk = VK_TAB;
                break;
            case '\b':
                vk = VK_BACKSPACE;
                break;
            default:
                break;
        }
        const USHORT flags = KC_CHAR | (vk != 0 ? KC_VIRTUALKEY : 0) | modifiers;
        PostKey(flags, 1, 0, ch, vk);
        PostKey(flags | KC_KEYUP | KC_PREVDOWN, 1, 0, ch, vk);
    }

    // A click in three steps, each handled before the next is posted; where is asked when the
    // click begins.
    void Click(std::function<std::optional<POINTL>()> where) {
        auto at = std::make_shared<std::optional<POINTL>>();
        Then([at, where] {
            *at = where();
            if (*at) {
                PostPointerMove((*at)->x, (*at)->y, 0);
            }
        });
        Then([at] {
            if (*at) {
                PostButton(1, true, (*at)->x, (*at)->y, 0);
            }
        });
        Then([at] {
            if (*at) {
                PostButton(1, false, (*at)->x, (*at)->y, 0);
            }
        });
    }

    static std::optional<POINTL> MiddleOf(HWND hwnd) {
        SWP swp{};
        if (hwnd == 0 || !WinQueryWindowPos(hwnd, &swp)) {
            return std::nullopt;
        }
        POINTL centre{swp.cx / 2, swp.cy / 2};
        WinMapWindowPoints(hwnd, HWND_DESKTOP, &centre, 1);
        return centre;
    }

    static HWND AboutOk() {
        return AboutBox().hwnd != 0
                   ? WinWindowFromID(
                         AboutBox().hwndClient != 0 ? AboutBox().hwndClient : AboutBox().hwnd, 1)
                   : 0;
    }

    void Apply(const Event& e) {
        switch (e.act) {
            case Act::Key: {
                const KeyChord key = kKeys[e.a % kKeyCount];
                Then([key] { PostVirtualKey(key.vk, key.modifiers); });
                break;
            }
            case Act::Type:
                for (unsigned char ch : e.text) {
                    Then([ch] { PostCharacter(ch, 0); });
                }
                break;
            case Act::AltLetter: {
                const auto letter = static_cast<unsigned char>('a' + e.a % 26);
                Then([letter] { PostCharacter(letter, KC_ALT); });
                break;
            }
            case Act::AltAlone:
                Then([] { PostVirtualKey(VK_ALT, 0); });
                break;
            case Act::ClickId: {
                const std::uint32_t which = e.a % (kControlCount + 1);
                if (which == kControlCount) {
                    Click([] { return MiddleOf(AboutOk()); });
                } else {
                    const ULONG id = kControls[which];
                    Click([id] { return MiddleOf(Running() ? Control(id) : 0); });
                }
                break;
            }
            case Act::ClickPoint: {
                const std::uint32_t a = e.a;
                const std::uint32_t b = e.b;
                Click([a, b]() -> std::optional<POINTL> {
                    SWP swp{};
                    if (a % 5 == 0 || !WinQueryWindowPos(MainWindow().hwnd, &swp) || swp.cx <= 0 ||
                        swp.cy <= 0) {
                        return POINTL{static_cast<LONG>(a % 1024), static_cast<LONG>(b % 768)};
                    }
                    return POINTL{
                        swp.x + static_cast<LONG>(a % static_cast<std::uint32_t>(swp.cx)),
                        swp.y + static_cast<LONG>(b % static_cast<std::uint32_t>(swp.cy))};
                });
                break;
            }
            case Act::Paste: {
                const std::uint32_t which = e.a % (kClipboardCount + 1);
                const bool ctrlV = e.b % 2 != 0;
                Then([which, ctrlV] {
                    SetClipboardText(which == kClipboardCount ? HugeClipboard()
                                                              : std::string(kClipboards[which]));
                    if (ctrlV) {
                        PostCharacter('v', KC_CTRL);
                    } else {
                        PostVirtualKey(VK_INSERT, KC_SHIFT);
                    }
                });
                break;
            }
            case Act::ClipKey: {
                const std::uint32_t which = e.a % 4;
                Then([which] {
                    switch (which) {
                        case 0:
                            PostCharacter('x', KC_CTRL);
                            break;
                        case 1:
                            PostVirtualKey(VK_DELETE, KC_SHIFT);
                            break;
                        case 2:
                            PostCharacter('c', KC_CTRL);
                            break;
                        default:
                            PostVirtualKey(VK_INSERT, KC_CTRL);
                            break;
                    }
                });
                break;
            }
            case Act::SelectAll:
                Then([] { PostVirtualKey(VK_HOME, 0); });
                Then([] { PostVirtualKey(VK_END, KC_SHIFT); });
                break;
            case Act::CtrlLetter: {
                const auto letter = static_cast<unsigned char>('a' + e.a % 26);
                Then([letter] { PostCharacter(letter, KC_CTRL); });
                break;
            }
            case Act::Drag: {
                const ULONG id = kControls[e.a % kControlCount];
                const LONG x = static_cast<LONG>(e.b % 1024);
                const LONG y = static_cast<LONG>((e.b >> 10) % 768);
                auto from = std::make_shared<std::optional<POINTL>>();
                Then([id, from] {
                    *from = MiddleOf(Running() ? Control(id) : 0);
                    if (*from) {
                        PostPointerMove((*from)->x, (*from)->y, 0);
                    }
                });
                Then([from] {
                    if (*from) {
                        PostButton(1, true, (*from)->x, (*from)->y, 0);
                    }
                });
                Then([x, y] { PostPointerMove(x, y, 0); });
                Then([x, y] { PostButton(1, false, x, y, 0); });
                break;
            }
            case Act::About:
                Click([] { return MiddleOf(Running() ? Control(kIdAbout) : 0); });
                if (e.a % 2 != 0) {
                    Click([] { return MiddleOf(AboutOk()); });
                }
                break;
            case Act::Window: {
                const WindowKey key = kWindowKeys[e.a % kWindowKeyCount];
                Then([key] { PostVirtualKey(key.vk, key.modifiers); });
                break;
            }
            case Act::SystemMenu:
                ApplySystemMenu(e.a % 3, e.b);
                break;
        }
    }

    // The active window's system menu opened one of three ways, then an item chosen by its
    // letter (Move and Size followed by arrows and Enter or Escape), by Down and Enter, or the
    // menu left with Escape.
    void ApplySystemMenu(std::uint32_t opener, std::uint32_t way) {
        Then([opener] {
            if (opener == 0) {
                PostVirtualKey(VK_SPACE, KC_ALT);
            } else {
                PostVirtualKey(opener == 1 ? VK_F10 : VK_ALT, 0);
            }
        });
        const std::uint32_t choice = way % kMenuWays;
        if (choice < sizeof kMenuLetters) {
            const char letter = kMenuLetters[choice];
            Then([letter] { PostCharacter(static_cast<unsigned char>(letter), 0); });
            if (letter == 'm' || letter == 's') {
                static constexpr USHORT kArrows[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN};
                for (std::uint32_t i = 0; i < (way >> 8) % 6; ++i) {
                    const USHORT arrow = kArrows[(way >> (20 + 2 * i)) % 4];
                    Then([arrow] { PostVirtualKey(arrow, 0); });
                }
                const USHORT end = (way >> 16) % 2 ? VK_ESC : VK_NEWLINE;
                Then([end] { PostVirtualKey(end, 0); });
            }
        } else if (choice == sizeof kMenuLetters) {
            for (std::uint32_t i = 0; i < (way >> 8) % 8; ++i) {
                Then([] { PostVirtualKey(VK_DOWN, 0); });
            }
            Then([] { PostVirtualKey(VK_NEWLINE, 0); });
        } else {
            Then([] { PostVirtualKey(VK_ESC, 0); });
        }
    }

    // Ends the program the way a person would: OK in an open About box, Escape for a menu, then
    // Alt+F4 on the main window.
    void End() {
        display_->Do([] {
            if (AboutBox().hwnd != 0) {
                WinPostMsg(AboutBox().hwnd, WM_COMMAND, MPFROMSHORT(1), nullptr);
            }
        });
        display_->Do([] { PostVirtualKey(VK_ESC, 0); });
        display_->Do([] {
            if (Running()) {
                WinSetActiveWindow(HWND_DESKTOP, MainWindow().hwnd);
                WinSetFocus(HWND_DESKTOP, MainWindow().hwnd);
                PostVirtualKey(VK_F4, KC_ALT);
            }
        });
    }

    const std::vector<Event>& events_;
    HeadlessDisplay* display_ = nullptr;
    std::size_t next_ = 0;
    bool resultSeen_ = false;
    bool neutral_ = false;
    struct Rest {
        int records;
        std::vector<std::pair<LHANDLE, LONG>> images;
    };
    std::optional<Rest> rest_;    // what the running program held at its first check
    HWND help_ = 0;               // the help window at the last check
    std::size_t neutralRun_ = 0;  // the start of the program the neutral event was given to
    Question before_;
    Outcome outcome_;
};

// Shrinks a failing list by delta debugging: drops chunks while the rest still fails, with ever
// smaller chunks, until budget events have been replayed in all (so that a failure late in a long
// run is reported in bounded time, the same list for the same seed).
std::vector<Event> ShrinkFailing(std::vector<Event> events, Outcome& outcome, std::size_t budget) {
    events.resize(outcome.failingEvent + 1);
    std::size_t replayed = 0;
    std::size_t chunks = 2;
    while (events.size() > 1 && replayed < budget) {
        const std::size_t chunk = (events.size() + chunks - 1) / chunks;
        bool reduced = false;
        for (std::size_t start = 0; start < events.size() && replayed < budget; start += chunk) {
            std::vector<Event> candidate(events.begin(), events.begin() + start);
            candidate.insert(candidate.end(),
                             events.begin() + std::min(events.size(), start + chunk), events.end());
            if (candidate.empty()) {
                continue;
            }
            replayed += candidate.size();
            const Outcome tried = Monkey(candidate).Run();
            if (tried.failed) {
                candidate.resize(tried.failingEvent + 1);
                events = std::move(candidate);
                outcome = tried;
                reduced = true;
                break;
            }
        }
        if (reduced) {
            chunks = std::max<std::size_t>(chunks - 1, 2);
        } else if (chunk == 1) {
            break;
        } else {
            chunks = std::min(chunks * 2, events.size());
        }
    }
    return events;
}

}  // namespace

std::vector<Event> RandomEvents(std::uint64_t seed, std::size_t count) {
    return MakeEvents(seed, count);
}

std::string Describe(const Event& e) {
    return EventText(e);
}

Outcome RunMonkey(const std::vector<Event>& events) {
    return Monkey(events).Run();
}

std::vector<Event> Shrink(std::vector<Event> events, Outcome& outcome, std::size_t budget) {
    return ShrinkFailing(std::move(events), outcome, budget);
}

QuietOutput::QuietOutput() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) {
        dup2(null, STDOUT_FILENO);
    }
    if (null >= 0) {
        close(null);
    }
}

QuietOutput::~QuietOutput() {
    std::fflush(stdout);
    if (saved_ >= 0) {
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
}

Holdings Held() {
    return Holdings{pevrold::gui::RegistryCount(), ImageUses(), TopLevelWindowCount()};
}

}  // namespace pevrold::monkey
