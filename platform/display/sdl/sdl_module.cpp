// The SDL display module's one entry point.
#include "platform/display/sdl/sdl_module.h"

#include "platform/display/sdl/sdl_display.h"

namespace {

using pevrold::platform::SdlDisplay;

void* Open(std::string* error) {
    // release() gives up ownership, so the display lives until the caller passes the pointer to
    // Close, which must cast it back to this same type to delete it.
    return SdlDisplay::Open(error).release();
}

void Close(void* display) {
    delete static_cast<SdlDisplay*>(display);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const void* pevrold_sdl_display_module() {
    static const pevrold::platform::sdl::SdlDisplayModule module{
        pevrold::platform::sdl::kSdlDisplayModuleVersion, Open, Close};
    return &module;
}
