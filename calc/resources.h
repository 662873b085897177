// The program's resources, made in code and registered in the program file's module (0): dialog
// templates 3000 (the main window) and 3023 (the About box), the spin-button bitmaps 1000 and
// 1001, and the program icon 3000 (and 1, the same bytes).
#pragma once

#include <vector>

#include "platform/pm.h"

// The main window's dialog template (kIdMainWindow) and the identifiers of its controls.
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

// The About box's dialog template.
inline constexpr ULONG kIdAboutBox = 3023;

void RegisterPevroldResources();

// The icon file: an OS/2 bitmap array of a 32 x 32 and a 40 x 40 16-colour icon (a bell curve
// with its shaded upper tail).
std::vector<BYTE> ProgramIconFile();
