// The program's resources, made in code and registered in the program file's module (0): dialog
// templates 3000 (the main window) and 3023 (the About box), the spin-button bitmaps 1000 and
// 1001, and the program icon 3000 (and 1, the same bytes).
#pragma once

#include <vector>

#include "platform/pm.h"

// The About box's dialog template (the main window's is kIdMainWindow).
inline constexpr ULONG kIdAboutBox = 3023;

void RegisterPevroldResources();

// The icon file: an OS/2 bitmap array of a 32 x 32 and a 40 x 40 16-colour icon (a bell curve
// with its shaded upper tail).
std::vector<BYTE> ProgramIconFile();
