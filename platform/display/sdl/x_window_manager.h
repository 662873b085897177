// Whether a window manager runs on the X display of a host window. Without one, SDL gives the
// keyboard to every window it shows and nobody gives it back when that window goes: the display
// then hands the keyboard to the active window's host window itself.
#pragma once

#include <SDL.h>

namespace pevrold::platform::sdl {

// False for hosts that are not X11 and where nothing can be learnt.
bool XWindowManagerAbsent(SDL_Window* window);

}  // namespace pevrold::platform::sdl
