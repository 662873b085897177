// The procedure the framework puts in front of every frame or dialog it loads (Load in
// gui/app/window_descriptor.h): it keeps the help instance on the active window, leaves the frame
// controls their system pointers, tells the client when the frame is shown or hidden, and passes
// the quit question to the client.
#pragma once

#include "platform/pm.h"

// The procedure in front of a loaded frame or dialog (its GuiFrameData in QWL_USER).
MRESULT GuiFrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
