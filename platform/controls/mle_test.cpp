// The multi-line entry field through the messages the framework's class sends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/controls/clipboard.h"
#include "platform/display/headless.h"
#include "platform/pm.h"
#include "platform/wm/accessible.h"
#include "platform/wm/display_scale.h"
#include "tests/support/beep_recorder.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::platform;

// Each test gets a fresh field of 100 by 100 pels on the desktop and drives it through Send, so
// what is checked is the message contract and not the state inside.
class Mle : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        MessageQueueTest::SetUp();
        mle_ = WinCreateWindow(HWND_DESKTOP, WC_MLE, "", WS_VISIBLE, 0, 0, 100, 100, 0, HWND_TOP, 8,
                               nullptr, nullptr);
        ASSERT_NE(mle_, 0u);
    }
    void TearDown() override {
        // The tests that type give the field the focus, so the desktop takes it back before the
        // base class tears down the queue.
        WinSetFocus(HWND_DESKTOP, 0);
        MessageQueueTest::TearDown();
    }
    // Replies come back as unsigned numbers; a test that expects a signed value, such as a colour,
    // casts the result to LONG.
    ULONG Send(ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr) {
        return LONGFROMMR(WinSendMsg(mle_, msg, mp1, mp2));
    }
    // The framework's way in: delete all, import the text, reset the undo state.
    void Import(const std::string& text) {
        // The count of -1 becomes the largest ULONG, which reaches past the end of whatever text
        // is there.
        Send(MLM_DELETE, MPFROMLONG(0), MPFROMLONG(static_cast<ULONG>(-1)));
        // MLFIE_NOTRANS makes a line end a single "\n" both ways, so offsets in the field match
        // offsets in the std::string.
        Send(MLM_FORMAT, MPFROMLONG(MLFIE_NOTRANS));
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        // The field works with this buffer itself, so it has to live until the import is done.
        // Import and Export therefore each register their own before the transfer.
        Send(MLM_SETIMPORTEXPORT, buffer.data(), MPFROMLONG(static_cast<ULONG>(buffer.size())));
        IPT ipt = 0;
        // The count leaves out the terminator that the buffer holds. For an empty text it is 0,
        // and the field stays as the delete left it.
        Send(MLM_IMPORT, &ipt, MPFROMLONG(static_cast<ULONG>(text.size())));
        // Without this the delete and the import would count as undoable, and a test of MLM_UNDO
        // could not tell its own edits from the set-up.
        Send(MLM_RESETUNDO);
    }
    // And out: the length, then an export of all of it.
    std::string Export() {
        Send(MLM_FORMAT, MPFROMLONG(MLFIE_NOTRANS));
        const ULONG n = Send(MLM_QUERYTEXTLENGTH);
        // Filled with '#' so that an export that writes too little shows up in the compared string
        // instead of looking like a shorter text.
        std::vector<char> buffer(n + 1, '#');
        Send(MLM_SETIMPORTEXPORT, buffer.data(), MPFROMLONG(n + 1));
        IPT ipt = 0;
        ULONG count = n;
        // The export reports its result twice: the reply is the number of bytes written, and count
        // is reduced in place to what is left, which is 0 after a full export.
        EXPECT_EQ(Send(MLM_EXPORT, &ipt, &count), n);
        EXPECT_EQ(count, 0u);
        // The terminator is set by hand because the returned string is built from a char pointer
        // and ends at the first null.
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
    // Seven characters against a limit of five: the import keeps the part that fits, "12345", and
    // does not refuse the whole text.
    Import("1234567");
    EXPECT_EQ(Export(), "12345");
    // The anchor lies after the cursor here. The minimum and maximum come back sorted, 1 and 4,
    // while the anchor keeps its own side, 4.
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
    // An empty selection after the "b", so that typing adds to the text and replaces nothing.
    Send(MLM_SETSEL, MPFROMLONG(2), MPFROMLONG(2));
    WinSetFocus(HWND_DESKTOP, mle_);
    display.Type("c");
    display.Key(VK_ENTER);
    display.Key(VK_TAB);
    display.Type("d");
    QMSG qmsg;
    // The keys above are only scripted; they reach the field while this loop runs, which ends when
    // WinGetMsg returns FALSE. Checks on the text have to come after it.
    while (WinGetMsg(hab_, &qmsg, 0, 0, 0)) {
        WinDispatchMsg(hab_, &qmsg);
    }
    EXPECT_EQ(Export(), "abc\n\td");
    EXPECT_TRUE(Send(MLM_QUERYCHANGED));
    // One undo takes back the whole run of typing, "c", Enter, Tab and "d", and not just the last
    // key.
    ASSERT_TRUE(Send(MLM_UNDO));
    EXPECT_EQ(Export(), "ab");

    // The keys that follow must be dropped, while queries and exports go on working for a
    // read-only field.
    Send(MLM_SETREADONLY, MPFROMSHORT(TRUE));
    display.Type("zz");
    while (WinGetMsg(hab_, &qmsg, 0, 0, 0)) {
        WinDispatchMsg(hab_, &qmsg);
    }
    EXPECT_EQ(Export(), "ab");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mle_, WM_QUERYDLGCODE, nullptr, nullptr)), DLGC_MLE);
    char text[8];
    // The returned length is that of the text without its terminator, so "ab" gives 2 although
    // three bytes are written.
    EXPECT_EQ(WinQueryWindowText(mle_, sizeof text, text), 2);
}

}  // namespace

namespace {

// An empty clipboard pastes nothing and keeps the selection, by message and by key.
TEST_F(Mle, APasteWithNothingToInsertKeepsTheSelection) {
    Import("one\ntwo");
    pevrold::platform::testing::BeepRecorder beeps;
    SetClipboardText("");
    // "one" is selected, so a paste that wrongly replaced it with nothing would show as a lost
    // word.
    Send(MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(3));
    Send(MLM_PASTE);
    WinSetFocus(HWND_DESKTOP, mle_);
    // The same paste as Ctrl+V, sent straight to the window, so no message loop has to run.
    WinSendMsg(mle_, WM_CHAR, MPFROMSH2CH(KC_CHAR | KC_CTRL, 1, 0), MPFROM2SHORT('v', 0));
    EXPECT_EQ(Export(), "one\ntwo");
    EXPECT_EQ(Send(MLM_QUERYSEL, MPFROMLONG(MLFQS_MINSEL)), 0u);
    EXPECT_EQ(Send(MLM_QUERYSEL, MPFROMLONG(MLFQS_MAXSEL)), 3u);
    // One beep for each of the two refused pastes, the one by message and the one by key.
    EXPECT_EQ(beeps.Beeps().size(), 2u);

    // A paste with something to insert replaces the selection that survived: characters 0 to 3
    // give way to "1".
    SetClipboardText("1");
    Send(MLM_PASTE);
    EXPECT_EQ(Export(), "1\ntwo");
}

}  // namespace

namespace {

using pevrold::platform::HeadlessDisplay;

// Twenty lines "line 00" to "line 19": line i starts at 8 * i, and the text ends at 159.
std::string TwentyLines() {
    std::string text;
    for (int i = 0; i < 20; ++i) {
        text += (i > 0 ? "\nline " : "line ") + std::string(i < 10 ? "0" : "") + std::to_string(i);
    }
    return text;
}

// The height is measured from the font the window really uses, so the tests do not depend on one
// font. The box runs from the descender to the ascender and is as high for "X" as for other
// characters.
LONG LineHeightOf(HWND hwnd) {
    const HPS hps = WinGetPS(hwnd);
    POINTL box[TXTBOX_COUNT] = {};
    GpiQueryTextBox(hps, 1, "X", TXTBOX_COUNT, box);
    WinReleasePS(hps);
    return box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y;
}

// A field at the desktop's origin, 200 pels wide and five lines and a half high (no half line
// shows), the input given to it, and its points: rows of text from the top, and the vertical
// bar's points in pels down from its top.
struct Field {
    HeadlessDisplay& display;
    HWND hwnd;
    LONG line;
    LONG cy;

    // Window coordinates grow upwards, so rows are counted down from the top edge to the middle of
    // a line. With line = 16 and cy = 90, row 0 is at y = 81 and row 2 at y = 49.
    LONG Row(LONG row) const { return cy - 1 - row * line - line / 2; }
    void Key(USHORT vk, USHORT modifiers = 0) const { display.Key(vk, modifiers); }
    // The pointer is at row 2, since the wheel acts where the pointer is. An x of 192 puts it over
    // the vertical bar; negative notches scroll towards the end of the text.
    void Wheel(LONG notches, LONG x = 100) const { display.Wheel(x, Row(2), notches); }
    // 192 is the middle of a bar 16 pels wide at the right edge of a field of 200. Small values of
    // down hit the up arrow, and values near cy the down arrow.
    void ClickBar(LONG down) const { display.Click(192, cy - 1 - down); }
    // Takes at least one move, because the button is released at the last of them.
    void Drag(POINTL from, const std::vector<POINTL>& moves) const {
        display.MoveTo(from.x, from.y);
        display.Press(from.x, from.y);
        for (const POINTL& to : moves) {
            display.MoveTo(to.x, to.y);
        }
        display.Release(moves.back().x, moves.back().y);
    }
};

class MleView : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void TearDown() override {
        // A test that stops in the middle of a drag could leave the mouse captured, and the next
        // test would then get no pointer input of its own.
        WinSetCapture(HWND_DESKTOP, 0);
        WinSetFocus(HWND_DESKTOP, 0);
        MessageQueueTest::TearDown();
    }
    // The field with text, its selection and its top line set, and the focus.
    Field Make(ULONG style, const std::string& text, std::size_t anchor, std::size_t cursor,
               std::size_t top) {
        // The window is created with no size, because its height depends on the line height, which
        // can only be measured once the window exists.
        const HWND hwnd = WinCreateWindow(HWND_DESKTOP, WC_MLE, "", WS_VISIBLE | style, 0, 0, 0, 0,
                                          0, HWND_TOP, 8, nullptr, nullptr);
        const LONG line = LineHeightOf(hwnd);
        // The 2 covers the margin of one pel above and below the text. With line = 16 the field is
        // 90 high, the text area 88, and 88 / 16 leaves five whole lines.
        const LONG cy = 5 * line + line / 2 + 2;
        WinSetWindowPos(hwnd, 0, 0, 0, 200, cy, SWP_SIZE);
        // Room for the longest text used here, the 200 characters of the wrapping test, and set
        // before the text goes in.
        WinSendMsg(hwnd, MLM_SETTEXTLIMIT, MPFROMLONG(1000), nullptr);
        WinSetWindowText(hwnd, text.c_str());
        WinSendMsg(hwnd, MLM_SETSEL, MPFROMLONG(anchor), MPFROMLONG(cursor));
        WinSendMsg(hwnd, MLM_SETFIRSTCHAR,
                   WinSendMsg(hwnd, MLM_CHARFROMLINE, MPFROMLONG(top), nullptr), nullptr);
        WinSetFocus(HWND_DESKTOP, hwnd);
        return Field{display_, hwnd, line, cy};
    }
    static ULONG Query(HWND hwnd, ULONG msg, ULONG mp1 = 0) {
        return LONGFROMMR(WinSendMsg(hwnd, msg, MPFROMLONG(mp1), nullptr));
    }
    // The top line is asked for by way of the first character shown, so it also holds for a field
    // without a bar.
    static ULONG TopLine(HWND hwnd) {
        return Query(hwnd, MLM_LINEFROMCHAR, Query(hwnd, MLM_QUERYFIRSTCHAR));
    }

    HeadlessDisplay display_;
};

// Keys move the cursor and bring it into view; the wheel and the bar move the view and leave
// the cursor; a drag selects, scrolling past the edge; a double click selects a word.
TEST_F(MleView, KeysWheelBarsAndPointerMoveTheCursorAndTheView) {
    using Input = std::function<void(const Field&)>;
    // The starting state, the input, and the state wanted afterwards. Anchor and cursor are
    // offsets into the text, top is a line number, and equal anchor and cursor mean that nothing
    // is selected.
    struct Case {
        const char* name;
        ULONG style;
        const char* text;  // nullptr: the twenty lines
        std::size_t anchor, cursor, top;
        Input input;
        std::size_t wantAnchor, wantCursor, wantTop;
    };
    const ULONG bar = MLS_VSCROLL;
    const Case cases[] = {
        {"Down", 0, nullptr, 0, 0, 0, [](auto& f) { f.Key(VK_DOWN); }, 8, 8, 0},
        {"Down past the view scrolls a line", 0, nullptr, 35, 35, 0,
         [](auto& f) { f.Key(VK_DOWN); }, 43, 43, 1},
        {"Up on the first line stays", 0, nullptr, 3, 3, 0, [](auto& f) { f.Key(VK_UP); }, 3, 3,
         0},
        {"Down on the last line stays", 0, nullptr, 155, 155, 15,
         [](auto& f) { f.Key(VK_DOWN); }, 155, 155, 15},
        {"Up and Down keep the column across a short line", 0, "abcdef\nab\nabcdef", 5, 5, 0,
         [](auto& f) {
             // The first Down lands at 9, the end of "ab", which has no fifth column. The second
             // still aims for the old column and reaches 10 + 5 = 15.
             f.Key(VK_DOWN);
             f.Key(VK_DOWN);
         },
         15, 15, 0},
        {"Left and Right stop at the ends", 0, nullptr, 0, 0, 0,
         [](auto& f) {
             // Left at 0 and Right at 159 must both do nothing; the jump between them takes the
             // cursor from one end to the other.
             f.Key(VK_LEFT);
             f.Key(VK_END, KC_CTRL);
             f.Key(VK_RIGHT);
         },
         159, 159, 15},
        {"Home and End go to the ends of the line", 0, nullptr, 10, 10, 0,
         [](auto& f) { f.Key(VK_END); }, 15, 15, 0},
        {"Home", 0, nullptr, 12, 12, 0, [](auto& f) { f.Key(VK_HOME); }, 8, 8, 0},
        {"Ctrl+End goes to the end of the text", 0, nullptr, 0, 0, 0,
         [](auto& f) { f.Key(VK_END, KC_CTRL); }, 159, 159, 15},
        {"Ctrl+Home goes to its start", 0, nullptr, 159, 159, 15,
         [](auto& f) { f.Key(VK_HOME, KC_CTRL); }, 0, 0, 0},
        {"Page Down moves the view and the cursor a page", 0, nullptr, 2, 2, 0,
         [](auto& f) { f.Key(VK_PAGEDOWN); }, 42, 42, 5},
        {"Page Down on the last page goes as far as the text", 0, nullptr, 136, 136, 15,
         [](auto& f) { f.Key(VK_PAGEDOWN); }, 152, 152, 15},
        {"Page Up", 0, nullptr, 96, 96, 10, [](auto& f) { f.Key(VK_PAGEUP); }, 56, 56, 5},
        {"Shift extends the selection", 0, nullptr, 0, 0, 0,
         [](auto& f) {
             f.Key(VK_DOWN, KC_SHIFT);
             f.Key(VK_DOWN, KC_SHIFT);
             f.Key(VK_RIGHT, KC_SHIFT);
         },
         0, 17, 0},
        {"Shift+Page Down", 0, nullptr, 0, 0, 0, [](auto& f) { f.Key(VK_PAGEDOWN, KC_SHIFT); },
         0, 40, 5},
        {"Shift+Ctrl+End", 0, nullptr, 8, 8, 0, [](auto& f) { f.Key(VK_END, KC_SHIFT | KC_CTRL); },
         8, 159, 15},
        {"A move without Shift ends the selection", 0, nullptr, 0, 16, 0,
         [](auto& f) { f.Key(VK_DOWN); }, 24, 24, 0},
        {"A notch of the wheel scrolls three lines, the cursor stays", 0, nullptr, 0, 4, 0,
         [](auto& f) { f.Wheel(-1); }, 0, 4, 3},
        {"The wheel up", 0, nullptr, 0, 0, 6, [](auto& f) { f.Wheel(1); }, 0, 0, 3},
        {"The wheel stops at the last page", 0, nullptr, 0, 0, 14, [](auto& f) { f.Wheel(-1); },
         0, 0, 15},
        {"A key brings the cursor scrolled away back into view", 0, nullptr, 0, 0, 0,
         [](auto& f) {
             f.Wheel(-2);
             f.Key(VK_DOWN);
         },
         8, 8, 1},
        {"The bar's down arrow scrolls a line", bar, nullptr, 0, 0, 0,
         [](auto& f) { f.ClickBar(f.cy - 5); }, 0, 0, 1},
        {"The bar's up arrow at the top stays", bar, nullptr, 0, 0, 0,
         [](auto& f) { f.ClickBar(5); }, 0, 0, 0},
        {"The track below the thumb scrolls a page", bar, nullptr, 0, 0, 0,
         [](auto& f) { f.ClickBar(f.cy - 20); }, 0, 0, 5},
        {"The thumb dragged to the bottom", bar, nullptr, 0, 0, 0,
         [](auto& f) { f.Drag({192, f.cy - 21}, {{192, 10}, {192, 20}}); }, 0, 0, 15},
        {"The wheel over the bar", bar, nullptr, 0, 0, 0, [](auto& f) { f.Wheel(-1, 192); }, 0,
         0, 3},
        {"A drag selects", 0, nullptr, 0, 0, 0,
         [](auto& f) { f.Drag({3, f.Row(1)}, {{60, f.Row(2)}, {3, f.Row(3)}}); }, 8, 24, 0},
        {"A drag below the lines scrolls them", 0, nullptr, 0, 0, 0,
         [](auto& f) { f.Drag({3, f.Row(0)}, {{3, -10}, {3, -11}, {3, -12}}); }, 0, 56, 3},
        {"A double click selects a word", 0, nullptr, 0, 0, 0,
         [](auto& f) {
             f.display.Click(8, f.Row(2));
             f.display.Click(8, f.Row(2));
         },
         16, 20, 0},
        {"A double click on a blank selects the blanks", 0, "one   two", 0, 0, 0,
         [](auto& f) {
             // The x grows with the line height, so the click still falls among the three blanks,
             // offsets 3 to 6, when the font is larger.
             f.display.Click(f.line * 2, f.Row(0));
             f.display.Click(f.line * 2, f.Row(0));
         },
         3, 6, 0},
    };
    for (const Case& c : cases) {
        const Field field =
            Make(c.style, c.text != nullptr ? c.text : TwentyLines(), c.anchor, c.cursor, c.top);
        // This only scripts the input. It is delivered by RunUntilQuit, so nothing may be checked
        // between the two.
        c.input(field);
        RunUntilQuit();
        EXPECT_EQ(Query(field.hwnd, MLM_QUERYSEL, MLFQS_ANCHORSEL), c.wantAnchor) << c.name;
        EXPECT_EQ(Query(field.hwnd, MLM_QUERYSEL, MLFQS_CURSORSEL), c.wantCursor) << c.name;
        EXPECT_EQ(TopLine(field.hwnd), c.wantTop) << c.name;
        // Only the cases with MLS_VSCROLL have this bar. Its position has to agree with the view
        // however the view was moved.
        if (const HWND vertical = WinWindowFromID(field.hwnd, FID_VERTSCROLL)) {
            EXPECT_EQ(Query(vertical, SBM_QUERYPOS), c.wantTop) << c.name << ": the bar";
        }
        // Selecting and dragging the thumb capture the mouse, and the release of the button must
        // give it back.
        EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u) << c.name;
        WinDestroyWindow(field.hwnd);
    }
}

// The bars the style asks for are scroll bars (class "#8") inside the field, owned by it, along
// its right and bottom edges inside the border, and they follow its size.
TEST_F(MleView, ScrollBarsAreChildrenWhereTheStyleAsksForThem) {
    // A bar's position within the field, measured from the field's bottom left corner.
    struct Place {
        LONG x, y, cx, cy;
        bool operator==(const Place&) const = default;
    };
    struct Case {
        const char* name;
        ULONG style;
        std::optional<Place> vertical;
        std::optional<Place> horizontal;
    };
    // For a field of 200 by 100 and bars of 16, the vertical bar starts at 200 - 16 = 184. With
    // both bars it stands on the horizontal one and is 84 high; a border of 2 moves it to 182 and
    // 18 and leaves 98 - 18 = 80.
    const Case cases[] = {
        {"none", MLS_WORDWRAP, std::nullopt, std::nullopt},
        {"vertical", MLS_VSCROLL, Place{184, 0, 16, 100}, std::nullopt},
        {"horizontal", MLS_HSCROLL, std::nullopt, Place{0, 0, 200, 16}},
        {"both", MLS_VSCROLL | MLS_HSCROLL, Place{184, 16, 16, 84}, Place{0, 0, 184, 16}},
        {"both inside the border", MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL, Place{182, 18, 16, 80},
         Place{2, 2, 180, 16}},
    };
    // Yields nullopt for a bar that does not exist, so that a missing bar and a misplaced one
    // compare differently. Class and owner are checked on the way.
    auto placeOf = [](HWND field, USHORT id) -> std::optional<Place> {
        const HWND bar = WinWindowFromID(field, id);
        if (bar == 0) {
            return std::nullopt;
        }
        char name[8] = {};
        WinQueryClassName(bar, sizeof name, name);
        EXPECT_STREQ(name, "#8");
        EXPECT_EQ(WinQueryWindow(bar, QW_OWNER), field);
        SWP swp{};
        WinQueryWindowPos(bar, &swp);
        return Place{swp.x, swp.y, swp.cx, swp.cy};
    };
    for (const Case& c : cases) {
        const HWND field = WinCreateWindow(HWND_DESKTOP, WC_MLE, "", WS_VISIBLE | c.style, 0, 0,
                                           200, 100, 0, HWND_TOP, 8, nullptr, nullptr);
        EXPECT_EQ(placeOf(field, FID_VERTSCROLL), c.vertical) << c.name;
        EXPECT_EQ(placeOf(field, FID_HORZSCROLL), c.horizontal) << c.name;
        WinDestroyWindow(field);
    }
    const HWND field = WinCreateWindow(HWND_DESKTOP, WC_MLE, "", WS_VISIBLE | MLS_VSCROLL, 0, 0,
                                       200, 100, 0, HWND_TOP, 8, nullptr, nullptr);
    WinSetWindowPos(field, 0, 0, 0, 300, 150, SWP_SIZE);
    EXPECT_EQ(placeOf(field, FID_VERTSCROLL), (Place{284, 0, 16, 150}));
    // The desktop's scale doubled while it is shown and back: the bar keeps the system's width
    // along the field's edge.
    pevrold::platform::wm::ChangeDisplayScale(2.0);
    // Field and bar are both doubled: 600 by 300 with a bar of 32, which starts at 600 - 32 = 568.
    EXPECT_EQ(placeOf(field, FID_VERTSCROLL), (Place{568, 0, 32, 300}));
    pevrold::platform::wm::ChangeDisplayScale(1.0);
    EXPECT_EQ(placeOf(field, FID_VERTSCROLL), (Place{284, 0, 16, 150}));
    WinDestroyWindow(field);
}

// A line longer than the field scrolls sideways to show the cursor, with a bar for MLS_HSCROLL
// and without one; MLS_WORDWRAP breaks it at blanks instead, into more lines where the vertical
// bar takes its width from the text.
TEST_F(MleView, LongLinesScrollSidewaysOrWrap) {
    const std::string longLine(100, 'x');
    // The 0 is spelled as a ULONG because the elements of a braced list in a range loop must have
    // one type.
    for (const ULONG style : {ULONG{0}, MLS_HSCROLL}) {
        const Field field = Make(style, longLine, 0, 0, 0);
        field.Key(VK_END);
        // The checks are queued between End and Home, since after the run Home would already have
        // scrolled the line back.
        display_.Do([&] {
            EXPECT_GT(Query(field.hwnd, MLM_QUERYFIRSTCHAR), 10u) << style;
            if (const HWND bar = WinWindowFromID(field.hwnd, FID_HORZSCROLL)) {
                // The reply packs the range with its last position in the high word, which is
                // where the bar must stand when the end of the line shows.
                const ULONG range = Query(bar, SBM_QUERYRANGE);
                EXPECT_GT(range >> 16, 0u);
                EXPECT_EQ(Query(bar, SBM_QUERYPOS), range >> 16) << "scrolled to the end";
            }
        });
        field.Key(VK_HOME);
        RunUntilQuit();
        EXPECT_EQ(Query(field.hwnd, MLM_QUERYFIRSTCHAR), 0u) << style;
        EXPECT_EQ(Query(field.hwnd, MLM_QUERYSEL, MLFQS_CURSORSEL), 0u) << style;
        WinDestroyWindow(field.hwnd);
    }
    std::string words;
    for (int i = 0; i < 40; ++i) {
        words += "word ";
    }
    ULONG lines[2] = {};
    for (const ULONG style : {MLS_WORDWRAP, MLS_WORDWRAP | MLS_VSCROLL}) {
        const Field field = Make(style, words, 0, 0, 0);
        field.Key(VK_END);
        RunUntilQuit();
        EXPECT_EQ(Query(field.hwnd, MLM_QUERYFIRSTCHAR), 0u) << "no sideways scroll";
        // End stops at the end of the first line on the screen, before the blank it broke at.
        const ULONG second = Query(field.hwnd, MLM_CHARFROMLINE, 1);
        // The blank that a line breaks at belongs to neither line, so the end of the first line is
        // one before the start of the second.
        EXPECT_EQ(Query(field.hwnd, MLM_QUERYSEL, MLFQS_CURSORSEL), second - 1);
        EXPECT_EQ(words[second - 1], ' ');
        // 199 is the last of the 200 characters, so the number of its line plus one is the count
        // of lines.
        lines[(style & MLS_VSCROLL) ? 1 : 0] = Query(field.hwnd, MLM_LINEFROMCHAR, 199) + 1;
        WinDestroyWindow(field.hwnd);
    }
    EXPECT_GT(lines[0], 1u);
    EXPECT_GT(lines[1], lines[0]);
}

// An arrow of the bar held down scrolls again and again while the pointer stays on it.
TEST_F(MleView, AnArrowHeldDownKeepsScrolling) {
    const Field field = Make(MLS_VSCROLL, TwentyLines(), 0, 0, 0);
    display_.MoveTo(192, 3);
    display_.Press(192, 3);
    // Long enough for the first repeat and several more, so a single scroll at the press cannot
    // pass for repeating.
    display_.Pause(std::chrono::milliseconds(700));
    display_.Release(192, 3);
    RunUntilQuit();
    // At the press, after 200 ms and then every 50 ms: as far as the last page well before.
    EXPECT_GE(TopLine(field.hwnd), 3u);
    EXPECT_EQ(Query(field.hwnd, MLM_QUERYSEL, MLFQS_CURSORSEL), 0u);
    WinDestroyWindow(field.hwnd);
}

// With nothing selected, copying and cutting leave the clipboard as it was, by key and by
// message; a selection is copied by Ctrl+Insert as by Ctrl+C.
TEST_F(Mle, CopyingNothingLeavesTheClipboard) {
    Import("one two");
    Send(MLM_SETSEL, MPFROMLONG(3), MPFROMLONG(3));
    HeadlessDisplay display;  // its clipboard is the host's
    // Set only now that the display exists, because the keys below act on its clipboard.
    SetClipboardText("kept");
    WinSetFocus(HWND_DESKTOP, mle_);
    display.Type("c", KC_CTRL);
    display.Key(VK_INSERT, KC_CTRL);
    display.Type("x", KC_CTRL);
    display.Key(VK_DELETE, KC_SHIFT);
    // Runs after the four keys have been handled, so the clipboard is checked once for the keys
    // and the messages together.
    display.Do([&] {
        Send(MLM_COPY);
        Send(MLM_CUT);
        EXPECT_EQ(ClipboardText(), "kept");
        EXPECT_EQ(Export(), "one two");
        // Selects "two" for the Ctrl+Insert scripted next, which shows that the key does copy when
        // there is something to copy.
        Send(MLM_SETSEL, MPFROMLONG(4), MPFROMLONG(7));
    });
    display.Key(VK_INSERT, KC_CTRL);
    RunUntilQuit();
    EXPECT_EQ(ClipboardText(), "two");
    EXPECT_EQ(Export(), "one two");
}

// The hook receives nothing but the notice, so the list has to be reachable without a context. It
// outlives a test and is cleared before use.
std::vector<pevrold::platform::AccessNotice>& Heard() {
    static std::vector<pevrold::platform::AccessNotice> heard;
    return heard;
}

void Hear(const pevrold::platform::AccessNotice& notice) {
    Heard().push_back(notice);
}

// A listener hears each move of the cursor, then a change of the selection, whichever key, click
// or message made it; scrolling alone moves neither.
TEST_F(MleView, ScreenReadersHearTheCursorAndTheSelectionMove) {
    using pevrold::platform::AccessEvent;
    const Field field = Make(0, TwentyLines(), 0, 0, 0);
    Heard().clear();
    // Installed as a scripted step, so the building of the field in Make is not heard.
    display_.Do([] { pevrold::platform::SetAccessHook(Hear); });
    field.Key(VK_RIGHT);
    field.Key(VK_RIGHT, KC_SHIFT);
    field.Key(VK_LEFT, KC_SHIFT);
    field.Key(VK_LEFT);
    field.Wheel(-1);
    field.Key(VK_DOWN);
    field.Key(VK_END, KC_CTRL);
    field.Key(VK_PAGEUP, KC_SHIFT);
    field.display.Click(3, field.Row(0));
    display_.Do([&] {
        WinSendMsg(field.hwnd, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(4));
        // Taken out in the same step as the last message, so later windows and tests do not add to
        // the list.
        pevrold::platform::SetAccessHook(nullptr);
    });
    RunUntilQuit();
    struct Expected {
        AccessEvent event;
        LONG position;
    };
    const std::vector<Expected> expected = {
        // Right, then Shift+Right selects one character and Shift+Left leaves none selected.
        {AccessEvent::CaretMoved, 1},
        {AccessEvent::CaretMoved, 2},
        {AccessEvent::SelectionChanged, 2},
        {AccessEvent::CaretMoved, 1},
        {AccessEvent::SelectionChanged, 1},
        {AccessEvent::CaretMoved, 0},
        // The wheel is not heard; Down after it is.
        {AccessEvent::CaretMoved, 8},
        {AccessEvent::CaretMoved, 159},
        {AccessEvent::CaretMoved, 119},
        {AccessEvent::SelectionChanged, 119},
        {AccessEvent::CaretMoved, 80},
        {AccessEvent::SelectionChanged, 80},
        {AccessEvent::CaretMoved, 4},
        {AccessEvent::SelectionChanged, 4},
    };
    std::vector<Expected> heard;
    for (const auto& notice : Heard()) {
        // Other windows and other kinds of notice may be heard too; only this field's moves are
        // compared.
        if (notice.hwnd == field.hwnd && (notice.event == AccessEvent::CaretMoved ||
                                          notice.event == AccessEvent::SelectionChanged)) {
            heard.push_back({notice.event, notice.position});
        }
    }
    // An ASSERT, because the loop below indexes both lists by the same number.
    ASSERT_EQ(heard.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(heard[i].event, expected[i].event) << i;
        EXPECT_EQ(heard[i].position, expected[i].position) << i;
    }
    WinDestroyWindow(field.hwnd);
}

}  // namespace
