// The About box: a dialog run modally over the main window, closed by its OK button. Its record is
// AboutBox() (calc/window_records.h), its template kIdAboutBox (calc/resources.h).
#pragma once

#include "calc/window_records.h"
#include "platform/pm.h"

// Runs the About dialog modally over the main window.
void ShowAboutBox();
MRESULT AboutDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
