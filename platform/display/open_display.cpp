/*
 * Chooses a display from the environment and hands it back as an owned object that keeps it open
 * for as long as the caller holds it. An explicit choice is final, while the automatic one tries
 * Wayland first and can fall back to X. Each attempt yields either a display or null with a
 * reason, and that reason reaches the caller only if no display results. Wayland is reached
 * through a table of functions in a loaded module, which an adapter class presents as an ordinary
 * display.
 */
#include "platform/display/open_display.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/display/common/program_modules.h"
#include "platform/display/common/wayland_display_name.h"
#include "platform/display/headless.h"
#include "platform/display/wayland/wayland_module.h"
#include "platform/display/x11/x11_display.h"

namespace pevrold::platform {
namespace {

// A variable set to the empty string counts as unset, so DISPLAY="" does not lead to an X attempt.
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The Wayland display's module, loaded only now.
class WaylandModuleDisplay : public DesktopDisplay {
  public:
    // Takes over a handle that the module's open returned; the destructor gives it back through
    // the same module's close.
    WaylandModuleDisplay(const wayland::WaylandDisplayModule* module, void* display)
        : module_(module), display_(display) {}
    ~WaylandModuleDisplay() override { module_->close(display_); }

    void OfferAccessibility() override { module_->offerAccessibility(display_); }

    // Writes to error without a null check, so callers must pass a real string.
    static std::unique_ptr<DesktopDisplay> Open(std::string* error) {
        std::string why;
        const auto* module =
            static_cast<const wayland::WaylandDisplayModule*>(display::LoadProgramModule(
                wayland::kWaylandDisplayModuleFile, wayland::kWaylandDisplayModuleEntry, &why));
        // The version is compared before any function in the table is called, since a table of
        // another version may be laid out differently.
        if (module == nullptr || module->version != wayland::kWaylandDisplayModuleVersion) {
            *error = "the Wayland display cannot be loaded: " +
                     (module == nullptr ? why : std::string("another version's module"));
            return nullptr;
        }
        void* display = module->open(error);
        if (display == nullptr) {
            return nullptr;
        }
        return std::make_unique<WaylandModuleDisplay>(module, display);
    }

  private:
    const wayland::WaylandDisplayModule* module_;
    void* display_;
};

// Wayland where WAYLAND_DISPLAY names a compositor that answers: the socket is looked at before
// the module is loaded, so that a stale name costs nothing.
std::unique_ptr<DesktopDisplay> OpenWayland(std::string* error) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (name == nullptr || *name == '\0') {
        *error = "WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    if (std::string why = display::WhyWaylandDisplayFails(name, runtime != nullptr ? runtime : "");
        !why.empty()) {
        *error = std::string("the Wayland display \"") + name +
                 "\" (WAYLAND_DISPLAY) cannot be opened: " + why;
        return nullptr;
    }
    return WaylandModuleDisplay::Open(error);
}

// A virtual screen: the program paints its windows and, having no input, ends once it waits.
class HeadlessDesktop : public DesktopDisplay {
  private:
    // Constructing this member installs the virtual screen at its default 1024 by 768 pels, and
    // destroying it puts the previous display host back.
    HeadlessDisplay display_;
};

}  // namespace

std::unique_ptr<DesktopDisplay> OpenDesktopDisplay(std::string* error) {
    std::string why;
    std::unique_ptr<DesktopDisplay> display;
    const char* chosen = std::getenv(DesktopDisplay::kChoice);
    const std::string choice = chosen != nullptr ? chosen : "";
    if (choice == "x11") {
        display = X11Display::Open(&why);
    } else if (choice == "wayland") {
        display = OpenWayland(&why);
    } else if (choice == "headless") {
        display = std::make_unique<HeadlessDesktop>();
    } else if (!choice.empty()) {
        why = std::string(DesktopDisplay::kChoice) + " is \"" + choice +
              "\": it takes x11, wayland or headless";
    } else if (IsSet("WAYLAND_DISPLAY")) {
        display = OpenWayland(&why);
        // Any Wayland failure leads here, including a module that does not load. With
        // PEVROLD_DISPLAY=wayland the same failure returns null, even when DISPLAY is set.
        if (display == nullptr && IsSet("DISPLAY")) {
            // A desktop's X server beside a compositor that went away: the program shows there,
            // and says why not on Wayland.
            std::fprintf(stderr, "%s: %s; using the X display \"%s\" instead\n",
                         program_invocation_short_name, why.c_str(), std::getenv("DISPLAY"));
            display = X11Display::Open(&why);
        }
    } else if (IsSet("DISPLAY")) {
        display = X11Display::Open(&why);
    } else {
        why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    // A caller may pass null for error; the attempts above write to the local string instead.
    if (display == nullptr && error != nullptr) {
        *error = why;
    }
    return display;
}

}  // namespace pevrold::platform
