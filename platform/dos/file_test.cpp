/*
 * Exercises the file services on a real temporary file that is made anew for each test and removed
 * afterwards. One test follows a file through opening, querying, reading to the end and closing;
 * the others check error codes and the action reported by creating and truncating opens. /tmp must
 * be writable, and it also serves as the directory that is refused.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/dos/dos.h"

namespace {

class DosFile : public testing::Test {
  protected:
    void SetUp() override {
        // mkstemp replaces the X characters in place and creates the file, so pattern has to be a
        // writable array.
        char pattern[] = "/tmp/pevrold-file-XXXXXX";
        const int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = pattern;
        // The temporary stream is closed at the end of the statement, so the contents are written
        // out before a test opens the file.
        std::ofstream(path_, std::ios::binary) << contents_;
    }
    void TearDown() override { std::remove(path_.c_str()); }

    APIRET OpenForReading(const char* path, HFILE& file) {
        ULONG action = 0;
        return DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                       OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr);
    }

    std::string path_;
    // The length is given because the text contains a NUL, at which the constructor would
    // otherwise stop after "BM".
    const std::string contents_ = std::string("BM\0\x01 image bytes", 16);
};

TEST_F(DosFile, ReadsAWholeFile) {
    HFILE file = 0;
    ASSERT_EQ(OpenForReading(path_.c_str(), file), NO_ERROR);
    FILESTATUS3 status{};
    ASSERT_EQ(DosQueryFileInfo(file, FIL_STANDARD, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(status.cbFile, contents_.size());
    EXPECT_EQ(status.attrFile & FILE_DIRECTORY, 0u);

    std::string read(status.cbFile, '\0');
    ULONG actual = 0;
    ASSERT_EQ(DosRead(file, read.data(), status.cbFile, &actual), NO_ERROR);
    EXPECT_EQ(actual, contents_.size());
    EXPECT_EQ(read, contents_);
    EXPECT_EQ(DosRead(file, read.data(), 4, &actual), NO_ERROR);
    EXPECT_EQ(actual, 0u);  // end of file
    EXPECT_EQ(DosClose(file), NO_ERROR);
    // The descriptor is already closed, so the host refuses it.
    EXPECT_EQ(DosClose(file), ERROR_INVALID_HANDLE);
}

TEST_F(DosFile, Failures) {
    HFILE file = 0;
    EXPECT_EQ(OpenForReading("/nonexistent/dir/file", file), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(OpenForReading((path_ + ".missing").c_str(), file), ERROR_FILE_NOT_FOUND);
    // The host itself opens a directory for reading; DosOpen's check afterwards refuses it.
    EXPECT_EQ(OpenForReading("/tmp", file), ERROR_ACCESS_DENIED);
    EXPECT_EQ(OpenForReading(nullptr, file), ERROR_INVALID_PARAMETER);
    ULONG action = 0;
    // Fail if it exists and fail if it is new: nothing can be opened.
    EXPECT_EQ(DosOpen(path_.c_str(), &file, &action, 0, 0, 0, OPEN_ACCESS_READONLY, nullptr),
              ERROR_INVALID_PARAMETER);

    ASSERT_EQ(OpenForReading(path_.c_str(), file), NO_ERROR);
    FILESTATUS3 status{};
    EXPECT_EQ(DosQueryFileInfo(file, 2, &status, sizeof status), ERROR_INVALID_LEVEL);
    EXPECT_EQ(DosQueryFileInfo(file, FIL_STANDARD, &status, 4), ERROR_BUFFER_OVERFLOW);
    DosClose(file);

    ULONG actual = 0;
    char buffer[4];
    // 0x7FFFFFF0 still fits an int, so the host has to reject it; 0xFFFFFFFF fails the range check
    // before any host call.
    EXPECT_EQ(DosRead(0x7FFFFFF0u, buffer, 4, &actual), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosRead(0xFFFFFFFFu, buffer, 4, &actual), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosQueryFileInfo(0x7FFFFFF0u, FIL_STANDARD, &status, sizeof status),
              ERROR_INVALID_HANDLE);
}

TEST_F(DosFile, CreatesAndReportsTheAction) {
    const std::string created = path_ + ".new";
    HFILE file = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen(created.c_str(), &file, &action, 0, FILE_NORMAL,
                      OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                      OPEN_ACCESS_READWRITE | OPEN_FLAGS_NOINHERIT, nullptr),
              NO_ERROR);
    EXPECT_EQ(action, FILE_CREATED);
    DosClose(file);
    // The file now exists, so the exclusive create fails with EEXIST.
    EXPECT_EQ(DosOpen(created.c_str(), &file, &action, 0, FILE_NORMAL,
                      OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS, OPEN_ACCESS_READWRITE,
                      nullptr),
              ERROR_OPEN_FAILED);
    ASSERT_EQ(DosOpen(created.c_str(), &file, &action, 0, FILE_NORMAL,
                      OPEN_ACTION_REPLACE_IF_EXISTS, OPEN_ACCESS_WRITEONLY, nullptr),
              NO_ERROR);
    EXPECT_EQ(action, FILE_TRUNCATED);
    DosClose(file);
    // TearDown removes only path_, not this second file.
    std::remove(created.c_str());
}

}  // namespace
