// The program entry, the About box and the window records.
#include "calc/program.h"

#include <algorithm>
#include <cstring>

#include "calc/main_window.h"
#include "calc/resources.h"
#include "gui/app/application.h"
#include "gui/app/framework.h"
#include "gui/app/window_descriptor.h"
#include "gui/controls/control_classes.h"

namespace {

// Made before the entry runs, the main window first, and destroyed after it, the About box
// first.
GuiWindow gMainWindow;
GuiWindow gAboutBox;

}  // namespace

GuiWindow& MainWindow() {
    return gMainWindow;
}

GuiWindow& AboutBox() {
    return gAboutBox;
}

void RegisterWindowClasses() {
    const HAB hab = GetApplication().hab;
    RegisterGuiButton(hab);
    RegisterGuiEntryField(hab);
    RegisterGuiStatic(hab);
    WinRegisterClass(hab, "frPevroldWin", MainWindowProc, CS_SIZEREDRAW | CS_MOVENOTIFY, 0);
}

void ShowAboutBox() {
    Define(&AboutBox(), kIdAboutBox, "Dialog", AboutDialogProc, 0);
    RunModal(&AboutBox(), &MainWindow());
}

MRESULT AboutDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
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
            if (SHORT1FROMMP(mp1) == 1) {
                Dismiss(&AboutBox(), 0);
            }
            return nullptr;
        case WM_WINDOWPOSCHANGED: {
            const auto* swp = static_cast<const SWP*>(PVOIDFROMMP(mp1));
            if (swp != nullptr && (swp->fl & SWP_SIZE)) {
                GuiBroadcast(hwnd, WM_GUIPARENTRESIZED, nullptr, nullptr);
            }
            return GuiDefWindowProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
        }
        default:
            return GuiDefWindowProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
    }
}

int PevroldMain(int argc, char** argv) {
    SetIdentity("pevrold", "Pevrold");
    SetArguments(argc, argv);
    GuiApplication& application = GetApplication();
    Initialize(application);
    TheCalculatorState() = CalculatorState{KindNormal, 0.0, 1, 1};
    RegisterPevroldResources();
    RegisterWindowClasses();
    Define(&MainWindow(), kIdMainWindow, "Frame", MainWindowProc, 0);
    if (Load(&MainWindow(), &GuiDesktop())) {
        SWCNTRL entry{};
        // The title is cut to what the entry holds.
        const std::size_t length =
            std::min(std::strlen(application.szTitle), sizeof entry.szSwtitle - 1);
        std::memcpy(entry.szSwtitle, application.szTitle, length);
        entry.hwnd = MainWindow().hwnd;
        entry.idProcess = application.ulPid;
        entry.uchVisibility = SWL_VISIBLE;
        entry.fbJump = SWL_JUMPABLE;
        WinAddSwitchEntry(&entry);
        application.hwndMain = MainWindow().hwnd;
        Run(&MainWindow());
        Destroy(&MainWindow());
    }
    Terminate();
    return application.sExitCode;
}
