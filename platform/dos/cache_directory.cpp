#include "platform/dos/cache_directory.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace pevrold::platform {
namespace {

std::string AbsoluteSetting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void DropTrailingSlashes(std::string& path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
}

// Whether a path is the home or lies in it; both without trailing slashes.
bool InHome(const std::string& path, const std::string& home) {
    return path.compare(0, home.size(), home) == 0 &&
           (path.size() == home.size() || path[home.size()] == '/' || home == "/");
}

}  // namespace

bool MakePrivateDirectories(const std::string& path) {
    if (path.empty() || path[0] != '/') {
        return false;
    }
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    return IsDirectory(path);
}

std::string ProgramCacheDirectory(const std::string& program) {
    if (program.empty() || program.find('/') != std::string::npos || program == "." ||
        program == "..") {
        return "";
    }
    std::string home = AbsoluteSetting("HOME");
    DropTrailingSlashes(home);
    std::string base = AbsoluteSetting("XDG_CACHE_HOME");
    if (base.empty()) {
        if (home.empty()) {
            return "";
        }
        base = home + (home.back() == '/' ? "" : "/") + ".cache";
    }
    DropTrailingSlashes(base);
    // A home that is not there (/nonexistent, the home of nobody and of system accounts) is never
    // made, nor anything in it: such a user keeps no cache.
    if (!home.empty() && InHome(base, home) && !IsDirectory(home)) {
        return "";
    }
    std::string directory = base + "/" + program;
    return MakePrivateDirectories(directory) ? directory : "";
}

}  // namespace pevrold::platform
