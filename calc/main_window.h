// The calculator's main window: the procedure of the client class frPevroldWin and the handlers
// that tie its controls together. Every change ends in UpdateResult, which writes the Type I
// error into the read-only field 3020.
#pragma once

#include "calc/calculator_model.h"
#include "gui/app/window_record.h"
#include "platform/pm.h"

// The control identifiers of dialog template 3000.
enum : ULONG {
    kIdMainWindow = 3000,
    kIdDistributionBox = 3001,
    kIdNormal = 3002,
    kIdStudentT = 3003,
    kIdTwoTailed = 3004,
    kIdChiSquare = 3005,
    kIdFisherF = 3006,
    kIdParameterBox = 3007,
    kIdValueLabel = 3008,
    kIdValue = 3009,
    kIdNumeratorLabel = 3010,
    kIdNumerator = 3011,
    kIdNumeratorUp = 3012,
    kIdNumeratorDown = 3013,
    kIdDenominatorLabel = 3014,
    kIdDenominator = 3015,
    kIdDenominatorUp = 3016,
    kIdDenominatorDown = 3017,
    kIdResultBox = 3018,
    kIdResultLabel = 3019,
    kIdResult = 3020,
    kIdAbout = 3021,
    kIdExit = 1,
};

// The program's one state and its main-window record.
CalculatorState& TheCalculatorState();
GuiWindow& MainWindow();

MRESULT MainWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

void UpdateResult();
void OnDistributionClicked(short kind);
void OnDofSpin(USHORT command);
void OnDofChanged(ULONG field);
void OnValueChanged();
void OnMainWindowLoaded();
