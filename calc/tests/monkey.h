// The monkey at the keyboard and mouse, for its test (calc/monkey_test.cpp) and its soak
// (bench/soak_bench.cpp): the real program on the headless display, driven by a long seeded
// stream of random keys, typed texts, clicks, pastes, windows and menus, with the window's
// invariants checked after every step of every event (see monkey.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/pm.h"

namespace pevrold::monkey {

// What the monkey does in one event.
enum class Act : std::uint8_t {
    Key,         // a virtual key with modifiers (kKeys)
    Type,        // a text typed character by character
    AltLetter,   // Alt with a letter, the way a mnemonic is pressed
    AltAlone,    // Alt pressed and released alone
    ClickId,     // a click in the middle of a control of the main window or of the About box
    ClickPoint,  // a click at a random point of the main window or of the screen
    Paste,       // an odd clipboard, pasted with Shift+Insert or Ctrl+V
    ClipKey,     // cut or copy: Ctrl+X, Shift+Delete, Ctrl+C, Ctrl+Insert
    SelectAll,   // Home, then Shift+End
    About,       // "About" clicked, then (a later event, or this one) OK
    CtrlLetter,  // Ctrl with a letter
    Drag,        // button 1 pressed on a control, the pointer moved, released at a random point
    Window,      // F1, F2, Alt+F6, Escape or Alt+F4, in whichever window is active
    SystemMenu,  // the system menu opened, one of its items chosen or the menu left (kMenuWays)
};

struct Event {
    Act act;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::string text;
};

// A seeded stream of events: the same seed gives the same events.
std::vector<Event> RandomEvents(std::uint64_t seed, std::size_t count);
std::string Describe(const Event& e);

// How many checks found each of the other windows open (a menu: a popup holding the pointer), so
// that a run shows it went everywhere.
struct WindowsSeen {
    std::size_t distribution = 0;
    std::size_t help = 0;
    std::size_t about = 0;
    std::size_t menu = 0;
};

struct Outcome {
    bool failed = false;
    WindowsSeen seen;
    std::size_t failingEvent = 0;  // the event after which an invariant failed
    std::string message;
    std::size_t runs = 0;  // starts of the program
};

// Runs the program over the events, from a fresh start, starting it again whenever an event
// ends it; stops at the first invariant that fails.
Outcome RunMonkey(const std::vector<Event>& events);

// Shrinks a failing list by delta debugging: drops chunks while the rest still fails, with ever
// smaller chunks, until budget events have been replayed in all (so that a failure late in a long
// run is reported in bounded time, the same list for the same seed).
std::vector<Event> Shrink(std::vector<Event> events, Outcome& outcome, std::size_t budget);

// What the program holds when it does not run: its framework records, the image cache's entries
// with their uses, and the desktop's top-level windows. After every run it is as it was before.
struct Holdings {
    int records = 0;
    std::vector<std::pair<LHANDLE, LONG>> images;
    int windows = 0;
    bool operator==(const Holdings&) const = default;
};
Holdings Held();

// The program's standard output (the framework notes every activation of a window there) goes
// to /dev/null while it lives: thousands of runs would bury the seed and the failing events.
class QuietOutput {
  public:
    QuietOutput();
    ~QuietOutput();
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

  private:
    int saved_ = -1;
};

}  // namespace pevrold::monkey
