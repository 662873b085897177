/*
 * Checks dialog-style key handling on a frame's client window and the counter that limits nested
 * event handling. Keys are given to HandleDialogKeys directly, where the return value, focus,
 * posted commands and check marks are compared, and are also played as typed input while the frame
 * runs. The nesting tests call CheckEventNesting by hand and then from a notification handler that
 * triggers itself. Both rely on one shared depth, so entries and exits have to balance within a
 * test.
 */
#include "gui/controls/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/app/application.h"
#include "gui/app/framework.h"
#include "gui/app/window_descriptor.h"
#include "tests/support/test_dialogs.h"

namespace pevrold::gui::testing {
namespace {

using GuiKeyboard = GuiTest;

USHORT Check(HWND button) {
    return SHORT1FROMMR(WinSendMsg(button, BM_QUERYCHECK, nullptr, nullptr));
}

// One key given to HandleDialogKeys on the frame's client, with the focus on a control first.
TEST_F(GuiKeyboard, DialogKeysOnTheClient) {
    // No flag marks a key going down; it is the lack of KC_KEYUP that HandleDialogKeys reads as a
    // press.
    constexpr USHORT kDown = 0;
    constexpr USHORT kUp = KC_KEYUP | KC_PREVDOWN;
    struct {
        const char* what;
        ULONG focus;  // before
        USHORT flags;
        UCHAR ch;
        USHORT vk;
        LONG result;
        ULONG focusAfter;
        std::vector<USHORT> commands;  // posted to the client
        // 0 in either field means that nothing is checked for it, which is why the rows about
        // moving the focus alone can leave both out.
        ULONG checked = 0;             // a button checked afterwards, and one not
        ULONG unchecked = 0;
    } const cases[] = {
        {"Tab", kName, KC_VIRTUALKEY | kDown, 0, VK_TAB, 1, kCheckOne, {}},
        {"Tab on the last item", kOk, KC_VIRTUALKEY, 0, VK_TAB, 1, kName, {}},
        {"Shift+Tab", kName, KC_VIRTUALKEY | KC_SHIFT, 0, VK_BACKTAB, 1, kOk, {}},
        {"Shift+Tab in the middle", kRadioOne, KC_VIRTUALKEY, 0, VK_BACKTAB, 1, kCheckTwo, {}},
        {"Tab released", kName, KC_VIRTUALKEY | kUp, 0, VK_TAB, 1, kName, {}},
        {"Down onto a radio button",
         kRadioOne,
         KC_VIRTUALKEY,
         0,
         VK_DOWN,
         1,
         kRadioTwo,
         {},
         kRadioTwo,
         kRadioOne},
        {"Right onto a radio button",
         kRadioOne,
         KC_VIRTUALKEY,
         0,
         VK_RIGHT,
         1,
         kRadioTwo,
         {},
         kRadioTwo},
        {"Up onto a radio button",
         kRadioTwo,
         KC_VIRTUALKEY,
         0,
         VK_UP,
         1,
         kRadioOne,
         {},
         kRadioOne,
         kRadioTwo},
        {"Left around the group",
         kRadioOne,
         KC_VIRTUALKEY,
         0,
         VK_LEFT,
         1,
         kRadioTwo,
         {},
         kRadioTwo},
        {"Down onto a check box",
         kCheckOne,
         KC_VIRTUALKEY,
         0,
         VK_DOWN,
         1,
         kCheckTwo,
         {},
         0,
         kCheckTwo},
        {"Down released",
         kRadioOne,
         KC_VIRTUALKEY | kUp,
         0,
         VK_DOWN,
         1,
         kRadioOne,
         {},
         0,
         kRadioTwo},
        {"a mnemonic of a push button", kName, KC_CHAR, 'a', 0, 1, kApply, {kApply}},
        {"a mnemonic of a check box", kName, KC_CHAR, 'o', 0, 1, kCheckOne, {}, kCheckOne},
        {"a mnemonic with Shift", kName, KC_CHAR | KC_SHIFT, 'a', 0, 1, kApply, {kApply}},
        {"a mnemonic with Ctrl", kName, KC_CHAR | KC_CTRL, 'a', 0, 0, kName, {}},
        {"a mnemonic released", kName, KC_CHAR | kUp, 'a', 0, 0, kName, {}},
        {"a label's mnemonic", kOk, KC_CHAR, 'n', 0, 1, kLabel, {}},
        {"no mnemonic", kName, KC_CHAR, 'q', 0, 0, kName, {}},
        {"Enter", kName, KC_VIRTUALKEY, 0, VK_ENTER, 1, kName, {kOk}},
        {"Return", kCheckOne, KC_VIRTUALKEY | KC_CHAR, '\r', VK_NEWLINE, 1, kCheckOne, {kOk}},
        {"Enter released", kName, KC_VIRTUALKEY | kUp, 0, VK_ENTER, 1, kName, {}},
        {"another key", kName, KC_VIRTUALKEY, 0, VK_F5, 0, kName, {}},
        {"Escape", kName, KC_VIRTUALKEY | KC_CHAR, 0x1B, VK_ESC, 0, kName, {}},
    };
    // A new frame is loaded for each case because a case may move the focus or change check marks.
    // Destroying it and clearing the recorded commands at the end keeps one row's results out of
    // the next.
    for (const auto& c : cases) {
        ASSERT_TRUE(LoadFrame()) << c.what;
        ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, FrameChild(c.focus))) << c.what;
        // The first parameter is built like that of WM_CHAR: flags, a repeat count of 1 and a scan
        // code of 0. The second holds the character in its low half and the virtual key in its
        // high half.
        EXPECT_EQ(HandleDialogKeys(frame_.hwndClient, MPFROMSH2CH(c.flags, 1, 0),
                                   MPFROM2SHORT(c.ch, c.vk)),
                  c.result)
            << c.what;
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), FrameChild(c.focusAfter)) << c.what;
        // The focus changes during the call and can be compared at once, but commands are posted,
        // so the queue has to be emptied before they are compared.
        Pump();
        EXPECT_EQ(ClientEvents().commands, c.commands) << c.what;
        if (c.checked != 0) {
            EXPECT_EQ(Check(FrameChild(c.checked)), 1) << c.what;
        }
        if (c.unchecked != 0) {
            EXPECT_EQ(Check(FrameChild(c.unchecked)), 0) << c.what;
        }
        Destroy(&frame_);
        ClientEvents().commands.clear();
    }
    EXPECT_TRUE(display_.MessageBoxes().empty());
}

TEST_F(GuiKeyboard, EnterIsTakenEvenWithoutADefaultButton) {
    ASSERT_TRUE(LoadFrame());
    GuiControl ok;
    BindChild(&frame_, &ok, kOk, "Push Button");
    // Takes the default mark off OK, which leaves Enter with no button to press. The result must
    // still be 1 and the command list empty.
    ok.SetProperty(GUIP_VALUE3, FALSE);
    EXPECT_EQ(
        HandleDialogKeys(frame_.hwndClient, MPFROMSHORT(KC_VIRTUALKEY), MPFROM2SHORT(0, VK_ENTER)),
        1);
    Pump();
    EXPECT_TRUE(ClientEvents().commands.empty());
    // The first default button in the client's order is pressed.
    GuiControl apply;
    BindChild(&frame_, &apply, kApply, "Push Button");
    apply.SetProperty(GUIP_VALUE3, TRUE);
    // Now both buttons are default ones. The single kApply below shows that PressDefault stops at
    // its first match and does not press OK too.
    ok.SetProperty(GUIP_VALUE3, TRUE);
    HandleDialogKeys(frame_.hwndClient, MPFROMSHORT(KC_VIRTUALKEY), MPFROM2SHORT(0, VK_ENTER));
    Pump();
    EXPECT_EQ(ClientEvents().commands, std::vector<USHORT>{kApply});
}

TEST_F(GuiKeyboard, KeysReachTheClientWhileItsFrameRuns) {
    ASSERT_TRUE(LoadFrame());
    ULONG focusAtStart = 0;
    // The keys and callbacks are set up before Run and take effect while it handles the frame, so
    // the two focus variables hold their results after Run returns.
    display_.Do([&] { focusAtStart = WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID); });
    display_.Type("Ada");                // into the first tab item
    display_.Key(VK_TAB);                // the first check box
    display_.Type(" ");                  // checked by the box itself
    display_.Key(VK_TAB);                // the second check box
    display_.Key(VK_TAB);                // the first radio button
    display_.Key(VK_DOWN);               // the second, checked as the focus moves
    display_.Type("a");                  // Apply, by its mnemonic
    display_.Key(VK_ENTER);              // OK, the default button
    display_.Key(VK_BACKTAB, KC_SHIFT);  // back from Apply (focused by its mnemonic) to Notes
    HWND focusAtEnd = 0;
    display_.Do([&] {
        focusAtEnd = WinQueryFocus(HWND_DESKTOP);
        Dismiss(&frame_, 1);
    });
    // The 1 is the value given to Dismiss in the last callback. The loop ends by that call, with
    // no quit message posted.
    EXPECT_EQ(::Run(&frame_), 1);
    EXPECT_EQ(display_.QuitsPosted(), 0);
    EXPECT_EQ(focusAtStart, kName);
    char text[16] = {};
    WinQueryWindowText(FrameChild(kName), sizeof text, text);
    EXPECT_STREQ(text, "Ada");
    EXPECT_EQ(Check(FrameChild(kCheckOne)), 1);
    EXPECT_EQ(Check(FrameChild(kRadioOne)), 0);
    EXPECT_EQ(Check(FrameChild(kRadioTwo)), 1);
    // Enter gave kOk although the mnemonic had just moved the focus to Apply: the default button
    // is pressed, not the focused one.
    EXPECT_EQ(ClientEvents().commands, (std::vector<USHORT>{kApply, kOk}));
    EXPECT_EQ(focusAtEnd, FrameChild(kNotes));
}

// The accelerator table that Load sets for the frame turns its keys into commands: input is
// translated through the active window's table.
TEST_F(GuiKeyboard, TheFramesAcceleratorsGiveCommands) {
    ASSERT_TRUE(LoadFrame());
    display_.Key(kAccelKey);
    display_.Do([&] { Dismiss(&frame_, 1); });
    EXPECT_EQ(::Run(&frame_), 1);
    EXPECT_EQ(ClientEvents().commands, std::vector<USHORT>{kMenuOpen});
}

TEST_F(GuiKeyboard, FiveNestedEventsAreAllowedAndTheSixthIsRefused) {
    // This is a reference to the counter that CheckEventNesting changes, so the later comparisons
    // see its current value.
    LONG& depth = EventNestingDepth();
    for (ULONG subCode = 1; subCode <= 5; ++subCode) {
        EXPECT_EQ(CheckEventNesting(subCode), 1) << subCode;
    }
    EXPECT_EQ(depth, 5);
    // Two refusals follow, and both bring up a message box that needs an answer.
    AnswerBoxes(2);
    EXPECT_EQ(CheckEventNesting(0x00040066), 0);
    EXPECT_EQ(CheckEventNesting(7), 0);  // refused again, reported again
    EXPECT_EQ(depth, 5);
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{
                  "ErrCode: 00000005\nSubCode: 00040066 \nCause: Recursive event loop.",
                  "ErrCode: 00000005\nSubCode: 00000007 \nCause: Recursive event loop."}));
    EXPECT_EQ(display_.MessageBoxes()[0].caption, "Runtime Error");
    // Five exits are enough to return to 0 after seven attempts, since the two refused ones were
    // not counted.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(CheckEventNesting(0), 1);
    }
    EXPECT_EQ(depth, 0);
    // Once the depth is back at 0 a level can be entered again, and the count of two boxes below
    // shows that nothing more was reported.
    EXPECT_EQ(CheckEventNesting(1), 1);
    EXPECT_EQ(CheckEventNesting(0), 1);
    EXPECT_EQ(BoxTexts().size(), 2u);
}

// The trace is: "start" causes the first handling, which sets "1"; that causes the second, which
// sets "2", and so on until the fifth sets "5". The sixth notification is refused and sets
// nothing, so the chain unwinds.
TEST_F(GuiKeyboard, ANotificationThatCausesItselfStopsAtTheSixthLevel) {
    ASSERT_TRUE(LoadFrame());
    const HWND name = FrameChild(kName);
    int handled = 0;
    int refused = 0;
    ClientEvents().onControl = [&](HWND, MPARAM mp1) {
        if (SHORT2FROMMP(mp1) != EN_CHANGE) {
            return;
        }
        // The notification parameter serves as the sub code. Its high half is EN_CHANGE and its
        // low half the field's identifier, which gives the 00040066 in the expected box text.
        if (!CheckEventNesting(LONGFROMMP(mp1))) {
            ++refused;
            return;
        }
        ++handled;
        // Setting the text tells the client again, before this returns.
        WinSetWindowText(name, std::to_string(handled).c_str());
        // Leaves the level entered above. The refused branch returns before this line, as it holds
        // no level to give back.
        CheckEventNesting(0);
    };
    AnswerBoxes(1);
    WinSetWindowText(name, "start");
    EXPECT_EQ(handled, 5);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(EventNestingDepth(), 0);
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{
                  "ErrCode: 00000005\nSubCode: 00040066 \nCause: Recursive event loop."});
    char text[8] = {};
    WinQueryWindowText(name, sizeof text, text);
    EXPECT_STREQ(text, "5");  // the innermost handling set its text last
}

}  // namespace
}  // namespace pevrold::gui::testing
