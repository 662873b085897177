// The standard control classes' procedures, installed over the window manager's placeholders the
// first time a thread calls WinInitialize.
#pragma once

#include "platform/base/types.h"

namespace pevrold::platform::controls {

void InstallStandardControls();

MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The frame's window words: QWL_USER (0..7) for the program, then the frame's own state.
inline constexpr LONG kFrameDataIndex = 8;
inline constexpr ULONG kFrameWindowData = 16;

}  // namespace pevrold::platform::controls

// Button messages.
inline constexpr ULONG BM_CLICK = 0x0120;
inline constexpr ULONG BM_QUERYCHECKINDEX = 0x0121;
inline constexpr ULONG BM_QUERYHILITE = 0x0122;
inline constexpr ULONG BM_SETHILITE = 0x0123;
inline constexpr ULONG BM_QUERYCHECK = 0x0124;
inline constexpr ULONG BM_SETCHECK = 0x0125;
inline constexpr ULONG BM_SETDEFAULT = 0x0126;
