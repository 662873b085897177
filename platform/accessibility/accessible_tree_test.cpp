// The accessible tree of the control demo and a message box, and what the hook hears as a user
// works the demo from the keyboard.
#include "platform/accessibility/accessible_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/demo/demo_dialog.h"
#include "platform/display/headless.h"
#include "platform/pm.h"
#include "tests/support/golden.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::platform;
using namespace pevrold::platform::accessibility;

std::vector<AccessNotice>& Heard() {
    static std::vector<AccessNotice> heard;
    return heard;
}

void Record(const AccessNotice& notice) {
    Heard().push_back(notice);
}

class AccessibleTreeTest : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void TearDown() override {
        SetAccessHook(nullptr);
        Heard().clear();
        MessageQueueTest::TearDown();
    }

    // Runs the demo dialog: script runs with it shown and active, then Escape closes it.
    void RunDemo(const std::function<void(HWND)>& script) {
        const HWND dialog = demo::LoadDemoDialog();
        ASSERT_NE(dialog, 0u);
        script(dialog);
        display_.Key(VK_ESC);
        WinProcessDlg(dialog);
        WinDestroyWindow(dialog);
    }

    static std::optional<Description> Of(HWND dialog, ULONG id) {
        return Describe(Node{WinWindowFromID(dialog, id)});
    }

    HeadlessDisplay display_;
};

TEST_F(AccessibleTreeTest, DemoDialogMatchesItsGoldenDump) {
    std::string dump;
    RunDemo([&](HWND dialog) { display_.Do([&, dialog] { dump = DumpTree(Node{dialog}); }); });
    pevrold::platform::testing::ExpectMatchesGoldenText(PEVROLD_ACCESSIBLE_GOLDEN_DIR, "demo",
                                                        dump);
}

TEST_F(AccessibleTreeTest, MessageBoxIsAnAlertWithItsTextAndButton) {
    std::string dump;
    display_.Do([&] { dump = DumpTree(Node{WinQueryActiveWindow(HWND_DESKTOP)}); });
    display_.Key(VK_NEWLINE);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Cause: Window not created.",
                            "Runtime Error", 0, MB_OK | MB_ERROR | MB_MOVEABLE),
              MBID_OK);
    pevrold::platform::testing::ExpectMatchesGoldenText(PEVROLD_ACCESSIBLE_GOLDEN_DIR,
                                                        "message_box", dump);
}

// What a listener needs from each control as the state changes under it.
TEST_F(AccessibleTreeTest, DescriptionsFollowTheControlsState) {
    RunDemo([&](HWND dialog) {
        display_.Type("Ab");
        display_.Key(VK_LEFT, KC_SHIFT);
        display_.Do([&, dialog] {
            const auto name = Of(dialog, demo::kName);
            ASSERT_TRUE(name && name->text);
            EXPECT_EQ(name->text->text, "Ab");
            EXPECT_EQ(name->text->caret, 1);
            EXPECT_EQ(name->text->selectionStart, 1);
            EXPECT_EQ(name->text->selectionEnd, 2);
            EXPECT_NE(name->states & kFocused, 0u);
            EXPECT_NE(name->states & kEditable, 0u);
            EXPECT_FALSE(name->live);
            // The field's name is its label's, and the label says which field it names.
            ASSERT_EQ(name->relations.size(), 1u);
            EXPECT_EQ(name->relations[0].kind, RelationKind::LabelledBy);
            EXPECT_EQ(name->relations[0].targets[0].hwnd,
                      WinWindowFromID(dialog, demo::kNameLabel));

            const auto readOnly = Of(dialog, demo::kReadOnly);
            ASSERT_TRUE(readOnly);
            EXPECT_NE(readOnly->states & kReadOnly, 0u);
            EXPECT_EQ(readOnly->states & kEditable, 0u);
            EXPECT_TRUE(readOnly->live);

            const auto disabled = Of(dialog, demo::kDisabled);
            ASSERT_TRUE(disabled);
            EXPECT_EQ(disabled->states & kEnabled, 0u);
        });
        display_.Key(VK_TAB);
        display_.Type(" ");  // unchecks "Checked"
        display_.Do([&, dialog] {
            const auto checked = Of(dialog, demo::kChecked);
            ASSERT_TRUE(checked);
            EXPECT_EQ(checked->states & kChecked, 0u);
            EXPECT_NE(checked->states & (kFocused | kCheckable), 0u);
            EXPECT_EQ(checked->keyBinding, "Alt+C");
            const auto one = Of(dialog, demo::kRadioOne);
            ASSERT_TRUE(one);
            ASSERT_EQ(one->relations.size(), 1u);
            EXPECT_EQ(one->relations[0].targets,
                      (std::vector<Node>{Node{WinWindowFromID(dialog, demo::kRadioOne)},
                                         Node{WinWindowFromID(dialog, demo::kRadioTwo)}}));
        });
    });
}

// A multi-line field's caret is its cursor, whichever end of the selection that is.
TEST_F(AccessibleTreeTest, AMultiLineFieldsCaretIsItsCursor) {
    RunDemo([&](HWND dialog) {
        display_.Do([dialog] {
            const HWND notes = WinWindowFromID(dialog, demo::kNotes);
            WinSetFocus(HWND_DESKTOP, notes);
            WinSendMsg(notes, MLM_SETSEL, MPFROMLONG(5), MPFROMLONG(5));
        });
        display_.Key(VK_LEFT, KC_SHIFT);
        display_.Key(VK_LEFT, KC_SHIFT);
        display_.Do([dialog] {
            const auto notes = Of(dialog, demo::kNotes);
            ASSERT_TRUE(notes && notes->text);
            EXPECT_EQ(notes->text->caret, 3);
            EXPECT_EQ(notes->text->selectionStart, 3);
            EXPECT_EQ(notes->text->selectionEnd, 5);
        });
    });
}

// The hook hears each change once, in the order it happened, with what a listener says aloud.
TEST_F(AccessibleTreeTest, HookHearsTypingFocusAndChecks) {
    HWND name = 0;
    HWND checked = 0;
    RunDemo([&](HWND dialog) {
        name = WinWindowFromID(dialog, demo::kName);
        checked = WinWindowFromID(dialog, demo::kChecked);
        display_.Do([] { SetAccessHook(Record); });
        display_.Type("Hi");
        display_.Key(VK_BACKSPACE);
        display_.Key(VK_TAB);
        display_.Type(" ");
        display_.Do([] { SetAccessHook(nullptr); });
    });
    struct Expected {
        AccessEvent event;
        HWND hwnd;
        LONG position;
        std::string text;
    };
    const std::vector<Expected> expected = {
        {AccessEvent::TextInserted, name, 0, "H"},   {AccessEvent::CaretMoved, name, 1, ""},
        {AccessEvent::TextInserted, name, 1, "i"},   {AccessEvent::CaretMoved, name, 2, ""},
        {AccessEvent::TextRemoved, name, 1, "i"},    {AccessEvent::CaretMoved, name, 1, ""},
        {AccessEvent::FocusChanged, checked, 0, ""}, {AccessEvent::CheckChanged, checked, 0, ""},
    };
    std::vector<AccessNotice> heard;
    for (const AccessNotice& notice : Heard()) {
        if (notice.hwnd == name || notice.hwnd == checked) {
            heard.push_back(notice);
        }
    }
    ASSERT_EQ(heard.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(heard[i].event, expected[i].event);
        EXPECT_EQ(heard[i].hwnd, expected[i].hwnd);
        EXPECT_EQ(heard[i].position, expected[i].position);
        EXPECT_EQ(heard[i].text, expected[i].text);
    }
}

// An entry field that selects its text as the focus comes to it is heard taking the focus first,
// then its caret and selection: a screen reader names the field before what is selected in it.
TEST_F(AccessibleTreeTest, TheFocusIsToldBeforeWhatTheFieldDoesOnTakingIt) {
    HWND name = 0;
    RunDemo([&](HWND dialog) {
        name = WinWindowFromID(dialog, demo::kName);
        display_.Key(VK_TAB);
        display_.Do([name] {
            WinSetWindowText(name, "abc");
            WinSendMsg(name, EM_SETSEL, MPFROM2SHORT(0, 0), nullptr);
            SetAccessHook(Record);
        });
        display_.Key(VK_BACKTAB, KC_SHIFT);
        display_.Do([] { SetAccessHook(nullptr); });
    });
    std::vector<AccessEvent> heard;
    for (const AccessNotice& notice : Heard()) {
        if (notice.hwnd == name) {
            heard.push_back(notice.event);
        }
    }
    EXPECT_EQ(heard,
              (std::vector<AccessEvent>{AccessEvent::FocusChanged, AccessEvent::CaretMoved}));
}

// Menu mode from the keyboard: each item the user moves to is told, and described as selected
// and focused with its name, whether the menu shows words or a picture.
TEST_F(AccessibleTreeTest, MenuModeTellsEachItemItSelects) {
    std::vector<std::string> selected;
    RunDemo([&](HWND) {
        display_.Do([] { SetAccessHook(Record); });
        display_.Key(VK_SPACE, KC_ALT);  // the system menu, its first item selected
        display_.Key(VK_DOWN);
        display_.Do([&] {
            SetAccessHook(nullptr);
            for (const AccessNotice& notice : Heard()) {
                if (notice.event != AccessEvent::SelectionChanged) {
                    continue;
                }
                const auto item = Describe(Node{notice.hwnd, notice.position});
                ASSERT_TRUE(item);
                EXPECT_EQ(item->role, Role::MenuItem);
                EXPECT_NE(item->states & kFocusable, 0u) << item->name;
                // The item selected now says so; it alone has the keyboard (the system menu's
                // item in the bar stays selected while its popup is open): a screen reader
                // follows the focus from item to item.
                const bool now = &notice == &Heard().back();
                if (now) {
                    EXPECT_NE(item->states & kSelected, 0u) << item->name;
                }
                EXPECT_EQ((item->states & kFocused) != 0, now) << item->name;
                selected.push_back(item->name);
            }
        });
        display_.Key(VK_ESC);
        display_.Key(VK_ESC);
    });
    ASSERT_GE(selected.size(), 2u);
    EXPECT_FALSE(selected.front().empty());
    EXPECT_NE(selected.front(), selected.back());
}

// A program names and describes a window that shows a picture: both come with its description
// and in the dump, and each change, but not the same text again, is told to the hook.
TEST_F(AccessibleTreeTest, ANameAndDescriptionGivenAreToldOncePerChange) {
    RunDemo([&](HWND dialog) {
        display_.Do([&, dialog] {
            const HWND icon = WinWindowFromID(dialog, demo::kIcon);
            SetAccessHook(Record);
            SetAccessibleName(icon, "Pevrold");
            SetAccessibleDescription(icon, "a bell curve");
            SetAccessibleDescription(icon, "a bell curve");
            SetAccessibleDescription(icon, "a bell curve, \"upper\" tail shaded");
            SetAccessibleName(icon, "Pevrold");
            SetAccessHook(nullptr);
            const auto described = Describe(Node{icon});
            ASSERT_TRUE(described);
            EXPECT_EQ(described->role, Role::Image);
            EXPECT_EQ(described->name, "Pevrold");
            EXPECT_EQ(described->description, "a bell curve, \"upper\" tail shaded");
            EXPECT_EQ(DumpTree(Node{icon}),
                      "image \"Pevrold\" [enabled visible] description=\"a bell curve, "
                      "\\\"upper\\\" tail shaded\"\n");
            // A window given nothing has no description.
            EXPECT_EQ(Of(dialog, demo::kCopy)->description, "");
            std::vector<AccessEvent> events;
            for (const AccessNotice& notice : Heard()) {
                EXPECT_EQ(notice.hwnd, icon);
                events.push_back(notice.event);
            }
            EXPECT_EQ(events, (std::vector<AccessEvent>{AccessEvent::NameChanged,
                                                        AccessEvent::DescriptionChanged,
                                                        AccessEvent::DescriptionChanged}));
        });
    });
}

// Windows made, shown, disabled and destroyed are told; without a hook nothing is recorded.
TEST_F(AccessibleTreeTest, HookHearsWindowsComeAndGo) {
    SetAccessHook(Record);
    const HWND hwnd = WinCreateWindow(HWND_DESKTOP, WC_BUTTON, "Go", 0, 0, 0, 40, 14, 0, HWND_TOP,
                                      1, nullptr, nullptr);
    WinShowWindow(hwnd, TRUE);
    WinEnableWindow(hwnd, FALSE);
    WinSetWindowText(hwnd, "Stop");
    WinDestroyWindow(hwnd);
    SetAccessHook(nullptr);
    const HWND unheard = WinCreateWindow(HWND_DESKTOP, WC_BUTTON, "Quiet", 0, 0, 0, 40, 14, 0,
                                         HWND_TOP, 1, nullptr, nullptr);
    WinDestroyWindow(unheard);
    std::vector<AccessEvent> events;
    for (const AccessNotice& notice : Heard()) {
        EXPECT_EQ(notice.hwnd, hwnd);
        events.push_back(notice.event);
    }
    EXPECT_EQ(events, (std::vector<AccessEvent>{AccessEvent::Created, AccessEvent::Shown,
                                                AccessEvent::Disabled, AccessEvent::TextChanged,
                                                AccessEvent::Destroyed}));
}

// Actions: each one offered does what a user's key would; the ones not offered do nothing.
TEST_F(AccessibleTreeTest, ActionsActLikeTheUserAndRefuseWhatTheUserCannot) {
    struct Case {
        ULONG id;
        Action action;
        std::string text;
        bool done;
    };
    const std::vector<Case> cases = {
        {demo::kName, Action::SetText, "Zo\xC3\xAB", true},  // UTF-8 in, code page 850 kept
        {demo::kCopy, Action::Click, "", true},              // copies the name across
        {demo::kReadOnly, Action::SetText, "x", false},
        {demo::kDisabled, Action::Click, "", false},
        {demo::kChecked, Action::Focus, "", true},
        {demo::kNameLabel, Action::Click, "", false},
    };
    RunDemo([&](HWND dialog) {
        display_.Do([&, dialog] {
            for (const Case& c : cases) {
                SCOPED_TRACE(c.id);
                EXPECT_EQ(Perform(Node{WinWindowFromID(dialog, c.id)}, c.action, c.text), c.done);
            }
        });
        // The click's command arrives through the queue, as the mouse's would.
        display_.Do([&, dialog] {
            const auto readOnly = Of(dialog, demo::kReadOnly);
            ASSERT_TRUE(readOnly && readOnly->text);
            EXPECT_EQ(readOnly->text->text, "Zo\xC3\xAB");
            EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dialog, demo::kChecked));
        });
    });
}

// Work posted for a window runs from the queue, later, and never for a window that is gone.
TEST_F(AccessibleTreeTest, PostedWorkRunsFromTheQueueOnlyForLiveWindows) {
    const HWND kept = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1,
                                      nullptr, nullptr);
    const HWND gone = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 2,
                                      nullptr, nullptr);
    std::vector<int> ran;
    ASSERT_TRUE(PostAccessWork(kept, [&] { ran.push_back(1); }));
    ASSERT_TRUE(PostAccessWork(gone, [&] { ran.push_back(2); }));
    EXPECT_FALSE(PostAccessWork(0, [&] { ran.push_back(3); }));
    EXPECT_TRUE(ran.empty());
    WinDestroyWindow(gone);
    WinPostMsg(kept, WM_QUIT, nullptr, nullptr);
    QMSG qmsg{};
    while (WinGetMsg(hab_, &qmsg, 0, 0, 0)) {
        WinDispatchMsg(hab_, &qmsg);
    }
    EXPECT_EQ(ran, std::vector<int>{1});
    WinDestroyWindow(kept);
}

}  // namespace
