// List boxes and scroll bars through their messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/pm.h"
#include "tests/support/message_log.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::platform;
using pevrold::platform::testing::MessageLog;

// The log is a global because a window procedure is a plain function and cannot reach the fixture.
// The tests share it, so SetUp empties it, and a test clears it again before counting the messages
// of one step.
MessageLog gOwner;

// Records the notifications and scroll requests that controls send to their owner and answers them
// with zero. Other messages get default handling and leave no trace in the log.
MRESULT ListOwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL || msg == WM_VSCROLL || msg == WM_HSCROLL) {
        gOwner.Add(hwnd, msg, mp1, mp2);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Gives each test a visible owner window whose procedure logs into gOwner, with helpers to create
// controls in it and to send them messages with 16-bit arguments and replies.
class Lists : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        // The base set-up has to come first, since registering the class needs hab_.
        MessageQueueTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, "ListOwner", ListOwnerProc, 0, 0));
        owner_ = WinCreateWindow(HWND_DESKTOP, "ListOwner", "", WS_VISIBLE, 0, 0, 300, 300, 0,
                                 HWND_TOP, 0, nullptr, nullptr);
        // Cleared last, so that a test starts with an empty log whatever creating the owner
        // recorded.
        gOwner.Clear();
    }
    void TearDown() override {
        // Focus is taken away from the controls before the base class tears down.
        WinSetFocus(HWND_DESKTOP, 0);
        MessageQueueTest::TearDown();
    }
    // The control gets owner_ both as parent and as owner; the second is what brings its
    // notifications to ListOwnerProc.
    HWND Make(PCSZ cls, ULONG style) {
        return WinCreateWindow(owner_, cls, "", style | WS_VISIBLE, 0, 0, 100, 100, owner_,
                               HWND_TOP, 7, nullptr, nullptr);
    }
    // Keeps the low 16 bits of the reply as a signed number, so 0xFFFF comes back as -1 and
    // compares equal to negative results such as LIT_NONE. Replies that need all 32 bits, such as
    // handles and ranges, are read with LONGFROMMR instead.
    static SHORT Send(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2 = nullptr) {
        return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(hwnd, msg, mp1, mp2)));
    }
    // Passes a signed index or a special LIT_ value as its 16-bit pattern: -7 becomes 0xFFF9.
    static MPARAM Index(SHORT index) { return MPFROMSHORT(static_cast<USHORT>(index)); }
    // Reads the list back in order. Each text has room for 31 characters and the terminator, so
    // longer test items would come back cut.
    std::vector<std::string> Texts(HWND list) {
        std::vector<std::string> texts;
        const SHORT count = Send(list, LM_QUERYITEMCOUNT, nullptr);
        for (SHORT i = 0; i < count; ++i) {
            char text[32];
            Send(list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof text), text);
            texts.push_back(text);
        }
        return texts;
    }

    HWND owner_ = 0;
};

TEST_F(Lists, ItemsInsertedSortedAndAtPositions) {
    const HWND list = Make(WC_LISTBOX, 0);
    EXPECT_EQ(Send(list, LM_INSERTITEM, Index(LIT_SORTASCENDING), const_cast<char*>("pear")), 0);
    // Sorted insertion replies with the place found: "apple" goes in front of "pear" and also
    // reports 0, which moves "pear" to 1.
    EXPECT_EQ(Send(list, LM_INSERTITEM, Index(LIT_SORTASCENDING), const_cast<char*>("apple")), 0);
    EXPECT_EQ(Send(list, LM_INSERTITEM, Index(LIT_END), const_cast<char*>("fig")), 2);
    // Inserting at 1 pushes "pear" to 2 and "fig" to 3.
    EXPECT_EQ(Send(list, LM_INSERTITEM, Index(1), const_cast<char*>("kiwi")), 1);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"apple", "kiwi", "pear", "fig"}));

    // Any index: out of range gives LIT_ERROR or the failure result.
    EXPECT_EQ(Send(list, LM_INSERTITEM, Index(9), const_cast<char*>("x")), LIT_ERROR);
    EXPECT_EQ(Send(list, LM_DELETEITEM, Index(9)), LIT_ERROR);
    EXPECT_EQ(Send(list, LM_DELETEITEM, Index(-7)), LIT_ERROR);
    EXPECT_EQ(Send(list, LM_QUERYITEMTEXTLENGTH, Index(4)), LIT_ERROR);
    EXPECT_EQ(Send(list, LM_SETITEMTEXT, Index(4), const_cast<char*>("x")), FALSE);
    // A handle is a full 32-bit value, so a bad index is reported as 0 here and not as LIT_ERROR.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMHANDLE, Index(-1), nullptr)), 0u);
    char buffer[4] = "zz";
    EXPECT_EQ(Send(list, LM_QUERYITEMTEXT, MPFROM2SHORT(30, 4), buffer), 0);

    EXPECT_EQ(Send(list, LM_QUERYITEMTEXTLENGTH, Index(1)), 4);
    char cut[4];
    // The second half of mp1 is the buffer's size with the terminator: four bytes take three
    // characters of "pear", and the reply counts only those three.
    EXPECT_EQ(Send(list, LM_QUERYITEMTEXT, MPFROM2SHORT(2, sizeof cut), cut), 3);
    EXPECT_STREQ(cut, "pea");
    ASSERT_TRUE(WinSendMsg(list, LM_SETITEMHANDLE, Index(3), MPFROMLONG(0xCAFE)));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMHANDLE, Index(3), nullptr)), 0xCAFEu);
    // A prefix search ignores case unless told otherwise, so "KI" finds "kiwi" at 1; with
    // LSS_CASESENSITIVE the same search finds nothing.
    EXPECT_EQ(Send(list, LM_SEARCHSTRING, MPFROM2SHORT(LSS_PREFIX, static_cast<USHORT>(LIT_FIRST)),
                   const_cast<char*>("KI")),
              1);
    EXPECT_EQ(Send(list, LM_SEARCHSTRING,
                   MPFROM2SHORT(LSS_PREFIX | LSS_CASESENSITIVE, static_cast<USHORT>(LIT_FIRST)),
                   const_cast<char*>("KI")),
              LIT_NONE);
    EXPECT_EQ(Send(list, LM_DELETEITEM, Index(0)), 3);  // items left
    EXPECT_TRUE(WinSendMsg(list, LM_DELETEALL, nullptr, nullptr));
    EXPECT_EQ(Send(list, LM_QUERYITEMCOUNT, nullptr), 0);
}

TEST_F(Lists, SelectionSingleAndMultiple) {
    for (ULONG style : {ULONG{0}, LS_MULTIPLESEL}) {
        SCOPED_TRACE(style);
        const HWND list = Make(WC_LISTBOX, style);
        for (const char* text : {"a", "b", "c", "d"}) {
            Send(list, LM_INSERTITEM, Index(LIT_END), const_cast<char*>(text));
        }
        // A filled list starts with nothing selected, in either style.
        EXPECT_EQ(Send(list, LM_QUERYSELECTION, Index(LIT_FIRST)), LIT_NONE);
        gOwner.Clear();
        ASSERT_TRUE(WinSendMsg(list, LM_SELECTITEM, Index(1), MPFROMSHORT(TRUE)));
        ASSERT_TRUE(WinSendMsg(list, LM_SELECTITEM, Index(3), MPFROMSHORT(TRUE)));
        EXPECT_EQ(gOwner.Only({WM_CONTROL}).size(), 2u);  // LN_SELECT each time
        std::vector<SHORT> selected;
        // Each query continues after the item found last. The walk ends only if the list answers
        // LIT_NONE after its last selected item, in the single style too.
        for (SHORT at = Send(list, LM_QUERYSELECTION, Index(LIT_FIRST)); at != LIT_NONE;
             at = Send(list, LM_QUERYSELECTION, Index(at))) {
            selected.push_back(at);
        }
        // In a single-selection list choosing 3 drops 1; a multiple-selection list keeps both. The
        // owner hears of two selections either way, so the dropped one brings no message of its
        // own.
        const std::vector<SHORT> expected =
            style ? std::vector<SHORT>{1, 3} : std::vector<SHORT>{3};
        EXPECT_EQ(selected, expected);
        EXPECT_FALSE(WinSendMsg(list, LM_SELECTITEM, Index(8), MPFROMSHORT(TRUE)));
        // Deselecting LIT_NONE clears the whole selection, both items in the multiple style.
        ASSERT_TRUE(WinSendMsg(list, LM_SELECTITEM, Index(LIT_NONE), MPFROMSHORT(FALSE)));
        EXPECT_EQ(Send(list, LM_QUERYSELECTION, Index(LIT_FIRST)), LIT_NONE);
        WinDestroyWindow(list);
    }
}

TEST_F(Lists, KeysMoveTheSelection) {
    HeadlessDisplay display;
    const HWND list = Make(WC_LISTBOX, 0);
    for (const char* text : {"a", "b", "c"}) {
        Send(list, LM_INSERTITEM, Index(LIT_END), const_cast<char*>(text));
    }
    WinSetFocus(HWND_DESKTOP, list);
    display.Key(VK_DOWN);
    display.Key(VK_DOWN);
    display.Key(VK_DOWN);  // stays on the last
    // The check takes its turn between the keys: it has to see 2 before Home moves the selection
    // to 0.
    display.Do([&] { EXPECT_EQ(Send(list, LM_QUERYSELECTION, Index(LIT_FIRST)), 2); });
    display.Key(VK_HOME);
    display.Key(VK_ENTER);
    RunUntilQuit();
    EXPECT_EQ(Send(list, LM_QUERYSELECTION, Index(LIT_FIRST)), 0);
    const auto notes = gOwner.Only({WM_CONTROL});
    ASSERT_FALSE(notes.empty());
    // The notification code is the upper half of mp1. Only the last one matters here, since moving
    // the selection may notify the owner as well.
    EXPECT_EQ(notes.back().mp1 >> 16, LN_ENTER);
}

TEST_F(Lists, ScrollBarsKeepTheirPositionInRange) {
    const HWND bar = Make(WC_SCROLLBAR, SBS_VERT);
    // mp1 is the position and mp2 the first and last value, here 5 in a range of 1 to 10.
    ASSERT_TRUE(WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(5), MPFROM2SHORT(1, 10)));
    EXPECT_EQ(Send(bar, SBM_QUERYPOS, nullptr), 5);
    // The range comes back packed, with the last value 10 in the upper half and the first value 1
    // in the lower.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(bar, SBM_QUERYRANGE, nullptr, nullptr)), 0x000A0001u);
    // Positions outside the range are moved to the nearer end: 50 becomes 10, and -3 becomes 1.
    WinSendMsg(bar, SBM_SETPOS, MPFROMSHORT(50), nullptr);
    EXPECT_EQ(Send(bar, SBM_QUERYPOS, nullptr), 10);
    WinSendMsg(bar, SBM_SETPOS, Index(-3), nullptr);
    EXPECT_EQ(Send(bar, SBM_QUERYPOS, nullptr), 1);

    // Keys ask the owner to scroll; the bar itself stays until the owner moves it.
    WinSendMsg(bar, WM_CHAR, MPFROMSHORT(KC_VIRTUALKEY), MPFROM2SHORT(0, VK_DOWN));
    const auto asks = gOwner.Only({WM_VSCROLL});
    // One key press makes two messages, the step and the end of scrolling. The log was not cleared
    // after the SBM_SETPOS calls, so the count also shows that they ask the owner for nothing.
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[0].mp2 >> 16, SB_LINEDOWN);
    EXPECT_EQ(asks[1].mp2 >> 16, SB_ENDSCROLL);
    EXPECT_EQ(Send(bar, SBM_QUERYPOS, nullptr), 1);
}

}  // namespace

namespace {

using namespace pevrold::platform;

TEST_F(Lists, CombinationBoxesJoinTheirListAndField) {
    const HWND combo = WinCreateWindow(owner_, WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VISIBLE, 0, 0,
                                       100, 80, owner_, HWND_TOP, 9, nullptr, nullptr);
    ASSERT_NE(combo, 0u);
    for (const char* text : {"Normal", "Student", "Chi"}) {
        // The list messages go to the combination box itself, which answers them for its list.
        Send(combo, LM_INSERTITEM, Index(LIT_END), const_cast<char*>(text));
    }
    EXPECT_EQ(Send(combo, LM_QUERYITEMCOUNT, nullptr), 3);
    EXPECT_FALSE(WinSendMsg(combo, CBM_ISLISTSHOWING, nullptr, nullptr));
    WinSendMsg(combo, CBM_SHOWLIST, MPFROMSHORT(TRUE), nullptr);
    EXPECT_TRUE(WinSendMsg(combo, CBM_ISLISTSHOWING, nullptr, nullptr));

    // Leaves only what the selection below causes, since the codes are compared as a complete
    // sequence.
    gOwner.Clear();
    ASSERT_TRUE(WinSendMsg(combo, LM_SELECTITEM, Index(1), MPFROMSHORT(TRUE)));
    char text[16];
    // The window text of the box is the text of its field, so selecting an item must have copied
    // "Student" there.
    WinQueryWindowText(combo, sizeof text, text);
    EXPECT_STREQ(text, "Student");
    std::vector<ULONG> codes;
    for (const auto& note : gOwner.Only({WM_CONTROL})) {
        codes.push_back(note.mp1 >> 16);
    }
    // The order counts: the field's change is reported before the list's selection.
    EXPECT_EQ(codes, (std::vector<ULONG>{CBN_EFCHANGE, CBN_LBSELECT}));

    // A drop-down list takes no typing into its field.
    HeadlessDisplay display;
    WinSetFocus(HWND_DESKTOP, combo);
    display.Type("x");
    RunUntilQuit();
    WinQueryWindowText(combo, sizeof text, text);
    EXPECT_STREQ(text, "Student");
}

}  // namespace
