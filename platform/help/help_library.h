// The help manager's own: a help library read from its text (the format is in help/help.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace pevrold::platform::help {

struct HelpPanel {
    USHORT id = 0;
    std::string title;
    std::string text;  // lines separated by LF
};

struct HelpLibrary {
    std::vector<HelpPanel> panels;  // in file order; the first is the general panel

    // The panel with the identifier, or null.
    const HelpPanel* Find(USHORT id) const;
};

struct HelpParseResult {
    ULONG error = 0;     // HMERR_NONE, or HMERR_INVALID_LIB
    ULONG line = 0;      // the line (from 1) that broke a rule; 0 for the file as a whole
    std::string reason;  // what was wrong, for a person
    HelpLibrary library;
};

// Reads a library from its bytes; any bytes are safe to give.
HelpParseResult ParseHelpLibrary(std::string_view bytes);

// The path a library name stands for (see help/help.h); empty when no file is found.
std::string LocateHelpLibrary(const std::string& name);

// Locates and reads a library: HMERR_OPEN_LIB when it is not found, cannot be read or is larger
// than kHelpLibraryMaxBytes, else as ParseHelpLibrary.
HelpParseResult LoadHelpLibrary(const std::string& name);

}  // namespace pevrold::platform::help
