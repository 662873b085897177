// Window descriptors and their life cycle.
#include "gui/app/window_descriptor.h"

#include <cstring>
#include <new>
#include <vector>

#include "gui/app/application.h"
#include "gui/app/frame_data.h"
#include "gui/app/frame_window.h"
#include "gui/app/framework.h"
#include "gui/app/memory.h"
#include "gui/app/runtime_error.h"

namespace {

// Reports a record without a window; true when it has none.
bool NotCreated(const GuiWindow* record) {
    if (record != nullptr && record->hwnd != 0) {
        return false;
    }
    ShowRuntimeError(GUIERR_NOTCREATED, 0, nullptr);
    return true;
}

// Clears the whole field and copies at most its size less one, so the type is terminated even when
// it is cut; null gives the empty type.
void CopyType(GuiWindow* record, const char* type) {
    std::memset(record->szType, 0, sizeof record->szType);
    if (type != nullptr) {
        std::strncpy(record->szType, type, sizeof record->szType - 1);
    }
}

bool IsType(const GuiWindow* record, const char* type) {
    return std::strcmp(record->szType, type) == 0;
}

}  // namespace

// Describes the window without making it; Load does that later from hmod and lId. record->hwnd is
// read here but not set, so it must already hold 0 or a window's handle.
void Define(GuiWindow* record, LONG id, const char* type, PFNWP proc, HMODULE module) {
    record->hmod = module;
    record->lId = id;
    record->hwndParent = GuiDesktop().hwnd;
    record->pfnWndProc = proc;
    CopyType(record, type);
    record->hwndClient =
        IsType(record, "Frame") ? WinWindowFromID(record->hwnd, FID_CLIENT) : record->hwnd;
}

// The descriptive fields are filled in before the parent is checked: after a failure the child has
// its id and type but handle 0, and the caller gets null.
GuiControl* BindChild(GuiWindow* parent, GuiControl* child, LONG id, const char* type) {
    child->hwnd = child->hwndClient = 0;
    child->pfnWndProc = nullptr;
    child->lId = id;
    child->hwndParent = parent->hwnd;
    child->hmod = parent->hmod;
    CopyType(child, type);
    if (parent->hwnd == 0) {
        ShowRuntimeError(GUIERR_NOTCREATED, 0, nullptr);
        return nullptr;
    }
    // The menu bar is a child of the frame itself, sub menus and menu items share the handle of
    // the parent record, and other controls are looked up by id under the client.
    if (IsType(child, "Menu Bar")) {
        child->hwnd = WinWindowFromID(parent->hwnd, FID_MENU);
    } else if (IsType(child, "Sub Menu") || IsType(child, "Menu Item")) {
        child->hwnd = parent->hwnd;
    } else {
        child->hwnd = WinWindowFromID(parent->hwndClient, static_cast<ULONG>(id));
    }
    child->hwndClient = child->hwnd;
    return child;
}

namespace {

// The module of the template Load is making on this thread (0 when none).
thread_local HMODULE tModuleBeingLoaded = 0;

}  // namespace

HMODULE ModuleBeingLoaded() {
    return tModuleBeingLoaded;
}

LONG Load(GuiWindow* record, GuiWindow* owner) {
    GuiApplication& application = GetApplication();
    QMSG pending{};
    if (WinPeekMsg(application.hab, &pending, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE)) {
        return 0;
    }
    // A record stands for one window: loading it again would lose the live one, which would
    // then be neither shown by the record nor ever destroyed through it.
    if (record->hwnd != 0 && WinIsWindow(application.hab, record->hwnd)) {
        ShowRuntimeError(GUIERR_LOADFAILED, 0, "Window already loaded");
        return 0;
    }
    const bool frame = IsType(record, "Frame");
    record->hwnd = 0;
    const HMODULE outerModule = tModuleBeingLoaded;
    tModuleBeingLoaded = record->hmod;
    const HWND hwnd = WinLoadDlg(record->hwndParent, owner != nullptr ? owner->hwndClient : 0,
                                 frame ? nullptr : record->pfnWndProc, record->hmod,
                                 static_cast<ULONG>(record->lId), record);
    tModuleBeingLoaded = outerModule;
    if (hwnd == 0) {
        ShowRuntimeError(GUIERR_LOADFAILED, WinGetLastError(application.hab), nullptr);
        return 0;
    }
    // A window without its data is none of the framework's, and the record gives no way to
    // reach it: it goes before the failure is reported. The data is attached before the window
    // is subclassed, so that the framework's procedure never runs without it.
    auto* data = pevrold::gui::NewObject<GuiFrameData>();
    if (data == nullptr || !AttachFrameData(hwnd, data)) {
        pevrold::gui::DeleteObject(data);
        WinDestroyWindow(hwnd);
        ShowRuntimeError(GUIERR_LOADFAILED, 0, nullptr);
        return 0;
    }
    data->lFrameId = WinQueryWindowUShort(hwnd, QWS_ID);
    data->pfnOldProc = WinSubclassWindow(hwnd, GuiFrameWndProc);
    WinSetWindowPtr(hwnd, QWL_USER, data);

    const HWND client = frame ? WinWindowFromID(hwnd, FID_CLIENT) : hwnd;
    if (frame) {
        // Control notifications go to the client's procedure.
        for (HWND child : ChildWindows(client)) {
            WinSetOwner(child, client);
        }
    }
    if (WinLoadMenu(hwnd, record->hmod, static_cast<ULONG>(record->lId)) != 0) {
        const HWND menu = WinWindowFromID(hwnd, FID_MENU);
        WinSubclassWindow(menu, MenuSubclassProc);
        WinSendMsg(menu, WM_CREATE, nullptr, nullptr);
    }
    if (const HACCEL accel =
            WinLoadAccelTable(application.hab, record->hmod, static_cast<ULONG>(record->lId))) {
        WinSetAccelTable(application.hab, accel, hwnd);
    }
    if (const HPOINTER icon =
            WinLoadPointer(HWND_DESKTOP, record->hmod, static_cast<ULONG>(record->lId))) {
        WinSendMsg(hwnd, WM_SETICON, MPFROMLONG(icon), nullptr);
        data->hptrIcon = icon;
    }
    WinSendMsg(hwnd, WM_UPDATEFRAME, nullptr, nullptr);
    if (frame || IsType(record, "Dialog")) {
        HWND first = WinEnumDlgItem(client, 0, EDI_FIRSTTABITEM);
        WinSetWindowULong(hwnd, QWL_HWNDFOCUSSAVE, first != 0 ? first : client);
    }
    record->hwnd = hwnd;
    record->hwndClient = client;
    WinSendMsg(client, WM_GUIWINDOWLOADED, nullptr, nullptr);
    return 1;
}

// Shows the window and stays in WinProcessDlg until it is dismissed. The window outlives the call,
// so it can be run again and has to be given up with Destroy.
SHORT Run(GuiWindow* record) {
    if (NotCreated(record)) {
        return 0;
    }
    const HWND hwnd = record->hwnd;
    // Dismissing leaves this flag set, and WinProcessDlg would then end at once; clearing it lets
    // the same window run a second time.
    WinSetWindowUShort(
        hwnd, QWS_FLAGS,
        static_cast<USHORT>(WinQueryWindowUShort(hwnd, QWS_FLAGS) & ~FF_DLGDISMISSED));
    WinShowWindow(hwnd, TRUE);
    // The saved focus is taken out before activation, so that the WinSetFocus below decides where
    // the focus goes.
    const auto focus = static_cast<HWND>(WinQueryWindowULong(hwnd, QWL_HWNDFOCUSSAVE));
    WinSetWindowULong(hwnd, QWL_HWNDFOCUSSAVE, 0);
    WinSetActiveWindow(HWND_DESKTOP, hwnd);
    if (focus != 0) {
        WinSetFocus(HWND_DESKTOP, focus);
    }
    return static_cast<SHORT>(WinProcessDlg(hwnd));
}

// The answer -1 stands for a failed load, including one given up for a waiting WM_QUIT; a dialog
// dismissed with -1 looks the same to the caller.
SHORT RunModal(GuiWindow* record, GuiWindow* owner) {
    if (Load(record, owner) == 0) {
        return -1;
    }
    const SHORT result = Run(record);
    Destroy(record);
    return result;
}

BOOL Dismiss(GuiWindow* record, SHORT result) {
    if (NotCreated(record)) {
        return FALSE;
    }
    // The result passes through USHORT and back: -1 travels as 65535, and the cast in Run makes it
    // -1 again.
    return WinDismissDlg(record->hwnd, static_cast<USHORT>(result));
}

LONG Destroy(GuiWindow* record) {
    if (NotCreated(record)) {
        return 0;
    }
    PID pid = 0;
    TID creator = 0;
    WinQueryWindowProcess(record->hwnd, &pid, &creator);
    // Top-level windows that another thread made are not taken along: they lose their owner.
    for (HWND top : ChildWindows(HWND_DESKTOP)) {
        const HWND owner = WinQueryWindow(top, QW_OWNER);
        const bool owned = owner != 0 && (owner == record->hwnd || owner == record->hwndClient);
        if (top == record->hwnd || !owned) {
            continue;
        }
        TID thread = 0;
        WinQueryWindowProcess(top, &pid, &thread);
        if (thread != creator) {
            WinSetOwner(top, 0);
        }
    }
    // The framework's procedure stays in front until the window is gone: the frame's own
    // procedure still hears WM_DESTROY through it.
    WinDestroyWindow(record->hwnd);
    GuiFrameData* data = DetachFrameData(record->hwnd);
    if (data != nullptr) {
        pevrold::gui::DeleteObject(data->pPointer);
        if (data->hptrIcon != 0) {
            WinDestroyPointer(data->hptrIcon);  // once the window that showed it is gone
        }
        pevrold::gui::DeleteObject(data);
    }
    record->hwnd = record->hwndClient = 0;
    return 1;
}

BOOL Restore(GuiWindow* record) {
    return NotCreated(record) ? FALSE : WinSetWindowPos(record->hwnd, 0, 0, 0, 0, 0, SWP_RESTORE);
}

BOOL Minimize(GuiWindow* record) {
    if (NotCreated(record)) {
        return FALSE;
    }
    SWP swp{};
    WinQueryWindowPos(record->hwnd, &swp);
    // SWP_MOVE and SWP_SIZE make the coordinates count, so the present ones are passed; Restore
    // and Maximize leave these flags out and can pass zeros.
    return WinSetWindowPos(record->hwnd, 0, swp.x, swp.y, swp.cx, swp.cy,
                           SWP_MINIMIZE | SWP_MOVE | SWP_SIZE);
}

BOOL Maximize(GuiWindow* record) {
    return NotCreated(record) ? FALSE : WinSetWindowPos(record->hwnd, 0, 0, 0, 0, 0, SWP_MAXIMIZE);
}

BOOL TakeFocus(GuiWindow* record) {
    return NotCreated(record) ? FALSE : WinSetFocus(HWND_DESKTOP, record->hwnd);
}

BOOL Activate(GuiWindow* record) {
    if (NotCreated(record)) {
        return FALSE;
    }
    if (!WinIsWindowVisible(record->hwnd)) {
        WinShowWindow(record->hwnd, TRUE);
    }
    return WinSetActiveWindow(HWND_DESKTOP, record->hwnd);
}

// A null record gives FALSE without an error box. A record without a window passes handle 0, which
// releases the capture.
BOOL CaptureMouse(GuiWindow* record) {
    return record == nullptr ? FALSE : WinSetCapture(HWND_DESKTOP, record->hwndClient);
}

BOOL QueryClientRect(GuiWindow* record, LONG& x, LONG& y, LONG& cx, LONG& cy) {
    if (NotCreated(record)) {
        return FALSE;
    }
    RECTL rect{};
    WinQueryWindowRect(record->hwnd, &rect);
    // Turns the frame's rectangle into its client area, with y counted from the bottom. If a 200
    // by 150 frame yields 4, 4, 196, 126, the caller gets x 4, y 4, cx 192 and cy 122.
    const BOOL result = WinCalcFrameRect(record->hwnd, &rect, TRUE);
    x = rect.xLeft;
    y = rect.yBottom;
    cx = rect.xRight - rect.xLeft;
    cy = rect.yTop - rect.yBottom;
    return result;
}

// Asks three sources in turn: the window's presentation parameters, the system colours and the
// colour table of its presentation space.
LONG QueryColor(HWND hwnd, ULONG id, ULONG indexId, LONG defaultColor) {
    ULONG value = 0;
    // A length of 0 means that neither parameter is set. The flag converts a colour index to RGB,
    // so both forms come back alike.
    if (WinQueryPresParam(hwnd, id, indexId, nullptr, sizeof value, &value, QPF_ID2COLORINDEX) !=
        0) {
        return static_cast<LONG>(value);
    }
    // Defaults in this range are taken as system colour indexes: -50 and -10 are looked up here,
    // -51 and -9 go on to the colour table.
    if (defaultColor >= -50 && defaultColor <= -10) {
        return WinQuerySysColor(HWND_DESKTOP, defaultColor, 0);
    }
    const HPS hps = WinGetPS(hwnd);
    const LONG rgb = GpiQueryRGBColor(hps, LCOLOPT_REALIZED, defaultColor);
    WinReleasePS(hps);
    // A default the table cannot translate is returned unchanged.
    return rgb == GPI_ALTERROR ? defaultColor : rgb;
}

BOOL PaintBackground(HWND hwnd, HPS hps) {
    // QueryColor answers with RGB values, which WinFillRect would read as colour indexes without
    // this switch. The space stays in RGB mode after the return, so later drawing in it must use
    // RGB too.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    const LONG color =
        QueryColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND);
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    return WinFillRect(hps, &rect, color);
}
