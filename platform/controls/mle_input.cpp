#include "platform/controls/mle_input.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/controls/control_procs.h"
#include "platform/controls/mle_edit.h"
#include "platform/controls/mle_view.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {
namespace {

MRESULT Done() {
    return reinterpret_cast<MRESULT>(TRUE);
}

POINTL PointOf(MPARAM mp1) {
    return POINTL{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
}

// The pels across the line that Up, Down and the page keys keep: where the cursor was when the
// first of them was pressed.
LONG GoalX(HWND hwnd, MleState& s, const MleLayout& layout) {
    if (s.goalX < 0 || s.goalCursor != s.cursor || s.goalRevision != s.revision) {
        s.goalX = XOnLine(hwnd, s, layout.lines[LineOf(layout, s.cursor)], s.cursor);
    }
    return s.goalX;
}

// The cursor to line, at the goal's pels across.
void ToLine(HWND hwnd, MleState& s, const MleLayout& layout, std::size_t line) {
    const LONG x = GoalX(hwnd, s, layout);
    s.cursor = NearestOnLine(hwnd, s, layout.lines[line], x);
    s.goalCursor = s.cursor;
    s.goalRevision = s.revision;
}

// Up and Down: the line above or below, at the first and the last line nowhere.
void ByLine(HWND hwnd, MleState& s, bool down) {
    const MleLayout& layout = LayoutOf(hwnd, s);
    const std::size_t line = LineOf(layout, s.cursor);
    if (down ? line + 1 < layout.lines.size() : line > 0) {
        ToLine(hwnd, s, layout, down ? line + 1 : line - 1);
    }
}

// Page Up and Page Down: the view and the cursor a page (the lines in view) up or down, the
// cursor keeping its place in the view where the text allows.
void ByPage(HWND hwnd, MleState& s, bool down) {
    const MleLayout& layout = LayoutOf(hwnd, s);
    const auto page = static_cast<LONG>(layout.visible);
    const auto line = static_cast<LONG>(LineOf(layout, s.cursor));
    const LONG target = std::clamp<LONG>(down ? line + page : line - page, 0,
                                         static_cast<LONG>(layout.lines.size()) - 1);
    ToLine(hwnd, s, layout, static_cast<std::size_t>(target));
    ScrollTo(hwnd, s, static_cast<LONG>(s.firstLine) + (down ? page : -page), s.left);
}

// Home and End go to the ends of the line on the screen, with Ctrl to the ends of the text.
void ToEnd(HWND hwnd, MleState& s, bool end, bool ctrl) {
    if (ctrl) {
        s.cursor = end ? s.text.size() : 0;
        return;
    }
    const MleLayout& layout = LayoutOf(hwnd, s);
    const MleLine& line = layout.lines[LineOf(layout, s.cursor)];
    s.cursor = end ? line.end : line.start;
}

// A key that moves the cursor; with Shift the selection runs from its anchor, without it the
// selection is the cursor alone.
bool MoveKey(HWND hwnd, MleState& s, USHORT vk, bool shift, bool ctrl) {
    switch (vk) {
        case VK_LEFT:
            s.cursor = s.cursor > 0 ? s.cursor - 1 : 0;
            break;
        case VK_RIGHT:
            s.cursor = std::min(s.cursor + 1, s.text.size());
            break;
        case VK_UP:
        case VK_DOWN:
            ByLine(hwnd, s, vk == VK_DOWN);
            break;
        case VK_PAGEUP:
        case VK_PAGEDOWN:
            ByPage(hwnd, s, vk == VK_PAGEDOWN);
            break;
        case VK_HOME:
        case VK_END:
            ToEnd(hwnd, s, vk == VK_END, ctrl);
            break;
        default:
            return false;
    }
    if (!shift) {
        s.anchor = s.cursor;
    }
    return true;
}

// Backspace and Delete take the selection, or the character before or after the cursor.
void Erase(HWND hwnd, MleState& s, bool forward) {
    if (IsReadOnly(hwnd)) {
        return;
    }
    if (s.anchor == s.cursor) {
        if (forward && s.cursor < s.text.size()) {
            s.anchor = s.cursor + 1;
        } else if (!forward && s.cursor > 0) {
            s.anchor = s.cursor - 1;
        }
    }
    ReplaceSelection(hwnd, s, "");
}

void Insert(HWND hwnd, MleState& s, const std::string& text) {
    if (!IsReadOnly(hwnd)) {
        ReplaceSelection(hwnd, s, text);
    }
}

// The editing keys, and Shift+Delete, Ctrl+Insert and Shift+Insert for the clipboard. False for
// a key the field leaves to its owner.
bool EditKey(HWND hwnd, MleState& s, USHORT vk, bool shift, bool ctrl) {
    switch (vk) {
        case VK_BACKSPACE:
            Erase(hwnd, s, false);
            return true;
        case VK_DELETE:
            shift ? Cut(hwnd, s) : Erase(hwnd, s, true);
            return true;
        case VK_INSERT:
            if (ctrl) {
                Copy(s);
            } else if (shift) {
                Paste(hwnd, s);
            }
            return ctrl || shift;
        case VK_NEWLINE:
        case VK_ENTER:
            Insert(hwnd, s, "\n");
            return true;
        case VK_TAB:
            if ((WinQueryWindowULong(hwnd, QWL_STYLE) & MLS_IGNORETAB) != 0 || shift) {
                return false;
            }
            Insert(hwnd, s, "\t");
            return true;
        default:
            return false;
    }
}

// Ctrl+C, Ctrl+X and Ctrl+V.
bool ClipboardKey(HWND hwnd, MleState& s, USHORT ch) {
    switch (ch | 0x20) {
        case 'c':
            Copy(s);
            return true;
        case 'x':
            Cut(hwnd, s);
            return true;
        case 'v':
            Paste(hwnd, s);
            return true;
        default:
            return false;
    }
}

bool ApplyKey(HWND hwnd, MleState& s, USHORT flags, USHORT ch, USHORT vk) {
    const bool shift = (flags & KC_SHIFT) != 0;
    const bool ctrl = (flags & KC_CTRL) != 0;
    if ((flags & KC_CTRL) && (flags & KC_CHAR) && ClipboardKey(hwnd, s, ch)) {
        return true;
    }
    if (flags & KC_VIRTUALKEY) {
        if (MoveKey(hwnd, s, vk, shift, ctrl) || EditKey(hwnd, s, vk, shift, ctrl)) {
            return true;
        }
        if (vk != VK_SPACE) {
            return false;
        }
    }
    if ((flags & KC_CHAR) && (flags & (KC_CTRL | KC_ALT)) == 0 && ch >= 0x20 && ch <= 0xFF) {
        Insert(hwnd, s, std::string(1, static_cast<char>(ch)));
        return true;
    }
    return false;
}

enum class CharClass { Blank, LineEnd, Other };

CharClass ClassOf(char ch) {
    if (ch == ' ' || ch == '\t') {
        return CharClass::Blank;
    }
    return ch == '\n' || ch == '\r' ? CharClass::LineEnd : CharClass::Other;
}

// The word at a point: the run of characters other than blanks and line ends around it (or the
// run of blanks); at a line's end, the run before it.
void SelectWord(HWND hwnd, MleState& s, std::size_t at) {
    if (at > 0 && (at == s.text.size() || ClassOf(s.text[at]) == CharClass::LineEnd)) {
        --at;
    }
    std::size_t from = at;
    std::size_t to = at;
    if (at < s.text.size() && ClassOf(s.text[at]) != CharClass::LineEnd) {
        const CharClass kind = ClassOf(s.text[at]);
        while (from > 0 && ClassOf(s.text[from - 1]) == kind) {
            --from;
        }
        while (to < s.text.size() && ClassOf(s.text[to]) == kind) {
            ++to;
        }
    }
    s.anchor = from;
    s.cursor = to;
    ShowCursor(hwnd, s);
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// The window manager does not make double clicks yet: a second press soon after the first and
// near it is taken for one, as the window manager would tell it (SV_DBLCLKTIME, SV_CXDBLCLK).
bool IsSecondPress(MleState& s, POINTL point) {
    const auto now = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(WinQuerySysValue(HWND_DESKTOP, SV_DBLCLKTIME));
    const bool second =
        now - s.pressedAt <= limit &&
        std::abs(point.x - s.pressedWhere.x) <= WinQuerySysValue(HWND_DESKTOP, SV_CXDBLCLK) &&
        std::abs(point.y - s.pressedWhere.y) <= WinQuerySysValue(HWND_DESKTOP, SV_CYDBLCLK);
    // A third press begins again.
    s.pressedAt = second ? std::chrono::steady_clock::time_point{} : now;
    s.pressedWhere = point;
    return second;
}

}  // namespace

// A key that moved the cursor or changed the text brings the cursor into view.
MRESULT OnMleChar(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2) {
    const USHORT flags = SHORT1FROMMP(mp1);
    if (flags & KC_KEYUP) {
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    const std::size_t cursor = s.cursor;
    const std::size_t anchor = s.anchor;
    const unsigned long revision = s.revision;
    if (!ApplyKey(hwnd, s, flags, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2))) {
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    if (s.cursor != cursor || s.anchor != anchor || s.revision != revision) {
        ShowCursor(hwnd, s);
        WinInvalidateRect(hwnd, nullptr, FALSE);
    }
    return Done();
}

// The cursor goes to the character nearest the pointer, the anchor with it unless Shift is held,
// and a drag from there selects; a second press selects the word instead.
MRESULT OnMleButton1Down(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2) {
    WinDefWindowProc(hwnd, WM_BUTTON1DOWN, mp1, mp2);
    WinSetFocus(HWND_DESKTOP, hwnd);
    const POINTL point = PointOf(mp1);
    if (IsSecondPress(s, point)) {
        SelectWord(hwnd, s, PositionAt(hwnd, s, point));
        return Done();
    }
    s.cursor = PositionAt(hwnd, s, point);
    if ((SHORT2FROMMP(mp2) & KC_SHIFT) == 0) {
        s.anchor = s.cursor;
    }
    s.selecting = true;
    WinSetCapture(HWND_DESKTOP, hwnd);
    ShowCursor(hwnd, s);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return Done();
}

MRESULT OnMleButton1DblClk(HWND hwnd, MleState& s, MPARAM mp1, MPARAM) {
    SelectWord(hwnd, s, PositionAt(hwnd, s, PointOf(mp1)));
    return Done();
}

// While button 1 is held the cursor follows the pointer; beyond the lines in view it scrolls
// them a line at each move.
MRESULT OnMleMouseMove(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2) {
    WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2);
    if (s.selecting) {
        const std::size_t at = PositionAt(hwnd, s, PointOf(mp1));
        if (at != s.cursor) {
            s.cursor = at;
            ShowCursor(hwnd, s);
            WinInvalidateRect(hwnd, nullptr, FALSE);
        }
    }
    return Done();
}

MRESULT OnMleButton1Up(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2) {
    if (!s.selecting) {
        return WinDefWindowProc(hwnd, WM_BUTTON1UP, mp1, mp2);
    }
    s.selecting = false;
    WinSetCapture(HWND_DESKTOP, 0);
    return Done();
}

}  // namespace pevrold::platform::controls
