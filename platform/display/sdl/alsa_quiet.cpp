#include "platform/display/sdl/alsa_quiet.h"

#include <dlfcn.h>

namespace pevrold::platform::sdl {
namespace {

// The shape of ALSA's snd_lib_error_handler_t.
extern "C" void SayNothing(const char* /*file*/, int /*line*/, const char* /*function*/,
                           int /*error*/, const char* /*format*/, ...) {}

using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetErrorHandler = int (*)(ErrorHandler);

}  // namespace

void QuietenAlsa() {
    static const bool quiet = [] {
        // Loaded the way SDL loads it; never closed, so the handler stays with the library.
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (alsa == nullptr) {
            return false;
        }
        const auto set =
            reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        return set != nullptr && set(SayNothing) == 0;
    }();
    (void)quiet;
}

}  // namespace pevrold::platform::sdl
