// The program's outermost layer: its entry and its window classes. The About box
// (calc/about_box.h) and the two window records (calc/window_records.h) come with it.
#pragma once

#include "calc/about_box.h"
#include "calc/window_records.h"
#include "platform/pm.h"

// Registers GUIBUTTON, GUIENTRYFIELD and GUISTATIC, then the client class frPevroldWin.
void RegisterWindowClasses();

// The program: brings the framework up, loads and runs the main window until it is closed or
// "Exit" is pressed, and returns the exit code (0). The display must be installed before.
int PevroldMain(int argc, char** argv);
