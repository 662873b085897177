// The entry field: one line of text with a caret and a selection, a text limit, insert and
// overtype, the editing keys and the clipboard; read-only fields can still be selected and copied.
//
// Every change of the text, typed, pasted or set by the program, is reported to the owner with
// EN_CHANGE, synchronously.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/rect.h"
#include "platform/controls/clipboard.h"
#include "platform/controls/control_procs.h"
#include "platform/controls/control_state.h"
#include "platform/controls/paint.h"
#include "platform/dos/dos.h"
#include "platform/gpi/gpi.h"
#include "platform/gpi/raster.h"
#include "platform/wm/dialog_units.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {
namespace {

constexpr std::size_t kDefaultLimit = 32;

struct EntryState {
    std::string text;
    std::size_t limit = kDefaultLimit;
    std::size_t anchor = 0;  // the selection runs from the anchor to the caret
    std::size_t caret = 0;
    bool insertMode = true;
    bool changed = false;    // since EM_QUERYCHANGED last asked
    bool selecting = false;  // button 1 held down
    // A click that gave a read-only field the focus selected its whole text; that selection
    // stands until the pointer drags away from where it was pressed.
    bool selectedByClick = false;
    std::size_t pressedAt = 0;
    LONG scroll = 0;  // pels of text scrolled out on the left
};

bool IsReadOnly(HWND hwnd) {
    return (WinQueryWindowULong(hwnd, QWL_STYLE) & ES_READONLY) != 0;
}

std::size_t SelectionStart(const EntryState& s) {
    return std::min(s.anchor, s.caret);
}
std::size_t SelectionEnd(const EntryState& s) {
    return std::max(s.anchor, s.caret);
}

void Select(EntryState& s, std::size_t anchor, std::size_t caret) {
    s.anchor = std::min(anchor, s.text.size());
    s.caret = std::min(caret, s.text.size());
}

// Tells the accessibility hook that removed, at position, became inserted.
void TellTextChange(HWND hwnd, std::size_t position, const std::string& removed,
                    const std::string& inserted) {
    if (!AccessHookInstalled()) {
        return;
    }
    const auto at = static_cast<LONG>(position);
    if (!removed.empty()) {
        NotifyAccess(AccessNotice{AccessEvent::TextRemoved, hwnd, at, removed});
    }
    if (!inserted.empty()) {
        NotifyAccess(AccessNotice{AccessEvent::TextInserted, hwnd, at, inserted});
    }
}

// Replaces the selection by text (cut to the room the limit leaves) and reports the change.
// Returns false when nothing of text fits.
bool ReplaceSelection(HWND hwnd, EntryState& s, const std::string& text) {
    const std::size_t start = SelectionStart(s);
    const std::size_t end = SelectionEnd(s);
    const std::size_t room = s.limit - std::min(s.limit, s.text.size() - (end - start));
    const std::string fitted = text.substr(0, room);
    if (fitted.empty() && start == end) {
        if (!text.empty()) {
            NotifyOwner(hwnd, EN_OVERFLOW);
            return false;
        }
        return true;
    }
    const std::string removed = s.text.substr(start, end - start);
    s.text.replace(start, end - start, fitted);
    Select(s, start + fitted.size(), start + fitted.size());
    TellTextChange(hwnd, start, removed, fitted);
    s.changed = true;
    WinInvalidateRect(hwnd, nullptr, FALSE);
    NotifyOwner(hwnd, EN_CHANGE);
    if (fitted.size() < text.size()) {
        NotifyOwner(hwnd, EN_OVERFLOW);
    }
    return true;
}

void Copy(const EntryState& s) {
    if (SelectionStart(s) != SelectionEnd(s)) {
        SetClipboardText(s.text.substr(SelectionStart(s), SelectionEnd(s) - SelectionStart(s)));
    }
}

void Cut(HWND hwnd, EntryState& s) {
    Copy(s);
    if (!IsReadOnly(hwnd)) {
        ReplaceSelection(hwnd, s, "");
    }
}

void Paste(HWND hwnd, EntryState& s) {
    if (IsReadOnly(hwnd)) {
        return;
    }
    // A clipboard with nothing to insert, or with a character the field cannot hold, must not
    // delete the selection: the paste is refused like a key that cannot be typed.
    const std::optional<std::string> text = ClipboardPaste(PasteShape::OneLine);
    if (!text || text->empty()) {
        DosBeep(1000, 50);
        return;
    }
    ReplaceSelection(hwnd, s, *text);
}

// A character typed: replaces the selection, or in overtype mode the character at the caret.
void Type(HWND hwnd, EntryState& s, char ch) {
    if (IsReadOnly(hwnd)) {
        DosBeep(1000, 50);
        return;
    }
    if (!s.insertMode && SelectionStart(s) == SelectionEnd(s) && s.caret < s.text.size()) {
        Select(s, s.caret, s.caret + 1);
    }
    if (!ReplaceSelection(hwnd, s, std::string(1, ch))) {
        DosBeep(1000, 50);
    }
}

// Moves the caret; with Shift the selection grows from its anchor, without it collapses.
void MoveCaret(EntryState& s, std::size_t to, bool extend) {
    to = std::min(to, s.text.size());
    if (extend) {
        s.caret = to;
    } else {
        Select(s, to, to);
    }
}

bool HandleVirtualKey(HWND hwnd, EntryState& s, USHORT flags, USHORT vk) {
    const bool shift = (flags & KC_SHIFT) != 0;
    const bool ctrl = (flags & KC_CTRL) != 0;
    const bool hasSelection = SelectionStart(s) != SelectionEnd(s);
    switch (vk) {
        case VK_LEFT:
            MoveCaret(s,
                      !shift && hasSelection ? SelectionStart(s) : (s.caret > 0 ? s.caret - 1 : 0),
                      shift);
            break;
        case VK_RIGHT:
            MoveCaret(s, !shift && hasSelection ? SelectionEnd(s) : s.caret + 1, shift);
            break;
        case VK_HOME:
            MoveCaret(s, 0, shift);
            break;
        case VK_END:
            MoveCaret(s, s.text.size(), shift);
            break;
        case VK_BACKSPACE:
            if (IsReadOnly(hwnd)) {
                return true;
            }
            if (!hasSelection && s.caret > 0) {
                Select(s, s.caret - 1, s.caret);
            }
            ReplaceSelection(hwnd, s, "");
            break;
        case VK_DELETE:
            if (shift) {
                Cut(hwnd, s);
            } else if (!IsReadOnly(hwnd)) {
                if (!hasSelection && s.caret < s.text.size()) {
                    Select(s, s.caret, s.caret + 1);
                }
                ReplaceSelection(hwnd, s, "");
            }
            break;
        case VK_INSERT:
            if (ctrl) {
                Copy(s);
            } else if (shift) {
                Paste(hwnd, s);
            } else {
                s.insertMode = !s.insertMode;
                NotifyOwner(hwnd, EN_INSERTMODETOGGLE);
            }
            break;
        default:
            return false;
    }
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return true;
}

MRESULT OnChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    EntryState* s = ControlStateOf<EntryState>(hwnd);
    const USHORT flags = SHORT1FROMMP(mp1);
    const USHORT ch = SHORT1FROMMP(mp2);
    const USHORT vk = SHORT2FROMMP(mp2);
    if (s == nullptr || (flags & KC_KEYUP) != 0) {
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    if ((flags & KC_CTRL) && (flags & KC_CHAR)) {
        switch (ch | 0x20) {
            case 'c':
                Copy(*s);
                return reinterpret_cast<MRESULT>(TRUE);
            case 'x':
                Cut(hwnd, *s);
                return reinterpret_cast<MRESULT>(TRUE);
            case 'v':
                Paste(hwnd, *s);
                return reinterpret_cast<MRESULT>(TRUE);
            default:
                break;
        }
    }
    if ((flags & KC_VIRTUALKEY) && HandleVirtualKey(hwnd, *s, flags, vk)) {
        return reinterpret_cast<MRESULT>(TRUE);
    }
    // Printable characters; Tab, Enter, Escape and the like go to the owner (the dialog).
    if ((flags & KC_CHAR) && (flags & (KC_CTRL | KC_ALT)) == 0 && ch >= 0x20 && ch <= 0xFF &&
        !((flags & KC_VIRTUALKEY) && vk != VK_SPACE)) {
        Type(hwnd, *s, static_cast<char>(ch));
        return reinterpret_cast<MRESULT>(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

// The pels between the window's edge and the text: the margin drawn around it with ES_MARGIN.
LONG MarginOf(HWND hwnd) {
    return (WinQueryWindowULong(hwnd, QWL_STYLE) & ES_MARGIN) ? DialogUnitsToPelsX(2) : 1;
}

// What the field shows for its text: stars for ES_UNREADABLE.
std::string Shown(HWND hwnd, const EntryState& s) {
    return (WinQueryWindowULong(hwnd, QWL_STYLE) & ES_UNREADABLE) ? std::string(s.text.size(), '*')
                                                                  : s.text;
}

// Where the text starts, in window coordinates: aligned by ES_CENTER or ES_RIGHT when it fits,
// otherwise scrolled so that the caret shows.
LONG TextOrigin(HWND hwnd, EntryState& s, const std::vector<LONG>& widths) {
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    const LONG margin = MarginOf(hwnd);
    const LONG room = std::max<LONG>(rect.xRight - 2 * margin, 1);
    const LONG width = widths.back();
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    if (width <= room) {
        s.scroll = 0;
        if (style & ES_RIGHT) {
            return margin + room - width;
        }
        if (style & ES_CENTER) {
            return margin + (room - width) / 2;
        }
        return margin;
    }
    const LONG caretX = widths[std::min(s.caret, widths.size() - 1)];
    if (caretX - s.scroll > room - 1) {
        s.scroll = caretX - room + 1;
    }
    if (caretX < s.scroll) {
        s.scroll = caretX;
    }
    s.scroll = std::clamp<LONG>(s.scroll, 0, std::max<LONG>(width - room + 1, 0));
    return margin - s.scroll;
}

// The character position nearest a point.
std::size_t PositionAt(HWND hwnd, EntryState& s, MPARAM mp1) {
    const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1));
    const std::vector<LONG> widths = PrefixWidths(hwnd, Shown(hwnd, s));
    const LONG origin = TextOrigin(hwnd, s, widths);
    std::size_t best = 0;
    for (std::size_t i = 1; i < widths.size(); ++i) {
        if (std::abs(origin + widths[i] - x) < std::abs(origin + widths[best] - x)) {
            best = i;
        }
    }
    return best;
}

// Button 1 pressed: the caret goes where the pointer is and a selection may be dragged from
// there. A read-only field clicked into selects its whole text instead, ready to be copied.
void Press(HWND hwnd, EntryState& s, MPARAM mp1) {
    const bool hadFocus = WinQueryFocus(HWND_DESKTOP) == hwnd;
    WinSetFocus(HWND_DESKTOP, hwnd);
    s.pressedAt = PositionAt(hwnd, s, mp1);
    s.selectedByClick = !hadFocus && IsReadOnly(hwnd);
    if (s.selectedByClick) {
        Select(s, s.text.size(), 0);  // the caret at the start: the text does not scroll
    } else {
        Select(s, s.pressedAt, s.pressedAt);
    }
    s.selecting = true;
    WinSetCapture(HWND_DESKTOP, hwnd);
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

void Drag(HWND hwnd, EntryState& s, MPARAM mp1) {
    const std::size_t at = PositionAt(hwnd, s, mp1);
    if (s.selectedByClick && at == s.pressedAt) {
        return;
    }
    s.selectedByClick = false;
    Select(s, s.pressedAt, at);
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

void PaintEntryField(HWND hwnd, EntryState& s) {
    PaintScope paint(hwnd);
    const HPS hps = paint.hps();
    const RECTL& rect = paint.rect();
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    const bool enabled = WinIsWindowEnabled(hwnd) != FALSE;
    const bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
    const ULONG background =
        PresColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_ENTRYFIELD);
    Fill(hps, rect, background);
    if (style & ES_MARGIN) {
        Bevel(hps, rect, false);
    }
    const std::string shown = Shown(hwnd, s);
    const std::vector<LONG> widths = PrefixWidths(hwnd, shown);
    const LONG origin = TextOrigin(hwnd, s, widths);
    const LONG margin = MarginOf(hwnd);
    const RECTL inside{margin, margin, rect.xRight - margin, rect.yTop - margin};
    // Painting stays inside the margin: the text is drawn piece by piece, clipped by hand.
    const ULONG foreground =
        enabled ? PresColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWTEXT)
                : SysColor(SYSCLR_MENUDISABLEDTEXT);
    const std::size_t from = SelectionStart(s);
    const std::size_t to = focused ? SelectionEnd(s) : from;
    const LONG lineHeight = LineHeight(hwnd);
    const LONG bottom = (rect.yTop - lineHeight) / 2;
    auto piece = [&](std::size_t a, std::size_t b, ULONG fg, bool selected) {
        if (a >= b) {
            return;
        }
        RECTL where{origin + widths[a], bottom, origin + widths[b], bottom + lineHeight};
        if (selected) {
            Fill(hps, Intersection(where, inside), SysColor(SYSCLR_HILITEBACKGROUND));
        }
        // Characters only partly inside are left out rather than drawn over the margin.
        std::size_t first = a;
        while (first < b && origin + widths[first] < inside.xLeft) {
            ++first;
        }
        std::size_t last = b;
        while (last > first && origin + widths[last] > inside.xRight) {
            --last;
        }
        if (first < last) {
            RECTL textRect{origin + widths[first], bottom, origin + widths[last] + 1,
                           bottom + lineHeight};
            WinDrawText(hps, static_cast<LONG>(last - first), shown.data() + first, &textRect,
                        static_cast<LONG>(fg), 0, DT_LEFT | DT_BOTTOM);
        }
    };
    piece(0, from, foreground, false);
    piece(from, to, SysColor(SYSCLR_HILITEFOREGROUND), true);
    piece(to, shown.size(), foreground, false);
    if (focused && enabled) {
        const LONG x = origin + widths[std::min(s.caret, shown.size())];
        const LONG caretWidth = s.insertMode || s.caret >= shown.size()
                                    ? std::max<LONG>(1, lineHeight / 12)
                                    : widths[s.caret + 1] - widths[s.caret];
        RECTL caret{x, bottom, x + caretWidth, bottom + lineHeight};
        if (s.insertMode || s.caret >= shown.size()) {
            Fill(hps, Intersection(caret, inside), foreground);
        } else {
            // Overtype: the character under the caret shown inverted.
            WinInvertRect(hps, &caret);
        }
    }
}

MRESULT SetParams(HWND hwnd, const WNDPARAMS* params) {
    EntryState* s = ControlStateOf<EntryState>(hwnd);
    if (s == nullptr || params == nullptr || (params->fsStatus & WPM_TEXT) == 0) {
        return nullptr;
    }
    std::string text = params->pszText != nullptr ? params->pszText : "";
    text.resize(std::min(text.size(), s->limit));
    const std::string removed = std::move(s->text);
    s->text = text;
    Select(*s, 0, 0);
    TellTextChange(hwnd, 0, removed, text);
    s->changed = true;
    WinInvalidateRect(hwnd, nullptr, FALSE);
    NotifyOwner(hwnd, EN_CHANGE);
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT QueryParams(HWND hwnd, WNDPARAMS* params) {
    EntryState* s = ControlStateOf<EntryState>(hwnd);
    if (s == nullptr || params == nullptr) {
        return nullptr;
    }
    if ((params->fsStatus & WPM_TEXT) && params->pszText != nullptr && params->cchText > 0) {
        const std::size_t length = std::min<std::size_t>(s->text.size(), params->cchText - 1);
        s->text.copy(params->pszText, length);
        params->pszText[length] = '\0';
    }
    if (params->fsStatus & WPM_CCHTEXT) {
        params->cchText = static_cast<ULONG>(s->text.size());
    }
    if (params->fsStatus & WPM_CBCTLDATA) {
        params->cbCtlData = sizeof(ENTRYFDATA);
    }
    if ((params->fsStatus & WPM_CTLDATA) && params->pCtlData != nullptr &&
        params->cbCtlData >= sizeof(ENTRYFDATA)) {
        *static_cast<ENTRYFDATA*>(params->pCtlData) = ENTRYFDATA{
            sizeof(ENTRYFDATA), static_cast<USHORT>(s->limit),
            static_cast<USHORT>(SelectionStart(*s)), static_cast<USHORT>(SelectionEnd(*s))};
    }
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT OnCreate(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    auto state = std::make_unique<EntryState>();
    if (const auto* data = static_cast<const ENTRYFDATA*>(PVOIDFROMMP(mp1))) {
        state->limit = data->cchEditLimit;
    }
    const auto* create = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
    if (create != nullptr && create->pszText != nullptr) {
        state->text = std::string(create->pszText).substr(0, state->limit);
    }
    WinSetWindowPtr(hwnd, kControlDataIndex, state.release());
    if (create != nullptr && (create->flStyle & ES_MARGIN) && create->cx > 0 && create->cy > 0) {
        // The margin lies around the rectangle the field was given, which stays all text: a
        // field made for three digits shows three digits.
        const LONG margin = DialogUnitsToPelsX(2);
        WinSetWindowPos(hwnd, 0, create->x - margin, create->y - margin, create->cx + 2 * margin,
                        create->cy + 2 * margin, SWP_MOVE | SWP_SIZE | SWP_NOADJUST);
    }
    return nullptr;
}

MRESULT OnDestroy(HWND hwnd, EntryState* s) {
    delete s;
    WinSetWindowPtr(hwnd, kControlDataIndex, nullptr);
    return nullptr;
}

MRESULT OnSetFocus(HWND hwnd, EntryState* s, MPARAM mp2) {
    if (s != nullptr && SHORT1FROMMP(mp2)) {
        // Taking the focus from the keyboard selects the whole text, as dialogs do.
        Select(*s, 0, s->text.size());
    }
    WinInvalidateRect(hwnd, nullptr, FALSE);
    NotifyOwner(hwnd, SHORT1FROMMP(mp2) ? EN_SETFOCUS : EN_KILLFOCUS);
    return nullptr;
}

MRESULT OnQuerySel(const EntryState* s) {
    return s != nullptr ? MRFROM2SHORT(static_cast<USHORT>(SelectionStart(*s)),
                                       static_cast<USHORT>(SelectionEnd(*s)))
                        : nullptr;
}

MRESULT OnSetSel(HWND hwnd, EntryState* s, MPARAM mp1) {
    if (s != nullptr) {
        Select(*s, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return reinterpret_cast<MRESULT>(TRUE);
    }
    return nullptr;
}

MRESULT OnSetTextLimit(HWND hwnd, EntryState* s, MPARAM mp1) {
    if (s != nullptr) {
        s->limit = SHORT1FROMMP(mp1);
        if (s->text.size() > s->limit) {
            s->text.resize(s->limit);
            Select(*s, s->anchor, s->caret);
            NotifyOwner(hwnd, EN_CHANGE);
        }
        return reinterpret_cast<MRESULT>(TRUE);
    }
    return nullptr;
}

// Answers whether the text changed since the last time it was asked.
MRESULT OnQueryChanged(EntryState* s) {
    const bool changed = s != nullptr && s->changed;
    if (s != nullptr) {
        s->changed = false;
    }
    return reinterpret_cast<MRESULT>(changed ? TRUE : FALSE);
}

// EM_CUT, EM_COPY, EM_CLEAR and EM_PASTE, on the selection.
MRESULT OnClipboard(HWND hwnd, EntryState* s, ULONG msg) {
    if (s == nullptr) {
        return nullptr;
    }
    if (msg == EM_COPY) {
        Copy(*s);
    } else if (msg == EM_CUT) {
        Cut(hwnd, *s);
    } else if (msg == EM_PASTE) {
        Paste(hwnd, *s);
    } else if (!IsReadOnly(hwnd)) {
        ReplaceSelection(hwnd, *s, "");
    }
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT OnSetReadOnly(HWND hwnd, MPARAM mp1) {
    return reinterpret_cast<MRESULT>(
        SetStyleBits(hwnd, ES_READONLY, SHORT1FROMMP(mp1) != 0) ? TRUE : FALSE);
}

// Answers whether the field was in insert mode before.
MRESULT OnSetInsertMode(EntryState* s, MPARAM mp1) {
    const bool before = s != nullptr && s->insertMode;
    if (s != nullptr) {
        s->insertMode = SHORT1FROMMP(mp1) != 0;
    }
    return reinterpret_cast<MRESULT>(before ? TRUE : FALSE);
}

MRESULT OnButton1Down(HWND hwnd, EntryState* s, MPARAM mp1, MPARAM mp2) {
    WinDefWindowProc(hwnd, WM_BUTTON1DOWN, mp1, mp2);
    if (s != nullptr && WinIsWindowEnabled(hwnd)) {
        Press(hwnd, *s, mp1);
    }
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT OnMouseMove(HWND hwnd, EntryState* s, MPARAM mp1) {
    if (s != nullptr && s->selecting) {
        Drag(hwnd, *s, mp1);
    }
    // The text pointer, unless the owner chooses another.
    const HPOINTER text = WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, FALSE);
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    const HPOINTER chosen =
        owner != 0 ? LONGFROMMR(WinSendMsg(owner, WM_CONTROLPOINTER,
                                           MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
                                           MPFROMLONG(text)))
                   : text;
    WinSetPointer(HWND_DESKTOP, chosen != 0 ? chosen : text);
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT OnButton1Up(EntryState* s) {
    if (s != nullptr && s->selecting) {
        s->selecting = false;
        WinSetCapture(HWND_DESKTOP, 0);
    }
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT OnEnable(HWND hwnd) {
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return nullptr;
}

MRESULT OnPaint(HWND hwnd, EntryState* s, MPARAM mp1, MPARAM mp2) {
    if (s != nullptr) {
        PaintEntryField(hwnd, *s);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, WM_PAINT, mp1, mp2);
}

MRESULT Handle(HWND hwnd, EntryState* s, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            return OnCreate(hwnd, mp1, mp2);
        case WM_DESTROY:
            return OnDestroy(hwnd, s);
        case WM_SETWINDOWPARAMS:
            return SetParams(hwnd, static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1)));
        case WM_QUERYWINDOWPARAMS:
            return QueryParams(hwnd, static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1)));
        case WM_QUERYDLGCODE:
            return MRFROMLONG(DLGC_ENTRYFIELD);
        case WM_QUERYACCESSIBLE:
            return AnswerAccessible(mp1, AccessibleKind::EntryField,
                                    s != nullptr ? static_cast<LONG>(s->caret) : -1);
        case WM_CHAR:
            return OnChar(hwnd, mp1, mp2);
        case WM_SETFOCUS:
            return OnSetFocus(hwnd, s, mp2);
        case EM_QUERYSEL:
            return OnQuerySel(s);
        case EM_SETSEL:
            return OnSetSel(hwnd, s, mp1);
        case EM_SETTEXTLIMIT:
            return OnSetTextLimit(hwnd, s, mp1);
        case EM_QUERYCHANGED:
            return OnQueryChanged(s);
        case EM_CUT:
        case EM_COPY:
        case EM_CLEAR:
        case EM_PASTE:
            return OnClipboard(hwnd, s, msg);
        case EM_QUERYREADONLY:
            return reinterpret_cast<MRESULT>(IsReadOnly(hwnd) ? TRUE : FALSE);
        case EM_SETREADONLY:
            return OnSetReadOnly(hwnd, mp1);
        case EM_SETINSERTMODE:
            return OnSetInsertMode(s, mp1);
        case WM_BUTTON1DOWN:
            return OnButton1Down(hwnd, s, mp1, mp2);
        case WM_MOUSEMOVE:
            return OnMouseMove(hwnd, s, mp1);
        case WM_BUTTON1UP:
            return OnButton1Up(s);
        case WM_ENABLE:
            return OnEnable(hwnd);
        case WM_PAINT:
            return OnPaint(hwnd, s, mp1, mp2);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

MRESULT EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    EntryState* s = ControlStateOf<EntryState>(hwnd);
    if (s == nullptr || msg == WM_DESTROY || !AccessHookInstalled()) {
        return Handle(hwnd, s, msg, mp1, mp2);
    }
    // A listener follows the cursor, whichever message moved it.
    const std::size_t caret = s->caret;
    const MRESULT result = Handle(hwnd, s, msg, mp1, mp2);
    s = ControlStateOf<EntryState>(hwnd);
    if (s != nullptr && s->caret != caret) {
        NotifyAccess(AccessEvent::CaretMoved, hwnd, static_cast<LONG>(s->caret));
    }
    return result;
}

}  // namespace pevrold::platform::controls
