// X protocol errors on the desktop display's connection. Kept apart so that Xlib's names stay
// out of the rest of the display.
#pragma once

namespace pevrold::platform::sdl {

// Replaces Xlib's default handler, which ends the process on any protocol error, by one that
// ignores it: a peer that went away meanwhile (a clipboard requestor that gave up, a window
// already closed) must not end the program.
void KeepRunningOnProtocolErrors();

}  // namespace pevrold::platform::sdl
