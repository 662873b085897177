// The menu control: its items, the item messages and its painting. Submenus are kept inside
// their menu, not as windows of their own; choosing with the pointer and the keyboard is in
// menu_mode.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/control_procs.h"
#include "platform/controls/control_state.h"
#include "platform/controls/menu_state.h"
#include "platform/controls/paint.h"
#include "platform/gpi/drawing.h"
#include "platform/gpi/gpi.h"
#include "platform/gpi/objects.h"
#include "platform/wm/resources.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {
namespace {

// Holds a menu's items as a tree of entries, answers the item messages on that tree, works out
// where each item lies and paints the result. MenuProc attaches the state at WM_CREATE and offers
// each later message to the item handlers first, then handles painting, input, focus and menu mode
// itself. The top list and an entry's submenu have the same type, so one search serves both. A
// submenu's window owns no items: they are swapped in from the holder's tree for the length of one
// message. MenuItemRects is used both for painting and for MM_QUERYITEMRECT, so the two agree.
// MenuState::lastList points into the tree and is cleared when an insert or a removal may move
// entries.
MenuEntry FromTemplate(const MenuItemTemplate& t) {
    MenuEntry entry{t.id, t.style != 0 ? t.style : MIS_TEXT, t.attribute, t.text, 0, {}};
    for (const MenuItemTemplate& child : t.submenu) {
        entry.submenu.push_back(FromTemplate(child));
    }
    if (!entry.submenu.empty()) {
        // The flag follows from the children, so a template need not set it. SubmenuWindow makes a
        // window only for entries that carry it, and Command posts nothing for them.
        entry.style |= MIS_SUBMENU;
    }
    return entry;
}

// The list holding the item with id, and the item's position in it; submenus searched when asked.
bool Locate(std::vector<MenuEntry>& list, USHORT id, bool submenus, std::vector<MenuEntry>*& where,
            SHORT& position) {
    // This whole list is checked before any submenu, so with duplicate ids an item at this level
    // wins over a deeper one, and the earlier of two in the same list wins. The out parameters
    // stay untouched when nothing is found.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == id) {
            where = &list;
            position = static_cast<SHORT>(i);
            return true;
        }
    }
    if (submenus) {
        for (MenuEntry& entry : list) {
            if (Locate(entry.submenu, id, true, where, position)) {
                return true;
            }
        }
    }
    return false;
}

// The pointer leads into a vector of the tree, so it holds only until an item is inserted into or
// removed from that list or one above it.
MenuEntry* Find(MenuState& s, USHORT id, bool submenus) {
    std::vector<MenuEntry>* list = nullptr;
    SHORT position = 0;
    return Locate(s.items, id, submenus, list, position)
               ? &(*list)[static_cast<std::size_t>(position)]
               : nullptr;
}

// The submenu window is left 0 here; QueryItem fills it in afterwards for items of the menu's own
// list.
void FillItem(const MenuEntry& entry, SHORT position, MENUITEM& item) {
    item = MENUITEM{position, entry.style, entry.attribute, entry.id, 0, entry.handle};
}

// Tells the owner that an item was chosen. The message is posted, not sent, so the owner acts on
// it after the menu's current work is done. Without an owner, or for a disabled item, a separator,
// a static item or one that opens a submenu, nothing is posted.
void Command(HWND hwnd, const MenuEntry& entry, bool byPointer) {
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner == 0 || (entry.attribute & MIA_DISABLED) ||
        (entry.style & (MIS_SUBMENU | MIS_SEPARATOR | MIS_STATIC))) {
        return;
    }
    // An item with both styles counts as a system command, since MIS_SYSCOMMAND is tested first.
    const ULONG msg = (entry.style & MIS_SYSCOMMAND) ? WM_SYSCOMMAND
                      : (entry.style & MIS_HELP)     ? WM_HELP
                                                     : WM_COMMAND;
    WinPostMsg(owner, msg, MPFROMSHORT(entry.id), MPFROM2SHORT(CMDSRC_MENU, byPointer));
}

MRESULT Bool(bool value) {
    return reinterpret_cast<MRESULT>(value ? TRUE : FALSE);
}

// The glyph of a frame button: a bar for the system menu, a small square for minimise, a
// large one for maximise, two for restore.
void PaintFrameButton(HPS hps, const RECTL& r, USHORT id, bool pressed, HPOINTER frameIcon) {
    Fill(hps, r, SysColor(SYSCLR_BUTTONMIDDLE));
    Bevel(hps, r, !pressed);
    const ULONG ink = SysColor(SYSCLR_WINDOWTEXT);
    const LONG w = r.xRight - r.xLeft;
    const LONG h = r.yTop - r.yBottom;
    const LONG cx = r.xLeft + w / 2;
    const LONG cy = r.yBottom + h / 2;
    // The glyphs are drawn in sixths of the button's width, at least 2 pels. A button 24 wide
    // gives a unit of 4, so the maximise square runs from cx - 8 to cx + 8.
    const LONG unit = std::max<LONG>(w / 6, 2);
    switch (id) {
        case SC_MINIMIZE:
            // The extra pel makes the square's sides odd and centres it on cx and cy: with a unit
            // of 4 it covers cx - 2 up to cx + 3, five pels.
            Fill(hps, RECTL{cx - unit / 2, cy - unit / 2, cx + unit / 2 + 1, cy + unit / 2 + 1},
                 ink);
            break;
        case SC_MAXIMIZE:
            Outline(hps, RECTL{cx - 2 * unit, cy - 2 * unit, cx + 2 * unit, cy + 2 * unit}, ink);
            // Thickens the top edge to two pels; y grows upwards, so the top is at cy + 2 * unit.
            Fill(hps, RECTL{cx - 2 * unit, cy + 2 * unit - 2, cx + 2 * unit, cy + 2 * unit}, ink);
            break;
        case SC_RESTORE:
            // Two squares of three units a side, the second shifted one unit right and up, so that
            // they overlap around the centre.
            Outline(hps, RECTL{cx - 2 * unit, cy - 2 * unit, cx + unit, cy + unit}, ink);
            Outline(hps, RECTL{cx - unit, cy - unit, cx + 2 * unit, cy + 2 * unit}, ink);
            break;
        default: {  // the system menu: the frame's icon, small, or a bar
            // The icon at half its size, grown with the display's scale as the title bar is.
            POINTERINFO info{};
            BITMAPINFOHEADER header{};
            // Each query needs the result of the one before, so the chain stops at the first
            // failure and the header then stays zero.
            const bool known = frameIcon != 0 && WinQueryPointerInfo(frameIcon, &info) &&
                               GpiQueryBitmapParameters(info.hbmPointer, &header);
            // A bitmap 32 wide at scale 1.5 gives 16 * 1.5 = 24 pels. Without a known icon the
            // size comes out as 0, but the test below then skips the drawing.
            const auto size = static_cast<LONG>(std::lround(header.cx / 2 * gpi::DisplayScale()));
            if (!known || !gpi::DrawPointerSized(hps, cx - size / 2, cy - size / 2, frameIcon, size,
                                                 size, DP_MINI)) {
                // The bar stands in both when the frame has no usable icon and when drawing the
                // icon fails.
                Fill(hps, RECTL{cx - 2 * unit, cy - unit / 2, cx + 2 * unit, cy + unit / 2 + 1},
                     ink);
            }
            break;
        }
    }
}

// A separator: an etched line across the middle of its row in a popup, down the middle of its
// place in a bar.
void PaintSeparator(HPS hps, const RECTL& r, bool popup) {
    const ULONG dark = SysColor(SYSCLR_BUTTONDARK);
    const ULONG light = SysColor(SYSCLR_BUTTONLIGHT);
    if (popup) {
        // The dark line lies on y and the light one directly below it, which gives the etched
        // look; the ends stop 2 pels short of the row's sides.
        const LONG y = (r.yBottom + r.yTop) / 2;
        Fill(hps, RECTL{r.xLeft + 2, y, r.xRight - 2, y + 1}, dark);
        Fill(hps, RECTL{r.xLeft + 2, y - 1, r.xRight - 2, y}, light);
    } else {
        const LONG x = (r.xLeft + r.xRight) / 2;
        Fill(hps, RECTL{x - 1, r.yBottom + 2, x, r.yTop - 2}, dark);
        Fill(hps, RECTL{x, r.yBottom + 2, x + 1, r.yTop - 2}, light);
    }
}

void PaintMenu(HWND hwnd, const MenuState& s) {
    PaintScope paint(hwnd);
    const HPS hps = paint.hps();
    const std::vector<RECTL> rects = MenuItemRects(hwnd, s);
    // A submenu's window takes its item's id as its own, which could equal a frame button row's
    // id, so popup is tested first.
    const bool buttons = !s.popup && IsFrameButtonRow(hwnd);
    // Frame buttons fill their own faces, so the background is left out for them.
    if (!buttons) {
        Fill(hps, paint.rect(), SysColor(SYSCLR_MENU));
    }
    if (s.popup) {
        Outline(hps, paint.rect(), SysColor(SYSCLR_WINDOWFRAME));
        Bevel(hps, Inset(paint.rect(), 1), true);
    }
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        const MenuEntry& entry = s.items[i];
        // An item shows as hilited either by its own attribute or because it is at the hot
        // position; for a frame button this means it is drawn pressed.
        const bool hilited = (entry.attribute & MIA_HILITED) != 0 || static_cast<long>(i) == s.hot;
        if (buttons) {
            // The icon is asked for at each painting and not kept in the menu, so an icon the
            // frame has replaced is not used from here. Only the system menu's glyph makes use of
            // it.
            PaintFrameButton(hps, rects[i], entry.id, hilited,
                             LONGFROMMR(WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), WM_QUERYICON,
                                                   nullptr, nullptr)));
            continue;
        }
        if (entry.style & MIS_SEPARATOR) {
            PaintSeparator(hps, rects[i], s.popup);
            continue;
        }
        const bool disabled = (entry.attribute & MIA_DISABLED) != 0;
        // A disabled item gets no hilite even when it is the hot one; its text is drawn in the
        // plain menu colour with the disabled flag set.
        if (hilited && !disabled) {
            Fill(hps, rects[i], SysColor(SYSCLR_MENUHILITEBGND));
        }
        RECTL where = rects[i];
        where.xLeft += s.popup ? 14 : 0;
        Text(hps, entry.text.c_str(), where,
             hilited && !disabled ? SysColor(SYSCLR_MENUHILITE) : SysColor(SYSCLR_MENUTEXT),
             (s.popup ? DT_LEFT : DT_CENTER) | DT_VCENTER | DT_MNEMONIC, disabled);
        if (entry.attribute & MIA_CHECKED) {
            // The check mark is a 5 by 5 square centred on the row's height. In a popup it fits in
            // the 14 pels by which the text is indented.
            Fill(hps,
                 RECTL{rects[i].xLeft + 4, (where.yBottom + where.yTop) / 2 - 2, rects[i].xLeft + 9,
                       (where.yBottom + where.yTop) / 2 + 3},
                 SysColor(SYSCLR_MENUTEXT));
        }
    }
}

// Without a template the menu starts empty, as a submenu's window does. The caller takes ownership
// of the raw pointer: it goes into the window's data, and Destroy deletes it.
MenuState* CreateState(MPARAM mp1) {
    auto state = std::make_unique<MenuState>();
    if (const auto* menu = static_cast<const MenuTemplate*>(PVOIDFROMMP(mp1))) {
        for (const MenuItemTemplate& item : menu->items) {
            state->items.push_back(FromTemplate(item));
        }
    }
    return state.release();
}

MRESULT InsertItem(HWND hwnd, MenuState& s, MPARAM mp1, MPARAM mp2) {
    const auto* item = static_cast<const MENUITEM*>(PVOIDFROMMP(mp1));
    if (item == nullptr) {
        return MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
    }
    MenuEntry entry{item->id,
                    item->afStyle,
                    item->afAttribute,
                    PVOIDFROMMP(mp2) != nullptr ? static_cast<const char*>(PVOIDFROMMP(mp2)) : "",
                    item->hItem,
                    {}};
    const SHORT count = static_cast<SHORT>(s.items.size());
    // MIT_END and positions past the end both append: with 3 items, position 7 becomes 3. Other
    // negative positions stay negative and are refused below.
    const SHORT at =
        item->iPosition == MIT_END || item->iPosition > count ? count : item->iPosition;
    if (at < 0) {
        return MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
    }
    s.items.insert(s.items.begin() + at, entry);
    // Inserting may move the entries, and with them the submenu lists inside them, so a remembered
    // list could dangle.
    s.lastList = nullptr;
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return MRFROMSHORT(static_cast<USHORT>(at));
}

// The reply is the number of items left in the menu's own list, also when the id was not found or
// the item was in a submenu. Erasing an entry takes its whole submenu along.
MRESULT RemoveItem(HWND hwnd, MenuState& s, USHORT id, bool submenus) {
    std::vector<MenuEntry>* list = nullptr;
    SHORT position = 0;
    if (Locate(s.items, id, submenus, list, position)) {
        list->erase(list->begin() + position);
        s.lastList = nullptr;
        // Drops a hot position that now lies past the end: with item 2 of three hot, removing one
        // leaves two items and nothing hot.
        if (s.hot >= static_cast<long>(s.items.size())) {
            s.hot = -1;
        }
        WinInvalidateRect(hwnd, nullptr, FALSE);
    }
    return MRFROMSHORT(static_cast<USHORT>(s.items.size()));
}

// The window of an item's submenu, made when first asked for (see MenuState::holder).
HWND SubmenuWindow(HWND hwnd, MenuState& s, const MenuEntry& entry) {
    if (!(entry.style & MIS_SUBMENU)) {
        return 0;
    }
    // One window per item id, so asking again returns the same handle.
    if (const auto it = s.submenuWindows.find(entry.id); it != s.submenuWindows.end()) {
        return it->second;
    }
    // Made under HWND_OBJECT, so it is not on the screen, and owned by this menu. With no template
    // its own list is empty; the items stay in the holder's entry.
    const HWND window = WinCreateWindow(HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, hwnd, HWND_TOP,
                                        entry.id, nullptr, nullptr);
    // The state exists only if WM_CREATE ran, so this also catches a failed creation. Once holder
    // is set, MenuProc sends the window's item messages through HolderItemMessage.
    if (MenuState* own = ControlStateOf<MenuState>(window)) {
        own->holder = hwnd;
        own->holderItem = entry.id;
        own->popup = true;
        s.submenuWindows[entry.id] = window;
        return window;
    }
    WinDestroyWindow(window);
    return 0;
}

MRESULT QueryItem(HWND hwnd, MenuState& s, USHORT id, bool submenus, MPARAM mp2) {
    auto* item = static_cast<MENUITEM*>(PVOIDFROMMP(mp2));
    std::vector<MenuEntry>* list = nullptr;
    SHORT position = 0;
    if (item == nullptr || !Locate(s.items, id, submenus, list, position)) {
        return Bool(false);
    }
    FillItem((*list)[static_cast<std::size_t>(position)], position, *item);
    // Only an item of this menu's own list gets its submenu window here; for one found deeper the
    // field stays 0.
    if (list == &s.items) {
        item->hwndSubMenu = SubmenuWindow(hwnd, s, (*list)[static_cast<std::size_t>(position)]);
    }
    // MENUITEM gives SetItem a position but not the list it belongs to, so the list found here is
    // remembered for a set that follows.
    s.lastList = list;
    s.lastPosition = position;
    return Bool(true);
}

MRESULT SetItem(HWND hwnd, MenuState& s, bool submenus, MPARAM mp2) {
    const auto* item = static_cast<const MENUITEM*>(PVOIDFROMMP(mp2));
    if (item == nullptr) {
        return Bool(false);
    }
    std::vector<MenuEntry>* list = &s.items;
    // After a query found an item at position 2 of a submenu, a set with the submenu flag and
    // position 2 writes to that submenu. With another position, or without the flag, it writes to
    // the menu's own list.
    if (submenus && s.lastList != nullptr && s.lastPosition == item->iPosition) {
        list = s.lastList;
    }
    if (item->iPosition < 0 || item->iPosition >= static_cast<SHORT>(list->size())) {
        return Bool(false);
    }
    MenuEntry& entry = (*list)[static_cast<std::size_t>(item->iPosition)];
    // The id can change as well, so later lookups must use the new one. The entry's text and
    // submenu are kept.
    entry.id = item->id;
    entry.style = item->afStyle;
    entry.attribute = item->afAttribute;
    entry.handle = item->hItem;
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return Bool(true);
}

// mp1: the item and the buffer's size (with the terminator); mp2: the buffer.
MRESULT QueryItemText(MenuState& s, MPARAM mp1, MPARAM mp2) {
    const MenuEntry* entry = Find(s, SHORT1FROMMP(mp1), true);
    auto* buffer = static_cast<char*>(PVOIDFROMMP(mp2));
    const USHORT size = SHORT2FROMMP(mp1);
    // A size of 0 must be turned away here, as size - 1u below would wrap to a huge length.
    if (entry == nullptr || buffer == nullptr || size == 0) {
        return MRFROMSHORT(0);
    }
    // Leaves room for the terminator: a text of 11 characters and a buffer of 8 copy 7 characters
    // and put the zero at index 7. The reply is the length copied, without the terminator.
    const std::size_t length = std::min<std::size_t>(entry->text.size(), size - 1u);
    entry->text.copy(buffer, length);
    buffer[length] = '\0';
    return MRFROMSHORT(static_cast<USHORT>(length));
}

MRESULT SetItemText(HWND hwnd, MenuState& s, USHORT id, MPARAM mp2) {
    MenuEntry* entry = Find(s, id, true);
    if (entry == nullptr) {
        return Bool(false);
    }
    // A null text empties the item's text; otherwise the string is copied, so the caller may reuse
    // its buffer.
    entry->text = PVOIDFROMMP(mp2) != nullptr ? static_cast<const char*>(PVOIDFROMMP(mp2)) : "";
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return Bool(true);
}

MRESULT SetItemAttributes(HWND hwnd, MenuState& s, USHORT id, bool submenus, MPARAM mp2) {
    MenuEntry* entry = Find(s, id, submenus);
    if (entry == nullptr) {
        return Bool(false);
    }
    const USHORT mask = SHORT1FROMMP(mp2);
    // Only bits in the mask change. With attribute 0x6, mask 0x3 and value 0x1, bit 0x4 is kept
    // and 0x1 set, giving 0x5.
    entry->attribute = static_cast<USHORT>((entry->attribute & ~mask) | (SHORT2FROMMP(mp2) & mask));
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return Bool(true);
}

MRESULT ItemIdFromPosition(const MenuState& s, SHORT position) {
    return position >= 0 && position < static_cast<SHORT>(s.items.size())
               ? MRFROMSHORT(s.items[static_cast<std::size_t>(position)].id)
               : MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
}

// With the dismiss flag the item is chosen: its command goes to the owner.
MRESULT SelectItem(HWND hwnd, MenuState& s, USHORT id, bool submenus, MPARAM mp2) {
    const MenuEntry* entry = Find(s, id, submenus);
    if (entry == nullptr) {
        return Bool(false);
    }
    // Without the flag the call only tells whether the item exists. With it the reply is TRUE even
    // if Command posts nothing, for instance because the item is disabled.
    if (SHORT2FROMMP(mp2)) {
        Command(hwnd, *entry, false);
    }
    return Bool(true);
}

// Looks only at the menu's own list, since items in submenus have no place in this window. The
// rectangle is in window coordinates, and a null pointer gives FALSE.
MRESULT QueryItemRect(HWND hwnd, const MenuState& s, USHORT id, RECTL* rect) {
    const std::vector<RECTL> rects = MenuItemRects(hwnd, s);
    for (std::size_t i = 0; i < s.items.size() && rect != nullptr; ++i) {
        if (s.items[i].id == id) {
            *rect = rects[i];
            return Bool(true);
        }
    }
    return Bool(false);
}

// Only tells that some item has the mnemonic, not which one; disabled items count too.
MRESULT MatchMnemonic(const MenuState& s, USHORT ch) {
    for (const MenuEntry& entry : s.items) {
        if (TextHasMnemonic(entry.text.c_str(), ch)) {
            return Bool(true);
        }
    }
    return Bool(false);
}

void Destroy(HWND hwnd, MenuState* s) {
    // Only a menu that stands for itself ends menu mode; a submenu's window leaves that to its
    // holder.
    if (s->holder == 0) {
        EndMenuMode(hwnd, false);
    }
    // Copied because the map goes with the state, while the windows still have to be destroyed.
    const std::map<USHORT, HWND> windows = s->submenuWindows;
    delete s;
    for (const auto& [id, window] : windows) {
        WinDestroyWindow(window);
    }
    WinSetWindowPtr(hwnd, kControlDataIndex, nullptr);
}

// What a menu answers about its items, by message; false for a message that is not one of them.
bool ItemMessage(HWND hwnd, MenuState& s, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& reply) {
    // Read for every message, though not every one packs mp1 this way: MM_INSERTITEM carries a
    // pointer there, and InsertItem reads mp1 afresh.
    const USHORT id = SHORT1FROMMP(mp1);
    const bool submenus = SHORT2FROMMP(mp1) != 0;
    switch (msg) {
        case MM_INSERTITEM:
            reply = InsertItem(hwnd, s, mp1, mp2);
            return true;
        case MM_DELETEITEM:
        case MM_REMOVEITEM:
            reply = RemoveItem(hwnd, s, id, submenus);
            return true;
        case MM_QUERYITEM:
            reply = QueryItem(hwnd, s, id, submenus, mp2);
            return true;
        case MM_SETITEM:
            reply = SetItem(hwnd, s, submenus, mp2);
            return true;
        case MM_QUERYITEMCOUNT:
            reply = MRFROMSHORT(static_cast<USHORT>(s.items.size()));
            return true;
        case MM_QUERYITEMTEXTLENGTH: {
            // Submenus are searched whatever the second half of mp1 holds, as for the other text
            // messages; in MM_QUERYITEMTEXT that half is the buffer's size.
            const MenuEntry* entry = Find(s, id, true);
            reply = MRFROMSHORT(entry != nullptr ? static_cast<USHORT>(entry->text.size()) : 0);
            return true;
        }
        case MM_QUERYITEMTEXT:
            reply = QueryItemText(s, mp1, mp2);
            return true;
        case MM_SETITEMTEXT:
            reply = SetItemText(hwnd, s, id, mp2);
            return true;
        case MM_SETITEMHANDLE: {
            MenuEntry* entry = Find(s, id, true);
            if (entry != nullptr) {
                entry->handle = LONGFROMMP(mp2);
            }
            reply = Bool(entry != nullptr);
            return true;
        }
        case MM_QUERYITEMATTR: {
            const MenuEntry* entry = Find(s, id, submenus);
            // A missing item also answers 0, so the reply cannot be told from an item with none of
            // the asked bits set.
            reply = MRFROMSHORT(
                entry != nullptr ? static_cast<USHORT>(entry->attribute & SHORT1FROMMP(mp2)) : 0);
            return true;
        }
        case MM_SETITEMATTR:
            reply = SetItemAttributes(hwnd, s, id, submenus, mp2);
            return true;
        case MM_ITEMPOSITIONFROMID: {
            std::vector<MenuEntry>* list = nullptr;
            // Locate leaves the position alone when it finds nothing, so this start value becomes
            // the reply.
            SHORT position = MIT_NONE;
            Locate(s.items, id, submenus, list, position);
            reply = MRFROMSHORT(static_cast<USHORT>(position));
            return true;
        }
        case MM_ITEMIDFROMPOSITION:
            // Here the first half of mp1 is a position and not an id.
            reply = ItemIdFromPosition(s, static_cast<SHORT>(id));
            return true;
        case MM_ISITEMVALID: {
            const MenuEntry* entry = Find(s, id, submenus);
            reply = Bool(entry != nullptr && (entry->attribute & MIA_DISABLED) == 0);
            return true;
        }
        case MM_SELECTITEM:
            reply = SelectItem(hwnd, s, id, submenus, mp2);
            return true;
        case MM_QUERYITEMRECT:
            reply = QueryItemRect(hwnd, s, id, static_cast<RECTL*>(PVOIDFROMMP(mp2)));
            return true;
        default:
            return false;
    }
}

}  // namespace

// The window id alone decides, so a menu created with either id is laid out and painted as frame
// buttons.
bool IsFrameButtonRow(HWND hwnd) {
    const USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
    return id == FID_SYSMENU || id == FID_MINMAX;
}

LONG PopupLineHeight(HWND hwnd) {
    return LineHeight(hwnd) + 6;
}

namespace {

// A separator takes half a line, rounded down: 10 pels for a line of 21.
LONG RowHeight(const MenuEntry& entry, LONG line) {
    return (entry.style & MIS_SEPARATOR) != 0 ? line / 2 : line;
}

}  // namespace

// The 4 pels are the 2 above the first row and the 2 below the last in MenuItemRects, so the two
// must change together. With a line of 20 and an item, a separator and an item, the height is 4 +
// 20 + 10 + 20 = 54.
LONG PopupHeight(HWND hwnd, const MenuState& s) {
    const LONG line = PopupLineHeight(hwnd);
    LONG height = 4;
    for (const MenuEntry& entry : s.items) {
        height += RowHeight(entry, line);
    }
    return height;
}

// Gives one rectangle per item, in the order of the items, and callers index both lists alike.
// Even an item with no text gets one.
std::vector<RECTL> MenuItemRects(HWND hwnd, const MenuState& s) {
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    std::vector<RECTL> rects;
    if (s.popup) {
        const LONG line = PopupLineHeight(hwnd);
        // Rows are stacked downwards from the top while y grows upwards. In a popup 54 high with a
        // line of 20, an item, a separator and an item lie at 32 to 52, 22 to 32 and 2 to 22.
        LONG top = rect.yTop - 2;
        for (const MenuEntry& entry : s.items) {
            const LONG height = RowHeight(entry, line);
            rects.push_back(RECTL{2, top - height, rect.xRight - 2, top});
            top -= height;
        }
        return rects;
    }
    const bool buttons = IsFrameButtonRow(hwnd);
    const LONG count = std::max<LONG>(static_cast<LONG>(s.items.size()), 1);
    LONG x = 0;
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        // The frame's buttons share the row they were given; a menu bar's items are as wide as
        // their texts.
        const LONG width = buttons ? (rect.xRight * static_cast<LONG>(i + 1)) / count - x
                                   : TextExtent(hwnd, s.items[i].text.c_str(), true).cx + 12;
        // Each button's width runs from the last edge to the next rounded one, so no pel is lost:
        // two buttons in a row 41 wide get 20 and 21.
        rects.push_back(RECTL{x, 0, x + width, rect.yTop});
        x += width;
    }
    return rects;
}

// A submenu's window answers item messages for the submenu it stands for: the items are lent to
// it for the length of the message.
bool HolderItemMessage(HWND hwnd, MenuState& s, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& reply) {
    MenuState* holder = ControlStateOf<MenuState>(s.holder);
    MenuEntry* entry = holder != nullptr ? Find(*holder, s.holderItem, true) : nullptr;
    if (entry == nullptr) {
        // A failed insert answers MIT_ERROR because 0 would read as inserted at position 0.
        reply = msg == MM_INSERTITEM ? MRFROMSHORT(static_cast<USHORT>(MIT_ERROR)) : Bool(false);
        return msg >= MM_INSERTITEM && msg <= MM_QUERYITEMTEXT;
    }
    // Swapping instead of copying lets the handler's changes land in the holder's tree. The
    // window's own list is empty between messages, and the entry holds that empty list meanwhile.
    std::swap(s.items, entry->submenu);
    const bool handled = ItemMessage(hwnd, s, msg, mp1, mp2, reply);
    // Must run before returning, or the holder would find the submenu empty.
    std::swap(s.items, entry->submenu);
    // A remembered list may be this window's own, which is empty again after the swap, so it must
    // not last beyond the message.
    s.lastList = nullptr;
    // An item gains the submenu style once something has been inserted under it; emptying the
    // submenu does not take the style away.
    entry->style = entry->submenu.empty() ? entry->style : (entry->style | MIS_SUBMENU);
    return handled;
}

MRESULT MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MenuState* s = ControlStateOf<MenuState>(hwnd);
    if (msg == WM_CREATE) {
        WinSetWindowPtr(hwnd, kControlDataIndex, CreateState(mp1));
        return nullptr;
    }
    // Messages that arrive before WM_CREATE or after Destroy has cleared the pointer find no state
    // and get the default handling.
    if (s == nullptr) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    MRESULT reply = nullptr;
    // Item messages come first; a submenu's window works on its holder's items, any other menu on
    // its own. What neither handles goes on to the switch.
    if (s->holder != 0 ? HolderItemMessage(hwnd, *s, msg, mp1, mp2, reply)
                       : ItemMessage(hwnd, *s, msg, mp1, mp2, reply)) {
        return reply;
    }
    switch (msg) {
        case WM_QUERYACCESSIBLE:
            return AnswerAccessible(mp1, AccessibleKind::Menu);
        case WM_DESTROY:
            Destroy(hwnd, s);
            return nullptr;
        case MM_STARTMENUMODE:
            StartMenuMode(hwnd, SHORT1FROMMP(mp1) != 0);
            return Bool(true);
        case MM_ENDMENUMODE:
            EndMenuMode(hwnd, true);
            return Bool(true);
        case MM_QUERYSELITEMID:
            return MRFROMSHORT(static_cast<USHORT>(SelectedItemId(hwnd, SHORT1FROMMP(mp1) != 0)));
        case WM_QUERYDLGCODE:
            return MRFROMLONG(DLGC_MENU);
        case WM_PAINT:
            PaintMenu(hwnd, *s);
            return nullptr;
        case WM_BUTTON1DOWN:
            if (!s->popup) {
                WinDefWindowProc(hwnd, msg, mp1, mp2);  // activates the frame
            }
            MenuButton1Down(hwnd, *s, mp1);
            return Bool(true);
        case WM_MOUSEMOVE:
            // Moves over a menu bar or the frame's buttons get the default handling; only popups
            // track the pointer here.
            if (s->popup) {
                MenuMouseMove(hwnd, *s, mp1);
                return Bool(true);
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_CHAR:
            // Keys the menu does not use are passed on to the default procedure.
            return MenuChar(hwnd, *s, mp1, mp2) ? Bool(true)
                                                : WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_SETFOCUS:
            // The first half of mp2 is 0 when the focus is being lost; gaining it needs no work
            // here.
            if (!SHORT1FROMMP(mp2)) {
                MenuLostFocus(hwnd, *s);
            }
            return nullptr;
        case WM_MATCHMNEMONIC:
            return MatchMnemonic(*s, SHORT1FROMMP(mp1));
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pevrold::platform::controls
