/*
 * Installs one process-wide Xlib handler, covering every connection, that drops protocol errors.
 */
#include "platform/display/sdl/x_errors.h"

#include <X11/Xlib.h>

namespace pevrold::platform::sdl {

void KeepRunningOnProtocolErrors() {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

}  // namespace pevrold::platform::sdl
