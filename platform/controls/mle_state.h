// The multi-line entry field's own state, kept for each of its windows: the text and its
// selection, the import/export buffer, the colours, the undo level, the part of the text in view
// with the scroll bars that show it, the pointer's selecting, and the lines as last laid out.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/gpi/gpi.h"

namespace pevrold::platform::controls {

// A line on the screen: its first character and the one after its last. The line feed that ends
// it, or the blank a wrap broke it at, belongs to no line.
struct MleLine {
    std::size_t start;
    std::size_t end;
};

struct MleLayout {
    RECTL text{};      // where lines go: inside the border, beside the scroll bars
    RECTL vertical{};  // the scroll bars' places, empty when the style asks for none
    RECTL horizontal{};
    LONG line = 1;            // the height of a line
    std::size_t visible = 1;  // the whole lines that fit
    std::vector<MleLine> lines;
    LONG widest = 0;  // the widest line's pels, caret included; 0 when the lines wrap
};

// What a layout was worked out from; when any of it changes, the lines are laid out again.
struct MleLayoutBasis {
    unsigned long revision = 0;
    LONG cx = -1;
    LONG cy = -1;
    ULONG style = 0;
    LONG line = 0;
    LONG cxBar = 0;
    LONG cyBar = 0;
    bool operator==(const MleLayoutBasis&) const = default;
};

inline constexpr LONG kMleDefaultLimit = 4096;

struct MleState {
    std::string text;
    LONG limit = kMleDefaultLimit;
    std::size_t anchor = 0;  // the selection runs from the anchor to the cursor
    std::size_t cursor = 0;
    char* exchange = nullptr;  // the import/export buffer the program set
    ULONG exchangeSize = 0;
    LONG textColor = SYSCLR_WINDOWTEXT;
    LONG backColor = SYSCLR_ENTRYFIELD;
    bool changed = false;
    bool canUndo = false;
    std::string undoText;
    // Counts the changes of the text and of the font, each of which lays the lines out anew.
    unsigned long revision = 0;

    std::size_t firstLine = 0;  // the line at the top of the window
    LONG left = 0;              // the pels of every line scrolled out on the left
    // Where Up, Down and the page keys keep the cursor across lines, in pels from the lines'
    // start: good while the cursor is where they left it and the text as it was.
    LONG goalX = -1;
    std::size_t goalCursor = 0;
    unsigned long goalRevision = 0;
    HWND vertical = 0;  // the scroll bars, children of the field
    HWND horizontal = 0;

    bool selecting = false;  // button 1 held down in the text, the pointer captured
    // The last press of button 1, for the second press of a double click.
    std::chrono::steady_clock::time_point pressedAt{};
    POINTL pressedWhere{-1000, -1000};

    MleLayout layout;
    MleLayoutBasis basis;
};

}  // namespace pevrold::platform::controls
