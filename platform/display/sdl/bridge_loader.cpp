#include "platform/display/sdl/bridge_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "platform/accessibility/accessible_tree.h"

namespace pevrold::platform::sdl {
namespace {

// The folder of the running program, with its final slash.
std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return {};
    }
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/') + 1);
}

}  // namespace

const accessibility::atk::BridgeModule* LoadBridgeModule(std::string* error) {
    using accessibility::atk::BridgeModuleEntry;
    static const accessibility::atk::BridgeModule* loaded = nullptr;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // The module calls the accessible tree in the program, which nothing else in a program
        // may call: this reference keeps the tree linked into every program that loads it.
        [[maybe_unused]] auto* volatile keep = &accessibility::Describe;
        const std::string file = ProgramFolder() + "../" + accessibility::atk::kBridgeModuleFile;
        if (void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            const auto entry = reinterpret_cast<BridgeModuleEntry>(
                dlsym(module, accessibility::atk::kBridgeModuleEntry));
            const accessibility::atk::BridgeModule* table = entry != nullptr ? entry() : nullptr;
            if (table != nullptr && table->version == accessibility::atk::kBridgeModuleVersion) {
                loaded = table;
            } else {
                failure = file + " is not this program's accessibility bridge";
            }
        } else {
            const char* why = dlerror();
            failure = why != nullptr ? why : file + " cannot be loaded";
        }
    }
    if (loaded == nullptr && error != nullptr) {
        *error = failure;
    }
    return loaded;
}

}  // namespace pevrold::platform::sdl
