/*
 * Runs the runtime error box, the message trace, the message file and the message boxes against a
 * headless display. A box returns only once it is answered, so the Enter key goes into the display
 * before the call that opens the box, and the recorded box is read afterwards. Texts are compared
 * whole, so spacing and line ends count too. Application identity, message file, digit allocator
 * and error reporter are set through free functions rather than the fixture.
 */
#include "gui/app/errors.h"
#include "tests/support/message_queue_test.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "decimal/decimal.h"
#include "gui/app/application.h"
#include "platform/display/headless.h"
#include "text/gui_string.h"

namespace {

using pevrold::platform::HeadlessDisplay;

class RuntimeErrors : public pevrold::platform::testing::MessageQueueTest {
  protected:
    // Shows the box, answers it with Enter and returns its text.
    std::string Shown(LONG code, ULONG subCode, const char* cause) {
        // Queued first, because the next call does not return until the box has its answer.
        display_.Key(VK_ENTER);
        EXPECT_EQ(ShowRuntimeError(code, subCode, cause), 0);
        const auto& box = display_.MessageBoxes().back();
        EXPECT_EQ(box.caption, "Runtime Error");
        EXPECT_EQ(box.style, MB_OK | MB_ERROR | MB_MOVEABLE);
        EXPECT_EQ(box.result, MBID_OK);
        // Returned by value, so the text stays good when later calls record more boxes.
        return box.text;
    }
    HeadlessDisplay display_;
};

TEST_F(RuntimeErrors, TheBoxTellsCodeSubCodeAndCause) {
    // Codes print as eight hexadecimal digits: 4660 is 0x1234 and shows as 00001234, and -1 shows
    // as FFFFFFFF. An empty cause leaves out the parentheses just as a null one does.
    struct {
        LONG code;
        ULONG subCode;
        const char* cause;
        const char* text;
    } const cases[] = {
        {4, 0, nullptr, "ErrCode: 00000004\nSubCode: 00000000 \nCause: Window not created."},
        {8, 0, nullptr, "ErrCode: 00000008\nSubCode: 00000000 \nCause: Unknown error."},
        {-1, 0, nullptr, "ErrCode: FFFFFFFF\nSubCode: 00000000 \nCause: Unknown error."},
        {3, 4660, nullptr, "ErrCode: 00000003\nSubCode: 00001234 \nCause: Window load failed."},
        {0, 0, "abc", "ErrCode: 00000000\nSubCode: 00000000 (abc)\nCause: No Error."},
        {1, 0, "", "ErrCode: 00000001\nSubCode: 00000000 \nCause: Out of memory."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Shown(c.code, c.subCode, c.cause), c.text) << c.code;
    }
}

TEST_F(RuntimeErrors, ALongCauseIsCutToTheBuffer) {
    // The text before the cause takes 37 characters, so 218 of the 1000 fit into the 255; the
    // closing parenthesis and the "Cause:" line are lost.
    const std::string cause(1000, 'x');
    const std::string text = Shown(6, 0, cause.c_str());
    EXPECT_EQ(text.size(), 255u);  // the 256-byte buffer with its terminator
    EXPECT_EQ(text.rfind("ErrCode: 00000006\nSubCode: 00000000 (xxx", 0), 0u);
}

TEST(TraceMessage, NamesMessages) {
    // The property number travels in the upper 16 bits of mp1, so 10u << 16 is written as (10).
    struct {
        ULONG msg;
        ULONG mp1;
        const char* written;
    } const cases[] = {
        {WM_CREATE, 0, "w: WM_CREATE"},
        {0x0054, 0, "w: WM_SYSTEMSHUTDOWN"},
        {0x1004, 10u << 16, "w: WM_GUISETPROPERTY(10)"},
        {0x1003, 3u << 16, "w: WM_GUIGETPROPERTY(3)"},
        {0x1003, 14u << 16, ""},
        {0x1008, 0, "w: 00001008"},
        {WM_MOUSEMOVE, 0, ""},
        {WM_HITTEST, 0, ""},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const int count = TraceMessage("w", c.msg, MPFROMLONG(c.mp1));
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(written, c.written) << c.msg;
        // The count must match the silent messages too, where both sides are 0.
        EXPECT_EQ(count, static_cast<int>(written.size())) << c.msg;
    }
}

TEST_F(RuntimeErrors, MessagesFromTheMessageFile) {
    // A writable array, since mkstemp replaces the X's in place; the finished name is used below.
    char pattern[] = "/tmp/pevrold-gui-msg-XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    const std::string contents = "PEV0001I: First line\r\n\r\nPEV0002I: \r\n";
    ASSERT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    close(fd);
    SetIdentity("pevrold", "Pevrold");
    SetMessageFile(pattern);
    EXPECT_EQ(GetMessageText(1), GuiString("First line"));
    EXPECT_EQ(GetMessageText(2), GuiString(""));  // only line ends: empty
    EXPECT_TRUE(GetMessageText(3).IsNull());
    // Message 1 was found a moment ago, so a null here shows that its text does not outlive a
    // change of file.
    SetMessageFile("/nonexistent/pevrold.msg");
    EXPECT_TRUE(GetMessageText(1).IsNull());
    std::remove(pattern);

    GuiWindow owner;
    struct {
        ULONG style;
        const char* caption;
    } const cases[] = {{MB_OK | MB_WARNING, "Warning"},
                       {MB_OK | MB_ERROR, "Error"},
                       {MB_OK | MB_INFORMATION, "Pevrold"}};
    // With an empty title the style picks the caption; the information style falls back to the
    // title given to SetIdentity.
    for (const auto& c : cases) {
        display_.Key(VK_ENTER);
        EXPECT_EQ(ShowMessageBox(owner, GuiMessage{42, c.style}, GuiString(""), GuiString("text")),
                  static_cast<SHORT>(MBID_OK));
        EXPECT_EQ(display_.MessageBoxes().back().caption, c.caption);
        EXPECT_EQ(display_.MessageBoxes().back().idWindow, 42u);
    }
    display_.Key(VK_ENTER);
    ShowMessage(owner, GuiMessage::Default());  // no file: an empty box with the title
    EXPECT_EQ(display_.MessageBoxes().back().text, "");
    EXPECT_EQ(display_.MessageBoxes().back().caption, "Pevrold");
}

TEST_F(RuntimeErrors, DecimalsReportThroughTheBoxAfterInitialize) {
    Initialize(GetApplication());
    // Set after Initialize, which thus still runs with the working allocator.
    auto previous =
        pevrold::decimal::SetDigitAllocator([](std::size_t) -> void* { return nullptr; });
    display_.Key(VK_ENTER);
    const Decimal number("12345");
    // Restored before the assertion, which leaves the test at once when it fails.
    pevrold::decimal::SetDigitAllocator(previous);
    ASSERT_FALSE(display_.MessageBoxes().empty());
    EXPECT_EQ(display_.MessageBoxes().back().text,
              "ErrCode: 00000001\nSubCode: 00000000 \nCause: Out of memory.");
    // Cleared so that later tests do not report through what this one set up.
    pevrold::decimal::SetDecimalErrorReporter(nullptr);
}

}  // namespace
