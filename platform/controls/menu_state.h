// The menu control's state, shared by its item messages and painting (menu.cpp) and its
// interaction with the pointer and the keyboard (menu_mode.cpp).
//
// A menu is a bar (a menu bar, the system menu, the frame's min/max buttons) or a popup that
// shows the submenu of a bar's item. Submenus are kept inside their menu as items; a popup holds
// a copy of the submenu it shows while it is open.
//
// Menu mode: a bar entered from the keyboard (F10, Alt, Alt+Space) or by a click holds the
// keyboard until an item is chosen or the mode is left. Its owner learns of it: WM_INITMENU
// before the bar or a submenu becomes active, WM_MENUSELECT as the selection moves, WM_MENUEND
// when a popup closes and when the bar leaves menu mode.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace pevrold::platform::controls {

struct MenuEntry {
    USHORT id = 0;
    USHORT style = 0;
    USHORT attribute = 0;
    std::string text;
    ULONG handle = 0;
    std::vector<MenuEntry> submenu;
};

// Each menu window's, found with ControlStateOf<MenuState> (control_state.h).
struct MenuState {
    std::vector<MenuEntry> items;
    // Where MM_QUERYITEM last found an item, so that MM_SETITEM with submenus writes the item
    // back to the same place even when its identifier has changed.
    std::vector<MenuEntry>* lastList = nullptr;
    SHORT lastPosition = -1;
    bool popup = false;
    HWND opener = 0;  // a popup's: the menu whose item it shows
    long hot = -1;    // the selected item, shown highlighted; -1: none

    // A bar's menu mode.
    bool active = false;
    bool openedDirectly = false;  // its first popup was opened at once (Alt+Space, a click)
    HWND focusBefore = 0;         // the focus to give back when the mode ends
    std::vector<HWND> popups;     // open popups, the first opened first
    // A submenu's own window, as MM_QUERYITEM gives it in hwndSubMenu: it holds no items of its
    // own but answers for those of item holderItem of the menu holder, so that a program may
    // change a submenu (the system menu's, say) by messages to it.
    HWND holder = 0;
    USHORT holderItem = 0;
    std::map<USHORT, HWND> submenuWindows;  // made for this menu's items, destroyed with it
};

// The system menu and the min/max buttons show their items as square buttons.
bool IsFrameButtonRow(HWND hwnd);
// Where each item lies: left to right in a bar, top to bottom in a popup.
std::vector<RECTL> MenuItemRects(HWND hwnd, const MenuState& s);
LONG PopupLineHeight(HWND hwnd);
// The height a popup needs for its items: a line each, half a line for a separator, and its
// border.
LONG PopupHeight(HWND hwnd, const MenuState& s);

// Menu mode (menu_mode.cpp).
void StartMenuMode(HWND bar, bool showSubmenu);
void EndMenuMode(HWND bar, bool restoreFocus);
// The selected item's identifier in the bar (with submenus, in its open popups), or MIT_NONE.
SHORT SelectedItemId(HWND bar, bool submenus);
void MenuButton1Down(HWND hwnd, MenuState& s, MPARAM mp1);
void MenuMouseMove(HWND hwnd, MenuState& s, MPARAM mp1);
// A key for a bar in menu mode: every key is the menu's then. False outside menu mode.
bool MenuChar(HWND hwnd, MenuState& s, MPARAM mp1, MPARAM mp2);
// The bar lost the keyboard to another window: the mode ends without taking it back.
void MenuLostFocus(HWND hwnd, MenuState& s);

}  // namespace pevrold::platform::controls
