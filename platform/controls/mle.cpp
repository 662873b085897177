// The multi-line entry field: text with line feeds, a text limit, a selection, an import/export
// buffer, colours as colour indexes, and one level of undo.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/rect.h"
#include "platform/controls/clipboard.h"
#include "platform/controls/control_procs.h"
#include "platform/controls/control_state.h"
#include "platform/controls/paint.h"
#include "platform/dos/dos.h"
#include "platform/gpi/raster.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {
namespace {

// Counts every char in the text, line feeds included; it holds until MLM_SETTEXTLIMIT gives
// another value.
constexpr LONG kDefaultLimit = 4096;

// One of these belongs to each window: OnCreate allocates it, the window's control data pointer
// holds it, and OnDestroy frees it. Between messages, anchor and cursor must stay within
// 0..text.size(), because substr, clamp and the layout code index with them unchecked. Code that
// shortens or swaps the text therefore has to pull both back in.
struct MleState {
    std::string text;
    LONG limit = kDefaultLimit;
    // The end of the selection that stays put while shift extends it. It may lie before or after
    // cursor, so users of the range take min and max; equal values mean that nothing is selected.
    std::size_t anchor = 0;
    std::size_t cursor = 0;
    char* exchange = nullptr;  // the import/export buffer the program set
    // Bounds both directions: an import reads, and an export writes, no more than this many bytes
    // of the exchange buffer.
    ULONG exchangeSize = 0;
    // Both colours stay as the index given and become RGB during a paint, so setting one needs no
    // presentation space.
    LONG textColor = SYSCLR_WINDOWTEXT;
    LONG backColor = SYSCLR_ENTRYFIELD;
    // Set by each insertion or deletion that alters the text; no edit, undo or paint clears it,
    // just MLM_SETCHANGED.
    bool changed = false;
    // True while undoText holds a snapshot. The edit routines take one when this is false, so it
    // also decides which earlier text an undo brings back.
    bool canUndo = false;
    std::string undoText;
    std::size_t firstLine = 0;  // the line at the top of the window
};

// The text as lines on the screen: each line's first character and the one after its last
// (the line end itself, or the blank a wrap happened at, belongs to no line).
struct VisualLine {
    std::size_t start;
    std::size_t end;
};

// Worked out afresh by each caller that needs it and never stored, so it can't go stale after an
// edit, a resize or a style change. It holds character positions into the text it was built from,
// so it must not be used across an edit.
struct MleLayout {
    RECTL text;  // where lines go, inside the border
    LONG line;   // the height of a line
    std::vector<VisualLine> lines;
    std::size_t visible;  // whole lines that fit
};

// Splits the text at line feeds first, then wraps each paragraph if MLS_WORDWRAP is set. Each
// paragraph gives at least one line, so the list is never empty and callers may use lines.size() -
// 1: empty text gives {0,0}, and "a\n" gives {0,1} and {2,2}.
MleLayout LayoutOf(HWND hwnd, const MleState& s) {
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    const LONG border = (style & MLS_BORDER) ? 2 : 0;
    MleLayout layout{};
    layout.text = RECTL{border + 2, border + 1, rect.xRight - border - 2, rect.yTop - border - 1};
    // At least 1, because this height is a divisor here and in OnButton1Down.
    layout.line = std::max<LONG>(LineHeight(hwnd), 1);
    // A window too low for one whole line still counts as showing one, which keeps ShowCursor's
    // sums from putting firstLine past the cursor.
    layout.visible = static_cast<std::size_t>(
        std::max<LONG>((layout.text.yTop - layout.text.yBottom) / layout.line, 1));
    const LONG width = layout.text.xRight - layout.text.xLeft;
    std::size_t start = 0;
    while (true) {
        // find answers npos when no feed is left; min turns that into the end of the text, which
        // is also what ends the outer loop.
        const std::size_t newline = std::min(s.text.find('\n', start), s.text.size());
        std::size_t from = start;
        if (style & MLS_WORDWRAP) {
            const std::string paragraph = s.text.substr(start, newline - start);
            // Entry i is the width of the first i characters, so the list has one more entry than
            // the paragraph, and the width of any run is the difference of two entries.
            const std::vector<LONG> widths = PrefixWidths(hwnd, paragraph);
            std::size_t lineStart = 0;
            // Runs while the rest of the paragraph is too wide. With 10 units a character and a
            // width of 50, "hello world" measures 110, so it is cut at the blank at 5; the rest
            // starts at 6, measures exactly 50, and becomes the last line.
            while (widths[paragraph.size()] - widths[lineStart] > width) {
                // The last blank that keeps the line inside, or a cut inside a long word.
                std::size_t cut = lineStart;
                // Starts one past lineStart so that cut == lineStart can mean that no blank was
                // found. A blank may sit right at the edge, since it is left out of the line:
                // widths[i] measures what comes before it.
                for (std::size_t i = lineStart + 1; i < paragraph.size(); ++i) {
                    if (widths[i] - widths[lineStart] > width) {
                        break;
                    }
                    if (paragraph[i] == ' ') {
                        cut = i;
                    }
                }
                const bool atBlank = cut != lineStart;
                if (!atBlank) {
                    // Takes one character before measuring, so the wrap moves on even where a
                    // single glyph is wider than the line. With 10 units a character and a width
                    // of 30, "abcdefgh" is cut at 3 and again at 6.
                    cut = lineStart + 1;
                    while (cut < paragraph.size() && widths[cut + 1] - widths[lineStart] <= width) {
                        ++cut;
                    }
                }
                layout.lines.push_back({start + lineStart, start + cut});
                // The blank at a wrap is skipped, but a cut inside a word drops nothing, so the
                // next line starts exactly where this one ended.
                lineStart = atBlank ? cut + 1 : cut;
            }
            from = start + lineStart;
        }
        // The remainder of the paragraph, or all of it when there is no wrapping; from == newline
        // gives the empty line that a blank paragraph needs.
        layout.lines.push_back({from, newline});
        if (newline >= s.text.size()) {
            break;
        }
        start = newline + 1;
    }
    return layout;
}

// Searches from the bottom for the last line that starts at or before the position. A position on
// a line feed or on a wrapped blank thus belongs to the line it ends, while one at a cut inside a
// word, being the end of one line and the start of the next, belongs to the next.
std::size_t LineOf(const MleLayout& layout, std::size_t at) {
    for (std::size_t i = layout.lines.size(); i-- > 0;) {
        if (layout.lines[i].start <= at) {
            return i;
        }
    }
    return 0;
}

// Scrolls so that the cursor's line shows.
void ShowCursor(MleState& s, const MleLayout& layout) {
    const std::size_t line = LineOf(layout, s.cursor);
    if (line < s.firstLine) {
        s.firstLine = line;
    } else if (line >= s.firstLine + layout.visible) {
        s.firstLine = line - layout.visible + 1;
    }
    // Deleting or rewrapping can leave fewer lines than firstLine counts on; this brings it back
    // to one that exists.
    s.firstLine = std::min(s.firstLine, layout.lines.size() - 1);
}

// The character nearest x on a line.
std::size_t NearestOnLine(HWND hwnd, const MleState& s, const VisualLine& line, LONG x) {
    const std::vector<LONG> widths =
        PrefixWidths(hwnd, s.text.substr(line.start, line.end - line.start));
    std::size_t best = 0;
    for (std::size_t i = 1; i < widths.size(); ++i) {
        // The strict comparison leaves a tie with the earlier character: for widths 0, 10, 20 and
        // x = 15, the answer is index 1. On an empty line the loop doesn't run and the line's
        // start is returned.
        if (std::abs(widths[i] - x) < std::abs(widths[best] - x)) {
            best = i;
        }
    }
    return line.start + best;
}

// Takes the state as non-const because painting is where scrolling happens: ShowCursor adjusts
// firstLine here, so code that moves the cursor just has to ask for a repaint.
void PaintMle(HWND hwnd, MleState& s) {
    PaintScope paint(hwnd);
    const HPS hps = paint.hps();
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    const bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
    const bool enabled = WinIsWindowEnabled(hwnd) != FALSE;
    // Must run while the index colour table is in force, before the switch to LCOLF_RGB below. A
    // negative answer signals an error and becomes 0, black.
    auto rgb = [&](LONG color) {
        const LONG value = GpiQueryRGBColor(hps, 0, color);
        return static_cast<ULONG>(value < 0 ? 0 : value);
    };
    // The colours are indexes (or system colours) of the default colour table.
    GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_CONSECRGB, 0, 0, nullptr);
    const ULONG back = rgb(s.backColor);
    const ULONG text = enabled ? rgb(s.textColor) : SysColor(SYSCLR_MENUDISABLEDTEXT);
    // From here on, colours given to the drawing calls are RGB values, which is why both of the
    // field's colours were resolved first.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    Fill(hps, paint.rect(), back);
    if (style & MLS_BORDER) {
        Bevel(hps, paint.rect(), false);
        Outline(hps, Inset(paint.rect(), 1), SysColor(SYSCLR_WINDOWFRAME));
    }
    const MleLayout layout = LayoutOf(hwnd, s);
    ShowCursor(s, layout);
    // Without the focus both ends are 0, so a equals b on each line and no highlight is drawn; the
    // selection itself is kept in the state.
    const std::size_t selFrom = focused ? std::min(s.anchor, s.cursor) : 0;
    const std::size_t selTo = focused ? std::max(s.anchor, s.cursor) : 0;
    for (std::size_t i = s.firstLine; i < layout.lines.size() && i < s.firstLine + layout.visible;
         ++i) {
        const VisualLine& line = layout.lines[i];
        const LONG top = layout.text.yTop - static_cast<LONG>(i - s.firstLine) * layout.line;
        const std::string content = s.text.substr(line.start, line.end - line.start);
        const std::vector<LONG> widths = PrefixWidths(hwnd, content);
        const std::size_t a = std::clamp(selFrom, line.start, line.end) - line.start;
        const std::size_t b = std::clamp(selTo, line.start, line.end) - line.start;
        if (a < b) {
            Fill(hps,
                 Intersection(RECTL{layout.text.xLeft + widths[a], top - layout.line,
                                    layout.text.xLeft + widths[b], top},
                              layout.text),
                 SysColor(SYSCLR_HILITEBACKGROUND));
        }
        // Draws one run of the line starting at its measured offset, so the three runs before, in
        // and after the selection line up with the highlight bar. Empty runs are skipped.
        auto piece = [&](std::size_t from, std::size_t to, ULONG color) {
            if (from < to) {
                RECTL where{layout.text.xLeft + widths[from], top - layout.line, layout.text.xRight,
                            top};
                WinDrawText(hps, static_cast<LONG>(to - from), content.data() + from, &where,
                            static_cast<LONG>(color), 0, DT_LEFT | DT_TOP);
            }
        };
        piece(0, a, text);
        piece(a, b, SysColor(SYSCLR_HILITEFOREGROUND));
        piece(b, content.size(), text);
        // The caret is part of the painted picture, so each cursor move needs a repaint to show.
        // LineOf picks one line even where a position is both the end of one and the start of the
        // next, so it is never drawn twice.
        if (focused && enabled && LineOf(layout, s.cursor) == i) {
            const LONG x =
                layout.text.xLeft + widths[std::min(s.cursor - line.start, content.size())];
            // The caret widens with the font: 1 unit below a line height of 24, 2 from 24 on.
            Fill(hps, RECTL{x, top - layout.line, x + std::max<LONG>(1, layout.line / 12), top},
                 text);
        }
    }
}

// Up and Down keep the pen position; Home and End go to the ends of the screen line.
bool MoveByLine(HWND hwnd, MleState& s, USHORT vk, bool shift) {
    // Answers false for keys it doesn't handle, leaving the state untouched so that ApplyKey can
    // go on with them. For its own keys, a move without shift collapses the selection, even when
    // Up on the first line or Down on the last leaves the cursor where it was.
    const MleLayout layout = LayoutOf(hwnd, s);
    const std::size_t line = LineOf(layout, s.cursor);
    const VisualLine& current = layout.lines[line];
    switch (vk) {
        case VK_HOME:
            s.cursor = current.start;
            break;
        case VK_END:
            s.cursor = current.end;
            break;
        case VK_UP:
        case VK_DOWN: {
            if ((vk == VK_UP && line == 0) || (vk == VK_DOWN && line + 1 >= layout.lines.size())) {
                break;
            }
            // The pen position is measured from the cursor at each press and not remembered, so
            // passing through a short line carries that line's end on to the next move.
            const std::vector<LONG> widths =
                PrefixWidths(hwnd, s.text.substr(current.start, s.cursor - current.start));
            s.cursor = NearestOnLine(hwnd, s, layout.lines[vk == VK_UP ? line - 1 : line + 1],
                                     widths.back());
            break;
        }
        default:
            return false;
    }
    if (!shift) {
        s.anchor = s.cursor;
    }
    return true;
}

// Reads the style bit each time, so there is no copy in MleState to keep in step. InsertAt and
// DeleteRange don't test it; a caller that has to respect it tests before calling them.
bool IsReadOnly(HWND hwnd) {
    return (WinQueryWindowULong(hwnd, QWL_STYLE) & MLS_READONLY) != 0;
}

// Turns a position from a message into a valid offset: a negative one becomes 0, and one past the
// end becomes the text's length.
std::size_t Clamp(const MleState& s, LONG at) {
    return static_cast<std::size_t>(std::clamp<LONG>(at, 0, static_cast<LONG>(s.text.size())));
}

// Inserts text at a point, cut to the room the limit leaves; returns the characters inserted.
std::size_t InsertAt(HWND hwnd, MleState& s, std::size_t at, const std::string& text) {
    // A limit set below the present length would make this negative; max turns that into no room.
    const std::size_t room =
        static_cast<std::size_t>(std::max<LONG>(0, s.limit - static_cast<LONG>(s.text.size())));
    const std::string fitted = text.substr(0, room);
    // The owner hears of the overflow, yet what fits still goes in: with a limit of 10 and 8
    // characters present, inserting "abcd" adds "ab" and returns 2. Empty text never counts as an
    // overflow.
    if (fitted.size() < text.size()) {
        NotifyOwner(hwnd, MLN_OVERFLOW);
    }
    if (fitted.empty()) {
        return 0;
    }
    // The snapshot is taken at the first edit and left alone by later ones until MLM_RESETUNDO.
    // That also lets a replacement, a deletion followed by an insertion, keep the text from before
    // both steps.
    if (!s.canUndo) {
        s.undoText = s.text;
        s.canUndo = true;
    }
    // Anchor and cursor aren't moved here. The text just grows, so they stay in range, and
    // ReplaceSelection places them itself.
    s.text.insert(std::min(at, s.text.size()), fitted);
    s.changed = true;
    WinInvalidateRect(hwnd, nullptr, FALSE);
    NotifyOwner(hwnd, MLN_CHANGE);
    return fitted.size();
}

// Cuts the range to the text, so callers may pass a count larger than what is left. An empty range
// returns early, with no snapshot, changed flag or notification.
std::size_t DeleteRange(HWND hwnd, MleState& s, std::size_t from, std::size_t count) {
    from = std::min(from, s.text.size());
    count = std::min(count, s.text.size() - from);
    if (count == 0) {
        return 0;
    }
    if (!s.canUndo) {
        s.undoText = s.text;
        s.canUndo = true;
    }
    s.text.erase(from, count);
    // The text is shorter now, and both positions must be valid before the owner is notified,
    // since it may query the field from its handler.
    s.anchor = std::min(s.anchor, s.text.size());
    s.cursor = std::min(s.cursor, s.text.size());
    s.changed = true;
    WinInvalidateRect(hwnd, nullptr, FALSE);
    NotifyOwner(hwnd, MLN_CHANGE);
    return count;
}

// Returns the characters inserted in place of the selection.
std::size_t ReplaceSelection(HWND hwnd, MleState& s, const std::string& text) {
    // Both ends are read before the deletion, which may move anchor and cursor.
    const std::size_t start = std::min(s.anchor, s.cursor);
    const std::size_t end = std::max(s.anchor, s.cursor);
    // Deleting first frees room under the limit, so a full field still accepts a character typed
    // over a selection. When both steps change something, the owner gets MLN_CHANGE twice, the
    // first time with the selection gone and the new text not yet in.
    DeleteRange(hwnd, s, start, end - start);
    const std::size_t inserted = InsertAt(hwnd, s, start, text);
    s.anchor = s.cursor = start + inserted;
    return inserted;
}

// A clipboard with nothing to insert leaves the selection as it is, with a beep.
void Paste(HWND hwnd, MleState& s) {
    const std::string text = ClipboardText();
    if (text.empty()) {
        DosBeep(1000, 50);
        return;
    }
    ReplaceSelection(hwnd, s, text);
}

// Tries the Ctrl shortcuts, then virtual keys, then plain characters, and leaves the rest to the
// default procedure. A key the field claims answers TRUE even when read-only blocks the edit, so
// it isn't passed on.
MRESULT ApplyKey(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2) {
    const USHORT flags = SHORT1FROMMP(mp1);
    const USHORT ch = SHORT1FROMMP(mp2);
    const USHORT vk = SHORT2FROMMP(mp2);
    if (flags & KC_KEYUP) {
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    if ((flags & KC_CTRL) && (flags & KC_CHAR)) {
        const std::size_t start = std::min(s.anchor, s.cursor);
        const std::size_t end = std::max(s.anchor, s.cursor);
        // Setting bit 0x20 folds capitals to small letters, so 'C' (0x43) matches 'c' (0x63) with
        // shift or caps lock on.
        switch (ch | 0x20) {
            case 'c':
                SetClipboardText(s.text.substr(start, end - start));
                return reinterpret_cast<MRESULT>(TRUE);
            case 'x':
                SetClipboardText(s.text.substr(start, end - start));
                // In a read-only field a cut has already copied by this point and simply leaves
                // the text alone.
                if (!IsReadOnly(hwnd)) {
                    ReplaceSelection(hwnd, s, "");
                }
                return reinterpret_cast<MRESULT>(TRUE);
            case 'v':
                if (!IsReadOnly(hwnd)) {
                    Paste(hwnd, s);
                }
                return reinterpret_cast<MRESULT>(TRUE);
            default:
                break;
        }
    }
    const bool shift = (flags & KC_SHIFT) != 0;
    if (flags & KC_VIRTUALKEY) {
        // Comes before the switch because Home, End, Up and Down need the screen layout; the keys
        // below work on character offsets alone.
        if (MoveByLine(hwnd, s, vk, shift)) {
            return reinterpret_cast<MRESULT>(TRUE);
        }
        switch (vk) {
            case VK_LEFT:
                s.cursor = s.cursor > 0 ? s.cursor - 1 : 0;
                s.anchor = shift ? s.anchor : s.cursor;
                return reinterpret_cast<MRESULT>(TRUE);
            case VK_RIGHT:
                s.cursor = std::min(s.cursor + 1, s.text.size());
                s.anchor = shift ? s.anchor : s.cursor;
                return reinterpret_cast<MRESULT>(TRUE);
            case VK_BACKSPACE:
                if (!IsReadOnly(hwnd)) {
                    // With no selection, the character before the cursor is selected first, so
                    // both cases go through ReplaceSelection. At position 0 the range stays empty
                    // and nothing changes.
                    if (s.anchor == s.cursor && s.cursor > 0) {
                        s.anchor = s.cursor - 1;
                    }
                    ReplaceSelection(hwnd, s, "");
                }
                return reinterpret_cast<MRESULT>(TRUE);
            case VK_DELETE:
                if (!IsReadOnly(hwnd)) {
                    if (s.anchor == s.cursor && s.cursor < s.text.size()) {
                        s.anchor = s.cursor + 1;
                    }
                    ReplaceSelection(hwnd, s, "");
                }
                return reinterpret_cast<MRESULT>(TRUE);
            case VK_NEWLINE:
            case VK_ENTER:
                if (!IsReadOnly(hwnd)) {
                    ReplaceSelection(hwnd, s, "\n");
                }
                return reinterpret_cast<MRESULT>(TRUE);
            case VK_TAB:
                // With MLS_IGNORETAB, or with shift held, the key goes to the default procedure
                // and isn't entered as text.
                if ((WinQueryWindowULong(hwnd, QWL_STYLE) & MLS_IGNORETAB) != 0 || shift) {
                    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
                }
                if (!IsReadOnly(hwnd)) {
                    ReplaceSelection(hwnd, s, "\t");
                }
                return reinterpret_cast<MRESULT>(TRUE);
            default:
                // Space is a virtual key that is typed as a character, so it alone leaves the
                // switch and reaches the character test below.
                if (vk != VK_SPACE) {
                    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
                }
        }
    }
    // Combinations with Ctrl or Alt aren't text, and codes below 0x20 are control characters. The
    // upper bound keeps the value to the single byte that is stored.
    if ((flags & KC_CHAR) && (flags & (KC_CTRL | KC_ALT)) == 0 && ch >= 0x20 && ch <= 0xFF) {
        if (!IsReadOnly(hwnd)) {
            ReplaceSelection(hwnd, s, std::string(1, static_cast<char>(ch)));
        }
        return reinterpret_cast<MRESULT>(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

// The creation text goes in directly, past InsertAt, so it isn't cut to the limit, sends no
// notification, and leaves the changed and undo flags false.
MRESULT OnCreate(HWND hwnd, MPARAM mp2) {
    auto state = std::make_unique<MleState>();
    const auto* create = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
    if (create != nullptr && create->pszText != nullptr) {
        state->text = create->pszText;
    }
    // release hands ownership to the window; from here OnDestroy has to free the state.
    WinSetWindowPtr(hwnd, kControlDataIndex, state.release());
    return nullptr;
}

MRESULT OnDestroy(HWND hwnd, MleState* s) {
    delete s;
    // Clearing the pointer makes MleProc send later messages to the default procedure and not to
    // the freed state.
    WinSetWindowPtr(hwnd, kControlDataIndex, nullptr);
    return nullptr;
}

// Handles the text alone. The new text goes through the edit routines, so it is cut to the limit,
// marks the field changed and notifies the owner; a null string empties the field.
MRESULT OnSetWindowParams(HWND hwnd, MleState& s, MPARAM mp1) {
    const auto* params = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
    if (params == nullptr || (params->fsStatus & WPM_TEXT) == 0) {
        return nullptr;
    }
    DeleteRange(hwnd, s, 0, s.text.size());
    InsertAt(hwnd, s, 0, params->pszText != nullptr ? params->pszText : "");
    s.anchor = s.cursor = 0;
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT OnQueryWindowParams(const MleState& s, MPARAM mp1) {
    auto* params = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
    if (params == nullptr) {
        return nullptr;
    }
    // cchText is the buffer's size on the way in and the text's length on the way out, so the copy
    // must come before it is overwritten. With 10 characters and a size of 5, 4 characters and a
    // terminator are written, and a request for the length then answers 10.
    if ((params->fsStatus & WPM_TEXT) && params->pszText != nullptr && params->cchText > 0) {
        const std::size_t length = std::min<std::size_t>(s.text.size(), params->cchText - 1);
        s.text.copy(params->pszText, length);
        // string::copy writes no terminator, so it is added here, in the byte that cchText - 1
        // kept free.
        params->pszText[length] = '\0';
    }
    if (params->fsStatus & WPM_CCHTEXT) {
        params->cchText = static_cast<ULONG>(s.text.size());
    }
    return reinterpret_cast<MRESULT>(TRUE);
}

// The arrow keys in ApplyKey change just the state, so this is where their repaint is requested,
// for any result other than null.
MRESULT OnChar(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2) {
    MRESULT result = ApplyKey(hwnd, s, mp1, mp2);
    if (result != nullptr) {
        WinInvalidateRect(hwnd, nullptr, FALSE);  // the caret may have moved
    }
    return result;
}

// The low half of mp2 is nonzero when the focus arrives. The repaint is needed because caret and
// highlight are drawn just while the field has the focus.
MRESULT OnSetFocus(HWND hwnd, MPARAM mp2) {
    NotifyOwner(hwnd, SHORT1FROMMP(mp2) ? MLN_SETFOCUS : MLN_KILLFOCUS);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return nullptr;
}

MRESULT OnPaint(HWND hwnd, MleState& s) {
    PaintMle(hwnd, s);
    return nullptr;
}

// The caret goes to the character nearest the pointer, and the selection with it.
MRESULT OnButton1Down(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2) {
    WinDefWindowProc(hwnd, WM_BUTTON1DOWN, mp1, mp2);
    WinSetFocus(HWND_DESKTOP, hwnd);
    const MleLayout layout = LayoutOf(hwnd, s);
    // Each coordinate is a signed 16-bit half of mp1; without the cast to SHORT, -5 would arrive
    // as 65531.
    const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1));
    const LONG y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    // y grows upwards, so rows are counted down from the top: with yTop 100 and a line height of
    // 20, y from 80 to 99 is row 0 and 79 is row 1. A point above the text counts as row 0.
    const auto row =
        static_cast<std::size_t>(std::max<LONG>((layout.text.yTop - 1 - y) / layout.line, 0));
    // A click below the last line goes to that line.
    const std::size_t line = std::min(s.firstLine + row, layout.lines.size() - 1);
    s.cursor = NearestOnLine(hwnd, s, layout.lines[line], x - layout.text.xLeft);
    s.anchor = s.cursor;
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return reinterpret_cast<MRESULT>(TRUE);
}

// Text already longer than the new limit is kept; the limit applies to later insertions.
MRESULT OnSetTextLimit(MleState& s, MPARAM mp1) {
    s.limit = static_cast<LONG>(LONGFROMMP(mp1));
    return nullptr;  // 0: done
}

// Counts line feeds plus one, whatever the wrapping: empty text has 1 line and "a\nb" has 2. Don't
// use it as the number of lines on the screen.
MRESULT OnQueryLineCount(const MleState& s) {
    return MRFROMLONG(static_cast<ULONG>(std::count(s.text.begin(), s.text.end(), '\n') + 1));
}

MRESULT OnFormat(MPARAM mp1) {
    // Text is kept as given: line ends are not translated.
    return reinterpret_cast<MRESULT>(LONGFROMMP(mp1) <= MLFIE_WINFMT ? TRUE : FALSE);
}

// Keeps the program's pointer without copying the buffer or owning it, so the memory must stay
// valid through later imports and exports. A null pointer makes both of them answer 0.
MRESULT OnSetImportExport(MleState& s, MPARAM mp1, MPARAM mp2) {
    s.exchange = static_cast<char*>(PVOIDFROMMP(mp1));
    s.exchangeSize = LONGFROMMP(mp2);
    return reinterpret_cast<MRESULT>(s.exchange != nullptr ? TRUE : FALSE);
}

// mp1: the insertion point, moved past what was imported; mp2: the count.
MRESULT OnImport(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2) {
    auto* ipt = static_cast<PIPT>(PVOIDFROMMP(mp1));
    const ULONG count = std::min(LONGFROMMP(mp2), s.exchangeSize);
    if (ipt == nullptr || s.exchange == nullptr) {
        return MRFROMLONG(0);
    }
    // The count asked for, or up to a terminator within it.
    std::string text(s.exchange, count);
    // The bytes were copied into a string first, so strlen stops at that string's own terminator
    // at the latest and can't run past count when the buffer holds none.
    text.resize(std::strlen(text.c_str()));
    const std::size_t inserted = InsertAt(hwnd, s, Clamp(s, *ipt), text);
    *ipt = static_cast<IPT>(Clamp(s, *ipt) + inserted);
    return MRFROMLONG(static_cast<ULONG>(inserted));
}

// mp1: the point to export from, moved on; mp2: the count asked for, made the count left.
MRESULT OnExport(MleState& s, MPARAM mp1, MPARAM mp2) {
    auto* ipt = static_cast<PIPT>(PVOIDFROMMP(mp1));
    auto* count = static_cast<PULONG>(PVOIDFROMMP(mp2));
    if (ipt == nullptr || count == nullptr || s.exchange == nullptr) {
        return MRFROMLONG(0);
    }
    const std::size_t from = Clamp(s, *ipt);
    // The least of what was asked for, what the buffer holds and what is left: from position 7 of
    // 10 characters, with 5 asked for and a large buffer, n is 3, the point moves to 10 and the
    // count left becomes 2.
    const std::size_t n = std::min<std::size_t>({*count, s.exchangeSize, s.text.size() - from});
    // No terminator is written; the program has to go by the count returned.
    s.text.copy(s.exchange, n, from);
    *ipt = static_cast<IPT>(from + n);
    *count -= static_cast<ULONG>(n);
    return MRFROMLONG(static_cast<ULONG>(n));
}

MRESULT OnInsert(HWND hwnd, MleState& s, MPARAM mp1) {
    const char* text = static_cast<const char*>(PVOIDFROMMP(mp1));
    if (text == nullptr || IsReadOnly(hwnd)) {
        return MRFROMLONG(0);
    }
    return MRFROMLONG(static_cast<ULONG>(ReplaceSelection(hwnd, s, text)));
}

// A negative count deletes to the end of the text: the whole length is passed and DeleteRange cuts
// it to what follows the start.
MRESULT OnDelete(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2) {
    const LONG count = static_cast<LONG>(LONGFROMMP(mp2));
    const std::size_t from = Clamp(s, static_cast<LONG>(LONGFROMMP(mp1)));
    return MRFROMLONG(static_cast<ULONG>(
        DeleteRange(hwnd, s, from, count < 0 ? s.text.size() : static_cast<std::size_t>(count))));
}

// The cursor may be given before the anchor, and the order is kept. Nothing scrolls here; the next
// paint brings the cursor's line into view.
MRESULT OnSetSel(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2) {
    s.anchor = Clamp(s, static_cast<LONG>(LONGFROMMP(mp1)));
    s.cursor = Clamp(s, static_cast<LONG>(LONGFROMMP(mp2)));
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT OnQuerySel(const MleState& s, MPARAM mp1) {
    switch (LONGFROMMP(mp1)) {
        case MLFQS_MINSEL:
            return MRFROMLONG(static_cast<ULONG>(std::min(s.anchor, s.cursor)));
        case MLFQS_MAXSEL:
            return MRFROMLONG(static_cast<ULONG>(std::max(s.anchor, s.cursor)));
        case MLFQS_ANCHORSEL:
            return MRFROMLONG(static_cast<ULONG>(s.anchor));
        case MLFQS_CURSORSEL:
            return MRFROMLONG(static_cast<ULONG>(s.cursor));
        default:
            // Both ends are packed into one result, the lower in the low half, with 16 bits each.
            // Positions above 65535 don't fit, and need the single queries above.
            return MRFROM2SHORT(static_cast<USHORT>(std::min(s.anchor, s.cursor)),
                                static_cast<USHORT>(std::max(s.anchor, s.cursor)));
    }
}

// MLM_SETTEXTCOLOR and MLM_SETBACKCOLOR: the colour index given; answers the one before.
MRESULT OnSetColor(HWND hwnd, MleState& s, ULONG msg, MPARAM mp1) {
    // Bound by reference, so one path reads and replaces either colour. The index isn't checked
    // here; PaintMle resolves it.
    LONG& color = msg == MLM_SETTEXTCOLOR ? s.textColor : s.backColor;
    const LONG previous = color;
    color = static_cast<LONG>(LONGFROMMP(mp1));
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return MRFROMLONG(static_cast<ULONG>(previous));
}

// Answers the flag as it was before, so a program can read and clear it in one message.
MRESULT OnSetChanged(MleState& s, MPARAM mp1) {
    const bool before = s.changed;
    s.changed = SHORT1FROMMP(mp1) != 0;
    return reinterpret_cast<MRESULT>(before ? TRUE : FALSE);
}

MRESULT OnSetReadOnly(HWND hwnd, MPARAM mp1) {
    return reinterpret_cast<MRESULT>(
        SetStyleBits(hwnd, MLS_READONLY, SHORT1FROMMP(mp1) != 0) ? TRUE : FALSE);
}

MRESULT OnUndo(HWND hwnd, MleState& s) {
    if (!s.canUndo) {
        return reinterpret_cast<MRESULT>(FALSE);
    }
    // The swap keeps the text just left, and canUndo stays true, so a second undo brings it back:
    // from "ab" typed into an empty field, undo gives "" and undo again gives "ab".
    std::swap(s.text, s.undoText);
    // The other text may be shorter than the cursor's position, so the cursor is cut to it and the
    // selection is dropped.
    s.anchor = s.cursor = std::min(s.cursor, s.text.size());
    NotifyOwner(hwnd, MLN_CHANGE);
    return reinterpret_cast<MRESULT>(TRUE);
}

// With the flag down, the next edit takes a new snapshot, so this sets the point to which a later
// undo returns.
MRESULT OnResetUndo(MleState& s) {
    s.canUndo = false;
    s.undoText.clear();
    return reinterpret_cast<MRESULT>(TRUE);
}

// MLM_COPY, MLM_CUT, MLM_PASTE and MLM_CLEAR, on the selection.
MRESULT OnClipboard(HWND hwnd, MleState& s, ULONG msg) {
    const std::size_t start = std::min(s.anchor, s.cursor);
    const std::size_t end = std::max(s.anchor, s.cursor);
    if (msg == MLM_COPY || msg == MLM_CUT) {
        SetClipboardText(s.text.substr(start, end - start));
    }
    // Comes after the copy, so a cut in a read-only field still fills the clipboard, while paste
    // and clear do nothing and yet answer TRUE.
    if (IsReadOnly(hwnd) || msg == MLM_COPY) {
        return reinterpret_cast<MRESULT>(TRUE);
    }
    if (msg == MLM_PASTE) {
        Paste(hwnd, s);
    } else {
        // Cut and clear both end here; they differ just in the copy made above.
        ReplaceSelection(hwnd, s, "");
    }
    return reinterpret_cast<MRESULT>(TRUE);
}

// The field's own messages (MLM_*); any other goes to the default window procedure.
MRESULT OnMleMessage(HWND hwnd, MleState& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case MLM_SETTEXTLIMIT:
            return OnSetTextLimit(s, mp1);
        case MLM_QUERYTEXTLIMIT:
            return MRFROMLONG(static_cast<ULONG>(s.limit));
        case MLM_QUERYTEXTLENGTH:
            return MRFROMLONG(static_cast<ULONG>(s.text.size()));
        case MLM_QUERYLINECOUNT:
            return OnQueryLineCount(s);
        case MLM_FORMAT:
            return OnFormat(mp1);
        case MLM_SETIMPORTEXPORT:
            return OnSetImportExport(s, mp1, mp2);
        case MLM_IMPORT:
            return OnImport(hwnd, s, mp1, mp2);
        case MLM_EXPORT:
            return OnExport(s, mp1, mp2);
        case MLM_INSERT:
            return OnInsert(hwnd, s, mp1);
        case MLM_DELETE:
            return OnDelete(hwnd, s, mp1, mp2);
        case MLM_SETSEL:
            return OnSetSel(hwnd, s, mp1, mp2);
        case MLM_QUERYSEL:
            return OnQuerySel(s, mp1);
        case MLM_SETTEXTCOLOR:
        case MLM_SETBACKCOLOR:
            return OnSetColor(hwnd, s, msg, mp1);
        case MLM_QUERYTEXTCOLOR:
            return MRFROMLONG(static_cast<ULONG>(s.textColor));
        case MLM_QUERYBACKCOLOR:
            return MRFROMLONG(static_cast<ULONG>(s.backColor));
        case MLM_QUERYCHANGED:
            return reinterpret_cast<MRESULT>(s.changed ? TRUE : FALSE);
        case MLM_SETCHANGED:
            return OnSetChanged(s, mp1);
        case MLM_QUERYREADONLY:
            return reinterpret_cast<MRESULT>(IsReadOnly(hwnd) ? TRUE : FALSE);
        case MLM_SETREADONLY:
            return OnSetReadOnly(hwnd, mp1);
        case MLM_QUERYUNDO:
            return reinterpret_cast<MRESULT>(s.canUndo ? TRUE : FALSE);
        case MLM_UNDO:
            return OnUndo(hwnd, s);
        case MLM_RESETUNDO:
            return OnResetUndo(s);
        case MLM_COPY:
        case MLM_CUT:
        case MLM_PASTE:
        case MLM_CLEAR:
            return OnClipboard(hwnd, s, msg);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

MRESULT MleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MleState* s = ControlStateOf<MleState>(hwnd);
    // Before WM_CREATE has stored the state, and after WM_DESTROY has cleared it, messages go to
    // the default procedure. The cases below rely on this when they dereference s; WM_CREATE, let
    // through with a null pointer, doesn't use it.
    if (s == nullptr && msg != WM_CREATE) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    switch (msg) {
        case WM_QUERYACCESSIBLE:
            return AnswerAccessible(mp1, AccessibleKind::MultiLineEntry);
        case WM_CREATE:
            return OnCreate(hwnd, mp2);
        case WM_DESTROY:
            return OnDestroy(hwnd, s);
        case WM_SETWINDOWPARAMS:
            return OnSetWindowParams(hwnd, *s, mp1);
        case WM_QUERYWINDOWPARAMS:
            return OnQueryWindowParams(*s, mp1);
        case WM_QUERYDLGCODE:
            return MRFROMLONG(DLGC_MLE);
        case WM_CHAR:
            return OnChar(hwnd, *s, mp1, mp2);
        case WM_SETFOCUS:
            return OnSetFocus(hwnd, mp2);
        case WM_PAINT:
            return OnPaint(hwnd, *s);
        case WM_BUTTON1DOWN:
            return OnButton1Down(hwnd, *s, mp1, mp2);
        default:
            return OnMleMessage(hwnd, *s, msg, mp1, mp2);
    }
}

}  // namespace pevrold::platform::controls
