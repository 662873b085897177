// Test support: files written for one test under the test's temporary directory and removed when
// the test's ScratchFiles goes, and the count of the desktop's top-level windows.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/pm.h"
#include "tests/support/top_level_windows.h"

namespace pevrold::testing {

class ScratchFiles {
  public:
    ScratchFiles() = default;
    ~ScratchFiles() {
        for (const std::string& path : paths_) {
            std::remove(path.c_str());
        }
    }
    ScratchFiles(const ScratchFiles&) = delete;
    ScratchFiles& operator=(const ScratchFiles&) = delete;

    // Writes the bytes to a new file named after the running test and name; its path.
    std::string Write(const std::string& name, const std::vector<BYTE>& bytes) {
        const std::string path = ::testing::TempDir() + "pevrold_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 "_" + std::to_string(paths_.size()) + "_" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr) << path;
        if (file != nullptr) {
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size()) << path;
            std::fclose(file);
        }
        paths_.push_back(path);
        return path;
    }

  private:
    std::vector<std::string> paths_;
};

}  // namespace pevrold::testing
