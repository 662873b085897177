// The program entry and its window classes.
#include "calc/program.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "calc/distribution_window.h"
#include "calc/main_window.h"
#include "calc/resources.h"
#include "calc/window_records.h"
#include "gui/app/application.h"
#include "gui/app/help.h"
#include "gui/app/window_descriptor.h"
#include "gui/controls/control_classes.h"

// Takes the calculator from start to exit: identity, framework, starting state, resources and
// window classes come first, then the main window is loaded and run. If loading fails, the switch
// entry, help and run are skipped, yet Terminate is still called and the exit code returned.
void RegisterWindowClasses() {
    const HAB hab = GetApplication().hab;
    RegisterGuiButton(hab);
    RegisterGuiEntryField(hab);
    RegisterGuiStatic(hab);
    WinRegisterClass(hab, "frPevroldWin", MainWindowProc, CS_SIZEREDRAW | CS_MOVENOTIFY, 0);
    RegisterDistributionClasses(hab);
}

namespace {

// The help window goes by its own title, never the program's: a listener who hears "Pevrold Help
// - Main window" knows it is not in the main window.
void TitleTheHelpWindow() {
    GuiApplication& application = GetApplication();
    if (application.hwndHelp != 0) {
        const std::string title = std::string(application.szTitle) + " Help";
        WinSendMsg(application.hwndHelp, HM_SET_HELP_WINDOW_TITLE, MPFROMP(title.c_str()), nullptr);
    }
}

}  // namespace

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
        AddDistributionCommands(MainWindow().hwnd);
        StartHelp();
        TitleTheHelpWindow();
        Run(&MainWindow());
        CloseDistributionWindow();
        Destroy(&MainWindow());
        EndHelp();
    }
    Terminate();
    return application.sExitCode;
}
