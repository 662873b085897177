/*
 * Looks messages up in two ways: straight in a string with FindMessage, and through DosGetMessage
 * on a temporary file that the fixture writes afresh for each test. Both start from the same
 * sample, so a message's raw text can be set against what the API returns once it has put in
 * insertion texts and identifiers. Failures are told apart by result code, by the length reported
 * and by how much text arrives.
 */
#include "platform/dos/message_file.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/dos/dos.h"

namespace {

// Message 1 ends in CR LF and the others in LF; either ending comes back unchanged as part of the
// text. Numbers 3 to 9 are absent.
const char kMessages[] =
    "; Pevrold's messages\n"
    "\n"
    "PEV0001E: Window not created.\r\n"
    "PEV0002I: A message may run over\n"
    "several lines: %1 and %2.\n"
    "PEV0010W: Warning %9\n";

TEST(MessageFile, FindsMessagesByNumber) {
    using pevrold::platform::FindMessage;
    using pevrold::platform::MessageFileEntry;
    using pevrold::platform::MessageLookup;
    MessageFileEntry entry;
    ASSERT_EQ(FindMessage(kMessages, 2, entry), MessageLookup::kFound);
    EXPECT_EQ(entry.identifier, "PEV0002");
    EXPECT_EQ(entry.messageClass, 'I');
    EXPECT_EQ(entry.text, "A message may run over\nseveral lines: %1 and %2.\n");
    ASSERT_EQ(FindMessage(kMessages, 10, entry), MessageLookup::kFound);
    EXPECT_EQ(entry.text, "Warning %9\n");
    EXPECT_EQ(FindMessage(kMessages, 3, entry), MessageLookup::kNotFound);
    // A line before the first message that is neither blank nor a comment spoils the whole file,
    // even though message 1 follows it. Empty contents merely hold no message.
    EXPECT_EQ(FindMessage("not a message file\nPEV0001E: x\n", 1, entry),
              MessageLookup::kBadFormat);
    EXPECT_EQ(FindMessage("", 1, entry), MessageLookup::kNotFound);
}

class GetMessage : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/pevrold-msg-XXXXXX";
        const int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = pattern;
        std::ofstream(path_, std::ios::binary) << kMessages;
    }
    void TearDown() override { std::remove(path_.c_str()); }

    APIRET Get(ULONG number, std::string& text, ULONG size = 1023, PCHAR* table = nullptr,
               ULONG count = 0) {
        std::string buffer(size, '#');
        ULONG length = 0;
        const APIRET rc =
            DosGetMessage(table, count, buffer.data(), size, number, path_.c_str(), &length);
        // Keeps just the reported length, so a call that reports 0 gives an empty text and none of
        // the '#' filling.
        text = buffer.substr(0, length);
        return rc;
    }

    std::string path_;
};

TEST_F(GetMessage, InsertsTextsAndPrefixesErrors) {
    std::string text;
    ASSERT_EQ(Get(1, text), NO_ERROR);
    EXPECT_EQ(text, "PEV0001: Window not created.\r\n");

    char first[] = "one";
    char second[] = "two";
    PCHAR table[] = {first, second};
    ASSERT_EQ(Get(2, text, 1023, table, 2), NO_ERROR);
    EXPECT_EQ(text, "A message may run over\nseveral lines: one and two.\n");
    ASSERT_EQ(Get(10, text, 1023, table, 2), NO_ERROR);
    EXPECT_EQ(text, "PEV0010: Warning %9\n");  // no ninth text: left as written
}

TEST_F(GetMessage, Failures) {
    std::string text;
    EXPECT_EQ(Get(3, text), ERROR_MR_MID_NOT_FOUND);
    // The identifier counts against the buffer: eight bytes hold "PEV0001:" and no terminator.
    EXPECT_EQ(Get(1, text, 8), ERROR_MR_MSG_TOO_LONG);
    EXPECT_EQ(text, "PEV0001:");  // cut to the buffer
    EXPECT_EQ(Get(1, text, 1023, nullptr, 10), ERROR_MR_INV_IVCOUNT);

    char buffer[16];
    // Starts at 99, so the 0 expected below must have been written by the failing call.
    ULONG length = 99;
    EXPECT_EQ(DosGetMessage(nullptr, 0, buffer, sizeof buffer, 1, "/nonexistent.msg", &length),
              ERROR_MR_UN_ACC_MSGF);
    EXPECT_EQ(length, 0u);
    std::ofstream(path_, std::ios::binary) << "garbage\n";
    EXPECT_EQ(Get(1, text), ERROR_MR_INV_MSGF_FORMAT);
}

}  // namespace
