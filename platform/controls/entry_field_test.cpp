// Entry fields typed into through the headless display.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/controls/clipboard.h"
#include "platform/display/headless.h"
#include "platform/pm.h"
#include "tests/support/beep_recorder.h"
#include "tests/support/message_log.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::platform;
using pevrold::platform::testing::MessageLog;

// A window procedure is a plain function with no way to reach the fixture, so the log is global.
// It outlives a single test, which is why SetUp and Run clear it.
MessageLog gNotes;

// Notes the field's notifications and the keys it passes on, and ends them here with a null
// answer, so the default procedure never sees them. Other messages take the default path.
MRESULT NotedOwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL || msg == WM_CHAR) {
        gNotes.Add(hwnd, msg, mp1, mp2);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class EntryFields : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        MessageQueueTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, "NotedOwner", NotedOwnerProc, 0, 0));
        // The owner sits at the desktop's origin, so a field's position in it can be used directly
        // as a display position for the mouse.
        owner_ = WinCreateWindow(HWND_DESKTOP, "NotedOwner", "", WS_VISIBLE, 0, 0, 300, 100, 0,
                                 HWND_TOP, 0, nullptr, nullptr);
        gNotes.Clear();
        SetClipboardText("");
    }
    void TearDown() override {
        WinSetFocus(HWND_DESKTOP, 0);
        MessageQueueTest::TearDown();
    }

    // Makes the field a child of the owner window and owned by it, so its WM_CONTROL messages
    // reach NotedOwnerProc. The limit travels in the creation data, followed by an empty initial
    // selection.
    HWND Field(USHORT limit, ULONG style = 0, PCSZ text = "") {
        ENTRYFDATA data{sizeof(ENTRYFDATA), limit, 0, 0};
        const HWND hwnd = WinCreateWindow(owner_, WC_ENTRYFIELD, text, style | WS_VISIBLE, 10, 10,
                                          100, 20, owner_, HWND_TOP, 3009, &data, nullptr);
        // EXPECT rather than ASSERT, since a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_NE(hwnd, 0u);
        return hwnd;
    }
    std::string Text(HWND hwnd) {
        char text[256];
        WinQueryWindowText(hwnd, sizeof text, text);
        return text;
    }
    std::pair<int, int> Selection(HWND hwnd) {
        // The answer packs both ends: the first selected position in the low 16 bits, the one
        // after the last in the high 16. Equal ends mean a bare caret.
        const MRESULT sel = WinSendMsg(hwnd, EM_QUERYSEL, nullptr, nullptr);
        return {SHORT1FROMMR(sel), SHORT2FROMMR(sel)};
    }
    // Counts since the log was last cleared, not since the last call, so a test either expects a
    // running total or compares with an earlier count.
    std::size_t Changes() {
        std::size_t n = 0;
        for (const auto& note : gNotes.Only({WM_CONTROL})) {
            // WM_CONTROL carries the control's id in the low half of mp1 and the notification code
            // in the high half; the shift drops the id, 3009 here.
            n += (note.mp1 >> 16) == EN_CHANGE ? 1 : 0;
        }
        return n;
    }
    // Gives the field the focus, runs the script and the loop to its end.
    void Run(HWND field) {
        // The focus comes before the clearing, so anything noted while the focus moves is not
        // counted as an effect of the script.
        WinSetFocus(HWND_DESKTOP, field);
        gNotes.Clear();
        RunUntilQuit();
    }

    HWND owner_ = 0;
    // Input calls only queue a script; it is played in order while RunUntilQuit turns the loop.
    // Tests may therefore script keys before the field has the focus.
    HeadlessDisplay display_;
};

TEST_F(EntryFields, TypingStopsAtTheLimit) {
    const HWND field = Field(3);
    display_.Type("1234");
    Run(field);
    EXPECT_EQ(Text(field), "123");
    // Exactly three: the refused "4" reports an overflow but no change.
    EXPECT_EQ(Changes(), 3u);
    bool overflow = false;
    for (const auto& note : gNotes.Only({WM_CONTROL})) {
        overflow = overflow || (note.mp1 >> 16) == EN_OVERFLOW;
    }
    EXPECT_TRUE(overflow);
}

TEST_F(EntryFields, ProgramChangesAreReportedAndCut) {
    const HWND field = Field(5);
    ASSERT_TRUE(WinSetWindowText(field, "0.05"));
    EXPECT_EQ(Changes(), 1u);  // sent before WinSetWindowText returned
    ASSERT_TRUE(WinSetWindowText(field, "1234567"));
    EXPECT_EQ(Text(field), "12345");
    EXPECT_EQ(WinQueryWindowTextLength(field), 5);
    // A limit below the present length cuts the text at once, "12345" to "12", and that cut is the
    // third change.
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(2), nullptr);
    EXPECT_EQ(Text(field), "12");
    EXPECT_EQ(Changes(), 3u);
}

// The steps share one field and each starts from the text, caret and insert mode the one before
// left, so their order matters.
TEST_F(EntryFields, EditingKeys) {
    struct Step {
        std::function<void(HeadlessDisplay&)> input;
        std::string text;
        std::pair<int, int> selection;
    };
    const std::vector<Step> steps = {
        // Taking the focus from the keyboard selects everything; typing replaces it.
        {[](auto& d) { d.Type("x"); }, "x", {1, 1}},
        {[](auto& d) { d.Type("yz"); }, "xyz", {3, 3}},
        {[](auto& d) { d.Key(VK_HOME); }, "xyz", {0, 0}},
        {[](auto& d) { d.Key(VK_DELETE); }, "yz", {0, 0}},
        {[](auto& d) { d.Key(VK_END); }, "yz", {2, 2}},
        {[](auto& d) { d.Key(VK_BACKSPACE); }, "y", {1, 1}},
        {[](auto& d) { d.Type("abc"); }, "yabc", {4, 4}},
        {[](auto& d) {
             // From caret 4 the selection grows back to 2 while its other end stays, covering
             // "bc"; the next step's "Q" replaces just that.
             d.Key(VK_LEFT, KC_SHIFT);
             d.Key(VK_LEFT, KC_SHIFT);
         },
         "yabc",
         {2, 4}},
        {[](auto& d) { d.Type("Q"); }, "yaQ", {3, 3}},
        {[](auto& d) {
             d.Key(VK_LEFT);
             d.Key(VK_LEFT);
             // The caret has gone from 3 to 1, and Insert switches to overtyping, so "Z" takes the
             // place of "a" instead of pushing it on.
             d.Key(VK_INSERT);
             d.Type("Z");
         },
         "yZQ",
         {2, 2}},
        {[](auto& d) {
             // The second press finds the caret already at the end, 3, and leaves it there.
             d.Key(VK_RIGHT);
             d.Key(VK_RIGHT);
         },
         "yZQ",
         {3, 3}},
    };
    const HWND field = Field(10, 0, "start");
    // Given once, outside the loop, so that each step meets the selection the last one left.
    WinSetFocus(HWND_DESKTOP, field);
    for (const Step& step : steps) {
        step.input(display_);
        RunUntilQuit();
        EXPECT_EQ(Text(field), step.text);
        EXPECT_EQ(Selection(field), step.selection) << step.text;
    }
}

TEST_F(EntryFields, Clipboard) {
    const HWND field = Field(6, 0, "abcdef");
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(1, 3), nullptr);
    display_.Type("c", KC_CTRL);
    // Do runs the check between the scripted keys, so it sees the clipboard before the cut that
    // follows.
    display_.Do([&] { EXPECT_EQ(ClipboardText(), "bc"); });
    display_.Type("x", KC_CTRL);  // cut
    display_.Do([&] { EXPECT_EQ(Text(field), "adef"); });
    display_.Key(VK_END);
    display_.Type("v", KC_CTRL);  // pasted, cut to the limit
    display_.Do([&] { EXPECT_EQ(Text(field), "adefbc"); });
    display_.Key(VK_HOME);
    display_.Key(VK_END, KC_SHIFT);     // everything selected
    display_.Key(VK_INSERT, KC_CTRL);   // copy
    display_.Key(VK_DELETE, KC_SHIFT);  // cut
    display_.Key(VK_INSERT, KC_SHIFT);  // paste back
    WinSetFocus(HWND_DESKTOP, field);
    // Taking the focus has selected everything, so the range is set again before the loop plays
    // the first Ctrl+C.
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(1, 3), nullptr);
    RunUntilQuit();
    EXPECT_EQ(Text(field), "adefbc");
    EXPECT_EQ(ClipboardText(), "adefbc");

    SetClipboardText("12\r\n34");  // one line is pasted
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, 6), nullptr);
    WinSendMsg(field, EM_PASTE, nullptr, nullptr);
    EXPECT_EQ(Text(field), "12");
}

// A paste with nothing to insert, or with a character the field cannot hold, is refused like a
// key that cannot be typed: the selection stays, nothing changes, the field beeps. A paste
// longer than the room is cut to it.
TEST_F(EntryFields, APasteWithNothingToInsertChangesNothing) {
    const HWND field = Field(10, 0, "123");
    pevrold::platform::testing::BeepRecorder beeps;
    struct Case {
        const char* what;
        std::string clipboard;  // UTF-8, as another program copied it
        bool byKey;
    };
    // Two rows mix digits with a character the field cannot hold: not even the digits go in.
    const Case cases[] = {
        {"empty clipboard", "", false},
        {"empty clipboard, Ctrl+V", "", true},
        {"an empty first line", "\r\n456", false},
        {"an empty first line, Shift+Insert", "\n456", true},
        {"an empty first cell", "\t456", false},
        {"an emoji", "\U0001F600456", false},
        {"the euro sign, Shift+Insert", "4\u20AC", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t beepsBefore = beeps.Beeps().size();
        const std::size_t changesBefore = Changes();
        display_.SetHostClipboard(c.clipboard);
        // With all of "123" selected, any paste let through would replace it and show in the text.
        WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, 3), nullptr);
        if (c.byKey) {
            WinSetFocus(HWND_DESKTOP, field);
            // Sent straight to the field, so the result is there on return without running the
            // loop.
            WinSendMsg(field, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY | KC_SHIFT, 1, 0),
                       MPFROM2SHORT(0, VK_INSERT));
        } else {
            WinSendMsg(field, EM_PASTE, nullptr, nullptr);
        }
        EXPECT_EQ(Text(field), "123");
        EXPECT_EQ(Selection(field), std::make_pair(0, 3));
        EXPECT_EQ(Changes(), changesBefore);
        EXPECT_EQ(beeps.Beeps().size(), beepsBefore + 1);
    }

    SetClipboardText(std::string(1 << 20, '7'));
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(1, 2), nullptr);
    WinSendMsg(field, EM_PASTE, nullptr, nullptr);
    // The selected "2" gives way, "1" and "3" stay, and the limit of 10 leaves room for eight of
    // the 1,048,576 sevens.
    EXPECT_EQ(Text(field), "1777777773");
}

TEST_F(EntryFields, ReadOnlyFieldsCanBeCopiedButNotChanged) {
    const HWND field = Field(10, ES_READONLY, "0.05000000");
    // Gives Ctrl+V something to insert, and differs from what the later copy must put there.
    SetClipboardText("typed");
    display_.Type("9");
    display_.Key(VK_BACKSPACE);
    display_.Type("v", KC_CTRL);
    display_.Key(VK_END);
    display_.Key(VK_HOME, KC_SHIFT);  // everything selected
    display_.Type("c", KC_CTRL);
    Run(field);
    EXPECT_EQ(Text(field), "0.05000000");
    EXPECT_EQ(Changes(), 0u);
    EXPECT_EQ(ClipboardText(), "0.05000000");
    ASSERT_TRUE(WinSetWindowText(field, " *ERROR* "));  // the program may still set it
    EXPECT_EQ(Text(field), " *ERROR* ");
    EXPECT_TRUE(WinSendMsg(field, EM_QUERYREADONLY, nullptr, nullptr));
}

// A read-only field shows a result to copy: a click that gives it the focus selects all of it.
// Once it has the focus a click places the caret, and dragging selects a part, as in any field.
TEST_F(EntryFields, AClickSelectsAReadOnlyFieldWhole) {
    enum Expected { kAll, kCaretInside, kStartToPress };
    struct {
        const char* name;
        ULONG style;
        bool focusedBefore;
        bool dragToStart;
        Expected expected;
    } const cases[] = {
        {"read-only, clicked into", ES_READONLY, false, false, kAll},
        {"read-only, dragged to the start", ES_READONLY, false, true, kStartToPress},
        {"read-only, clicked again", ES_READONLY, true, false, kCaretInside},
        {"editable, clicked into", 0, false, false, kCaretInside},
    };
    // 32 characters, under the limit of 40. A press in the middle of the field then falls inside
    // the text, neither at 0 nor at 32.
    const std::string text = "0.05000000 0.05000000 0.05000000";  // wider than the field
    for (const auto& c : cases) {
        const HWND field = Field(40, c.style, text.c_str());
        WinSetFocus(HWND_DESKTOP, c.focusedBefore ? field : owner_);
        SWP swp{};
        WinQueryWindowPos(field, &swp);
        const LONG x = swp.x + swp.cx / 2;
        const LONG y = swp.y + swp.cy / 2;
        display_.Press(x, y);
        if (c.dragToStart) {
            // 10 - 20 = -10, left of the field's edge, so the drag must reach the first character.
            display_.MoveTo(swp.x - 20, y);
        }
        display_.Release(c.dragToStart ? swp.x - 20 : x, y);
        // Scripted last, so the quit message is posted only after the release has been played.
        display_.Do([] { WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, nullptr, nullptr); });
        RunUntilQuit();
        const auto [from, to] = Selection(field);
        const int length = static_cast<int>(text.size());
        switch (c.expected) {
            case kAll:
                EXPECT_EQ(std::make_pair(from, to), std::make_pair(0, length)) << c.name;
                break;
            case kCaretInside:
                EXPECT_EQ(from, to) << c.name;
                EXPECT_GT(from, 0) << c.name;
                EXPECT_LT(from, length) << c.name;
                break;
            case kStartToPress:
                // The press is the fixed end of the selection and the drag moves the other to 0.
                EXPECT_EQ(from, 0) << c.name;
                EXPECT_GT(to, 0) << c.name;
                EXPECT_LT(to, length) << c.name;
                break;
        }
        // Every case puts its field in the same place, so the old one must go before the next is
        // clicked.
        WinDestroyWindow(field);
    }
}

TEST_F(EntryFields, DialogKeysGoToTheOwner) {
    const HWND field = Field(10);
    display_.Key(VK_TAB);
    display_.Key(VK_ENTER);
    Run(field);
    std::vector<USHORT> keys;
    for (const auto& note : gNotes.Only({WM_CHAR})) {
        // Keeps presses only, since releases are passed on as well. The virtual key is in the high
        // half of mp2.
        if ((note.mp1 & KC_KEYUP) == 0) {
            keys.push_back(static_cast<USHORT>(note.mp2 >> 16));
        }
    }
    EXPECT_EQ(keys, (std::vector<USHORT>{VK_TAB, VK_ENTER}));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(field, WM_QUERYDLGCODE, nullptr, nullptr)), DLGC_ENTRYFIELD);
}

}  // namespace
