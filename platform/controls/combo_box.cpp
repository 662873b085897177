// The combination box: an entry field and a list box under it, shown always (CBS_SIMPLE) or on
// demand; a drop-down list takes no typing.
#include <algorithm>
#include <string>

#include "platform/controls/control_procs.h"
#include "platform/controls/paint.h"
#include "platform/wm/dialog_units.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {
namespace {

// Builds one control out of two child windows, found by identifier whenever they are needed, so
// the box keeps no state of its own. ComboBoxProc sends list messages to the list box and text
// messages to the entry field. WM_CREATE makes the children, WM_SIZE places them, and their
// WM_CONTROL notices return to OnControl, which turns them into CBN_ codes for the box's owner.
// The list's visibility is itself the record of open or closed, read by painting, clicks and
// CBM_ISLISTSHOWING.
HWND Edit(HWND hwnd) {
    return WinWindowFromID(hwnd, CBID_EDIT);
}
HWND List(HWND hwnd) {
    return WinWindowFromID(hwnd, CBID_LIST);
}

// Tests CBS_SIMPLE alone, so CBS_DROPDOWN, CBS_DROPDOWNLIST and a style with none of the three
// bits all get a button.
bool HasButton(HWND hwnd) {
    return (WinQueryWindowULong(hwnd, QWL_STYLE) & CBS_SIMPLE) == 0;
}

// The button that shows the list, right of the entry field (none for CBS_SIMPLE).
RECTL ButtonRect(HWND hwnd) {
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    if (!HasButton(hwnd)) {
        // An empty rectangle in the top right corner: no point lies in it, so a click cannot
        // toggle the list of a CBS_SIMPLE box.
        return RECTL{rect.xRight, rect.yTop, rect.xRight, rect.yTop};
    }
    // y grows upwards, so the strip hangs from yTop. In a box 100 wide and 80 high, with an entry
    // height of 20 and a scroll bar 16 wide, the button covers 84..100 by 60..80.
    const LONG editHeight = std::min<LONG>(DialogUnitsToPelsY(12), rect.yTop);
    const LONG width = std::min<LONG>(WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL), rect.xRight);
    return RECTL{rect.xRight - width, rect.yTop - editHeight, rect.xRight, rect.yTop};
}

void PaintComboBox(HWND hwnd) {
    PaintScope paint(hwnd);
    Fill(paint.hps(), paint.rect(),
         PresColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND));
    if (!HasButton(hwnd)) {
        return;
    }
    const RECTL button = ButtonRect(hwnd);
    const bool down = WinIsWindowVisible(List(hwnd)) != FALSE;
    Fill(paint.hps(), button, SysColor(SYSCLR_BUTTONMIDDLE));
    Bevel(paint.hps(), button, !down, 2);
    // A down-pointing triangle in the middle.
    const LONG w = button.xRight - button.xLeft;
    const LONG size = std::max<LONG>(w / 4, 2);
    const LONG cx = button.xLeft + w / 2;
    const LONG cy = (button.yBottom + button.yTop) / 2 - size / 2;
    const ULONG ink =
        WinIsWindowEnabled(hwnd) ? SysColor(SYSCLR_WINDOWTEXT) : SysColor(SYSCLR_BUTTONDARK);
    // Row 0 is one pel wide and lowest; each row above adds two. A 16-pel button gives size 4 and
    // rows of 1, 3, 5 and 7 pels.
    for (LONG i = 0; i < size; ++i) {
        Fill(paint.hps(), RECTL{cx - i, cy + i, cx + i + 1, cy + i + 1}, ink);
    }
}

// The entry field along the top (beside the button), the list in the rest.
void Layout(HWND hwnd) {
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    // Must equal the height in ButtonRect, or the button and the entry field would no longer line
    // up.
    const LONG editHeight = std::min<LONG>(DialogUnitsToPelsY(12), rect.yTop);
    const RECTL button = ButtonRect(hwnd);
    WinSetWindowPos(Edit(hwnd), 0, 0, rect.yTop - editHeight,
                    HasButton(hwnd) ? button.xLeft : rect.xRight, editHeight,
                    SWP_MOVE | SWP_SIZE | SWP_NOADJUST);
    WinSetWindowPos(List(hwnd), 0, 0, 0, rect.xRight, rect.yTop - editHeight,
                    SWP_MOVE | SWP_SIZE | SWP_NOADJUST);
}

void ShowList(HWND hwnd, bool show) {
    if ((WinQueryWindowULong(hwnd, QWL_STYLE) & CBS_SIMPLE) != 0) {
        return;  // always shown
    }
    // Acting only on a real change keeps a repeated request from sending CBN_SHOWLIST again.
    if (WinIsWindowVisible(List(hwnd)) != (show ? TRUE : FALSE)) {
        WinShowWindow(List(hwnd), show ? TRUE : FALSE);
        RECTL button = ButtonRect(hwnd);
        // The button is drawn pressed while the list shows, so showing and hiding must both
        // repaint it.
        WinInvalidateRect(hwnd, &button, FALSE);
        if (show) {
            NotifyOwner(hwnd, CBN_SHOWLIST);
        }
    }
}

// The selected item's text goes into the entry field.
void TakeSelection(HWND hwnd) {
    const HWND list = List(hwnd);
    // No selection comes back as LIT_NONE, 0xFFFF in the unsigned half; the cast to SHORT makes it
    // -1 for the test below.
    const SHORT selected = static_cast<SHORT>(SHORT1FROMMR(
        WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)));
    if (selected < 0) {
        return;
    }
    char text[256];
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(selected), sizeof text),
               text);
    // Setting the text makes the entry field send EN_CHANGE at once, so the owner gets
    // CBN_EFCHANGE before the CBN_LBSELECT that OnControl sends after this.
    WinSetWindowText(Edit(hwnd), text);
}

// The parts: the entry field and the list box, which starts hidden unless the box is CBS_SIMPLE.
MRESULT OnCreate(HWND hwnd, MPARAM mp2) {
    const auto* create = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
    const ULONG style = create != nullptr ? create->flStyle : 0;
    // ES_READONLY stops typing and pasting but not text set by message, so TakeSelection still
    // works in a drop-down list.
    const ULONG editStyle =
        WS_VISIBLE | ES_AUTOSCROLL | ES_MARGIN | ((style & CBS_DROPDOWNLIST) ? ES_READONLY : 0);
    // The box owns both parts, which is what brings their WM_CONTROL here. Created with no size,
    // the entry field does not grow itself by its margin; Layout sizes it later.
    WinCreateWindow(hwnd, WC_ENTRYFIELD, create != nullptr ? create->pszText : "", editStyle, 0, 0,
                    0, 0, hwnd, HWND_TOP, CBID_EDIT, nullptr, nullptr);
    WinCreateWindow(hwnd, WC_LISTBOX, "", (style & CBS_SIMPLE) ? WS_VISIBLE : 0, 0, 0, 0, 0, hwnd,
                    HWND_BOTTOM, CBID_LIST, nullptr, nullptr);
    return nullptr;
}

MRESULT OnSize(HWND hwnd) {
    Layout(hwnd);
    return nullptr;
}

// The parts report to the box, the box to its owner.
MRESULT OnControl(HWND hwnd, MPARAM mp1) {
    if (SHORT1FROMMP(mp1) == CBID_EDIT && SHORT2FROMMP(mp1) == EN_CHANGE) {
        NotifyOwner(hwnd, CBN_EFCHANGE);
    } else if (SHORT1FROMMP(mp1) == CBID_LIST && SHORT2FROMMP(mp1) == LN_SELECT) {
        // The text goes in first, so an owner that reads it on CBN_LBSELECT finds the new item.
        TakeSelection(hwnd);
        NotifyOwner(hwnd, CBN_LBSELECT);
    } else if (SHORT1FROMMP(mp1) == CBID_LIST && SHORT2FROMMP(mp1) == LN_ENTER) {
        ShowList(hwnd, false);
        NotifyOwner(hwnd, CBN_ENTER);
    }
    return nullptr;
}

// Keys the entry field leaves: Alt+Down shows the list, Up and Down move in it.
MRESULT OnChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const USHORT flags = SHORT1FROMMP(mp1);
    const USHORT vk = SHORT2FROMMP(mp2);
    if ((flags & (KC_KEYUP | KC_VIRTUALKEY)) == KC_VIRTUALKEY) {
        // Must come before the plain Down test, which would match Alt+Down too.
        if (vk == VK_DOWN && (flags & KC_ALT)) {
            ShowList(hwnd, true);
            return reinterpret_cast<MRESULT>(TRUE);
        }
        if (vk == VK_UP || vk == VK_DOWN) {
            return WinSendMsg(List(hwnd), WM_CHAR, mp1, mp2);
        }
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

MRESULT OnSetFocus(HWND hwnd, MPARAM mp2) {
    if (SHORT1FROMMP(mp2)) {
        WinSetFocus(HWND_DESKTOP, Edit(hwnd));
    }
    return nullptr;
}

MRESULT OnShowList(HWND hwnd, MPARAM mp1) {
    ShowList(hwnd, SHORT1FROMMP(mp1) != 0);
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT OnPaint(HWND hwnd) {
    PaintComboBox(hwnd);
    return nullptr;
}

// The button shows or hides the list.
MRESULT OnButton1Down(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    WinDefWindowProc(hwnd, WM_BUTTON1DOWN, mp1, mp2);
    const RECTL button = ButtonRect(hwnd);
    POINTL at{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
    if (WinPtInRect(0, const_cast<RECTL*>(&button), &at)) {
        WinSetFocus(HWND_DESKTOP, Edit(hwnd));
        ShowList(hwnd, !WinIsWindowVisible(List(hwnd)));
    }
    return reinterpret_cast<MRESULT>(TRUE);
}

}  // namespace

MRESULT ComboBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The list messages run from 0x0160 to 0x016E, so a program can fill and query the box as if
    // it were a list box. CBM_SHOWLIST, at 0x0170, lies outside the range.
    if (msg >= LM_QUERYITEMCOUNT && msg <= LM_DELETEALL) {
        return WinSendMsg(List(hwnd), msg, mp1, mp2);
    }
    switch (msg) {
        case WM_QUERYACCESSIBLE:
            return AnswerAccessible(mp1, AccessibleKind::ComboBox);
        case WM_CREATE:
            return OnCreate(hwnd, mp2);
        case WM_SIZE:
            return OnSize(hwnd);
        case WM_SETWINDOWPARAMS:
        case WM_QUERYWINDOWPARAMS:
            return WinSendMsg(Edit(hwnd), msg, mp1, mp2);  // the box's text is its entry field's
        case WM_CONTROL:
            return OnControl(hwnd, mp1);
        case WM_CHAR:
            return OnChar(hwnd, mp1, mp2);
        case WM_SETFOCUS:
            return OnSetFocus(hwnd, mp2);
        case CBM_SHOWLIST:
            return OnShowList(hwnd, mp1);
        case CBM_ISLISTSHOWING:
            return reinterpret_cast<MRESULT>(WinIsWindowVisible(List(hwnd)));
        case CBM_HILITE:
            return reinterpret_cast<MRESULT>(TRUE);
        case WM_QUERYDLGCODE:
            return MRFROMLONG(DLGC_ENTRYFIELD);
        case WM_PAINT:
            return OnPaint(hwnd);
        case WM_BUTTON1DOWN:
            return OnButton1Down(hwnd, mp1, mp2);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pevrold::platform::controls
