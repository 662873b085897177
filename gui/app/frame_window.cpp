// The procedure in front of every frame and dialog the framework loads.
#include "gui/app/frame_window.h"

#include <cstdio>

#include "gui/app/application.h"
#include "gui/app/frame_data.h"
#include "gui/app/framework.h"

namespace {

// With a help instance: makes the frame the help's active window and, unless the frame chose
// a help file itself, goes back to the default one and says so.
void SelectHelpFile(HWND hwnd, const char* what) {
    GuiApplication& application = GetApplication();
    if (application.hwndHelp == 0) {
        return;
    }
    WinSendMsg(application.hwndHelp, HM_SET_ACTIVE_WINDOW, MPFROMHWND(hwnd), MPFROMHWND(hwnd));
    if (WinSendMsg(hwnd, WM_GUISELECTHELPFILE, nullptr, nullptr) == nullptr) {
        SetHelpFile(application.szHelpFileDefault, 0);
        std::printf("%s sent 0 - %s\n", what, application.szHelpFileDefault);
    }
}

}  // namespace

MRESULT GuiFrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    GuiFrameData* data = FrameDataOf(hwnd);
    if (data == nullptr || data->pfnOldProc == nullptr) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    const HWND help = GetApplication().hwndHelp;
    switch (msg) {
        case WM_ACTIVATE:
            if (SHORT1FROMMP(mp1) != 0) {
                SelectHelpFile(hwnd, "activate");
            } else if (help != 0) {
                WinSendMsg(help, HM_SET_ACTIVE_WINDOW, nullptr, nullptr);
            }
            break;
        case WM_INITMENU:
            SelectHelpFile(hwnd, "menuinit");
            break;
        case WM_CONTROLPOINTER: {
            // The frame controls keep the pointer the system proposes.
            const USHORT id = SHORT1FROMMP(mp1);
            if (id == FID_SYSMENU || id == FID_TITLEBAR || id == FID_MINMAX ||
                id == static_cast<USHORT>(data->lFrameId)) {
                return MRFROMP(PVOIDFROMMP(mp2));
            }
            break;
        }
        case WM_WINDOWPOSCHANGED:
            if (const HWND client = WinWindowFromID(hwnd, FID_CLIENT)) {
                const auto* swp = static_cast<const SWP*>(PVOIDFROMMP(mp1));
                if (swp != nullptr && (swp->fl & SWP_SHOW)) {
                    WinSendMsg(client, WM_SHOW, MPFROMSHORT(1), nullptr);
                } else if (swp != nullptr && (swp->fl & SWP_HIDE)) {
                    WinSendMsg(client, WM_SHOW, MPFROMSHORT(0), nullptr);
                }
            }
            break;
        case WM_QUERYHELPINFO:
            return MRFROMLONG(help);
        case WM_GUIDATAINDEX:
            return MRFROMLONG(GuiDataIndexReply(kGuiNoDataArea));
        case WM_GUIQUERYQUIT:
            // The quit filter asks the main window, a frame: its client's procedure, which ends
            // in GuiDefWindowProc, answers. A window without client (a loaded "Dialog") answers
            // in its own procedure, which may say no.
            if (const HWND client = WinWindowFromID(hwnd, FID_CLIENT)) {
                return WinSendMsg(client, msg, mp1, mp2);
            }
            break;
        case WM_GUIGETPROPERTY:
        case WM_GUISETPROPERTY:
            // A loaded "Frame" has the framework's properties (texts, positions, sizes, its
            // pointer) itself, as a "Dialog" has them through its procedure.
            if (WinWindowFromID(hwnd, FID_CLIENT) != 0) {
                return GuiDefWindowProc(data->pfnOldProc, hwnd, msg, mp1, mp2);
            }
            break;
        default:
            break;
    }
    return data->pfnOldProc(hwnd, msg, mp1, mp2);
}
