/*
 * Keeps at most one help instance in the shared application record: StartHelp creates it on demand
 * and ties it to the main window, and EndHelp destroys it.
 */
#include "gui/app/help.h"

#include <cstdio>

#include "gui/app/application.h"

BOOL StartHelp() {
    GuiApplication& application = GetApplication();
    // A repeated call keeps the existing instance and only renews the association, so a main
    // window created later can still be tied to it.
    if (application.hwndHelp == 0) {
        HELPINIT init{};
        init.cb = sizeof init;
        init.hmodHelpTableModule = application.hmodHelpTable;
        init.pszHelpWindowTitle = application.szTitle;
        init.pszHelpLibraryName = application.szHelpFile;
        application.hwndHelp = WinCreateHelpInstance(application.hab, &init);
        if (application.hwndHelp == 0) {
            std::fprintf(stderr, "%s: no help: %s cannot be read (help manager error 0x%lX)\n",
                         application.szTitle, application.szHelpFile,
                         static_cast<unsigned long>(init.ulReturnCode));
            return FALSE;
        }
    }
    if (application.hwndMain != 0) {
        WinAssociateHelpInstance(application.hwndHelp, application.hwndMain);
    }
    return TRUE;
}

void EndHelp() {
    GuiApplication& application = GetApplication();
    if (application.hwndHelp != 0) {
        WinDestroyHelpInstance(application.hwndHelp);
        // With the handle cleared, a second EndHelp does nothing and StartHelp can create afresh.
        application.hwndHelp = 0;
    }
}
