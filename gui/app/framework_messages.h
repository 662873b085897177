// The framework's own window messages.
#pragma once

#include "platform/pm.h"

inline constexpr ULONG WM_GUIDATAINDEX = 0x1001;
inline constexpr ULONG WM_GUIGETWINDOW = 0x1002;
inline constexpr ULONG WM_GUIGETPROPERTY = 0x1003;
inline constexpr ULONG WM_GUISETPROPERTY = 0x1004;
inline constexpr ULONG WM_GUIWINDOWLOADED = 0x1005;
inline constexpr ULONG WM_GUIPARENTRESIZED = 0x1006;
inline constexpr ULONG WM_GUITHREADENDED = 0x1007;
inline constexpr ULONG WM_GUIQUERYQUIT = 0x1008;
inline constexpr ULONG WM_GUISELECTHELPFILE = 0x1009;

// Replies to WM_GUIDATAINDEX: MAKELONG(index, 1), the byte index of the window's framework data
// area in its window words; the index kGuiNoDataArea marks a framework window without one. A
// reply whose high word is not 1 comes from a window outside the framework.
inline constexpr USHORT kGuiNoDataArea = 0xFFFF;
constexpr ULONG GuiDataIndexReply(USHORT index) {
    return (1u << 16) | index;
}

// The pointer property, which the tracer leaves out.
inline constexpr ULONG GUIP_POINTER = 14;
