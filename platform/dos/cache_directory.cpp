/*
 * Picks the cache base from the environment, appends the program's name and creates the path one
 * level at a time. An empty string stands for failure throughout, so callers can go on without a
 * cache.
 */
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

}  // namespace

bool MakePrivateDirectories(const std::string& path) {
    if (path.empty() || path[0] != '/') {
        return false;
    }
    // Starts after the root slash: "/a/b" makes "/a" here and "/a/b" below.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        // EEXIST is accepted for a plain file too; the next mkdir or the final stat then fails.
        // Directories already there keep their mode.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ProgramCacheDirectory(const std::string& program) {
    if (program.empty() || program.find('/') != std::string::npos || program == "." ||
        program == "..") {
        return "";
    }
    std::string base = AbsoluteSetting("XDG_CACHE_HOME");
    if (base.empty()) {
        const std::string home = AbsoluteSetting("HOME");
        if (home.empty()) {
            return "";
        }
        base = home + (home.back() == '/' ? "" : "/") + ".cache";
    }
    // Turns "/xdg/" into "/xdg", so the result holds no double slash.
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    std::string directory = base + "/" + program;
    return MakePrivateDirectories(directory) ? directory : "";
}

}  // namespace pevrold::platform
