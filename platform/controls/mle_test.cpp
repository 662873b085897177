// The multi-line entry field through the messages the framework's class sends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/clipboard.h"
#include "platform/display/headless.h"
#include "platform/pm.h"
#include "tests/support/beep_recorder.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::platform;

// Drives a multi-line entry field through its messages and through typed input, then checks the
// text, selection, colours and undo state it reports. SetUp creates the field on the desktop and
// stops the test if that fails. The tests share Import and Export, which move text through a
// buffer handed to the field beforehand. Focus goes back to the desktop before the base class
// tears down the queue.
class Mle : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        MessageQueueTest::SetUp();
        mle_ = WinCreateWindow(HWND_DESKTOP, WC_MLE, "", WS_VISIBLE, 0, 0, 100, 100, 0, HWND_TOP, 8,
                               nullptr, nullptr);
        ASSERT_NE(mle_, 0u);
    }
    void TearDown() override {
        WinSetFocus(HWND_DESKTOP, 0);
        MessageQueueTest::TearDown();
    }
    // The reply comes back as a ULONG, so tests cast it to LONG where a signed value such as a
    // colour index is expected.
    ULONG Send(ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr) {
        return LONGFROMMR(WinSendMsg(mle_, msg, mp1, mp2));
    }
    // The framework's way in: delete all, import the text, reset the undo state.
    void Import(const std::string& text) {
        // The largest ULONG as the count covers a text of any length.
        Send(MLM_DELETE, MPFROMLONG(0), MPFROMLONG(static_cast<ULONG>(-1)));
        Send(MLM_FORMAT, MPFROMLONG(MLFIE_NOTRANS));
        std::vector<char> buffer(text.begin(), text.end());
        // The extra byte keeps the buffer non-empty for an empty text. It counts towards the
        // buffer size but not towards the import length.
        buffer.push_back('\0');
        Send(MLM_SETIMPORTEXPORT, buffer.data(), MPFROMLONG(static_cast<ULONG>(buffer.size())));
        IPT ipt = 0;
        Send(MLM_IMPORT, &ipt, MPFROMLONG(static_cast<ULONG>(text.size())));
        Send(MLM_RESETUNDO);
    }
    // And out: the length, then an export of all of it.
    std::string Export() {
        Send(MLM_FORMAT, MPFROMLONG(MLFIE_NOTRANS));
        const ULONG n = Send(MLM_QUERYTEXTLENGTH);
        // The filler makes any byte the export fails to write show up in the comparison.
        std::vector<char> buffer(n + 1, '#');
        Send(MLM_SETIMPORTEXPORT, buffer.data(), MPFROMLONG(n + 1));
        IPT ipt = 0;
        ULONG count = n;
        // The reply is the number of bytes copied, and count is left holding what remains, here 0.
        EXPECT_EQ(Send(MLM_EXPORT, &ipt, &count), n);
        EXPECT_EQ(count, 0u);
        buffer[n] = '\0';
        return buffer.data();
    }

    HWND mle_ = 0;
};

TEST_F(Mle, ImportAndExportRoundTrip) {
    Import("first line\nsecond line");
    EXPECT_EQ(Export(), "first line\nsecond line");
    EXPECT_EQ(Send(MLM_QUERYLINECOUNT), 2u);
    EXPECT_FALSE(Send(MLM_QUERYUNDO));  // reset after the import
    Import("");
    EXPECT_EQ(Export(), "");
}

TEST_F(Mle, LimitSelectionAndColours) {
    Send(MLM_SETTEXTLIMIT, MPFROMLONG(5));
    EXPECT_EQ(Send(MLM_QUERYTEXTLIMIT), 5u);
    Import("1234567");
    // The limit holds for imports too: of seven characters the first five are kept.
    EXPECT_EQ(Export(), "12345");
    // The anchor lies behind the cursor here, so the minimum is 1 and the maximum 4 while the
    // anchor stays 4.
    Send(MLM_SETSEL, MPFROMLONG(4), MPFROMLONG(1));
    EXPECT_EQ(Send(MLM_QUERYSEL, MPFROMLONG(MLFQS_MINSEL)), 1u);
    EXPECT_EQ(Send(MLM_QUERYSEL, MPFROMLONG(MLFQS_MAXSEL)), 4u);
    EXPECT_EQ(Send(MLM_QUERYSEL, MPFROMLONG(MLFQS_ANCHORSEL)), 4u);

    EXPECT_EQ(static_cast<LONG>(Send(MLM_QUERYTEXTCOLOR)), SYSCLR_WINDOWTEXT);
    EXPECT_EQ(static_cast<LONG>(Send(MLM_QUERYBACKCOLOR)), SYSCLR_ENTRYFIELD);
    Send(MLM_SETTEXTCOLOR, MPFROMLONG(CLR_BLUE));
    EXPECT_EQ(static_cast<LONG>(Send(MLM_QUERYTEXTCOLOR)), CLR_BLUE);
}

TEST_F(Mle, TypingUndoAndReadOnly) {
    HeadlessDisplay display;
    Import("ab");
    // An empty selection at 2 puts the cursor behind "ab", where the typing goes.
    Send(MLM_SETSEL, MPFROMLONG(2), MPFROMLONG(2));
    WinSetFocus(HWND_DESKTOP, mle_);
    display.Type("c");
    display.Key(VK_ENTER);
    display.Key(VK_TAB);
    display.Type("d");
    QMSG qmsg;
    // Typed keys are only queued, so nothing reaches the field until this loop dispatches them.
    while (WinGetMsg(hab_, &qmsg, 0, 0, 0)) {
        WinDispatchMsg(hab_, &qmsg);
    }
    EXPECT_EQ(Export(), "abc\n\td");
    EXPECT_TRUE(Send(MLM_QUERYCHANGED));
    // A single undo takes back the whole run of typing, including the line break and the tab.
    ASSERT_TRUE(Send(MLM_UNDO));
    EXPECT_EQ(Export(), "ab");

    Send(MLM_SETREADONLY, MPFROMSHORT(TRUE));
    display.Type("zz");
    while (WinGetMsg(hab_, &qmsg, 0, 0, 0)) {
        WinDispatchMsg(hab_, &qmsg);
    }
    EXPECT_EQ(Export(), "ab");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mle_, WM_QUERYDLGCODE, nullptr, nullptr)), DLGC_MLE);
    char text[8];
    EXPECT_EQ(WinQueryWindowText(mle_, sizeof text, text), 2);
}

}  // namespace

namespace {

// An empty clipboard pastes nothing and keeps the selection, by message and by key.
TEST_F(Mle, APasteWithNothingToInsertKeepsTheSelection) {
    Import("one\ntwo");
    pevrold::platform::testing::BeepRecorder beeps;
    SetClipboardText("");
    Send(MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(3));
    Send(MLM_PASTE);
    WinSetFocus(HWND_DESKTOP, mle_);
    WinSendMsg(mle_, WM_CHAR, MPFROMSH2CH(KC_CHAR | KC_CTRL, 1, 0), MPFROM2SHORT('v', 0));
    EXPECT_EQ(Export(), "one\ntwo");
    EXPECT_EQ(Send(MLM_QUERYSEL, MPFROMLONG(MLFQS_MINSEL)), 0u);
    EXPECT_EQ(Send(MLM_QUERYSEL, MPFROMLONG(MLFQS_MAXSEL)), 3u);
    // One beep for each refused paste, the message and Ctrl+V.
    EXPECT_EQ(beeps.Beeps().size(), 2u);

    // The selection 0 to 3 has survived, so this paste replaces "one".
    SetClipboardText("1");
    Send(MLM_PASTE);
    EXPECT_EQ(Export(), "1\ntwo");
}

}  // namespace
