// Loading dialog templates, the modal loop and the default dialog procedure.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/controls/control_procs.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/focus_successor.h"
#include "platform/gpi/fonts.h"
#include "platform/wm/dialog_units.h"
#include "platform/wm/placement.h"
#include "platform/wm/resource_lookup.h"
#include "platform/wm/resources.h"
#include "platform/wm/state.h"
#include "platform/wm/wm.h"
#include "platform/wm/work_area.h"

namespace pevrold::platform {
namespace {

// The result given to WinDismissDlg, by dialog.
std::mutex gResultsLock;
std::map<HWND, ULONG> gResults;
// The owners modal loops disabled, by their dialog: enabled again when the dialog is dismissed,
// before it is hidden, so that the activation goes back to the owner and not past it.
std::map<HWND, HWND> gHeldOwners;

// Enables the owner the dialog's modal loop disabled, if it still holds it.
void ReleaseOwner(HWND hwndDlg) {
    HWND owner = 0;
    {
        std::lock_guard<std::mutex> lock(gResultsLock);
        if (const auto held = gHeldOwners.find(hwndDlg); held != gHeldOwners.end()) {
            owner = held->second;
            gHeldOwners.erase(held);
        }
    }
    if (owner != 0 && WinIsWindow(0, owner)) {
        WinEnableWindow(owner, TRUE);
    }
}

// A PRESPARAMS block of a template item's parameters, each record padded to four bytes.
std::vector<BYTE> PresParamsBlock(const std::vector<PresParamValue>& params) {
    std::vector<BYTE> block(sizeof(ULONG), 0);
    for (const PresParamValue& param : params) {
        const ULONG header[2] = {param.id, static_cast<ULONG>(param.value.size())};
        const BYTE* bytes = reinterpret_cast<const BYTE*>(header);
        block.insert(block.end(), bytes, bytes + sizeof header);
        block.insert(block.end(), param.value.begin(), param.value.end());
        block.resize((block.size() + 3) & ~std::size_t{3}, 0);
    }
    const ULONG cb = static_cast<ULONG>(block.size() - sizeof(ULONG));
    std::memcpy(block.data(), &cb, sizeof cb);
    return block;
}

LONG Size(LONG units, LONG (*convert)(LONG)) {
    return units < 0 ? 0 : convert(units);  // -1: the control fits its content
}

HWND CreateItem(const DialogItem& item, HWND parent, HWND owner, HWND insertBehind, bool visible) {
    std::vector<BYTE> params = PresParamsBlock(item.presParams);
    std::vector<BYTE> control = item.controlData;
    const ULONG style = visible ? item.style : item.style & ~WS_VISIBLE;
    return WinCreateWindow(parent, item.className.c_str(), item.text.c_str(), style,
                           DialogUnitsToPelsX(item.x), DialogUnitsToPelsY(item.y),
                           Size(item.cx, DialogUnitsToPelsX), Size(item.cy, DialogUnitsToPelsY),
                           owner, insertBehind, item.id, control.empty() ? nullptr : control.data(),
                           item.presParams.empty() ? nullptr : params.data());
}

// The children in template order: each goes behind those before it.
bool CreateChildren(const DialogItem& item, HWND parent, HWND owner) {
    for (const DialogItem& child : item.children) {
        const HWND hwnd = CreateItem(child, parent, owner, HWND_BOTTOM, true);
        if (hwnd == 0 || !CreateChildren(child, hwnd, owner)) {
            return false;
        }
    }
    return true;
}

bool IsFrameControl(HWND hwnd) {
    const USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
    return id >= FID_SYSMENU && id <= FID_HORZSCROLL;
}

// The dialog's items: its children other than frame controls, in order.
std::vector<HWND> DialogItems(HWND hwndDlg) {
    std::vector<HWND> items;
    const HENUM henum = WinBeginEnumWindows(hwndDlg);
    for (HWND hwnd = WinGetNextWindow(henum); hwnd != 0; hwnd = WinGetNextWindow(henum)) {
        if (!IsFrameControl(hwnd)) {
            items.push_back(hwnd);
        }
    }
    WinEndEnumWindows(henum);
    return items;
}

// An item that can take the focus: its own visibility counts, so that a dialog not yet shown
// has its items too.
bool IsUsable(HWND hwnd) {
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    return (style & WS_VISIBLE) != 0 && (style & WS_DISABLED) == 0;
}

bool HasStyle(HWND hwnd, ULONG style) {
    return (WinQueryWindowULong(hwnd, QWL_STYLE) & style) != 0;
}

// The position among the items of the item that is hwnd or contains it, or -1.
long IndexOf(HWND hwndDlg, const std::vector<HWND>& items, HWND hwnd) {
    while (hwnd != 0) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] == hwnd) {
                return static_cast<long>(i);
            }
        }
        const HWND parent = WinQueryWindow(hwnd, QW_PARENT);
        if (parent == hwndDlg || parent == 0) {
            break;
        }
        hwnd = parent;
    }
    return -1;
}

// The group around index: from the nearest WS_GROUP item at or before it to before the next.
void GroupBounds(const std::vector<HWND>& items, long index, long& first, long& last) {
    first = index;
    while (first > 0 && !HasStyle(items[static_cast<std::size_t>(first)], WS_GROUP)) {
        --first;
    }
    last = index;
    while (last + 1 < static_cast<long>(items.size()) &&
           !HasStyle(items[static_cast<std::size_t>(last + 1)], WS_GROUP)) {
        ++last;
    }
}

ULONG DialogCode(HWND hwnd) {
    return LONGFROMMR(WinSendMsg(hwnd, WM_QUERYDLGCODE, nullptr, nullptr));
}

// The dialog manager's searches among a dialog's items. Only an item that can take the focus
// is ever found: shown, enabled and not a static (a label or group box would hold an invisible
// focus that swallows every key). Tabbing into a group of radio buttons finds its checked
// button, so that the click that follows on arrival changes nothing.
class ItemSearch {
  public:
    explicit ItemSearch(HWND hwndDlg) : items_(DialogItems(hwndDlg)) {}

    const std::vector<HWND>& Items() const { return items_; }
    long Count() const { return static_cast<long>(items_.size()); }

    // The first (step 1) or last (step -1) tab item.
    HWND FirstTabItem(long step) const {
        for (long n = 0; n < Count(); ++n) {
            const long i = step > 0 ? n : Count() - 1 - n;
            if (IsTabItem(i)) {
                return Arrival(i);
            }
        }
        return 0;
    }

    // The tab item after (step 1) or before (step -1) the item at index `at` (-1: none), round
    // the end. From a radio button the search leaves its group: the group's tab stop would only
    // lead back to the button that is checked.
    HWND NextTabItem(long at, long step) const {
        const long start = at >= 0 ? at : (step > 0 ? Count() - 1 : 0);
        const bool fromRadio = at >= 0 && IsRadio(at);
        for (long n = 1; n <= Count(); ++n) {
            const long i = ((start + step * n) % Count() + Count()) % Count();
            if (!IsTabItem(i)) {
                continue;
            }
            if (fromRadio && i != at && IsRadio(i) && SameGroup(i, at)) {
                continue;
            }
            return Arrival(i);
        }
        return 0;
    }

    // The first (step 1) or last (step -1) item of the group around `at` that takes the focus.
    HWND GroupEnd(long at, long step) const {
        if (at < 0) {
            return 0;
        }
        long first = 0;
        long last = 0;
        GroupBounds(items_, at, first, last);
        return RoundGroup(first, last, step > 0 ? last : first, step);
    }

    // The item after or before `at` within its group, round the group's ends.
    HWND NextGroupItem(long at, long step) const {
        if (at < 0) {
            return 0;
        }
        long first = 0;
        long last = 0;
        GroupBounds(items_, at, first, last);
        return RoundGroup(first, last, at, step);
    }

  private:
    HWND At(long i) const { return items_[static_cast<std::size_t>(i)]; }

    bool TakesFocus(long i) const {
        return IsUsable(At(i)) && (DialogCode(At(i)) & DLGC_STATIC) == 0;
    }
    bool IsTabItem(long i) const { return HasStyle(At(i), WS_TABSTOP) && TakesFocus(i); }
    bool IsRadio(long i) const { return (DialogCode(At(i)) & DLGC_RADIOBUTTON) != 0; }

    // The first item that takes the focus after (step 1) or before (step -1) `from`, going round
    // the group from `first` to `last`; `from` itself comes last.
    HWND RoundGroup(long first, long last, long from, long step) const {
        const long size = last - first + 1;
        for (long n = 1; n <= size; ++n) {
            const long i = first + (((from - first) + step * n) % size + size) % size;
            if (TakesFocus(i)) {
                return At(i);
            }
        }
        return 0;
    }

    bool SameGroup(long a, long b) const {
        long first = 0;
        long last = 0;
        GroupBounds(items_, a, first, last);
        return b >= first && b <= last;
    }

    // Where tabbing to the tab item at i arrives: for a radio button, the checked radio button
    // of its group, if one can take the focus.
    HWND Arrival(long i) const {
        if (!IsRadio(i)) {
            return At(i);
        }
        long first = 0;
        long last = 0;
        GroupBounds(items_, i, first, last);
        for (long j = first; j <= last; ++j) {
            if (IsRadio(j) && TakesFocus(j) &&
                SHORT1FROMMR(WinSendMsg(At(j), BM_QUERYCHECK, nullptr, nullptr)) != 0) {
                return At(j);
            }
        }
        return At(i);
    }

    std::vector<HWND> items_;
};

void Command(HWND hwndDlg, USHORT id, USHORT source) {
    WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(source, TRUE));
}

// The dialog's keyboard: Tab and Shift+Tab between tab stops, arrows within a group (moving the
// check of radio buttons along), Enter for the focused or default push button, Escape for
// DID_CANCEL, and characters as mnemonics. Returns whether the key was used.
bool Navigate(HWND hwndDlg, USHORT flags, USHORT ch, USHORT vk) {
    const HWND focus = WinQueryFocus(HWND_DESKTOP);
    auto moveTo = [](HWND target) {
        if (target == 0) {
            return false;
        }
        WinSetFocus(HWND_DESKTOP, target);
        if (DialogCode(target) & DLGC_RADIOBUTTON) {
            WinSendMsg(target, BM_CLICK, MPFROMSHORT(TRUE), nullptr);
        }
        return true;
    };
    if (flags & KC_VIRTUALKEY) {
        switch (vk) {
            case VK_TAB:
                return moveTo(WinEnumDlgItem(
                    hwndDlg, focus, (flags & KC_SHIFT) ? EDI_PREVTABITEM : EDI_NEXTTABITEM));
            case VK_BACKTAB:
                return moveTo(WinEnumDlgItem(hwndDlg, focus, EDI_PREVTABITEM));
            case VK_DOWN:
            case VK_RIGHT:
                return moveTo(WinEnumDlgItem(hwndDlg, focus, EDI_NEXTGROUPITEM));
            case VK_UP:
            case VK_LEFT:
                return moveTo(WinEnumDlgItem(hwndDlg, focus, EDI_PREVGROUPITEM));
            case VK_ENTER:
            case VK_NEWLINE: {
                HWND button = focus != 0 && (DialogCode(focus) & DLGC_PUSHBUTTON) ? focus : 0;
                for (HWND item : DialogItems(hwndDlg)) {
                    if (button == 0 && (DialogCode(item) & DLGC_DEFAULT) && IsUsable(item)) {
                        button = item;
                    }
                }
                if (button != 0) {
                    WinSendMsg(button, BM_CLICK, MPFROMSHORT(TRUE), nullptr);
                }
                return true;
            }
            case VK_ESC:
                Command(hwndDlg, DID_CANCEL, CMDSRC_OTHER);
                return true;
            default:
                break;
        }
    }
    // Ctrl with a letter is a command (Ctrl+C copies), never a mnemonic.
    if ((flags & KC_CHAR) && !(flags & KC_CTRL) && ch != 0 && ch != ' ') {
        for (HWND item : DialogItems(hwndDlg)) {
            if (!IsUsable(item) || !WinSendMsg(item, WM_MATCHMNEMONIC, MPFROMSHORT(ch), nullptr)) {
                continue;
            }
            const ULONG code = DialogCode(item);
            if (code & DLGC_STATIC) {
                // A label's mnemonic leads to the item after it.
                return moveTo(WinEnumDlgItem(hwndDlg, item, EDI_NEXTTABITEM));
            }
            WinSetFocus(HWND_DESKTOP, item);
            if (code & (DLGC_BUTTON | DLGC_PUSHBUTTON | DLGC_CHECKBOX | DLGC_RADIOBUTTON)) {
                WinSendMsg(item, BM_CLICK, MPFROMSHORT(TRUE), nullptr);
            }
            return true;
        }
    }
    return false;
}

// The procedure of the dialog's class, which a dialog procedure's defaults end in.
PFNWP ClassProc(HWND hwnd) {
    char name[64];
    CLASSINFO info{};
    if (WinQueryClassName(hwnd, sizeof name, name) == 0 || !WinQueryClassInfo(0, name, &info)) {
        return WinDefWindowProc;
    }
    return info.pfnWindowProc;
}

// A frame template with a client window gives the size of the client, whose children are laid
// out in it: the frame grows by its border, title bar and menu, so that the layout shows whole
// at any font size.
void FitFrameToClient(const DialogItem& root, HWND hwnd) {
    if (root.className != WC_FRAME) {
        return;
    }
    const bool hasClient =
        std::any_of(root.children.begin(), root.children.end(),
                    [](const DialogItem& child) { return child.id == FID_CLIENT; });
    if (!hasClient) {
        return;
    }
    RECTL rect{0, 0, DialogUnitsToPelsX(root.cx), DialogUnitsToPelsY(root.cy)};
    WinCalcFrameRect(hwnd, &rect, FALSE);
    WinSetWindowPos(hwnd, 0, 0, 0, rect.xRight - rect.xLeft, rect.yTop - rect.yBottom,
                    SWP_SIZE | SWP_NOADJUST);
}

// Where a top-level dialog goes. Its template's position counts from the lower-left corner of
// its owner (of the screen with FS_SCREENALIGN, of the pointer with FS_MOUSEALIGN). A dialog of
// a visible owner whose template puts it at the origin, or where it would not show whole, opens
// centred on the owner's window; and no top-level window is left reaching out of the work area.
void PlaceOnScreen(const DialogItem& root, HWND hwnd, HWND parent, HWND owner) {
    const HWND desktop = WinQueryDesktopWindow(0, 0);
    if (parent != HWND_DESKTOP && parent != desktop) {
        return;
    }
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    const bool ownerShown =
        owner != 0 && owner != HWND_DESKTOP && owner != desktop && WinIsWindowVisible(owner);
    POINTL origin{0, 0};
    if (style & FS_MOUSEALIGN) {
        WinQueryPointerPos(HWND_DESKTOP, &origin);
    } else if (ownerShown && (style & FS_SCREENALIGN) == 0) {
        WinMapWindowPoints(owner, HWND_DESKTOP, &origin, 1);
    }
    LONG x = swp.x + origin.x;
    LONG y = swp.y + origin.y;
    const RECTL work = pevrold::platform::wm::WorkArea();
    const bool inside = x >= work.xLeft && y >= work.yBottom && x + swp.cx <= work.xRight &&
                        y + swp.cy <= work.yTop;
    if (ownerShown && ((root.x == 0 && root.y == 0) || !inside)) {
        SWP around{};
        WinQueryWindowPos(wm::TopLevelOf(owner), &around);
        x = around.x + (around.cx - swp.cx) / 2;
        y = around.y + (around.cy - swp.cy) / 2;
    }
    // Moved in from the right and the top first, so that a window larger than the work area
    // keeps its left edge and its title bar inside.
    x = std::max(std::min(x, work.xRight - swp.cx), work.xLeft);
    y = std::min(std::max(y, work.yBottom), work.yTop - swp.cy);
    if (x != swp.x || y != swp.y) {
        WinSetWindowPos(hwnd, 0, x, y, 0, 0, SWP_MOVE | SWP_NOADJUST);
    }
}

// After a modal loop: when the keyboard is nowhere or still in the dialog, the owner's
// top-level window is activated again, which gives the focus back to the window that had it
// before the dialog. A host window manager would do the same, but none may be running.
void GiveBackFocus(HWND hwndDlg, HWND ownerTop) {
    if (ownerTop == 0 || ownerTop == hwndDlg || !WinIsWindow(0, ownerTop) ||
        !WinIsWindowEnabled(ownerTop) || !WinIsWindowVisible(ownerTop)) {
        return;
    }
    const HWND focus = WinQueryFocus(HWND_DESKTOP);
    if (focus == 0 || focus == hwndDlg || WinIsChild(focus, hwndDlg)) {
        WinSetActiveWindow(HWND_DESKTOP, ownerTop);
    }
}

}  // namespace

HWND NextFocusAfter(HWND lost) {
    const HWND parent = WinQueryWindow(lost, QW_PARENT);
    return parent != 0 ? WinEnumDlgItem(parent, lost, EDI_NEXTTABITEM) : 0;
}

}  // namespace pevrold::platform

using namespace pevrold::platform;

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
    const DialogItem* root = FindDialogTemplate(hmod, idDlg);
    if (root == nullptr) {
        wm::SetLastError(PMERR_RESOURCE_NOT_FOUND);
        return 0;
    }
    const HWND hwnd = CreateItem(*root, hwndParent, hwndOwner, HWND_TOP, false);
    if (hwnd == 0) {
        return 0;
    }
    // The dialog procedure is in place before the items are made: they may ask their owner
    // (WM_GUIGETWINDOW, WM_CONTROL) while they are created.
    if (pfnDlgProc != nullptr) {
        WinSubclassWindow(hwnd, pfnDlgProc);
    }
    if (!CreateChildren(*root, hwnd, hwnd)) {
        WinDestroyWindow(hwnd);
        return 0;
    }
    FitFrameToClient(*root, hwnd);
    PlaceOnScreen(*root, hwnd, hwndParent, hwndOwner);
    WinSendMsg(hwnd, WM_FORMATFRAME, nullptr, nullptr);
    const HWND first = WinEnumDlgItem(hwnd, 0, EDI_FIRSTTABITEM);
    WinSetWindowULong(hwnd, QWL_HWNDFOCUSSAVE, first);
    WinSendMsg(hwnd, WM_INITDLG, MPFROMHWND(first), pCreateParams);
    return WinIsWindow(0, hwnd) ? hwnd : 0;
}

ULONG WinProcessDlg(HWND hwndDlg) {
    if (!WinIsWindow(0, hwndDlg)) {
        return DID_ERROR;
    }
    const HAB hab = WinQueryAnchorBlock(hwndDlg);
    // The owner's top-level window takes no input while the dialog runs.
    const HWND ownerTop = wm::TopLevelOf(WinQueryWindow(hwndDlg, QW_OWNER));
    const bool disabledOwner = ownerTop != 0 && ownerTop != hwndDlg && WinIsWindowEnabled(ownerTop);
    {
        std::lock_guard<std::mutex> lock(gResultsLock);
        gResults[hwndDlg] = DID_ERROR;
        if (disabledOwner) {
            gHeldOwners[hwndDlg] = ownerTop;
        }
    }
    if (disabledOwner) {
        WinEnableWindow(ownerTop, FALSE);
    }
    auto dismissed = [hwndDlg] {
        return !WinIsWindow(0, hwndDlg) ||
               (WinQueryWindowUShort(hwndDlg, QWS_FLAGS) & FF_DLGDISMISSED) != 0;
    };
    if (!dismissed()) {
        WinShowWindow(hwndDlg, TRUE);
        // A focus the caller already gave to a window inside the dialog stays where it is.
        const HWND focus = WinQueryFocus(HWND_DESKTOP);
        if (focus == 0 || focus == hwndDlg || !WinIsChild(focus, hwndDlg)) {
            const HWND saved = WinQueryWindowULong(hwndDlg, QWL_HWNDFOCUSSAVE);
            WinSetFocus(HWND_DESKTOP, saved != 0 && WinIsChild(saved, hwndDlg) ? saved : hwndDlg);
        }
    }
    while (!dismissed()) {
        QMSG qmsg{};
        const bool more = WinGetMsg(hab, &qmsg, 0, 0, 0);
        if (WinCallMsgFilter(hab, &qmsg, MSGF_DIALOGBOX)) {
            continue;  // the hook took it
        }
        if (!more) {
            // The loops around this one end as well.
            WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, qmsg.mp1, qmsg.mp2);
            break;
        }
        WinDispatchMsg(hab, &qmsg);
    }
    ReleaseOwner(hwndDlg);
    GiveBackFocus(hwndDlg, ownerTop);
    std::lock_guard<std::mutex> lock(gResultsLock);
    const ULONG result = gResults[hwndDlg];
    gResults.erase(hwndDlg);
    return result;
}

BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
    if (!WinIsWindow(0, hwndDlg)) {
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(gResultsLock);
        gResults[hwndDlg] = usResult & 0xFFFF;
    }
    WinSetWindowUShort(hwndDlg, QWS_FLAGS,
                       WinQueryWindowUShort(hwndDlg, QWS_FLAGS) | FF_DLGDISMISSED);
    ReleaseOwner(hwndDlg);
    WinShowWindow(hwndDlg, FALSE);
    // Wakes the modal loop, which may be waiting for input when the dialog is dismissed.
    WinPostMsg(hwndDlg, WM_NULL, nullptr, nullptr);
    return TRUE;
}

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_QUERYACCESSIBLE:
            return controls::AnswerAccessible(mp1, AccessibleKind::Dialog);
        case WM_INITDLG:
            return nullptr;
        case WM_COMMAND:
            WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
            return nullptr;
        case WM_CLOSE:
            Command(hwndDlg, DID_CANCEL, CMDSRC_OTHER);
            return nullptr;
        case WM_CHAR: {
            const USHORT flags = SHORT1FROMMP(mp1);
            if ((flags & KC_KEYUP) == 0 &&
                Navigate(hwndDlg, flags, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2))) {
                return reinterpret_cast<MRESULT>(TRUE);
            }
            break;
        }
        default:
            break;
    }
    return ClassProc(hwndDlg)(hwndDlg, msg, mp1, mp2);
}

HWND WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code) {
    if (!WinIsWindow(0, hwndDlg)) {
        return 0;
    }
    const ItemSearch search(hwndDlg);
    if (search.Count() == 0) {
        return 0;
    }
    const long at = IndexOf(hwndDlg, search.Items(), hwnd);
    switch (code) {
        case EDI_FIRSTTABITEM:
            return search.FirstTabItem(1);
        case EDI_LASTTABITEM:
            return search.FirstTabItem(-1);
        case EDI_NEXTTABITEM:
            return search.NextTabItem(at, 1);
        case EDI_PREVTABITEM:
            return search.NextTabItem(at, -1);
        case EDI_FIRSTGROUPITEM:
            return search.GroupEnd(at, 1);
        case EDI_LASTGROUPITEM:
            return search.GroupEnd(at, -1);
        case EDI_NEXTGROUPITEM:
            return search.NextGroupItem(at, 1);
        case EDI_PREVGROUPITEM:
            return search.NextGroupItem(at, -1);
        default:
            return 0;
    }
}
