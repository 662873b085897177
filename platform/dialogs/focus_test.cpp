// Where the keyboard goes in dialogs of real controls: Tab into radio groups, arrows within
// groups, the focus leaving windows that are disabled or hidden, and modal loops that keep their
// owner's input away and give its focus back. Everything is driven through scripted input.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/pm.h"
#include "platform/wm/input.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::platform;

enum : ULONG {
    kLabel = 100,
    kValue,
    kCount,
    kBox,
    kA,
    kB,
    kMark,
    kC,
    kOther,
    kOwnerField = 200,
    kOwnerButton,
};

constexpr ULONG kDialog = 900;
constexpr ULONG kOwner = 901;

// A label and two fields in one group, a group box, a radio group with a check box among its
// buttons, and two push buttons: the shape of the calculator's window.
DialogItem FocusTemplate() {
    const FRAMECDATA frame{sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 0, 0};
    DialogItem dialog{.className = WC_FRAME,
                      .id = kDialog,
                      .text = "Focus",
                      .style = FS_DLGBORDER,
                      .x = 40,
                      .y = 40,
                      .cx = 200,
                      .cy = 120};
    dialog.controlData = ControlDataOf(frame);
    dialog.children = {
        TemplateControl(WC_STATIC, kLabel, "Value", SS_TEXT | WS_GROUP, 4, 100, 30, 8),
        TemplateControl(WC_ENTRYFIELD, kValue, "", ES_MARGIN | WS_TABSTOP, 40, 100, 40, 8),
        TemplateControl(WC_ENTRYFIELD, kCount, "", ES_MARGIN | WS_TABSTOP, 90, 100, 40, 8),
        TemplateControl(WC_STATIC, kBox, "Kind", SS_GROUPBOX | WS_GROUP, 4, 30, 100, 60),
        TemplateControl(WC_BUTTON, kA, "A", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 8, 70, 40,
                        10),
        TemplateControl(WC_BUTTON, kB, "B", BS_AUTORADIOBUTTON, 8, 60, 40, 10),
        TemplateControl(WC_BUTTON, kMark, "Mark", BS_AUTOCHECKBOX, 16, 50, 40, 10),
        TemplateControl(WC_BUTTON, kC, "C", BS_AUTORADIOBUTTON, 8, 40, 40, 10),
        TemplateControl(WC_BUTTON, kOther, "Other", BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 110, 4,
                        40, 14),
        TemplateControl(WC_BUTTON, DID_OK, "OK", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP, 155, 4,
                        40, 14),
    };
    return dialog;
}

// A window of another dialog's owner: a field and a push button.
DialogItem OwnerTemplate() {
    const FRAMECDATA frame{sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_DLGBORDER, 0, 0};
    DialogItem owner{.className = WC_FRAME,
                     .id = kOwner,
                     .text = "Owner",
                     .style = FS_DLGBORDER,
                     .x = 300,
                     .y = 300,
                     .cx = 120,
                     .cy = 60};
    owner.controlData = ControlDataOf(frame);
    owner.children = {
        TemplateControl(WC_ENTRYFIELD, kOwnerField, "", ES_MARGIN | WS_TABSTOP, 8, 40, 60, 8),
        TemplateControl(WC_BUTTON, kOwnerButton, "Press", BS_PUSHBUTTON | WS_TABSTOP, 8, 8, 40, 14),
    };
    return owner;
}

std::vector<ULONG> gCommands;
std::vector<ULONG> gClicked;  // BN_CLICKED, by control

MRESULT RecordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) {
        gCommands.push_back(SHORT1FROMMP(mp1));
        if (SHORT1FROMMP(mp1) != DID_OK) {
            return nullptr;  // only OK ends the dialog
        }
    }
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == BN_CLICKED) {
        gClicked.push_back(SHORT1FROMMP(mp1));
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class DialogFocus : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        MessageQueueTest::SetUp();
        RegisterDialogTemplate(0, kDialog, FocusTemplate());
        RegisterDialogTemplate(0, kOwner, OwnerTemplate());
        gCommands.clear();
        gClicked.clear();
    }
    void TearDown() override {
        WinSetFocus(HWND_DESKTOP, 0);
        for (HWND hwnd : {dialog_, owner_}) {
            if (WinIsWindow(0, hwnd)) {
                WinDestroyWindow(hwnd);
            }
        }
        MessageQueueTest::TearDown();
    }

    HWND Load(HWND owner = HWND_DESKTOP) {
        dialog_ = WinLoadDlg(HWND_DESKTOP, owner, RecordingDlgProc, 0, kDialog, nullptr);
        return dialog_;
    }
    HWND LoadOwner() {
        owner_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, RecordingDlgProc, 0, kOwner, nullptr);
        WinShowWindow(owner_, TRUE);
        return owner_;
    }
    HWND Item(ULONG id) const { return WinWindowFromID(id >= kOwnerField ? owner_ : dialog_, id); }
    ULONG FocusId() const { return WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID); }
    USHORT Check(ULONG id) const {
        return SHORT1FROMMR(WinSendMsg(Item(id), BM_QUERYCHECK, nullptr, nullptr));
    }
    std::string Text(ULONG id) const {
        char text[32] = {};
        WinQueryWindowText(Item(id), sizeof text, text);
        return text;
    }
    // Button 1 pressed and released in the middle of a window, found when the script gets there.
    void ClickOn(ULONG id) {
        display_.Do([this, id] {
            SWP swp{};
            WinQueryWindowPos(Item(id), &swp);
            POINTL centre{swp.cx / 2, swp.cy / 2};
            WinMapWindowPoints(Item(id), HWND_DESKTOP, &centre, 1);
            PostButton(1, true, centre.x, centre.y, 0);
            PostButton(1, false, centre.x, centre.y, 0);
        });
    }
    // Ends the modal loop of the dialog from the script.
    void Finish() {
        display_.Do([this] { WinDismissDlg(dialog_, DID_OK); });
    }

    HWND dialog_ = 0;
    HWND owner_ = 0;
    HeadlessDisplay display_;
};

struct Move {
    const char* name;
    ULONG checked;  // the radio button checked first, or 0
    ULONG from;
    USHORT vk;
    USHORT modifiers;
    ULONG expected;
};

void PrintTo(const Move& move, std::ostream* os) {
    *os << move.name;
}

class TabAndArrows : public DialogFocus, public ::testing::WithParamInterface<Move> {};

// Tab and Shift+Tab arrive in a radio group on its checked button, so that the click on
// arrival selects nothing new, and leave the group from any of its buttons. Arrows stay within
// their group and pass over labels and group boxes.
TEST_P(TabAndArrows, FindTheItemThatTakesTheFocus) {
    const Move& m = GetParam();
    ASSERT_NE(Load(), 0u);
    if (m.checked != 0) {
        WinSendMsg(Item(m.checked), BM_SETCHECK, MPFROMSHORT(1), nullptr);
    }
    WinShowWindow(dialog_, TRUE);
    WinSetFocus(HWND_DESKTOP, Item(m.from));
    display_.Key(m.vk, m.modifiers);
    ULONG focus = 0;
    display_.Do([&] { focus = FocusId(); });
    Finish();
    WinProcessDlg(dialog_);
    EXPECT_EQ(focus, m.expected);
    // No key changed which radio button is checked.
    const ULONG checked = m.checked != 0 ? m.checked : (m.expected == kA ? ULONG{kA} : 0);
    for (ULONG radio : {kA, kB, kC}) {
        EXPECT_EQ(Check(radio), radio == checked ? 1 : 0) << radio;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, TabAndArrows,
    ::testing::Values(Move{"TabIntoAGroupWithNoneChecked", 0, kCount, VK_TAB, 0, kA},
                      Move{"TabIntoAGroupLandsOnTheChecked", kC, kCount, VK_TAB, 0, kC},
                      Move{"BackTabIntoAGroupLandsOnTheChecked", kC, kOther, VK_BACKTAB, 0, kC},
                      Move{"ShiftTabIntoAGroupLandsOnTheChecked", kB, kOther, VK_TAB, KC_SHIFT, kB},
                      Move{"TabFromTheCheckedLeavesTheGroup", kC, kC, VK_TAB, 0, kOther},
                      Move{"BackTabFromTheCheckedLeavesTheGroup", kC, kC, VK_BACKTAB, 0, kCount},
                      Move{"BackTabFromACheckBoxInTheGroup", kB, kMark, VK_BACKTAB, 0, kB},
                      Move{"DownFromAFieldSkipsTheLabel", 0, kValue, VK_DOWN, 0, kCount},
                      Move{"DownRoundTheGroupSkipsTheLabel", 0, kCount, VK_DOWN, 0, kValue},
                      Move{"UpRoundTheGroupSkipsTheLabel", 0, kValue, VK_UP, 0, kCount},
                      Move{"UpFromTheFirstRadioWrapsToTheLast", kC, kA, VK_UP, 0, kC}),
    [](const ::testing::TestParamInfo<Move>& info) { return std::string(info.param.name); });

// Disabled and hidden items are passed over by arrows, and a group with nothing else that can
// take the focus keeps it where it is.
TEST_F(DialogFocus, ArrowsPassOverDisabledAndHiddenItems) {
    ASSERT_NE(Load(), 0u);
    WinShowWindow(dialog_, TRUE);
    struct {
        ULONG disabled;
        ULONG hidden;
        ULONG from;
        USHORT vk;
        ULONG expected;
    } const cases[] = {
        {kCount, 0, kValue, VK_DOWN, kValue},
        {kMark, 0, kB, VK_DOWN, kC},
        {0, kB, kA, VK_DOWN, kMark},
        {kMark, kB, kC, VK_UP, kA},
    };
    for (const auto& c : cases) {
        for (ULONG id : {kValue, kCount, kA, kB, kMark, kC}) {
            WinEnableWindow(Item(id), id != c.disabled);
            WinShowWindow(Item(id), id != c.hidden);
        }
        display_.Do([&] { WinSetFocus(HWND_DESKTOP, Item(c.from)); });
        display_.Key(c.vk);
        display_.Do([&] { EXPECT_EQ(FocusId(), c.expected) << c.from << " " << c.vk; });
        Finish();
        WinProcessDlg(dialog_);
        WinSetWindowUShort(dialog_, QWS_FLAGS,
                           WinQueryWindowUShort(dialog_, QWS_FLAGS) & ~FF_DLGDISMISSED);
    }
}

// A field disabled while it has the focus gives it to the next tab item, so that what is typed
// next never lands in the disabled field; one hidden does the same, and with nothing left to
// take it the focus goes to the dialog itself.
TEST_F(DialogFocus, TheFocusLeavesWindowsThatAreDisabledOrHidden) {
    ASSERT_NE(Load(), 0u);
    WinShowWindow(dialog_, TRUE);
    display_.Do([&] { WinSetFocus(HWND_DESKTOP, Item(kValue)); });
    display_.Type("1");
    display_.Do([&] {
        WinEnableWindow(Item(kValue), FALSE);
        EXPECT_EQ(FocusId(), kCount);
    });
    display_.Type("2");
    display_.Do([&] {
        WinShowWindow(Item(kCount), FALSE);
        EXPECT_EQ(FocusId(), kA);  // the next tab item: the group's first, as none is checked
        for (ULONG id : {ULONG{kA}, ULONG{kOther}, ULONG{DID_OK}}) {
            WinEnableWindow(Item(id), FALSE);
        }
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), dialog_);
    });
    display_.Type("3");
    Finish();
    WinProcessDlg(dialog_);
    EXPECT_EQ(Text(kValue), "1");
    EXPECT_EQ(Text(kCount), "2");
}

// A field destroyed with the focus in it hands the focus to the next item, as a disabled one
// does: the keys typed after it reach that item, not nowhere.
TEST_F(DialogFocus, TheFocusLeavesAWindowThatIsDestroyed) {
    ASSERT_NE(Load(), 0u);
    WinShowWindow(dialog_, TRUE);
    display_.Do([&] {
        WinSetFocus(HWND_DESKTOP, Item(kValue));
        WinDestroyWindow(Item(kValue));
        EXPECT_EQ(FocusId(), kCount);
    });
    display_.Type("2");
    Finish();
    WinProcessDlg(dialog_);
    EXPECT_EQ(Text(kCount), "2");
}

// While a dialog runs modally its owner takes no clicks and no keys, even in its enabled
// children; afterwards the owner is active again with the focus where it was.
TEST_F(DialogFocus, AModalLoopHoldsItsOwnerAndGivesTheFocusBack) {
    ASSERT_NE(LoadOwner(), 0u);
    WinSetFocus(HWND_DESKTOP, Item(kOwnerField));
    ASSERT_NE(Load(owner_), 0u);
    ClickOn(kOwnerButton);
    display_.Do([&] {
        EXPECT_TRUE(WinIsWindowEnabled(Item(kOwnerButton)));  // itself, but not its frame
        EXPECT_FALSE(WinIsWindowEnabled(owner_));
        EXPECT_EQ(WinQueryWindow(WinQueryFocus(HWND_DESKTOP), QW_PARENT), dialog_);
        // A key for the owner's field, had it kept the focus, reaches nobody.
        WinSetFocus(HWND_DESKTOP, Item(kOwnerField));
    });
    display_.Type("x");
    display_.Do([&] { WinSetFocus(HWND_DESKTOP, Item(kValue)); });
    display_.Key(VK_ENTER);  // OK, the default button
    EXPECT_EQ(WinProcessDlg(dialog_), DID_OK);
    EXPECT_EQ(gCommands, std::vector<ULONG>{DID_OK});
    EXPECT_EQ(Text(kOwnerField), "");
    EXPECT_TRUE(WinIsWindowEnabled(owner_));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), owner_);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(kOwnerField));
}

}  // namespace
