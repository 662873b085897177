// The multi-line entry field: text with line feeds, a text limit, a selection, an import/export
// buffer, colours as colour indexes, one level of undo, and scroll bars of its own when its style
// asks for them. Its keys and pointer are in mle_input.cpp, its view and painting in
// mle_view.cpp, the changes of its text in mle_edit.cpp.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/controls/control_procs.h"
#include "platform/controls/control_state.h"
#include "platform/controls/mle_edit.h"
#include "platform/controls/mle_input.h"
#include "platform/controls/mle_state.h"
#include "platform/controls/mle_view.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {
namespace {

// Turns a position from a message into a valid offset: a negative one becomes 0, and one past the
// end becomes the text's length.
std::size_t Clamp(const MleState& s, LONG at) {
    return static_cast<std::size_t>(std::clamp<LONG>(at, 0, static_cast<LONG>(s.text.size())));
}

// An insertion point given to a message, -1 for the cursor.
std::size_t PointOrCursor(const MleState& s, MPARAM mp) {
    const auto at = static_cast<LONG>(LONGFROMMP(mp));
    return at == -1 ? s.cursor : Clamp(s, at);
}

MRESULT OnCreate(HWND hwnd, MPARAM mp2) {
    auto state = std::make_unique<MleState>();
    const auto* create = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
    if (create != nullptr && create->pszText != nullptr) {
        state->text = create->pszText;
    }
    MleState* s = state.release();
    WinSetWindowPtr(hwnd, kControlDataIndex, s);
    MakeScrollBars(hwnd, *s, create != nullptr ? create->flStyle : 0);
    return nullptr;
}

MRESULT OnDestroy(HWND hwnd, MleState* s) {
    delete s;
    // Clearing the pointer makes MleProc send later messages to the default procedure and not to
    // the freed state.
    WinSetWindowPtr(hwnd, kControlDataIndex, nullptr);
    return nullptr;
}

MRESULT OnSetWindowParams(HWND hwnd, MleState& s, MPARAM mp1) {
    const auto* params = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
    if (params == nullptr || (params->fsStatus & WPM_TEXT) == 0) {
        return nullptr;
    }
    DeleteRange(hwnd, s, 0, s.text.size());
    InsertAt(hwnd, s, 0, params->pszText != nullptr ? params->pszText : "");
    s.anchor = s.cursor = 0;
    ShowCursor(hwnd, s);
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

MRESULT OnSize(HWND hwnd, MleState& s) {
    PlaceScrollBars(hwnd, s);
    return nullptr;
}

// Another font lays the lines out anew.
MRESULT OnPresParamChanged(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2) {
    ++s.revision;
    KeepInView(hwnd, s);
    return WinDefWindowProc(hwnd, WM_PRESPARAMCHANGED, mp1, mp2);
}

// The scroll bars are enabled and disabled with the field.
MRESULT OnEnable(HWND hwnd, const MleState& s, MPARAM mp1, MPARAM mp2) {
    const BOOL enabled = WinIsWindowEnabled(hwnd);
    for (HWND bar : {s.vertical, s.horizontal}) {
        if (bar != 0) {
            WinEnableWindow(bar, enabled);
        }
    }
    return WinDefWindowProc(hwnd, WM_ENABLE, mp1, mp2);
}

// From the field's scroll bars (mp1 their identifier) or the wheel (mp1 0): the view moves, the
// cursor stays.
MRESULT OnScroll(HWND hwnd, MleState& s, ULONG msg, MPARAM mp2) {
    ScrollByCommand(hwnd, s, msg == WM_VSCROLL, SHORT2FROMMP(mp2),
                    static_cast<SHORT>(SHORT1FROMMP(mp2)));
    return nullptr;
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

// The cursor's end of the selection is brought into view.
MRESULT OnSetSel(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2) {
    s.anchor = Clamp(s, static_cast<LONG>(LONGFROMMP(mp1)));
    s.cursor = Clamp(s, static_cast<LONG>(LONGFROMMP(mp2)));
    ShowCursor(hwnd, s);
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

// mp1: an insertion point (-1: the cursor); answers the line on the screen that holds it.
MRESULT OnLineFromChar(HWND hwnd, MleState& s, MPARAM mp1) {
    return MRFROMLONG(static_cast<ULONG>(LineOf(LayoutOf(hwnd, s), PointOrCursor(s, mp1))));
}

// mp1: a line on the screen (-1: the cursor's); answers its first character, -1 past the last.
MRESULT OnCharFromLine(HWND hwnd, MleState& s, MPARAM mp1) {
    const MleLayout& layout = LayoutOf(hwnd, s);
    const auto asked = static_cast<LONG>(LONGFROMMP(mp1));
    const std::size_t line =
        asked == -1 ? LineOf(layout, s.cursor) : static_cast<std::size_t>(std::max<LONG>(asked, 0));
    if (line >= layout.lines.size()) {
        return MRFROMLONG(static_cast<ULONG>(-1));
    }
    return MRFROMLONG(static_cast<ULONG>(layout.lines[line].start));
}

// mp1: an insertion point that goes to the top left of the view; the cursor stays.
MRESULT OnSetFirstChar(HWND hwnd, MleState& s, MPARAM mp1) {
    const MleLayout& layout = LayoutOf(hwnd, s);
    const std::size_t at = Clamp(s, static_cast<LONG>(LONGFROMMP(mp1)));
    const std::size_t line = LineOf(layout, at);
    ScrollTo(hwnd, s, static_cast<LONG>(line), XOnLine(hwnd, s, layout.lines[line], at));
    return reinterpret_cast<MRESULT>(TRUE);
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

// With the flag down, the next edit takes a new snapshot, so this sets the point to which a later
// undo returns.
MRESULT OnResetUndo(MleState& s) {
    s.canUndo = false;
    s.undoText.clear();
    return reinterpret_cast<MRESULT>(TRUE);
}

// MLM_COPY, MLM_CUT, MLM_PASTE and MLM_CLEAR, on the selection.
MRESULT OnClipboard(HWND hwnd, MleState& s, ULONG msg) {
    switch (msg) {
        case MLM_COPY:
            Copy(s);
            break;
        case MLM_CUT:
            Cut(hwnd, s);
            break;
        case MLM_PASTE:
            Paste(hwnd, s);
            break;
        default:
            if (!IsReadOnly(hwnd)) {
                ReplaceSelection(hwnd, s, "");
            }
            break;
    }
    return reinterpret_cast<MRESULT>(TRUE);
}

// The field's own messages (MLM_*) about its view.
MRESULT OnMleViewMessage(HWND hwnd, MleState& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case MLM_LINEFROMCHAR:
            return OnLineFromChar(hwnd, s, mp1);
        case MLM_CHARFROMLINE:
            return OnCharFromLine(hwnd, s, mp1);
        case MLM_QUERYFIRSTCHAR:
            return MRFROMLONG(static_cast<ULONG>(FirstCharInView(hwnd, s)));
        case MLM_SETFIRSTCHAR:
            return OnSetFirstChar(hwnd, s, mp1);
        case MLM_SETTEXTCOLOR:
        case MLM_SETBACKCOLOR:
            return OnSetColor(hwnd, s, msg, mp1);
        case MLM_QUERYTEXTCOLOR:
            return MRFROMLONG(static_cast<ULONG>(s.textColor));
        case MLM_QUERYBACKCOLOR:
            return MRFROMLONG(static_cast<ULONG>(s.backColor));
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// The field's own messages (MLM_*) about its text; any other goes on.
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
            return reinterpret_cast<MRESULT>(Undo(hwnd, s) ? TRUE : FALSE);
        case MLM_RESETUNDO:
            return OnResetUndo(s);
        case MLM_COPY:
        case MLM_CUT:
        case MLM_PASTE:
        case MLM_CLEAR:
            return OnClipboard(hwnd, s, msg);
        default:
            return OnMleViewMessage(hwnd, s, msg, mp1, mp2);
    }
}

MRESULT Handle(HWND hwnd, MleState* s, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_QUERYACCESSIBLE:
            return AnswerAccessible(mp1, AccessibleKind::MultiLineEntry,
                                    static_cast<LONG>(s->cursor));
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
            return OnMleChar(hwnd, *s, mp1, mp2);
        case WM_SETFOCUS:
            return OnSetFocus(hwnd, mp2);
        case WM_PAINT:
            return OnPaint(hwnd, *s);
        case WM_SIZE:
            return OnSize(hwnd, *s);
        case WM_PRESPARAMCHANGED:
            return OnPresParamChanged(hwnd, *s, mp1, mp2);
        case WM_ENABLE:
            return OnEnable(hwnd, *s, mp1, mp2);
        case WM_VSCROLL:
        case WM_HSCROLL:
            return OnScroll(hwnd, *s, msg, mp2);
        case WM_BUTTON1DOWN:
            return OnMleButton1Down(hwnd, *s, mp1, mp2);
        case WM_BUTTON1DBLCLK:
            return OnMleButton1DblClk(hwnd, *s, mp1, mp2);
        case WM_MOUSEMOVE:
            return OnMleMouseMove(hwnd, *s, mp1, mp2);
        case WM_BUTTON1UP:
            return OnMleButton1Up(hwnd, *s, mp1, mp2);
        default:
            return OnMleMessage(hwnd, *s, msg, mp1, mp2);
    }
}

// The selection as a listener knows it: none while it is empty, wherever the cursor is.
struct Selection {
    std::size_t from = 0;
    std::size_t to = 0;
    bool operator==(const Selection&) const = default;
};

Selection SelectionOf(const MleState& s) {
    if (s.anchor == s.cursor) {
        return Selection{};
    }
    return Selection{std::min(s.anchor, s.cursor), std::max(s.anchor, s.cursor)};
}

// A listener hears where the cursor went and that the selection changed, whichever message moved
// them: the cursor first, as a reader follows it.
void TellMoves(HWND hwnd, const MleState& s, std::size_t cursor, const Selection& selection) {
    if (s.cursor != cursor) {
        NotifyAccess(AccessEvent::CaretMoved, hwnd, static_cast<LONG>(s.cursor));
    }
    if (!(SelectionOf(s) == selection)) {
        NotifyAccess(AccessEvent::SelectionChanged, hwnd, static_cast<LONG>(s.cursor));
    }
}

}  // namespace

MRESULT MleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MleState* s = ControlStateOf<MleState>(hwnd);
    if (s == nullptr && msg != WM_CREATE) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    if (s == nullptr || msg == WM_DESTROY || !AccessHookInstalled()) {
        return Handle(hwnd, s, msg, mp1, mp2);
    }
    const std::size_t cursor = s->cursor;
    const Selection selection = SelectionOf(*s);
    const MRESULT result = Handle(hwnd, s, msg, mp1, mp2);
    if (const MleState* after = ControlStateOf<MleState>(hwnd)) {
        TellMoves(hwnd, *after, cursor, selection);
    }
    return result;
}

}  // namespace pevrold::platform::controls
