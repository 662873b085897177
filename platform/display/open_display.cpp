#include "platform/display/open_display.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/display/common/program_modules.h"
#include "platform/display/headless.h"
#include "platform/display/sdl/sdl_module.h"
#include "platform/display/x11/x11_display.h"

namespace pevrold::platform {
namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Wayland through the SDL display's module, loaded only now.
class SdlModuleDisplay : public DesktopDisplay {
  public:
    SdlModuleDisplay(const sdl::SdlDisplayModule* module, void* display)
        : module_(module), display_(display) {}
    ~SdlModuleDisplay() override { module_->close(display_); }

    static std::unique_ptr<DesktopDisplay> Open(std::string* error) {
        std::string why;
        const auto* module = static_cast<const sdl::SdlDisplayModule*>(display::LoadProgramModule(
            sdl::kSdlDisplayModuleFile, sdl::kSdlDisplayModuleEntry, &why));
        if (module == nullptr || module->version != sdl::kSdlDisplayModuleVersion) {
            *error = "the Wayland display cannot be loaded: " +
                     (module == nullptr ? why : std::string("another version's module"));
            return nullptr;
        }
        void* display = module->open(error);
        if (display == nullptr) {
            return nullptr;
        }
        return std::make_unique<SdlModuleDisplay>(module, display);
    }

  private:
    const sdl::SdlDisplayModule* module_;
    void* display_;
};

// A virtual screen: the program paints its windows and, having no input, ends once it waits.
class HeadlessDesktop : public DesktopDisplay {
  private:
    HeadlessDisplay display_;
};

}  // namespace

std::unique_ptr<DesktopDisplay> OpenDesktopDisplay(std::string* error) {
    std::string why;
    std::unique_ptr<DesktopDisplay> display;
    const char* chosen = std::getenv(DesktopDisplay::kChoice);
    const std::string choice = chosen != nullptr ? chosen : "";
    if (choice == "x11" || (choice.empty() && IsSet("DISPLAY"))) {
        display = X11Display::Open(&why);
    } else if (choice == "wayland" || (choice.empty() && IsSet("WAYLAND_DISPLAY"))) {
        display = SdlModuleDisplay::Open(&why);
    } else if (choice == "headless") {
        display = std::make_unique<HeadlessDesktop>();
    } else if (choice.empty()) {
        why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    } else {
        why = std::string(DesktopDisplay::kChoice) + " is \"" + choice +
              "\": it takes x11, wayland or headless";
    }
    if (display == nullptr && error != nullptr) {
        *error = why;
    }
    return display;
}

}  // namespace pevrold::platform
