// Fuzz target for reading a help library: any bytes give a library or a refusal, never both, and
// what a library holds is never more than the bytes it was read from.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/help/help.h"
#include "platform/help/help_library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pevrold::platform::help;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const HelpParseResult result = ParseHelpLibrary(bytes);
    if (result.error != HMERR_NONE) {
        if (result.error != HMERR_INVALID_LIB || !result.library.panels.empty()) {
            std::abort();
        }
        return 0;
    }
    std::size_t held = 0;
    for (const HelpPanel& panel : result.library.panels) {
        if (panel.id == 0 || panel.title.empty() || result.library.Find(panel.id) != &panel) {
            std::abort();
        }
        held += panel.title.size() + panel.text.size();
    }
    if (result.library.panels.empty() || held > size) {
        std::abort();
    }
    return 0;
}
