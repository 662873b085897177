// Host input as window messages, and the wait of an idle queue reader.
//
// A display turns what the host reports into calls of these functions. They put the input in
// the system's input queue, as it came; a queue reader takes the oldest when nothing posted to
// its queue comes before it, and only then does the input go to its window: WM_CHAR to the window
// with the focus, mouse messages to the window under the pointer (or the window that captured
// it), in window coordinates, on that window's queue. So keys typed after one that opens a menu
// or a window reach that menu or window, however long it takes to open. The queue reader, when
// it has nothing, waits through the display's WaitForInput (base/display_host.h), which may
// deliver more input.
#pragma once

#include "platform/base/types.h"

namespace pevrold::platform {

// A key: KC_* flags, the repeat count, the scan code, the character (code page 850) and the
// virtual key. It goes to the window with the focus when its turn comes, and is dropped then if
// none has it or that window cannot take input (it, or a window around it, is disabled or
// hidden). False when the input waiting for the program is already all it keeps.
bool PostKey(USHORT fsFlags, UCHAR repeat, UCHAR scan, USHORT ch, USHORT vk);

// A mouse message's window is chosen when its turn comes, after the message before it was
// handled: a press that captures the pointer gets the release that follows it. False, for each,
// when the input waiting for the program is already all it keeps.

// The pointer at (x, y) on the desktop (origin lower left).
bool PostPointerMove(LONG x, LONG y, USHORT fsFlags);

// Button 1, 2 or 3 pressed (down) or released at (x, y) on the desktop.
bool PostButton(int button, bool down, LONG x, LONG y, USHORT fsFlags);

// The wheel turned by notches (away from the user when positive) with the pointer at (x, y) on
// the desktop, as the old system's later versions delivered it: each notch three WM_VSCROLL
// lines (SB_LINEUP away from the user, SB_LINEDOWN towards), then SB_ENDSCROLL, with no scroll
// bar named in mp1 (0). They go to the window a click at the point would go to, so that the
// wheel scrolls what is under the pointer, wherever the focus is. False for no notch, or when the
// input waiting for the program is already all it keeps.
bool PostWheel(LONG x, LONG y, LONG notches);

// The same for a display whose host names the window the pointer is over (a Wayland compositor
// tells which surface, never where it stands): the point is in the coordinates of that top-level
// window, and the event goes to a window inside it (or to the window that captured the pointer),
// wherever the window system believes the window stands and whatever lies over it there. Input
// for a window that is gone when its turn comes is dropped.
bool PostPointerMoveIn(HWND top, LONG x, LONG y, USHORT fsFlags);
bool PostButtonIn(HWND top, int button, bool down, LONG x, LONG y, USHORT fsFlags);
bool PostWheelIn(HWND top, LONG x, LONG y, LONG notches);

}  // namespace pevrold::platform
