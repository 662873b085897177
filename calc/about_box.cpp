// The About box.
#include "calc/about_box.h"

#include "calc/resources.h"
#include "calc/window_records.h"
#include "gui/app/framework.h"
#include "gui/app/window_descriptor.h"

void ShowAboutBox() {
    Define(&AboutBox(), kIdAboutBox, "Dialog", AboutDialogProc, 0);
    RunModal(&AboutBox(), &MainWindow());
}

MRESULT AboutDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Answered ahead of the hwnd test below, so the sender gets a copy of the record even while
    // its handle is still 0.
    if (msg == WM_GUIGETWINDOW) {
        if (auto* record = static_cast<GuiWindow*>(PVOIDFROMMP(mp2))) {
            *record = AboutBox();
        }
        return nullptr;
    }
    if (AboutBox().hwnd == 0) {
        return GuiDefWindowProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
    }
    switch (msg) {
        case WM_COMMAND:
            // Command 1 is PM's DID_OK. Others, such as the DID_CANCEL (2) that Esc sends, end
            // here without effect, because WinDefDlgProc would dismiss the dialog on any
            // WM_COMMAND.
            if (SHORT1FROMMP(mp1) == 1) {
                Dismiss(&AboutBox(), 0);
            }
            return nullptr;
        case WM_WINDOWPOSCHANGED: {
            const auto* swp = static_cast<const SWP*>(PVOIDFROMMP(mp1));
            // A mere move leaves SWP_SIZE clear, and then no broadcast goes out.
            if (swp != nullptr && (swp->fl & SWP_SIZE)) {
                GuiBroadcast(hwnd, WM_GUIPARENTRESIZED, nullptr, nullptr);
            }
            return GuiDefWindowProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
        }
        default:
            return GuiDefWindowProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
    }
}
