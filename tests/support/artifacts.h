// Where a test writes what it saw when it fails (a rendering, a screenshot, a log): a folder of
// the build tree, made when first needed, so that a failing run leaves nothing among the sources.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace pevrold::platform::testing {

inline std::string ArtifactPath(const std::string& name) {
    std::error_code ec;
    std::filesystem::create_directories(PEVROLD_TEST_ARTIFACTS, ec);
    return std::string(PEVROLD_TEST_ARTIFACTS) + "/" + name;
}

}  // namespace pevrold::platform::testing
