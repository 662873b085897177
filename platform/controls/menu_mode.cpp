// Menu mode: choosing from a menu with the pointer or the keyboard.
//
// The bar keeps the mode and the keyboard; the popups it opens keep the pointer (one capture at
// a time, the newest popup's) but never the focus, so the frame around stays active. Keys:
// Left and Right move along the bar (in a popup, to the neighbouring bar item's popup), Up and
// Down within a popup, Down or Enter open a bar item's submenu, Enter or an item's mnemonic
// chooses, Escape closes the newest popup and then the mode. A chosen item's command is posted
// to the bar's owner after the mode has ended and the focus is back where it was.
#include <algorithm>
#include <vector>

#include "platform/controls/control_procs.h"
#include "platform/controls/control_state.h"
#include "platform/controls/menu_state.h"
#include "platform/controls/paint.h"
#include "platform/wm/placement.h"
#include "platform/wm/popup.h"
#include "platform/wm/state.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {
namespace {

// The bar a popup was opened from (a bar is its own).
HWND BarOf(HWND menu) {
    for (const MenuState* s = ControlStateOf<MenuState>(menu);
         s != nullptr && s->popup && s->opener != 0; s = ControlStateOf<MenuState>(menu)) {
        menu = s->opener;
    }
    return menu;
}

void Tell(HWND bar, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (const HWND owner = WinQueryWindow(bar, QW_OWNER)) {
        WinSendMsg(owner, msg, mp1, mp2);
    }
}

USHORT IdOf(HWND hwnd) {
    return WinQueryWindowUShort(hwnd, QWS_ID);
}

bool Selectable(const MenuEntry& entry) {
    return (entry.style & (MIS_SEPARATOR | MIS_STATIC)) == 0 &&
           (entry.attribute & MIA_DISABLED) == 0;
}

// The selectable item after (step 1) or before (step -1) `from`, round the ends; from -1 the
// search starts at the first (or last) item. -1 when there is none.
long NextSelectable(const MenuState& s, long from, long step) {
    const long count = static_cast<long>(s.items.size());
    if (from < 0) {
        from = step > 0 ? -1 : count;
    }
    for (long k = 1; k <= count; ++k) {
        const long i = ((from + step * k) % count + count) % count;
        if (Selectable(s.items[static_cast<std::size_t>(i)])) {
            return i;
        }
    }
    return -1;
}

long ItemAt(HWND hwnd, const MenuState& s, MPARAM mp1) {
    POINTL at{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
    const std::vector<RECTL> rects = MenuItemRects(hwnd, s);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        RECTL r = rects[i];
        if (WinPtInRect(0, &r, &at)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

void Select(HWND menu, long index) {
    MenuState* s = ControlStateOf<MenuState>(menu);
    if (s == nullptr || s->hot == index) {
        return;
    }
    s->hot = index;
    WinInvalidateRect(menu, nullptr, FALSE);
    if (index >= 0) {
        const USHORT id = s->items[static_cast<std::size_t>(index)].id;
        NotifyAccess(AccessEvent::SelectionChanged, menu, id);
        Tell(BarOf(menu), WM_MENUSELECT, MPFROM2SHORT(id, FALSE), MPFROMHWND(menu));
    }
}

// Closes the bar's popups beyond the first `keep`, the newest first; the capture goes back to
// the popup that stays open.
void ClosePopups(HWND bar, std::size_t keep) {
    for (MenuState* s = ControlStateOf<MenuState>(bar); s != nullptr && s->popups.size() > keep;
         s = ControlStateOf<MenuState>(bar)) {
        const HWND popup = s->popups.back();
        s->popups.pop_back();
        const USHORT id = IdOf(popup);
        if (WinQueryCapture(HWND_DESKTOP) == popup) {
            WinSetCapture(HWND_DESKTOP, s->popups.empty() ? 0 : s->popups.back());
        }
        WinDestroyWindow(popup);
        Tell(bar, WM_MENUEND, MPFROMSHORT(id), MPFROMHWND(popup));
    }
}

// How deep a menu lies: 0 for the bar, n for its n-th popup.
std::size_t LevelOf(HWND bar, HWND menu) {
    const MenuState* s = ControlStateOf<MenuState>(bar);
    for (std::size_t i = 0; s != nullptr && i < s->popups.size(); ++i) {
        if (s->popups[i] == menu) {
            return i + 1;
        }
    }
    return 0;
}

// Opens the submenu of the menu's selected item as a popup: below it in a bar, beside it in a
// popup, on the other side where the work area has no room (wm/popup.h). The owner is told first
// (WM_INITMENU with the submenu's identifier and the menu that holds it), so that it may still
// change the items' attributes. Opened from the keyboard, its first item is selected; opened by the
// pointer, none until the pointer moves onto one.
void OpenSubmenu(HWND menu, bool selectFirst) {
    const HWND bar = BarOf(menu);
    ClosePopups(bar, LevelOf(bar, menu));
    const MenuState* s = ControlStateOf<MenuState>(menu);
    if (s == nullptr || s->hot < 0) {
        return;
    }
    const long index = s->hot;
    const MenuEntry& chosen = s->items[static_cast<std::size_t>(index)];
    if (chosen.submenu.empty() || !Selectable(chosen)) {
        return;
    }
    Tell(bar, WM_INITMENU, MPFROMSHORT(chosen.id), MPFROMHWND(menu));
    s = ControlStateOf<MenuState>(menu);
    if (s == nullptr || s->hot != index) {
        return;
    }
    const MenuEntry entry = s->items[static_cast<std::size_t>(index)];
    const RECTL item = MenuItemRects(menu, *s)[static_cast<std::size_t>(index)];
    const HWND popup = WinCreateWindow(HWND_DESKTOP, WC_MENU, "", 0, 0, 0, 0, 0, menu, HWND_TOP,
                                       entry.id, nullptr, nullptr);
    MenuState* shown = ControlStateOf<MenuState>(popup);
    MenuState* barState = ControlStateOf<MenuState>(bar);
    if (shown == nullptr || barState == nullptr) {
        WinDestroyWindow(popup);
        return;
    }
    shown->items = entry.submenu;
    shown->popup = true;
    shown->opener = menu;
    barState->popups.push_back(popup);
    LONG width = 0;
    for (const MenuEntry& child : shown->items) {
        width = std::max(width, TextExtent(popup, child.text.c_str(), true).cx);
    }
    const LONG cx = width + 32;
    const LONG cy = PopupHeight(popup, *shown);
    // Opened against the item in the top-level window that holds it (the frame around a bar, or
    // the popup a submenu comes from), so that a host placing its own windows can place it too.
    wm::PopupRequest request;
    request.owner = wm::TopLevelOf(menu);
    request.anchor = item;
    WinMapWindowPoints(menu, request.owner, reinterpret_cast<PPOINTL>(&request.anchor), 2);
    request.side = s->popup ? wm::PopupSide::Right : wm::PopupSide::Below;
    if (!wm::OpenPopup(popup, request, cx, cy)) {
        ClosePopups(bar, LevelOf(bar, menu));  // a menu outside the desktop shows nothing
        return;
    }
    WinSetCapture(HWND_DESKTOP, popup);
    if (selectFirst) {
        Select(popup, NextSelectable(*shown, -1, 1));
    }
}

// An item chosen: a submenu opens; any other item ends the mode and sends its command.
void Choose(HWND menu, long index, bool byPointer) {
    const MenuState* s = ControlStateOf<MenuState>(menu);
    if (s == nullptr || index < 0 || index >= static_cast<long>(s->items.size())) {
        return;
    }
    const MenuEntry entry = s->items[static_cast<std::size_t>(index)];
    if (!Selectable(entry)) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    Select(menu, index);
    if (!entry.submenu.empty()) {
        OpenSubmenu(menu, !byPointer);
        return;
    }
    const HWND bar = BarOf(menu);
    const HWND target = WinQueryWindow(bar, QW_OWNER);
    Tell(bar, WM_MENUSELECT, MPFROM2SHORT(entry.id, TRUE), MPFROMHWND(menu));
    EndMenuMode(bar, true);
    if (target != 0) {
        const ULONG msg = (entry.style & MIS_SYSCOMMAND) ? WM_SYSCOMMAND
                          : (entry.style & MIS_HELP)     ? WM_HELP
                                                         : WM_COMMAND;
        WinPostMsg(target, msg, MPFROMSHORT(entry.id), MPFROM2SHORT(CMDSRC_MENU, byPointer));
    }
}

// Left or Right in a popup: into a submenu, back out of one, or along the bar to the
// neighbouring item with its submenu open.
void Sideways(HWND bar, HWND menu, long step) {
    MenuState* s = ControlStateOf<MenuState>(bar);
    const MenuState* m = ControlStateOf<MenuState>(menu);
    if (s == nullptr || m == nullptr) {
        return;
    }
    if (step > 0 && m->hot >= 0 && !m->items[static_cast<std::size_t>(m->hot)].submenu.empty()) {
        OpenSubmenu(menu, true);
        return;
    }
    if (step < 0 && s->popups.size() > 1) {
        ClosePopups(bar, s->popups.size() - 1);
        return;
    }
    const long next = NextSelectable(*s, s->hot, step);
    if (next >= 0 && next != s->hot) {
        ClosePopups(bar, 0);
        Select(bar, next);
        OpenSubmenu(bar, true);
    }
}

bool VirtualKey(HWND bar, MenuState& s, USHORT vk) {
    const HWND menu = s.popups.empty() ? bar : s.popups.back();
    MenuState* m = ControlStateOf<MenuState>(menu);
    if (m == nullptr) {
        return false;
    }
    switch (vk) {
        case VK_ESC:
            if (s.popups.empty() || (s.popups.size() == 1 && s.openedDirectly)) {
                EndMenuMode(bar, true);
            } else {
                ClosePopups(bar, s.popups.size() - 1);
            }
            return true;
        case VK_UP:
        case VK_DOWN:
            if (m->popup) {
                Select(menu, NextSelectable(*m, m->hot, vk == VK_DOWN ? 1 : -1));
            } else if (vk == VK_DOWN) {
                OpenSubmenu(bar, true);
            }
            return true;
        case VK_LEFT:
        case VK_RIGHT:
            if (m->popup) {
                Sideways(bar, menu, vk == VK_RIGHT ? 1 : -1);
            } else {
                Select(bar, NextSelectable(s, s.hot, vk == VK_RIGHT ? 1 : -1));
            }
            return true;
        case VK_ENTER:
        case VK_NEWLINE:
            Choose(menu, m->hot, false);
            return true;
        default:
            return false;
    }
}

bool Mnemonic(HWND bar, MenuState& s, USHORT ch) {
    const HWND menu = s.popups.empty() ? bar : s.popups.back();
    const MenuState* m = ControlStateOf<MenuState>(menu);
    for (std::size_t i = 0; m != nullptr && i < m->items.size(); ++i) {
        if (TextHasMnemonic(m->items[i].text.c_str(), ch)) {
            Choose(menu, static_cast<long>(i), false);
            return true;
        }
    }
    return false;
}

}  // namespace

void StartMenuMode(HWND bar, bool showSubmenu) {
    MenuState* s = ControlStateOf<MenuState>(bar);
    if (s == nullptr || s->popup) {
        return;
    }
    if (!s->active) {
        s->active = true;
        s->openedDirectly = showSubmenu;
        s->focusBefore = WinQueryFocus(HWND_DESKTOP);
        Tell(bar, WM_INITMENU, MPFROMSHORT(IdOf(bar)), MPFROMHWND(bar));
        WinSetFocus(HWND_DESKTOP, bar);
        s = ControlStateOf<MenuState>(bar);
        if (s == nullptr || !s->active) {
            return;
        }
        Select(bar, NextSelectable(*s, -1, 1));
    }
    if (showSubmenu) {
        OpenSubmenu(bar, true);
    }
}

void EndMenuMode(HWND bar, bool restoreFocus) {
    MenuState* s = ControlStateOf<MenuState>(bar);
    if (s == nullptr || !s->active) {
        return;
    }
    ClosePopups(bar, 0);
    if ((s = ControlStateOf<MenuState>(bar)) == nullptr) {
        return;
    }
    s->active = false;
    s->hot = -1;
    const HWND focus = s->focusBefore;
    s->focusBefore = 0;
    WinInvalidateRect(bar, nullptr, FALSE);
    Tell(bar, WM_MENUEND, MPFROMSHORT(IdOf(bar)), MPFROMHWND(bar));
    if (restoreFocus && WinQueryFocus(HWND_DESKTOP) == bar) {
        const HWND back =
            focus != 0 && WinIsWindow(0, focus) ? focus : WinQueryWindow(bar, QW_PARENT);
        // A window disabled or hidden while the menu had the keyboard (a click chose another
        // distribution) is passed over, as the focus passes from any window disabled under it.
        WinSetFocus(HWND_DESKTOP, wm::WindowTakesInput(back) ? back : wm::FocusAfter(back));
    }
}

SHORT SelectedItemId(HWND bar, bool submenus) {
    const MenuState* s = ControlStateOf<MenuState>(bar);
    if (s == nullptr || !s->active) {
        return MIT_NONE;
    }
    const MenuState* m =
        submenus && !s->popups.empty() ? ControlStateOf<MenuState>(s->popups.back()) : s;
    if (m == nullptr || m->hot < 0) {
        return MIT_NONE;
    }
    return static_cast<SHORT>(m->items[static_cast<std::size_t>(m->hot)].id);
}

void MenuButton1Down(HWND hwnd, MenuState& s, MPARAM mp1) {
    const long index = ItemAt(hwnd, s, mp1);
    if (s.popup) {
        // A popup has the pointer while it is open: a press outside it ends the choosing.
        if (index < 0) {
            EndMenuMode(BarOf(hwnd), true);
        } else {
            Choose(hwnd, index, true);
        }
        return;
    }
    if (index < 0) {
        return;
    }
    if (IdOf(hwnd) == FID_MINMAX) {
        // The frame's buttons act at once, without a menu to choose from.
        const MenuEntry& entry = s.items[static_cast<std::size_t>(index)];
        if (Selectable(entry)) {
            WinPostMsg(WinQueryWindow(hwnd, QW_OWNER), WM_SYSCOMMAND, MPFROMSHORT(entry.id),
                       MPFROM2SHORT(CMDSRC_MENU, TRUE));
        }
        return;
    }
    if (s.active && !s.popups.empty() && s.hot == index) {
        EndMenuMode(hwnd, true);  // a second press on an open item closes it
        return;
    }
    StartMenuMode(hwnd, false);
    MenuState* now = ControlStateOf<MenuState>(hwnd);
    if (now == nullptr || !now->active) {
        return;
    }
    ClosePopups(hwnd, 0);
    if ((now = ControlStateOf<MenuState>(hwnd)) != nullptr) {
        now->openedDirectly = true;
        Choose(hwnd, index, true);
    }
}

void MenuMouseMove(HWND hwnd, MenuState& s, MPARAM mp1) {
    const long index = ItemAt(hwnd, s, mp1);
    if (s.popup && index >= 0 && Selectable(s.items[static_cast<std::size_t>(index)])) {
        Select(hwnd, index);
    }
}

bool MenuChar(HWND hwnd, MenuState& s, MPARAM mp1, MPARAM mp2) {
    if (!s.active) {
        return false;
    }
    const USHORT flags = SHORT1FROMMP(mp1);
    if (flags & KC_KEYUP) {
        return true;
    }
    if ((flags & KC_VIRTUALKEY) && VirtualKey(hwnd, s, SHORT2FROMMP(mp2))) {
        return true;
    }
    if (flags & (KC_ALT | KC_CTRL)) {
        // A command key (Alt+F4) ends the mode and goes on to the frame.
        EndMenuMode(hwnd, true);
        return false;
    }
    const USHORT ch = SHORT1FROMMP(mp2);
    if ((flags & KC_CHAR) && ch > ' ' && !Mnemonic(hwnd, s, ch)) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
    }
    return true;  // in menu mode every other key is the menu's, and does nothing
}

void MenuLostFocus(HWND hwnd, MenuState& s) {
    if (s.active) {
        EndMenuMode(hwnd, false);
    }
}

}  // namespace pevrold::platform::controls
