// The user's cache directory for what the program may throw away and make again: parsed tables
// that are slow to build at every start.
#pragma once

#include <string>

namespace pevrold::platform {

// The program's own folder in the user's cache directory ($XDG_CACHE_HOME/<program>, else
// $HOME/.cache/<program>), made (readable by the user alone) when it is missing; "" when there
// is no such place or it cannot be made. The home itself is never made: without it there is no
// cache. Relative settings are not followed: the base directory must be an absolute path, as
// the desktop's conventions ask.
std::string ProgramCacheDirectory(const std::string& program);

// Makes an absolute directory and the ones above it that are missing, readable by the user
// alone; true when it is a directory now.
bool MakePrivateDirectories(const std::string& path);

}  // namespace pevrold::platform
