// The program entry and its window classes.
#include "calc/program.h"

#include <algorithm>
#include <cstring>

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

int PevroldMain(int argc, char** argv) {
    SetIdentity("pevrold", "Pevrold");
    SetArguments(argc, argv);
    GuiApplication& application = GetApplication();
    Initialize(application);
    TheCalculatorState() = CalculatorState{KindNormal, 0.0, 1, 1};
    RegisterPevroldResources();
    // Load needs both steps done: the template it builds from names frPevroldWin as its client's
    // class.
    RegisterWindowClasses();
    Define(&MainWindow(), kIdMainWindow, "Frame", MainWindowProc, 0);
    if (Load(&MainWindow(), &GuiDesktop())) {
        SWCNTRL entry{};
        // The title is cut to what the entry holds.
        const std::size_t length =
            std::min(std::strlen(application.szTitle), sizeof entry.szSwtitle - 1);
        // The entry starts zeroed and the copy stops at least one byte short of the field, so the
        // title stays null-terminated without an explicit terminator.
        std::memcpy(entry.szSwtitle, application.szTitle, length);
        entry.hwnd = MainWindow().hwnd;
        entry.idProcess = application.ulPid;
        entry.uchVisibility = SWL_VISIBLE;
        entry.fbJump = SWL_JUMPABLE;
        WinAddSwitchEntry(&entry);
        application.hwndMain = MainWindow().hwnd;
        AddDistributionCommands(MainWindow().hwnd);
        StartHelp();
        Run(&MainWindow());
        CloseDistributionWindow();
        Destroy(&MainWindow());
        EndHelp();
    }
    Terminate();
    return application.sExitCode;
}
