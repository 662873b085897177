// The list box: items of text with a 32-bit handle each, single or multiple selection.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/control_procs.h"
#include "platform/controls/control_state.h"
#include "platform/controls/paint.h"
#include "platform/wm/dialog_units.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {
namespace {

// The selected flag lives in the item, so it stays with its text when items before it are inserted
// or deleted.
struct Item {
    std::string text;
    ULONG handle = 0;
    bool selected = false;
};

// The state of one list box. OnCreate allocates it, the window's data holds the pointer, and
// OnDestroy deletes it.
struct ListState {
    std::vector<Item> items;
    // Index of the item on the first row; painting and hit testing both count from it.
    long top = 0;
    // Index of the item last selected or deselected. The keys move from here, and the focus frame
    // is drawn around it.
    long cursor = 0;
};

// Going through USHORT keeps a negative code within the low 16 bits: -1 is answered as 0xFFFF,
// without sign bits above it.
MRESULT Short(SHORT value) {
    return MRFROMSHORT(static_cast<USHORT>(value));
}

// The size is cast to signed so that the negative LIT_ codes compare as below zero and are
// refused, not taken for huge indexes.
bool Valid(const ListState& s, long index) {
    return index >= 0 && index < static_cast<long>(s.items.size());
}

// Extended selection is treated just as multiple selection is.
bool MultipleSelection(HWND hwnd) {
    return (WinQueryWindowULong(hwnd, QWL_STYLE) & (LS_MULTIPLESEL | LS_EXTENDEDSEL)) != 0;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        // std::tolower is undefined for negative values, which a plain char above 0x7F can have,
        // hence the cast to unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Answers the index the new item got, or a LIT_ code with the list unchanged. The item starts
// unselected with a zero handle.
MRESULT Insert(HWND hwnd, ListState& s, SHORT where, const char* text) {
    if (text == nullptr) {
        return Short(LIT_ERROR);
    }
    const long count = static_cast<long>(s.items.size());
    long index;
    if (where == LIT_END) {
        index = count;
    } else if (where == LIT_SORTASCENDING || where == LIT_SORTDESCENDING) {
        const bool ascending = where == LIT_SORTASCENDING;
        // The scan passes over equal texts too, so a new item goes after those like it. Inserting
        // "b" ascending into a, b, c stops at c and gives index 2. The order is by byte value, so
        // case counts, and the scan relies on the items already being sorted.
        index = 0;
        while (
            index < count &&
            (ascending
                 ? std::strcmp(s.items[static_cast<std::size_t>(index)].text.c_str(), text) <= 0
                 : std::strcmp(s.items[static_cast<std::size_t>(index)].text.c_str(), text) >= 0)) {
            ++index;
        }
    } else if (where >= 0 && where <= count) {
        // An index equal to the count is allowed and appends.
        index = where;
    } else {
        return Short(LIT_ERROR);
    }
    if (count >= 0x7FFF) {
        return Short(LIT_MEMERROR);  // indexes are 16-bit
    }
    s.items.insert(s.items.begin() + index, Item{text, 0, false});
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return Short(static_cast<SHORT>(index));
}

// The one place where the selection changes, for messages, keys and the pointer alike. It answers
// false, with nothing changed, for an index outside the list.
bool Select(HWND hwnd, ListState& s, long index, bool select) {
    // LIT_NONE with deselect clears the whole selection; the cursor stays and the owner is not
    // told.
    if (index == LIT_NONE && !select) {
        for (Item& item : s.items) {
            item.selected = false;
        }
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return true;
    }
    if (!Valid(s, index)) {
        return false;
    }
    // With single selection the others are cleared first, so one item at most is selected.
    if (select && !MultipleSelection(hwnd)) {
        for (Item& item : s.items) {
            item.selected = false;
        }
    }
    s.items[static_cast<std::size_t>(index)].selected = select;
    s.cursor = index;
    WinInvalidateRect(hwnd, nullptr, FALSE);
    // The flags and the cursor are set before this, so an owner that asks for the selection on
    // LN_SELECT finds the new one. It is told even when the item was already in that state.
    NotifyOwner(hwnd, LN_SELECT);
    return true;
}

SHORT NextSelected(const ListState& s, long after) {
    // Any negative value starts at the first item; otherwise the search starts behind the given
    // one. With items 1 and 4 selected, passing each answer back in gives 1, then 4, then
    // LIT_NONE.
    for (long i = after < 0 ? 0 : after + 1; i < static_cast<long>(s.items.size()); ++i) {
        if (s.items[static_cast<std::size_t>(i)].selected) {
            return static_cast<SHORT>(i);
        }
    }
    return LIT_NONE;
}

SHORT Search(const ListState& s, USHORT flags, SHORT start, const char* text) {
    if (text == nullptr) {
        return LIT_ERROR;
    }
    const bool caseSensitive = (flags & LSS_CASESENSITIVE) != 0;
    const std::string wanted = caseSensitive ? text : Lower(text);
    const long count = static_cast<long>(s.items.size());
    // The search begins behind the start item and wraps round, so the start item itself is looked
    // at last. With 5 items and start 3 the order is 4, 0, 1, 2, 3. An empty list never enters the
    // loop, so the remainder is not taken by zero.
    const long first = start == LIT_FIRST ? 0 : start + 1;
    for (long n = 0; n < count; ++n) {
        const long i = (first + n) % count;
        const std::string item = caseSensitive ? s.items[static_cast<std::size_t>(i)].text
                                               : Lower(s.items[static_cast<std::size_t>(i)].text);
        // Substring wins if both flags are given; with neither, the whole text must match. The
        // rfind from position 0 can only match at the beginning, so it tests the prefix without
        // scanning on.
        const bool match = (flags & LSS_SUBSTRING) ? item.find(wanted) != std::string::npos
                           : (flags & LSS_PREFIX)  ? item.rfind(wanted, 0) == 0
                                                   : item == wanted;
        if (match) {
            return static_cast<SHORT>(i);
        }
    }
    return LIT_NONE;
}

// The list box's parts: a border, the items running down from the top, one line of its font
// each, and a vertical scroll bar on the right.
struct ListLayout {
    RECTL items;
    RECTL scrollBar;
    // Height of one row, the same for all items.
    LONG line;
    long visible;  // whole lines that fit
};

// Worked out anew on each call from the window's size and font, so nothing has to be updated when
// those change, and painting and hit testing agree.
ListLayout LayoutOf(HWND hwnd) {
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    const LONG bar = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
    ListLayout layout{};
    // Two pels are left for the border on each side. In a window 120 by 84 with a bar of 16, the
    // items get x 2 to 102 and y 2 to 82, and the bar x 102 to 118. In a very narrow window the
    // width becomes zero, not negative.
    layout.items = RECTL{2, 2, std::max<LONG>(rect.xRight - 2 - bar, 2), rect.yTop - 2};
    layout.scrollBar = RECTL{layout.items.xRight, 2, rect.xRight - 2, rect.yTop - 2};
    // At least 1, because it is divided by here and in ItemAt.
    layout.line = std::max<LONG>(LineHeight(hwnd), 1);
    // 80 pels with lines of 16 give 5. It is never 0, so that a page always moves the list and
    // ShowCursor has a row to put the cursor on.
    layout.visible = std::max<long>((layout.items.yTop - layout.items.yBottom) / layout.line, 1);
    return layout;
}

// The greatest top that still fills the rows: 12 items with 5 visible give 7. It is 0 when all
// items fit.
long LastTop(const ListState& s, const ListLayout& layout) {
    return std::max<long>(static_cast<long>(s.items.size()) - layout.visible, 0);
}

// Scrolls so that the cursor's item shows.
void ShowCursor(HWND hwnd, ListState& s) {
    const ListLayout layout = LayoutOf(hwnd);
    // Scrolls no further than needed: up until the cursor is on the first row, or down until it is
    // on the last. With 5 rows and top 0, cursor 7 gives top 3, showing 3 to 7.
    if (s.cursor < s.top) {
        s.top = s.cursor;
    } else if (s.cursor >= s.top + layout.visible) {
        s.top = s.cursor - layout.visible + 1;
    }
    s.top = std::clamp<long>(s.top, 0, LastTop(s, layout));
}

void ScrollTo(HWND hwnd, ListState& s, long top) {
    // Callers may ask for a place beyond either end, such as -1 for a line up from the top; it is
    // clamped here.
    const long clamped = std::clamp<long>(top, 0, LastTop(s, LayoutOf(hwnd)));
    if (clamped != s.top) {
        s.top = clamped;
        WinInvalidateRect(hwnd, nullptr, FALSE);
    }
}

long ItemAt(HWND hwnd, const ListState& s, MPARAM mp1) {
    const ListLayout layout = LayoutOf(hwnd);
    // The cast keeps the sign, since a point below the window's origin has a negative y.
    const LONG y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    // Without this, a point just above the items would divide to 0 and be taken for the first row.
    if (y >= layout.items.yTop) {
        return LIT_NONE;
    }
    // y runs up but rows run down, so the distance is measured from the top edge. With the top at
    // 82 and lines of 16, y 81 to 66 give row 0 and y 65 gives row 1. Blank space after the last
    // item fails the Valid check.
    const long index = s.top + (layout.items.yTop - 1 - y) / layout.line;
    return Valid(s, index) ? index : LIT_NONE;
}

void PaintListBox(HWND hwnd, ListState& s) {
    PaintScope paint(hwnd);
    const HPS hps = paint.hps();
    const ListLayout layout = LayoutOf(hwnd);
    const bool enabled = WinIsWindowEnabled(hwnd) != FALSE;
    const bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
    Bevel(hps, paint.rect(), false);
    Outline(hps, Inset(paint.rect(), 1), SysColor(SYSCLR_WINDOWFRAME));
    Fill(hps, layout.items,
         PresColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_ENTRYFIELD));
    const ULONG text =
        enabled ? PresColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWTEXT)
                : SysColor(SYSCLR_MENUDISABLEDTEXT);
    for (long i = s.top; i < static_cast<long>(s.items.size()) && i < s.top + layout.visible; ++i) {
        // With top 3, item 5 is two rows down: from 82 with lines of 16 its upper edge is 82 - 32
        // = 50 and the row spans 34 to 50.
        const LONG top = layout.items.yTop - static_cast<LONG>(i - s.top) * layout.line;
        const RECTL row{layout.items.xLeft, top - layout.line, layout.items.xRight, top};
        const Item& item = s.items[static_cast<std::size_t>(i)];
        if (item.selected) {
            Fill(hps, row, SysColor(SYSCLR_HILITEBACKGROUND));
        }
        Text(hps, item.text.c_str(), RECTL{row.xLeft + 2, row.yBottom, row.xRight, row.yTop},
             item.selected ? SysColor(SYSCLR_HILITEFOREGROUND) : text, DT_LEFT | DT_VCENTER);
        // Drawn after the highlight and the text so that neither covers it.
        if (focused && i == s.cursor) {
            FocusFrame(
                hps, row,
                item.selected ? SysColor(SYSCLR_HILITEFOREGROUND) : SysColor(SYSCLR_WINDOWTEXT));
        }
    }
    // The range is the one ClickScrollBar uses, so the parts it finds are the parts painted here.
    PaintScrollBar(hps, layout.scrollBar, true, s.top, 0, LastTop(s, layout), enabled);
}

// A click on the list's own scroll bar scrolls it by a line or a page.
bool ClickScrollBar(HWND hwnd, ListState& s, MPARAM mp1) {
    const ListLayout layout = LayoutOf(hwnd);
    const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1));
    const LONG y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    // False tells the caller that the click was not on the bar and is still to be handled.
    if (x < layout.scrollBar.xLeft) {
        return false;
    }
    const ScrollGeometry g = ScrollGeometryOf(layout.scrollBar, true, s.top, 0, LastTop(s, layout));
    // The part is looked up by the distance from the bar's upper end, so y is turned over.
    switch (ScrollPartAt(g, layout.scrollBar.yTop - 1 - y)) {
        case ScrollPart::LineBack:
            ScrollTo(hwnd, s, s.top - 1);
            break;
        case ScrollPart::LineForward:
            ScrollTo(hwnd, s, s.top + 1);
            break;
        case ScrollPart::PageBack:
            ScrollTo(hwnd, s, s.top - layout.visible);
            break;
        case ScrollPart::PageForward:
            ScrollTo(hwnd, s, s.top + layout.visible);
            break;
        case ScrollPart::Thumb:
            break;
    }
    return true;
}

MRESULT OnCreate(HWND hwnd) {
    WinSetWindowPtr(hwnd, kControlDataIndex, new ListState());
    return nullptr;
}

MRESULT OnDestroy(HWND hwnd, ListState* s) {
    delete s;
    // With the pointer cleared, ListBoxProc sends any later message to the default procedure
    // instead of using the deleted state.
    WinSetWindowPtr(hwnd, kControlDataIndex, nullptr);
    return nullptr;
}

// Answers the count of items left.
MRESULT OnDeleteItem(HWND hwnd, ListState& s, SHORT index) {
    if (!Valid(s, index)) {
        return Short(LIT_ERROR);
    }
    s.items.erase(s.items.begin() + index);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return MRFROMSHORT(static_cast<USHORT>(s.items.size()));
}

MRESULT OnDeleteAll(HWND hwnd, ListState& s) {
    s.items.clear();
    s.top = 0;
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT OnSelectItem(HWND hwnd, ListState& s, SHORT index, MPARAM mp2) {
    return reinterpret_cast<MRESULT>(Select(hwnd, s, index, SHORT1FROMMP(mp2) != 0) ? TRUE : FALSE);
}

MRESULT OnSetItemText(HWND hwnd, ListState& s, SHORT index, MPARAM mp2) {
    if (!Valid(s, index) || PVOIDFROMMP(mp2) == nullptr) {
        return reinterpret_cast<MRESULT>(FALSE);
    }
    // Only the text is replaced; the handle and the selection stay.
    s.items[static_cast<std::size_t>(index)].text = static_cast<const char*>(PVOIDFROMMP(mp2));
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT OnQueryItemTextLength(const ListState& s, SHORT index) {
    return Valid(s, index) ? MRFROMSHORT(static_cast<USHORT>(
                                 s.items[static_cast<std::size_t>(index)].text.size()))
                           : Short(LIT_ERROR);
}

// mp1: the index and the buffer's size (with the terminator); mp2: the buffer.
MRESULT OnQueryItemText(const ListState& s, SHORT index, MPARAM mp1, MPARAM mp2) {
    const USHORT size = SHORT2FROMMP(mp1);
    auto* buffer = static_cast<char*>(PVOIDFROMMP(mp2));
    // A size of 0 must stop here: size - 1u below would wrap round to a huge length.
    if (!Valid(s, index) || buffer == nullptr || size == 0) {
        return MRFROMSHORT(0);
    }
    const std::string& text = s.items[static_cast<std::size_t>(index)].text;
    // One byte is kept for the terminator, which std::string::copy does not write. A buffer of 5
    // gets "wind" from "window", and the answer is 4.
    const std::size_t length = std::min<std::size_t>(text.size(), size - 1u);
    text.copy(buffer, length);
    buffer[length] = '\0';
    return MRFROMSHORT(static_cast<USHORT>(length));
}

MRESULT OnSetItemHandle(ListState& s, SHORT index, MPARAM mp2) {
    if (!Valid(s, index)) {
        return reinterpret_cast<MRESULT>(FALSE);
    }
    s.items[static_cast<std::size_t>(index)].handle = LONGFROMMP(mp2);
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT OnQueryItemHandle(const ListState& s, SHORT index) {
    // An invalid index answers 0, the same as an item whose handle was never set.
    return MRFROMLONG(Valid(s, index) ? s.items[static_cast<std::size_t>(index)].handle : 0);
}

MRESULT OnSearchString(const ListState& s, MPARAM mp1, MPARAM mp2) {
    return Short(Search(s, SHORT1FROMMP(mp1), static_cast<SHORT>(SHORT2FROMMP(mp1)),
                        static_cast<const char*>(PVOIDFROMMP(mp2))));
}

MRESULT OnSetTopIndex(HWND hwnd, ListState& s, SHORT index) {
    if (!Valid(s, index)) {
        return reinterpret_cast<MRESULT>(FALSE);
    }
    s.top = index;
    NotifyOwner(hwnd, LN_SCROLL);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return reinterpret_cast<MRESULT>(TRUE);
}

// Up, Down, Home and End move the selection; Enter tells the owner.
MRESULT OnChar(HWND hwnd, ListState& s, MPARAM mp1, MPARAM mp2) {
    const USHORT flags = SHORT1FROMMP(mp1);
    // Key releases, plain characters and all keys to an empty list go to the default procedure.
    // Past this point there is an item, so last is at least 0.
    if ((flags & KC_KEYUP) || (flags & KC_VIRTUALKEY) == 0 || s.items.empty()) {
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    const long last = static_cast<long>(s.items.size()) - 1;
    long to = s.cursor;
    switch (SHORT2FROMMP(mp2)) {
        case VK_UP:
            to = std::max(0L, s.cursor - 1);
            break;
        case VK_DOWN:
            to = std::min(last, s.cursor + 1);
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = last;
            break;
        case VK_ENTER:
        case VK_NEWLINE:
            NotifyOwner(hwnd, LN_ENTER);
            return reinterpret_cast<MRESULT>(TRUE);
        default:
            return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    // At either end of the list the same item is selected again and the owner is told again. With
    // multiple selection the items selected before stay selected, as Select clears the others only
    // for single selection.
    Select(hwnd, s, to, true);
    ShowCursor(hwnd, s);
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT OnButton1Down(HWND hwnd, ListState& s, MPARAM mp1, MPARAM mp2) {
    WinDefWindowProc(hwnd, WM_BUTTON1DOWN, mp1, mp2);
    WinSetFocus(HWND_DESKTOP, hwnd);
    // The bar is tried first because ItemAt looks only at y and would find an item beside it.
    if (ClickScrollBar(hwnd, s, mp1)) {
        return reinterpret_cast<MRESULT>(TRUE);
    }
    const long at = ItemAt(hwnd, s, mp1);
    if (at != LIT_NONE) {
        // A click toggles the item with multiple selection and always selects it with single
        // selection.
        const bool select =
            !MultipleSelection(hwnd) || !s.items[static_cast<std::size_t>(at)].selected;
        Select(hwnd, s, at, select);
    }
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT OnSetFocus(HWND hwnd, MPARAM mp2) {
    NotifyOwner(hwnd, SHORT1FROMMP(mp2) ? LN_SETFOCUS : LN_KILLFOCUS);
    // The focus frame shows only while the list has the focus, so gaining or losing it needs a
    // repaint.
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return nullptr;
}

MRESULT OnPaint(HWND hwnd, ListState& s) {
    PaintListBox(hwnd, s);
    return nullptr;
}

}  // namespace

MRESULT ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ListState* s = ControlStateOf<ListState>(hwnd);
    // There is no state before WM_CREATE or after WM_DESTROY; the cases below use s without
    // checking it again.
    if (s == nullptr && msg != WM_CREATE) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    // Taken as signed so that the LIT_ codes stay negative. It has a meaning only for the LM_
    // messages that carry an index in mp1.
    const SHORT index = static_cast<SHORT>(SHORT1FROMMP(mp1));
    switch (msg) {
        case WM_QUERYACCESSIBLE:
            return AnswerAccessible(mp1, AccessibleKind::ListBox);
        case WM_CREATE:
            return OnCreate(hwnd);
        case WM_DESTROY:
            return OnDestroy(hwnd, s);
        case LM_QUERYITEMCOUNT:
            // The count fits in 16 bits because Insert refuses to go beyond 0x7FFF items.
            return MRFROMSHORT(static_cast<USHORT>(s->items.size()));
        case LM_INSERTITEM:
            return Insert(hwnd, *s, index, static_cast<const char*>(PVOIDFROMMP(mp2)));
        case LM_DELETEITEM:
            return OnDeleteItem(hwnd, *s, index);
        case LM_DELETEALL:
            return OnDeleteAll(hwnd, *s);
        case LM_SELECTITEM:
            return OnSelectItem(hwnd, *s, index, mp2);
        case LM_QUERYSELECTION:
            return Short(NextSelected(*s, index));
        case LM_SETITEMTEXT:
            return OnSetItemText(hwnd, *s, index, mp2);
        case LM_QUERYITEMTEXTLENGTH:
            return OnQueryItemTextLength(*s, index);
        case LM_QUERYITEMTEXT:
            return OnQueryItemText(*s, index, mp1, mp2);
        case LM_SETITEMHANDLE:
            return OnSetItemHandle(*s, index, mp2);
        case LM_QUERYITEMHANDLE:
            return OnQueryItemHandle(*s, index);
        case LM_SEARCHSTRING:
            return OnSearchString(*s, mp1, mp2);
        case LM_QUERYTOPINDEX:
            // An empty list has no top item, although the stored value is then a number like any
            // other.
            return s->items.empty() ? Short(LIT_NONE) : MRFROMSHORT(static_cast<USHORT>(s->top));
        case LM_SETTOPINDEX:
            return OnSetTopIndex(hwnd, *s, index);
        case LM_SETITEMHEIGHT:
            // The height given is not kept: rows take theirs from the font, in LayoutOf.
            return reinterpret_cast<MRESULT>(TRUE);
        case WM_CHAR:
            return OnChar(hwnd, *s, mp1, mp2);
        case WM_BUTTON1DOWN:
            return OnButton1Down(hwnd, *s, mp1, mp2);
        case WM_SETFOCUS:
            return OnSetFocus(hwnd, mp2);
        case WM_PAINT:
            return OnPaint(hwnd, *s);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pevrold::platform::controls
