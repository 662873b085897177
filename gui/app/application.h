// The application object: the one object that stands for the running program in the framework.
#pragma once

#include <cstdint>

#include "gui/app/window_record.h"
#include "text/gui_string.h"

struct GuiApplication {
    HAB hab;
    HMQ hmq;
    ULONG ulPid;
    LONG argc;
    char** argv;  // not copied
    HWND hwndHelp;
    HWND hwndMain;
    HWND hwndFocusStart;
    char szTitle[256];
    char szMsgFileDefault[256];
    char szMsgFile[256];
    char szHelpFileDefault[256];
    char szHelpFileLoaded[256];
    char szHelpFile[256];
    HMODULE hmodHelpTable;
    SHORT sExitCode;
};

GuiApplication& GetApplication();

// The framework's records of the desktop, the object window and foreign windows.
GuiWindow& GuiDesktop();
GuiWindow& GuiObjectWindow();
GuiWindow& GuiForeignWindow();

// The first framework call: the process identifier, the message file "<program's directory>/
// <module>.msg", the help file "<module>.hlp", the title. Texts are cut to their 255 characters.
void SetIdentity(const char* moduleName, const char* title);
void SetArguments(int argc, char** argv);
// Anchor block, a queue of 32, the desktop and object records, the focus at start, and the quit
// filter hook on the queue.
void Initialize(GuiApplication& application);
// Gives the focus back to the window that had it at start, then releases queue and anchor block.
void Terminate();
// Stores the exit code and posts WM_QUIT with both parameters 0.
void Quit(SHORT exitCode);

// Null for an index below 0 or not below argc.
GuiString GetArgument(SHORT index);
SHORT GetArgumentCount();
void SetMessageFile(const char* path);
void SetHelpFile(const char* name, HMODULE module);
void SyncHelpFile();
void ShowHelp();
void ShowHelpIndex();
void ShowHelpContents();
void ShowHelpPanel(USHORT panel);
// A string resource, at most 257 characters.
GuiString LoadText(ULONG id, HMODULE module);
ULONG Beep(ULONG frequency, ULONG duration);
ULONG Alarm(SHORT style);
// Runs a program (no shell) with the block "path NUL arguments NUL NUL"; EXEC_SYNC gives its exit
// code, other flags its process identifier; -1 for any failure.
LONG Execute(const GuiString& program, const GuiString& arguments, ULONG execFlag);
LONG WaitChild(ULONG pid, USHORT wait);
void SeedRandom(ULONG seed);
LONG RandomInRange(LONG low, LONG high);

// The message-filter hook: WM_HELP syncs the help file; a WM_QUIT with first parameter 0 asks
// the main window (WM_GUIQUERYQUIT) and is removed when the answer is 0.
BOOL QuitFilterHook(HAB hab, PQMSG qmsg, ULONG filter);

// The event-nesting depth of the keyboard guard, kept beside the application object.
LONG& EventNestingDepth();
