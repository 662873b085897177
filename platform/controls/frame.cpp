// The frame: the border, title bar, system menu, min/max buttons and menu around a client window.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/controls/control_procs.h"
#include "platform/controls/control_state.h"
#include "platform/controls/paint.h"
#include "platform/gpi/gpi.h"
#include "platform/gpi/objects.h"
#include "platform/wm/placement.h"
#include "platform/wm/resources.h"
#include "platform/wm/state.h"
#include "platform/wm/tracking.h"
#include "platform/wm/wm.h"
#include "platform/wm/work_area.h"

namespace pevrold::platform::controls {
namespace {

constexpr LONG kMenuHeight = 20;

struct FrameData {
    ULONG createFlags = 0;
    HPOINTER icon = 0;
    HPOINTER ownIcon = 0;  // the icon FCF_ICON loaded, the frame's to destroy
    SWP restore{};         // the place to restore a maximized frame to
    bool maximizedBeforeMinimize = false;
};

// The border around everything, by the frame's style.
LONG BorderWidth(HWND hwnd) {
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    if (style & FS_SIZEBORDER) {
        return WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
    }
    if (style & FS_DLGBORDER) {
        return WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
    }
    if (style & FS_BORDER) {
        return WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER);
    }
    return 0;
}

// The height of the title bar row (title bar, system menu, min/max) and of the menu bar.
LONG TitleHeight(HWND hwnd) {
    return WinWindowFromID(hwnd, FID_TITLEBAR) != 0 || WinWindowFromID(hwnd, FID_SYSMENU) != 0 ||
                   WinWindowFromID(hwnd, FID_MINMAX) != 0
               ? WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR)
               : 0;
}

LONG MenuHeight(HWND hwnd) {
    return WinWindowFromID(hwnd, FID_MENU) != 0 ? kMenuHeight : 0;
}

void Place(HWND frame, USHORT id, LONG x, LONG y, LONG cx, LONG cy) {
    const HWND hwnd = WinWindowFromID(frame, id);
    if (hwnd != 0) {
        WinSetWindowPos(hwnd, 0, x, y, std::max(cx, 0), std::max(cy, 0),
                        SWP_MOVE | SWP_SIZE | SWP_NOADJUST);
    }
}

// Lays the frame controls and the client out inside the frame: title row at the top (system menu
// left, min/max right, title bar between), the menu bar below it, the client in the rest.
void Format(HWND hwnd) {
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    const LONG border = BorderWidth(hwnd);
    const LONG title = TitleHeight(hwnd);
    const LONG menu = MenuHeight(hwnd);
    const LONG left = border;
    const LONG right = rect.xRight - border;
    const LONG top = rect.yTop - border;
    LONG titleLeft = left;
    LONG titleRight = right;
    if (WinWindowFromID(hwnd, FID_SYSMENU) != 0) {
        Place(hwnd, FID_SYSMENU, left, top - title, title, title);
        titleLeft += title;
    }
    if (WinWindowFromID(hwnd, FID_MINMAX) != 0) {
        const LONG buttons = 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXMINMAXBUTTON);
        Place(hwnd, FID_MINMAX, right - buttons, top - title, buttons, title);
        titleRight -= buttons;
    }
    Place(hwnd, FID_TITLEBAR, titleLeft, top - title, titleRight - titleLeft, title);
    Place(hwnd, FID_MENU, left, top - title - menu, right - left, menu);
    Place(hwnd, FID_CLIENT, left, border, right - left, top - title - menu - border);
}

// The frame's own pels: the background of a frame without a client (a dialog) and its border.
void PaintFrame(HWND hwnd) {
    PaintScope paint(hwnd);
    const RECTL& rect = paint.rect();
    Fill(paint.hps(), rect,
         PresColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND));
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    const LONG border = BorderWidth(hwnd);
    if (style & (FS_DLGBORDER | FS_SIZEBORDER)) {
        Outline(paint.hps(), rect, SysColor(SYSCLR_WINDOWFRAME));
        Bevel(paint.hps(), Inset(rect, 1), true, std::max<LONG>(border - 1, 1));
    } else if (style & FS_BORDER) {
        Outline(paint.hps(), rect, SysColor(SYSCLR_WINDOWFRAME));
    }
}

// Alt+F4 closes the frame as the system menu's Close does.
bool IsCloseKey(MPARAM mp1, MPARAM mp2) {
    const USHORT flags = SHORT1FROMMP(mp1);
    return (flags & KC_VIRTUALKEY) && (flags & KC_ALT) && !(flags & KC_KEYUP) &&
           SHORT2FROMMP(mp2) == VK_F4;
}

// The system menu's one item has the id programs ask for it by, as on the old system.
constexpr USHORT kSysMenuItem = SC_SYSMENU;

MenuItemTemplate SystemCommand(const char* text, USHORT command) {
    return MenuItemTemplate{.text = text, .id = command, .style = MIS_TEXT | MIS_SYSCOMMAND};
}

// The system menu: one item whose submenu holds the window commands.
const MenuTemplate& SystemMenu() {
    static const MenuTemplate menu{{MenuItemTemplate{
        .id = kSysMenuItem,
        .style = MIS_BITMAP | MIS_SUBMENU,
        .submenu = {SystemCommand("~Restore", SC_RESTORE), SystemCommand("~Move", SC_MOVE),
                    SystemCommand("~Size", SC_SIZE), SystemCommand("Mi~nimize", SC_MINIMIZE),
                    SystemCommand("Ma~ximize", SC_MAXIMIZE), SystemCommand("~Close", SC_CLOSE)}}}};
    return menu;
}

const MenuTemplate& MinMaxMenu() {
    static const MenuTemplate menu{
        {SystemCommand("", SC_MINIMIZE), SystemCommand("", SC_MAXIMIZE)}};
    return menu;
}

void CreateFrameControls(HWND hwnd, const FRAMECDATA* data) {
    auto frameData = std::make_unique<FrameData>();
    ULONG flags = data != nullptr ? data->flCreateFlags : 0;
    frameData->createFlags = flags;
    WinSetWindowPtr(hwnd, kControlDataIndex, frameData.release());

    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    if (flags & FCF_DLGBORDER) {
        style |= FS_DLGBORDER;
    }
    if (flags & FCF_BORDER) {
        style |= FS_BORDER;
    }
    if (flags & FCF_SIZEBORDER) {
        style |= FS_SIZEBORDER;
    }
    WinSetWindowULong(hwnd, QWL_STYLE, style);

    auto make = [hwnd](PCSZ cls, USHORT id, const MenuTemplate* menu) {
        WinCreateWindow(hwnd, cls, "", WS_VISIBLE, 0, 0, 0, 0, hwnd, HWND_TOP, id,
                        const_cast<MenuTemplate*>(menu), nullptr);
    };
    if (flags & FCF_TITLEBAR) {
        make(WC_TITLEBAR, FID_TITLEBAR, nullptr);
        char title[256];
        WinQueryWindowText(hwnd, sizeof title, title);
        WinSetWindowText(WinWindowFromID(hwnd, FID_TITLEBAR), title);
    }
    if (flags & FCF_SYSMENU) {
        make(WC_MENU, FID_SYSMENU, &SystemMenu());
    }
    if (flags & (FCF_MINBUTTON | FCF_MAXBUTTON)) {
        make(WC_MENU, FID_MINMAX, &MinMaxMenu());
    }
    const HMODULE hmod = data != nullptr ? data->hmodResources : 0;
    const ULONG id = data != nullptr && data->idResources != 0 ? data->idResources
                                                               : WinQueryWindowUShort(hwnd, QWS_ID);
    if (flags & FCF_MENU) {
        WinLoadMenu(hwnd, hmod, id);
    }
    if (flags & FCF_ICON) {
        const HPOINTER icon = WinLoadPointer(HWND_DESKTOP, hmod, id);
        if (icon != 0) {
            WinSendMsg(hwnd, WM_SETICON, MPFROMLONG(icon), nullptr);
            if (FrameData* own = ControlStateOf<FrameData>(hwnd)) {
                own->ownIcon = icon;
            }
        }
    }
    if (flags & FCF_ACCELTABLE) {
        const HACCEL accel = WinLoadAccelTable(0, hmod, id);
        if (accel != 0) {
            WinSetAccelTable(0, accel, hwnd);
        }
    }
}

// The maximise button becomes a restore button while the frame is maximized, and back.
void ShowRestoreButton(HWND hwnd, bool restore) {
    const HWND minMax = WinWindowFromID(hwnd, FID_MINMAX);
    MENUITEM item{};
    const USHORT from = restore ? SC_MAXIMIZE : SC_RESTORE;
    if (minMax != 0 && WinSendMsg(minMax, MM_QUERYITEM, MPFROM2SHORT(from, FALSE), &item)) {
        item.id = restore ? SC_RESTORE : SC_MAXIMIZE;
        WinSendMsg(minMax, MM_SETITEM, MPFROM2SHORT(0, FALSE), &item);
    }
}

// The frame decides where it goes when it is maximized, minimized or restored: maximized it
// fills the work area, and its place before is kept; restored from maximized it goes back
// there; restored from minimized it becomes again what it was before, maximized perhaps.
void AdjustPosition(HWND hwnd, SWP& next) {
    FrameData* data = ControlStateOf<FrameData>(hwnd);
    SWP now{};
    if (data == nullptr || !WinQueryWindowPos(hwnd, &now)) {
        return;
    }
    const bool minimized = (now.fl & SWP_MINIMIZE) != 0;
    const bool maximized = (now.fl & SWP_MAXIMIZE) != 0;
    if ((next.fl & SWP_RESTORE) && minimized && data->maximizedBeforeMinimize) {
        next.fl = (next.fl & ~SWP_RESTORE) | SWP_MAXIMIZE;
    }
    if (next.fl & SWP_MINIMIZE) {
        data->maximizedBeforeMinimize = maximized;
    } else if (next.fl & SWP_MAXIMIZE) {
        if (!maximized && !minimized) {
            data->restore = now;
        }
        const RECTL work = wm::WorkArea();
        next = SWP{next.fl | SWP_MOVE | SWP_SIZE,
                   work.yTop - work.yBottom,
                   work.xRight - work.xLeft,
                   work.yBottom,
                   work.xLeft,
                   next.hwndInsertBehind,
                   next.hwnd,
                   0,
                   0};
    } else if ((next.fl & SWP_RESTORE) && maximized && data->restore.cx > 0) {
        const SWP& r = data->restore;
        next = SWP{next.fl | SWP_MOVE | SWP_SIZE, r.cy,      r.cx, r.y, r.x,
                   next.hwndInsertBehind,         next.hwnd, 0,    0};
    }
}

// What decides which of the frame's commands apply.
struct FrameFacts {
    bool minimized;
    bool maximized;
    bool sizable;
    bool minButton;
    bool maxButton;
    bool placeable;  // the window system, not the host, decides where the frame goes
};

// Whether the frame's min/max row shows the button.
bool HasButton(HWND hwnd, USHORT id) {
    const HWND minMax = WinWindowFromID(hwnd, FID_MINMAX);
    return minMax != 0 &&
           static_cast<SHORT>(SHORT1FROMMR(
               WinSendMsg(minMax, MM_ITEMPOSITIONFROMID, MPFROM2SHORT(id, FALSE), nullptr))) >= 0;
}

FrameFacts FactsOf(HWND hwnd) {
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    // A maximized frame's maximize button shows as its restore button.
    return FrameFacts{(style & WS_MINIMIZED) != 0,
                      (style & WS_MAXIMIZED) != 0,
                      (style & FS_SIZEBORDER) != 0,
                      HasButton(hwnd, SC_MINIMIZE),
                      HasButton(hwnd, SC_MAXIMIZE) || HasButton(hwnd, SC_RESTORE),
                      !wm::HostPlacesWindows()};
}

// Whether a system command would do anything to the frame as it is: what would not is greyed in
// the system menu. A maximized or minimized frame is neither moved nor sized until restored.
bool Applies(USHORT command, const FrameFacts& f) {
    const bool normal = !f.minimized && !f.maximized;
    switch (command) {
        case SC_RESTORE:
            return !normal;
        case SC_MOVE:
            return normal && f.placeable;
        case SC_SIZE:
            return normal && f.placeable && f.sizable;
        case SC_MINIMIZE:
            return !f.minimized && f.minButton;
        case SC_MAXIMIZE:
            return !f.maximized && f.maxButton;
        default:
            return true;
    }
}

// Each time the system menu opens, its window commands are enabled as they apply then. Close is
// left as the program set it.
void EnableSystemCommands(HWND hwnd, HWND sysMenu) {
    const FrameFacts facts = FactsOf(hwnd);
    for (USHORT command : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) {
        const USHORT disabled = Applies(command, facts) ? 0 : MIA_DISABLED;
        WinSendMsg(sysMenu, MM_SETITEMATTR, MPFROM2SHORT(command, TRUE),
                   MPFROM2SHORT(MIA_DISABLED, disabled));
    }
}

// The keyboard step of the frame's tracking, in pels at the display's first scale.
constexpr LONG kKeyboardStep = 8;

// The smallest frame keeps its title row's controls side by side with a square of title bar
// between them, and the menu bar.
POINTL MinimumTrackSize(HWND hwnd) {
    const LONG border = BorderWidth(hwnd);
    const LONG title = TitleHeight(hwnd);
    const LONG sysMenu = WinWindowFromID(hwnd, FID_SYSMENU) != 0 ? title : 0;
    const LONG buttons = WinWindowFromID(hwnd, FID_MINMAX) != 0
                             ? 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXMINMAXBUTTON)
                             : 0;
    return POINTL{2 * border + sysMenu + title + buttons, 2 * border + title + MenuHeight(hwnd)};
}

// What the frame's tracking holds to: the frame's place in its parent, a keyboard step that grows
// with the display's scale, sizes from the smallest frame to its parent's, and some of it kept
// inside its parent.
bool TrackInfo(HWND hwnd, USHORT flags, TRACKINFO& info) {
    SWP swp{};
    RECTL parent{};
    if (!WinQueryWindowPos(hwnd, &swp) ||
        !WinQueryWindowRect(WinQueryWindow(hwnd, QW_PARENT), &parent)) {
        return false;
    }
    const LONG border = BorderWidth(hwnd);
    const auto step = static_cast<LONG>(std::lround(kKeyboardStep * gpi::DisplayScale()));
    info = TRACKINFO{border,
                     border,
                     1,
                     1,
                     step,
                     step,
                     RECTL{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy},
                     parent,
                     MinimumTrackSize(hwnd),
                     POINTL{parent.xRight - parent.xLeft, parent.yTop - parent.yBottom},
                     flags | TF_PARTINBOUNDARY};
    return true;
}

// The menu keys: the first enters the menu (with its submenu open, for the system menu's
// Alt+Space), the same key again leaves it.
void ToggleMenuMode(HWND menu, bool showSubmenu) {
    if (menu == 0) {
        return;
    }
    const auto selected =
        static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYSELITEMID, nullptr, nullptr)));
    if (selected != MIT_NONE) {
        WinSendMsg(menu, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);
    } else {
        WinSendMsg(menu, MM_STARTMENUMODE, MPFROM2SHORT(showSubmenu, FALSE), nullptr);
    }
}

}  // namespace

namespace {

// Alt+F6: the program's top-level windows take the keyboard in turn. The one furthest back that
// can take it is activated, so that pressing the key again and again visits every one.
void ActivateNextWindow(HWND frame) {
    PID pid = 0;
    TID tid = 0;
    WinQueryWindowProcess(frame, &pid, &tid);
    for (const HWND top : wm::TopLevelWindows()) {  // from the back to the front
        PID other = 0;
        char className[8] = {};
        WinQueryClassName(top, sizeof className, className);
        if (top != frame && WinQueryWindowProcess(top, &other, &tid) && other == pid &&
            WinIsWindowEnabled(top) && std::strcmp(className, WC_MENU) != 0) {  // not a popup
            WinSetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
            return;
        }
    }
}

// Move and Size track the frame from the keyboard: Move with all its edges, Size with the edges
// the first arrow keys pick.
void TrackFrame(HWND hwnd, USHORT command) {
    if (Applies(command, FactsOf(hwnd))) {
        WinSendMsg(hwnd, WM_TRACKFRAME, MPFROMSHORT(command == SC_MOVE ? TF_MOVE : 0), nullptr);
    }
}

void SystemCommand(HWND hwnd, USHORT command) {
    switch (command) {
        case SC_MOVE:
        case SC_SIZE:
            TrackFrame(hwnd, command);
            break;
        case SC_CLOSE:
            WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
            break;
        case SC_MINIMIZE:
            WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_MAXIMIZE);
            break;
        case SC_RESTORE:
            WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_RESTORE);
            break;
        case SC_APPMENU: {
            const HWND bar = WinWindowFromID(hwnd, FID_MENU);
            ToggleMenuMode(bar != 0 ? bar : WinWindowFromID(hwnd, FID_SYSMENU), false);
            break;
        }
        case SC_SYSMENU:
            ToggleMenuMode(WinWindowFromID(hwnd, FID_SYSMENU), true);
            break;
        case SC_NEXTWINDOW:
            ActivateNextWindow(hwnd);
            break;
        default:
            break;
    }
}

// The title bar shows the frame's text.
MRESULT OnSetWindowParams(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    MRESULT result = WinDefWindowProc(hwnd, WM_SETWINDOWPARAMS, mp1, mp2);
    const auto* params = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
    const HWND title = WinWindowFromID(hwnd, FID_TITLEBAR);
    if (title != 0 && params != nullptr && (params->fsStatus & WPM_TEXT) != 0) {
        WinSetWindowText(title, params->pszText);
    }
    return result;
}

MRESULT OnSetIcon(HWND hwnd, HPOINTER icon) {
    FrameData* data = ControlStateOf<FrameData>(hwnd);
    if (data == nullptr) {
        return nullptr;
    }
    // An icon the program gives stays the program's; the frame's own goes once replaced.
    if (data->ownIcon != 0 && icon != data->ownIcon) {
        WinDestroyPointer(std::exchange(data->ownIcon, 0));
    }
    data->icon = icon;
    WinInvalidateRect(hwnd, nullptr, TRUE);
    return reinterpret_cast<MRESULT>(TRUE);
}

ULONG FrameControlCount(HWND hwnd) {
    ULONG count = 0;
    for (USHORT id : {FID_TITLEBAR, FID_SYSMENU, FID_MINMAX, FID_MENU, FID_CLIENT}) {
        count += WinWindowFromID(hwnd, id) != 0 ? 1 : 0;
    }
    return count;
}

// Messages a frame with a client leaves to it: commands from the menu and the accelerators,
// what the menus tell of their use, and closing (the client's default ends the program).
MRESULT ToClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (const HWND client = WinWindowFromID(hwnd, FID_CLIENT)) {
        return WinSendMsg(client, msg, mp1, mp2);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Help goes to the client, unless the client is what passes it on to its owner, the frame: then
// the default procedure takes it on (to a help instance, or the frame's owner).
MRESULT OnHelp(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const HWND client = WinWindowFromID(hwnd, FID_CLIENT);
    if (client == 0 || wm::HelpPassedOnBy() == client) {
        return WinDefWindowProc(hwnd, WM_HELP, mp1, mp2);
    }
    return WinSendMsg(client, WM_HELP, mp1, mp2);
}

MRESULT OnCreate(HWND hwnd, MPARAM mp1) {
    CreateFrameControls(hwnd, static_cast<const FRAMECDATA*>(PVOIDFROMMP(mp1)));
    return nullptr;
}

MRESULT OnDestroy(HWND hwnd) {
    if (FrameData* data = ControlStateOf<FrameData>(hwnd); data != nullptr && data->ownIcon != 0) {
        WinDestroyPointer(data->ownIcon);
    }
    delete ControlStateOf<FrameData>(hwnd);
    WinSetWindowPtr(hwnd, kControlDataIndex, nullptr);
    return nullptr;
}

MRESULT OnAdjustWindowPos(HWND hwnd, MPARAM mp1) {
    if (auto* next = static_cast<SWP*>(PVOIDFROMMP(mp1))) {
        AdjustPosition(hwnd, *next);
    }
    return nullptr;
}

MRESULT OnWindowPosChanged(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (const auto* changed = static_cast<const SWP*>(PVOIDFROMMP(mp1));
        changed != nullptr && (changed->fl & (SWP_MAXIMIZE | SWP_RESTORE))) {
        ShowRestoreButton(hwnd, (changed->fl & SWP_MAXIMIZE) != 0);
    }
    return WinDefWindowProc(hwnd, WM_WINDOWPOSCHANGED, mp1, mp2);
}

MRESULT OnFormat(HWND hwnd) {
    Format(hwnd);
    return nullptr;
}

MRESULT OnQueryIcon(HWND hwnd) {
    const FrameData* data = ControlStateOf<FrameData>(hwnd);
    return data != nullptr ? MRFROMLONG(data->icon) : nullptr;
}

MRESULT OnPaint(HWND hwnd) {
    PaintFrame(hwnd);
    return nullptr;
}

MRESULT OnChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (IsCloseKey(mp1, mp2)) {
        WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE),
                   MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        return reinterpret_cast<MRESULT>(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

// The client learns of its frame's activation too.
MRESULT OnActivate(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (const HWND client = WinWindowFromID(hwnd, FID_CLIENT)) {
        WinSendMsg(client, WM_ACTIVATE, mp1, mp2);
    }
    WinInvalidateRect(hwnd, nullptr, TRUE);
    return nullptr;
}

MRESULT OnInitMenu(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const HWND sysMenu = WinWindowFromID(hwnd, FID_SYSMENU);
    if (sysMenu != 0 && HWNDFROMMP(mp2) == sysMenu) {
        EnableSystemCommands(hwnd, sysMenu);
    }
    return ToClient(hwnd, WM_INITMENU, mp1, mp2);
}

MRESULT OnQueryTrackInfo(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    auto* info = static_cast<TRACKINFO*>(PVOIDFROMMP(mp2));
    return reinterpret_cast<MRESULT>(
        info != nullptr && TrackInfo(hwnd, SHORT1FROMMP(mp1), *info) ? TRUE : FALSE);
}

// The frame asks itself what holds the tracking (a program's subclass may answer otherwise), and
// follows it, moved and sized live.
MRESULT OnTrackFrame(HWND hwnd, MPARAM mp1) {
    TRACKINFO info{};
    const bool tracked =
        WinSendMsg(hwnd, WM_QUERYTRACKINFO, MPFROMSHORT(SHORT1FROMMP(mp1)), &info) != nullptr &&
        wm::TrackWindow(hwnd, info);
    return reinterpret_cast<MRESULT>(tracked ? TRUE : FALSE);
}

MRESULT OnSysCommand(HWND hwnd, MPARAM mp1) {
    SystemCommand(hwnd, SHORT1FROMMP(mp1));
    return nullptr;
}

}  // namespace

MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_QUERYACCESSIBLE:
            return AnswerAccessible(mp1, AccessibleKind::Frame);
        case WM_CREATE:
            return OnCreate(hwnd, mp1);
        case WM_DESTROY:
            return OnDestroy(hwnd);
        case WM_ADJUSTWINDOWPOS:
            return OnAdjustWindowPos(hwnd, mp1);
        case WM_WINDOWPOSCHANGED:
            return OnWindowPosChanged(hwnd, mp1, mp2);
        case WM_SIZE:
        case WM_UPDATEFRAME:
        case WM_FORMATFRAME:
            return OnFormat(hwnd);
        case WM_SETWINDOWPARAMS:
            return OnSetWindowParams(hwnd, mp1, mp2);
        case WM_SETICON:
            return OnSetIcon(hwnd, LONGFROMMP(mp1));
        case WM_QUERYICON:
            return OnQueryIcon(hwnd);
        case WM_PAINT:
            return OnPaint(hwnd);
        case WM_CHAR:
            return OnChar(hwnd, mp1, mp2);
        case WM_QUERYFRAMECTLCOUNT:
            return MRFROMLONG(FrameControlCount(hwnd));
        case WM_ACTIVATE:
            return OnActivate(hwnd, mp1, mp2);
        case WM_HELP:
            return OnHelp(hwnd, mp1, mp2);
        case WM_INITMENU:
            return OnInitMenu(hwnd, mp1, mp2);
        case WM_QUERYTRACKINFO:
            return OnQueryTrackInfo(hwnd, mp1, mp2);
        case WM_TRACKFRAME:
            return OnTrackFrame(hwnd, mp1);
        case WM_COMMAND:
        case WM_MENUSELECT:
        case WM_MENUEND:
        case WM_CLOSE:
            return ToClient(hwnd, msg, mp1, mp2);
        case WM_SYSCOMMAND:
            return OnSysCommand(hwnd, mp1);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pevrold::platform::controls

BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient) {
    using namespace pevrold::platform::controls;
    if (prcl == nullptr || !WinIsWindow(0, hwndFrame)) {
        return FALSE;
    }
    const LONG border = BorderWidth(hwndFrame);
    const LONG top = border + TitleHeight(hwndFrame) + MenuHeight(hwndFrame);
    const LONG sign = fClient ? 1 : -1;
    prcl->xLeft += sign * border;
    prcl->xRight -= sign * border;
    prcl->yBottom += sign * border;
    prcl->yTop -= sign * top;
    return TRUE;
}
