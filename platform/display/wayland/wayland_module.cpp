// The Wayland display module's one entry point.
#include "platform/display/wayland/wayland_module.h"

#include "platform/display/wayland/host.h"

namespace {

using pevrold::platform::wayland::Host;

void* Open(std::string* error) {
    // Ownership passes to the caller, who gives it back through Close; a failed open passes on as
    // null.
    return Host::Open(error).release();
}

void Close(void* display) {
    delete static_cast<Host*>(display);
}

void OfferAccessibility(void* display) {
    static_cast<Host*>(display)->OfferAccessibility();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const void* pevrold_wayland_display_module() {
    // Static, so the pointer stays good while the module is loaded and the caller frees nothing.
    static const pevrold::platform::wayland::WaylandDisplayModule module{
        pevrold::platform::wayland::kWaylandDisplayModuleVersion, Open, Close, OfferAccessibility};
    return &module;
}
