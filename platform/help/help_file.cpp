// Help libraries: finding the file and reading it.
#include <algorithm>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "platform/dos/dos.h"
#include "platform/help/help.h"
#include "platform/help/help_library.h"

namespace pevrold::platform::help {
namespace {

// Turns a library name into a path, and the file at that path into parsed panels. LoadHelpLibrary
// asks LocateHelpLibrary for the path, reads the bytes in one go and hands them to
// ParseHelpLibrary, whose result it returns unchanged. A file that is not found or cannot be read
// is answered here with HMERR_OPEN_LIB.
bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string LocateHelpLibrary(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    // A name with a slash is used as a path as it stands, with no search around the program.
    if (name.find('/') != std::string::npos) {
        return IsRegularFile(name) ? name : std::string();
    }
    char program[4096] = {};
    if (DosQueryModuleName(0, sizeof program, program) != NO_ERROR) {
        return {};
    }
    const std::string path(program);
    const std::size_t slash = path.rfind('/');
    // For the program /opt/app/bin/edit the candidates are /opt/app/bin/NAME, then
    // /opt/app/bin/../share/edit/NAME.
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const std::string& candidate :
         {directory + "/" + name, directory + "/../share/" + base + "/" + name}) {
        if (IsRegularFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

HelpParseResult LoadHelpLibrary(const std::string& name) {
    HelpParseResult result;
    result.error = HMERR_OPEN_LIB;
    const std::string path = LocateHelpLibrary(name);
    if (path.empty()) {
        result.reason = "the library \"" + name + "\" is not found";
        return result;
    }
    std::ifstream file(path, std::ios::binary);
    // Read as far as one byte more than the limit, which tells a library that is too large; the
    // buffer grows with what is read, so that a small library costs only its own size.
    std::string bytes;
    char chunk[16384];
    while (file && bytes.size() <= kHelpLibraryMaxBytes) {
        file.read(chunk, sizeof chunk);
        bytes.append(chunk, static_cast<std::size_t>(file.gcount()));
    }
    if (file.bad() || !file.is_open()) {
        result.reason = "the library \"" + path + "\" cannot be read";
        return result;
    }
    bytes.resize(std::min<std::size_t>(bytes.size(), kHelpLibraryMaxBytes + 1));
    return ParseHelpLibrary(bytes);
}

}  // namespace pevrold::platform::help
