/*
 * Compares a rendering or a text with its stored golden file, or rewrites that file and returns
 * without comparing when the update variable is set. A failed ASSERT leaves only the helper, so
 * the calling test runs on.
 */
#include "tests/support/golden.h"
#include "tests/support/artifacts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pevrold::platform::testing {

void ExpectMatchesGolden(const std::string& directory, const std::string& name,
                         const Image& actual) {
    const std::string golden = directory + "/" + name + ".png";
    // Only the variable's presence counts: a value of 0 also rewrites.
    if (std::getenv("PEVROLD_UPDATE_GOLDEN") != nullptr) {
        ASSERT_TRUE(WritePng(golden, actual)) << golden;
        return;
    }
    Image expected;
    std::string error;
    ASSERT_TRUE(ReadPng(golden, expected, &error)) << golden << ": " << error;
    if (expected == actual) {
        return;
    }
    const std::string written = ArtifactPath(name + ".actual.png");
    WritePng(written, actual);
    long differing = 0;
    // Pels are paired by index, which needs equal sizes; 4x2 against 4x3 reports 0 differing pels,
    // and the sizes show the mismatch.
    if (expected.width == actual.width && expected.height == actual.height) {
        for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
            differing += expected.pixels[i] != actual.pixels[i] ? 1 : 0;
        }
    }
    ADD_FAILURE() << name << " differs from its golden image (" << expected.width << "x"
                  << expected.height << " expected, " << actual.width << "x" << actual.height
                  << " rendered, " << differing << " pels differ); see " << written;
}

void ExpectMatchesGoldenText(const std::string& directory, const std::string& name,
                             const std::string& actual) {
    const std::string golden = directory + "/" + name + ".txt";
    if (std::getenv("PEVROLD_UPDATE_GOLDEN") != nullptr) {
        std::ofstream out(golden, std::ios::binary);
        out << actual;
        ASSERT_TRUE(out.good()) << golden;
        return;
    }
    // Binary here and in the update, so line ends compare byte for byte.
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in.good()) << golden << " cannot be read";
    std::ostringstream expected;
    // An empty file sets failbit on expected, but str() is still empty and matches an empty text.
    expected << in.rdbuf();
    EXPECT_EQ(expected.str(), actual) << name << " differs from " << golden;
}

}  // namespace pevrold::platform::testing
