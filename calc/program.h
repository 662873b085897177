// The program's outermost layer: its entry, its window classes, the About box and the two
// window records.
#pragma once

#include "gui/app/window_record.h"
#include "platform/pm.h"

GuiWindow& AboutBox();

// Registers GUIBUTTON, GUIENTRYFIELD and GUISTATIC, then the client class frPevroldWin.
void RegisterWindowClasses();
// Runs the About dialog modally over the main window.
void ShowAboutBox();
MRESULT AboutDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The program: brings the framework up, loads and runs the main window until it is closed or
// "Exit" is pressed, and returns the exit code (0). The display must be installed before.
int PevroldMain(int argc, char** argv);
