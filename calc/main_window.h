// The calculator's main window: the procedure of the client class frPevroldWin and the handlers
// that tie its controls together. Every change ends in UpdateResult, which writes the Type I
// error into the read-only field 3020.
#pragma once

#include "calc/calculator_model.h"
#include "calc/distribution_view.h"
#include "calc/resources.h"
#include "calc/window_records.h"
#include "platform/pm.h"

// The program's one state. The main window's record, MainWindow(), is one of the program's window
// records (calc/window_records.h); the identifiers of its controls come with its template
// (calc/resources.h).
CalculatorState& TheCalculatorState();

MRESULT MainWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The question the main window asks now: the state and the "two-tailed" mark.
DistributionQuestion CurrentQuestion();
void UpdateResult();
void OnDistributionClicked(short kind);
void OnDofSpin(USHORT command);
void OnDofChanged(ULONG field);
void OnValueChanged();
void OnMainWindowLoaded();
