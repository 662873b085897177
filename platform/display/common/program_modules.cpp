/*
 * Locates a shared library relative to the running executable, opens it with dlopen and calls one
 * exported function that hands back a pointer to a constant table. The bridge loader builds on
 * that: it makes a single attempt, checks the table's version and keeps the outcome in function
 * statics, so later calls get the same pointer or the same failure text.
 */
#include "platform/display/common/program_modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "platform/accessibility/accessible_tree.h"

namespace pevrold::platform::display {
namespace {

// The folder of the running program, with its final slash.
std::string ProgramFolder() {
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return {};
    }
    const std::string program(path, static_cast<std::size_t>(length));
    // For /opt/app/bin/prog this gives /opt/app/bin/, to which LoadProgramModule adds "../".
    return program.substr(0, program.rfind('/') + 1);
}

}  // namespace

const void* LoadProgramModule(const char* file, const char* entry, std::string* error) {
    const std::string path = ProgramFolder() + "../" + file;
    // RTLD_NOW makes an unresolved symbol fail here, with a reason, and not at some later call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        // dlerror clears its message as it returns it, so it is called once and kept.
        const char* why = dlerror();
        if (error != nullptr) {
            *error = why != nullptr ? why : path + " cannot be loaded";
        }
        return nullptr;
    }
    using Entry = const void* (*)();
    const auto function = reinterpret_cast<Entry>(dlsym(module, entry));
    const void* table = function != nullptr ? function() : nullptr;
    if (table == nullptr && error != nullptr) {
        *error = path + " is not this program's module (no " + entry + ")";
    }
    return table;
}

const accessibility::atk::BridgeModule* LoadBridgeModule(std::string* error) {
    using accessibility::atk::BridgeModule;
    static const BridgeModule* loaded = nullptr;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        // Set before the attempt, which makes a failure final: later calls repeat the stored text
        // without another dlopen.
        tried = true;
        // The module calls the accessible tree in the program, which nothing else in a program
        // may call: this reference keeps the tree linked into every program that loads it.
        [[maybe_unused]] auto* volatile keep = &accessibility::Describe;
        const auto* table = static_cast<const BridgeModule*>(
            LoadProgramModule(accessibility::atk::kBridgeModuleFile,
                              accessibility::atk::kBridgeModuleEntry, &failure));
        if (table != nullptr && table->version == accessibility::atk::kBridgeModuleVersion) {
            loaded = table;
        } else if (table != nullptr) {
            failure = std::string(accessibility::atk::kBridgeModuleFile) +
                      " is another version's accessibility bridge";
        }
    }
    if (loaded == nullptr && error != nullptr) {
        *error = failure;
    }
    return loaded;
}

}  // namespace pevrold::platform::display
