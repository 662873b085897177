// The program's help: the help instance made from the application's help file and title.
#pragma once

#include "platform/pm.h"

// Makes the help instance from szHelpFile (looked for where the help manager looks) with szTitle
// for its window, keeps it in hwndHelp and associates it with hwndMain (when that is set). When
// the file is missing or is no help library, writes why to the standard error stream, leaves
// hwndHelp 0 (the help operations then do nothing) and answers FALSE.
BOOL StartHelp();
// Destroys the help instance, if there is one, and clears hwndHelp.
void EndHelp();
