// The menu control. Submenus are kept inside their menu, not as windows of their own.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/controls/paint.h"
#include "platform/dialogs/dialogs.h"
#include "platform/gpi/drawing.h"
#include "platform/gpi/gpi.h"
#include "platform/wm/resources.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {
namespace {

struct MenuEntry {
    USHORT id = 0;
    USHORT style = MIS_TEXT;
    USHORT attribute = 0;
    std::string text;
    ULONG handle = 0;
    std::vector<MenuEntry> submenu;
};

struct MenuState {
    std::vector<MenuEntry> items;
    // Where MM_QUERYITEM last found an item, so that MM_SETITEM with submenus writes the item
    // back to the same place even when its identifier has changed.
    std::vector<MenuEntry>* lastList = nullptr;
    SHORT lastPosition = -1;
    // A popup shows a submenu of the menu that opened it, one item under the other, until an
    // item is chosen or the mouse is pressed outside it.
    bool popup = false;
    HWND opener = 0;
    long hot = -1;  // the item under the pointer
};

MenuState* StateOf(HWND hwnd) {
    return static_cast<MenuState*>(WinQueryWindowPtr(hwnd, kControlDataIndex));
}

MenuEntry FromTemplate(const MenuItemTemplate& t) {
    MenuEntry entry{t.id, t.style != 0 ? t.style : MIS_TEXT, t.attribute, t.text, 0, {}};
    for (const MenuItemTemplate& child : t.submenu) {
        entry.submenu.push_back(FromTemplate(child));
    }
    if (!entry.submenu.empty()) {
        entry.style |= MIS_SUBMENU;
    }
    return entry;
}

// The list holding the item with id, and the item's position in it; submenus searched when asked.
bool Locate(std::vector<MenuEntry>& list, USHORT id, bool submenus, std::vector<MenuEntry>*& where,
            SHORT& position) {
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

MenuEntry* Find(MenuState& s, USHORT id, bool submenus) {
    std::vector<MenuEntry>* list = nullptr;
    SHORT position = 0;
    return Locate(s.items, id, submenus, list, position)
               ? &(*list)[static_cast<std::size_t>(position)]
               : nullptr;
}

void FillItem(const MenuEntry& entry, SHORT position, MENUITEM& item) {
    item = MENUITEM{position, entry.style, entry.attribute, entry.id, 0, entry.handle};
}

void Command(HWND hwnd, const MenuEntry& entry, bool byPointer) {
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner == 0 || (entry.attribute & MIA_DISABLED) ||
        (entry.style & (MIS_SUBMENU | MIS_SEPARATOR | MIS_STATIC))) {
        return;
    }
    const ULONG msg = (entry.style & MIS_SYSCOMMAND) ? WM_SYSCOMMAND
                      : (entry.style & MIS_HELP)     ? WM_HELP
                                                     : WM_COMMAND;
    WinPostMsg(owner, msg, MPFROMSHORT(entry.id), MPFROM2SHORT(CMDSRC_MENU, byPointer));
}

MRESULT Bool(bool value) {
    return reinterpret_cast<MRESULT>(value ? TRUE : FALSE);
}

// The frame controls made of menus show their items as buttons: the system menu and the
// minimise and maximise buttons.
bool IsFrameButtonRow(HWND hwnd) {
    const USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
    return id == FID_SYSMENU || id == FID_MINMAX;
}

LONG PopupLineHeight(HWND hwnd) {
    return LineHeight(hwnd) + 6;
}

// Where each item lies: left to right in a menu bar, top to bottom in a popup.
std::vector<RECTL> ItemRects(HWND hwnd, const MenuState& s) {
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    std::vector<RECTL> rects;
    if (s.popup) {
        const LONG line = PopupLineHeight(hwnd);
        LONG top = rect.yTop - 2;
        for (std::size_t i = 0; i < s.items.size(); ++i) {
            rects.push_back(RECTL{2, top - line, rect.xRight - 2, top});
            top -= line;
        }
        return rects;
    }
    LONG x = 0;
    for (const MenuEntry& entry : s.items) {
        LONG width = rect.yTop;  // square buttons
        if (!IsFrameButtonRow(hwnd)) {
            width = TextExtent(hwnd, entry.text.c_str(), true).cx + 12;
        }
        rects.push_back(RECTL{x, 0, x + width, rect.yTop});
        x += width;
    }
    return rects;
}

long ItemAt(HWND hwnd, const MenuState& s, MPARAM mp1) {
    POINTL at{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
    const std::vector<RECTL> rects = ItemRects(hwnd, s);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        RECTL r = rects[i];
        if (WinPtInRect(0, &r, &at)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// Opens the submenu of an item as a popup below it; the popup owns the mouse until it closes.
void OpenPopup(HWND hwnd, const MenuEntry& entry, const RECTL& item) {
    const HWND popup = WinCreateWindow(HWND_DESKTOP, WC_MENU, "", 0, 0, 0, 0, 0, hwnd, HWND_TOP,
                                       entry.id, nullptr, nullptr);
    MenuState* state = StateOf(popup);
    if (state == nullptr) {
        return;
    }
    state->items = entry.submenu;
    state->popup = true;
    state->opener = hwnd;
    LONG width = 0;
    for (const MenuEntry& child : state->items) {
        width = std::max(width, TextExtent(popup, child.text.c_str(), true).cx);
    }
    const LONG cx = width + 32;
    const LONG cy = static_cast<LONG>(state->items.size()) * PopupLineHeight(popup) + 4;
    POINTL below{item.xLeft, item.yBottom};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &below, 1);
    WinSetWindowPos(popup, HWND_TOP, below.x, below.y - cy, cx, cy,
                    SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
    WinSetCapture(HWND_DESKTOP, popup);
}

void ClosePopup(HWND popup) {
    if (WinQueryCapture(HWND_DESKTOP) == popup) {
        WinSetCapture(HWND_DESKTOP, 0);
    }
    WinDestroyWindow(popup);
}

// The window a menu's commands go to: the owner of the menu bar a popup was opened from.
HWND CommandTarget(HWND hwnd) {
    const MenuState* s = StateOf(hwnd);
    while (s != nullptr && s->popup && s->opener != 0) {
        hwnd = s->opener;
        s = StateOf(hwnd);
    }
    return WinQueryWindow(hwnd, QW_OWNER);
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
    const LONG unit = std::max<LONG>(w / 6, 2);
    switch (id) {
        case SC_MINIMIZE:
            Fill(hps, RECTL{cx - unit / 2, cy - unit / 2, cx + unit / 2 + 1, cy + unit / 2 + 1},
                 ink);
            break;
        case SC_MAXIMIZE:
            Outline(hps, RECTL{cx - 2 * unit, cy - 2 * unit, cx + 2 * unit, cy + 2 * unit}, ink);
            Fill(hps, RECTL{cx - 2 * unit, cy + 2 * unit - 2, cx + 2 * unit, cy + 2 * unit}, ink);
            break;
        case SC_RESTORE:
            Outline(hps, RECTL{cx - 2 * unit, cy - 2 * unit, cx + unit, cy + unit}, ink);
            Outline(hps, RECTL{cx - unit, cy - unit, cx + 2 * unit, cy + 2 * unit}, ink);
            break;
        default: {  // the system menu: the frame's icon, small, or a bar
            const HPOINTER icon = frameIcon;
            POINTERINFO info{};
            BITMAPINFOHEADER header{};
            if (icon != 0 && WinQueryPointerInfo(icon, &info) &&
                GpiQueryBitmapParameters(info.hbmPointer, &header)) {
                const LONG size = header.cx / 2;
                WinDrawPointer(hps, cx - size / 2, cy - size / 2, icon, DP_MINI);
            } else {
                Fill(hps, RECTL{cx - 2 * unit, cy - unit / 2, cx + 2 * unit, cy + unit / 2 + 1},
                     ink);
            }
            break;
        }
    }
}

void PaintMenu(HWND hwnd, const MenuState& s) {
    PaintScope paint(hwnd);
    const HPS hps = paint.hps();
    const std::vector<RECTL> rects = ItemRects(hwnd, s);
    const bool buttons = !s.popup && IsFrameButtonRow(hwnd);
    if (!buttons) {
        Fill(hps, paint.rect(), SysColor(SYSCLR_MENU));
    }
    if (s.popup) {
        Outline(hps, paint.rect(), SysColor(SYSCLR_WINDOWFRAME));
        Bevel(hps, Inset(paint.rect(), 1), true);
    }
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        const MenuEntry& entry = s.items[i];
        const bool hilited = (entry.attribute & MIA_HILITED) != 0 || static_cast<long>(i) == s.hot;
        if (buttons) {
            PaintFrameButton(hps, rects[i], entry.id, hilited,
                             LONGFROMMR(WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), WM_QUERYICON,
                                                   nullptr, nullptr)));
            continue;
        }
        const bool disabled = (entry.attribute & MIA_DISABLED) != 0;
        if (hilited && !disabled) {
            Fill(hps, rects[i], SysColor(SYSCLR_MENUHILITEBGND));
        }
        RECTL where = rects[i];
        where.xLeft += s.popup ? 14 : 0;
        Text(hps, entry.text.c_str(), where,
             hilited && !disabled ? SysColor(SYSCLR_MENUHILITE) : SysColor(SYSCLR_MENUTEXT),
             (s.popup ? DT_LEFT : DT_CENTER) | DT_VCENTER | DT_MNEMONIC, disabled);
        if (entry.attribute & MIA_CHECKED) {
            Fill(hps,
                 RECTL{rects[i].xLeft + 4, (where.yBottom + where.yTop) / 2 - 2, rects[i].xLeft + 9,
                       (where.yBottom + where.yTop) / 2 + 3},
                 SysColor(SYSCLR_MENUTEXT));
        }
    }
}

// A click on an item: a submenu opens as a popup; any other item sends its command to the
// menu's owner, WM_SYSCOMMAND for system commands and WM_COMMAND for the rest. A popup closes
// when an item is chosen or the click is outside it.
void Click(HWND hwnd, MenuState& s, MPARAM mp1) {
    const long index = ItemAt(hwnd, s, mp1);
    if (index < 0) {
        if (s.popup) {
            ClosePopup(hwnd);
        }
        return;
    }
    const MenuEntry entry = s.items[static_cast<std::size_t>(index)];
    if ((entry.attribute & MIA_DISABLED) || (entry.style & (MIS_SEPARATOR | MIS_STATIC))) {
        return;
    }
    if (!entry.submenu.empty()) {
        OpenPopup(hwnd, entry, ItemRects(hwnd, s)[static_cast<std::size_t>(index)]);
        return;
    }
    const HWND target = CommandTarget(hwnd);
    if (s.popup) {
        ClosePopup(hwnd);
    }
    WinPostMsg(target, (entry.style & MIS_SYSCOMMAND) ? WM_SYSCOMMAND : WM_COMMAND,
               MPFROMSHORT(entry.id), MPFROM2SHORT(CMDSRC_MENU, TRUE));
}

}  // namespace

MRESULT MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MenuState* s = StateOf(hwnd);
    if (s == nullptr && msg != WM_CREATE) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    const USHORT id = SHORT1FROMMP(mp1);
    const bool submenus = SHORT2FROMMP(mp1) != 0;
    switch (msg) {
        case WM_CREATE: {
            auto state = std::make_unique<MenuState>();
            if (const auto* menu = static_cast<const MenuTemplate*>(PVOIDFROMMP(mp1))) {
                for (const MenuItemTemplate& item : menu->items) {
                    state->items.push_back(FromTemplate(item));
                }
            }
            WinSetWindowPtr(hwnd, kControlDataIndex, state.release());
            return nullptr;
        }
        case WM_DESTROY:
            delete s;
            WinSetWindowPtr(hwnd, kControlDataIndex, nullptr);
            return nullptr;
        case MM_INSERTITEM: {
            const auto* item = static_cast<const MENUITEM*>(PVOIDFROMMP(mp1));
            if (item == nullptr) {
                return MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
            }
            MenuEntry entry{
                item->id,
                item->afStyle,
                item->afAttribute,
                PVOIDFROMMP(mp2) != nullptr ? static_cast<const char*>(PVOIDFROMMP(mp2)) : "",
                item->hItem,
                {}};
            const SHORT count = static_cast<SHORT>(s->items.size());
            const SHORT at =
                item->iPosition == MIT_END || item->iPosition > count ? count : item->iPosition;
            if (at < 0) {
                return MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
            }
            s->items.insert(s->items.begin() + at, entry);
            s->lastList = nullptr;
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMSHORT(static_cast<USHORT>(at));
        }
        case MM_DELETEITEM:
        case MM_REMOVEITEM: {
            std::vector<MenuEntry>* list = nullptr;
            SHORT position = 0;
            if (Locate(s->items, id, submenus, list, position)) {
                list->erase(list->begin() + position);
                s->lastList = nullptr;
                WinInvalidateRect(hwnd, nullptr, FALSE);
            }
            return MRFROMSHORT(static_cast<USHORT>(s->items.size()));
        }
        case MM_QUERYITEM: {
            auto* item = static_cast<MENUITEM*>(PVOIDFROMMP(mp2));
            std::vector<MenuEntry>* list = nullptr;
            SHORT position = 0;
            if (item == nullptr || !Locate(s->items, id, submenus, list, position)) {
                return Bool(false);
            }
            FillItem((*list)[static_cast<std::size_t>(position)], position, *item);
            s->lastList = list;
            s->lastPosition = position;
            return Bool(true);
        }
        case MM_SETITEM: {
            const auto* item = static_cast<const MENUITEM*>(PVOIDFROMMP(mp2));
            if (item == nullptr) {
                return Bool(false);
            }
            std::vector<MenuEntry>* list = &s->items;
            if (submenus && s->lastList != nullptr && s->lastPosition == item->iPosition) {
                list = s->lastList;
            }
            if (item->iPosition < 0 || item->iPosition >= static_cast<SHORT>(list->size())) {
                return Bool(false);
            }
            MenuEntry& entry = (*list)[static_cast<std::size_t>(item->iPosition)];
            entry.id = item->id;
            entry.style = item->afStyle;
            entry.attribute = item->afAttribute;
            entry.handle = item->hItem;
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return Bool(true);
        }
        case MM_QUERYITEMCOUNT:
            return MRFROMSHORT(static_cast<USHORT>(s->items.size()));
        case MM_QUERYITEMTEXTLENGTH: {
            const MenuEntry* entry = Find(*s, id, true);
            return MRFROMSHORT(entry != nullptr ? static_cast<USHORT>(entry->text.size()) : 0);
        }
        case MM_QUERYITEMTEXT: {
            // mp1: the item and the buffer's size (with the terminator); mp2: the buffer.
            const MenuEntry* entry = Find(*s, id, true);
            auto* buffer = static_cast<char*>(PVOIDFROMMP(mp2));
            const USHORT size = SHORT2FROMMP(mp1);
            if (entry == nullptr || buffer == nullptr || size == 0) {
                return MRFROMSHORT(0);
            }
            const std::size_t length = std::min<std::size_t>(entry->text.size(), size - 1u);
            entry->text.copy(buffer, length);
            buffer[length] = '\0';
            return MRFROMSHORT(static_cast<USHORT>(length));
        }
        case MM_SETITEMTEXT: {
            MenuEntry* entry = Find(*s, id, true);
            if (entry == nullptr) {
                return Bool(false);
            }
            entry->text =
                PVOIDFROMMP(mp2) != nullptr ? static_cast<const char*>(PVOIDFROMMP(mp2)) : "";
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return Bool(true);
        }
        case MM_SETITEMHANDLE: {
            MenuEntry* entry = Find(*s, id, true);
            if (entry == nullptr) {
                return Bool(false);
            }
            entry->handle = LONGFROMMP(mp2);
            return Bool(true);
        }
        case MM_QUERYITEMATTR: {
            const MenuEntry* entry = Find(*s, id, submenus);
            return MRFROMSHORT(
                entry != nullptr ? static_cast<USHORT>(entry->attribute & SHORT1FROMMP(mp2)) : 0);
        }
        case MM_SETITEMATTR: {
            MenuEntry* entry = Find(*s, id, submenus);
            if (entry == nullptr) {
                return Bool(false);
            }
            const USHORT mask = SHORT1FROMMP(mp2);
            entry->attribute =
                static_cast<USHORT>((entry->attribute & ~mask) | (SHORT2FROMMP(mp2) & mask));
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return Bool(true);
        }
        case MM_ITEMPOSITIONFROMID: {
            std::vector<MenuEntry>* list = nullptr;
            SHORT position = MIT_NONE;
            Locate(s->items, id, submenus, list, position);
            return MRFROMSHORT(static_cast<USHORT>(position));
        }
        case MM_ITEMIDFROMPOSITION: {
            const SHORT position = static_cast<SHORT>(id);
            return position >= 0 && position < static_cast<SHORT>(s->items.size())
                       ? MRFROMSHORT(s->items[static_cast<std::size_t>(position)].id)
                       : MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
        }
        case MM_ISITEMVALID: {
            const MenuEntry* entry = Find(*s, id, submenus);
            return Bool(entry != nullptr && (entry->attribute & MIA_DISABLED) == 0);
        }
        case MM_SELECTITEM: {
            // With the dismiss flag the item is chosen: its command goes to the owner.
            const MenuEntry* entry = Find(*s, id, submenus);
            if (entry == nullptr) {
                return Bool(false);
            }
            if (SHORT2FROMMP(mp2)) {
                Command(hwnd, *entry, false);
            }
            return Bool(true);
        }
        case WM_QUERYDLGCODE:
            return MRFROMLONG(DLGC_MENU);
        case WM_PAINT:
            PaintMenu(hwnd, *s);
            return nullptr;
        case WM_BUTTON1DOWN:
            if (!s->popup) {
                WinDefWindowProc(hwnd, msg, mp1, mp2);
            }
            Click(hwnd, *s, mp1);
            return Bool(true);
        case WM_MOUSEMOVE:
            if (s->popup) {
                const long hot = ItemAt(hwnd, *s, mp1);
                if (hot != s->hot) {
                    s->hot = hot;
                    WinInvalidateRect(hwnd, nullptr, FALSE);
                }
                return Bool(true);
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_MATCHMNEMONIC: {
            for (const MenuEntry& entry : s->items) {
                if (TextHasMnemonic(entry.text.c_str(), SHORT1FROMMP(mp1))) {
                    return Bool(true);
                }
            }
            return Bool(false);
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pevrold::platform::controls
