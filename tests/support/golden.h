// Test support: a rendering compared pel for pel with its golden PNG image, and a text with its
// golden text file.
//
// A mismatch writes the rendering as <name>.actual.png in the build tree's test artefacts
// (artifacts.h) and fails the test with the number of pels that differ. With
// PEVROLD_UPDATE_GOLDEN=1 in the environment the golden images are written anew instead; look at
// them before committing.
#pragma once

#include <string>

#include "platform/display/image.h"

namespace pevrold::platform::testing {

void ExpectMatchesGolden(const std::string& directory, const std::string& name,
                         const Image& actual);

// The same for a text, kept as <name>.txt; a mismatch shows both texts.
void ExpectMatchesGoldenText(const std::string& directory, const std::string& name,
                             const std::string& actual);

}  // namespace pevrold::platform::testing
