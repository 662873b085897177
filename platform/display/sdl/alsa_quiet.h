// ALSA writes its complaints to standard error: on a machine without a sound card, eight lines
// for one beep. The display asks for sound only to beep and copes with having none, so it keeps
// ALSA quiet before SDL's audio first loads it.
#pragma once

namespace pevrold::platform::sdl {

// Gives the ALSA library, when it is installed, an error handler that says nothing. The library
// stays loaded for the life of the process, so SDL's audio finds it with the handler in place.
// Safe to call more than once.
void QuietenAlsa();

}  // namespace pevrold::platform::sdl
