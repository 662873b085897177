#include "platform/dos/cache_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace pevrold::platform {
namespace {

// Sets (or, with nothing, removes) an environment variable for the test's lifetime.
class ScopedSetting {
  public:
    ScopedSetting(const char* name, const std::optional<std::string>& value) : name_(name) {
        // The old value is copied because setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        Set(value);
    }
    // An empty old_ means the variable was not set before, so restoring removes it instead of
    // leaving it empty.
    ~ScopedSetting() { Set(old_); }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

  private:
    void Set(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

class ProgramCacheDirectoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = std::filesystem::path(::testing::TempDir()) /
                ("pevrold_cache_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that ended before TearDown may have left, since the folder's name is
        // the same each time.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::string Root() const { return root_.string(); }

  private:
    std::filesystem::path root_;
};

TEST_F(ProgramCacheDirectoryTest, FollowsTheDesktopsSettingsAndMakesWhatIsMissing) {
    std::FILE* file = std::fopen((Root() + "/a-file").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    std::filesystem::create_directory(Root() + "/home");
    const std::string none = "\x01";  // the setting is removed
    const struct {
        std::string xdgCacheHome;
        std::string home;
        std::string program;
        std::string expected;  // relative to the test's folder; "" for none
    } cases[] = {
        {"/xdg", "/home", "pevrold", "/xdg/pevrold"},
        {"/xdg/deeper/still/", "/home", "pevrold", "/xdg/deeper/still/pevrold"},
        {none, "/home", "pevrold", "/home/.cache/pevrold"},
        {none, "/home/", "pevrold", "/home/.cache/pevrold"},
        // A relative setting is ignored, as the desktop's conventions ask.
        {"relative/cache", "/home", "pevrold", "/home/.cache/pevrold"},
        {"", "/home", "pevrold", "/home/.cache/pevrold"},
        {none, none, "pevrold", ""},
        {none, "relative-home", "pevrold", ""},
        // A home that is not there is never made, nor anything in it: no cache. A cache
        // directory elsewhere is made as the desktop's conventions ask.
        {none, "/missing", "pevrold", ""},
        {none, "/missing/", "pevrold", ""},
        {none, "/a-file", "pevrold", ""},
        {"/missing/.cache", "/missing", "pevrold", ""},
        {"/missing", "/missing", "pevrold", ""},
        {"/xdg", "/missing", "pevrold", "/xdg/pevrold"},
        {"/missing-too/.cache", "/missing", "pevrold", "/missing-too/.cache/pevrold"},
        // A file stands where a directory must be made.
        {"/a-file", "/home", "pevrold", ""},
        // The name is one folder, never a way out of the cache directory.
        {"/xdg", "/home", "../escape", ""},
        {"/xdg", "/home", "..", ""},
        {"/xdg", "/home", "", ""},
    };
    auto absolute = [&](const std::string& value) -> std::optional<std::string> {
        if (value == none) {
            return std::nullopt;
        }
        return value.empty() || value[0] != '/' ? value : Root() + value;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("XDG_CACHE_HOME=" + c.xdgCacheHome + " HOME=" + c.home + " " + c.program);
        const ScopedSetting xdg("XDG_CACHE_HOME", absolute(c.xdgCacheHome));
        const ScopedSetting home("HOME", absolute(c.home));
        const std::string made = ProgramCacheDirectory(c.program);
        if (c.expected.empty()) {
            EXPECT_EQ(made, "");
            continue;
        }
        EXPECT_EQ(made, Root() + c.expected);
        struct stat st {};
        ASSERT_EQ(stat(made.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "readable by the user alone";
        // Asked again, the same directory, already there.
        EXPECT_EQ(ProgramCacheDirectory(c.program), made);
    }
    EXPECT_FALSE(std::filesystem::exists(Root() + "/escape"));
    EXPECT_FALSE(std::filesystem::exists(Root() + "/missing"));
}

}  // namespace
}  // namespace pevrold::platform
