// The ATK side of the bridge without a bus: the objects of the control demo as atk-bridge reads
// them (the tree, states, relations, text, actions and edits), and the signals a user's changes
// send, as atk-bridge would forward them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/demo/demo_dialog.h"
#include "platform/display/headless.h"
#include "platform/pm.h"
#include "tests/support/message_queue_test.h"

// Last: they bring GLib, whose TRUE and FALSE macros the window system's headers must not meet.
#include "platform/accessibility/atk/atk_events.h"
#include "platform/accessibility/atk/atk_objects.h"

namespace {

using namespace pevrold::platform;
using namespace pevrold::platform::accessibility;
using namespace pevrold::platform::accessibility::atk;

// Tests write the user's input and their own checks as steps on display_, and RunDemo plays them
// against the demo dialog. The checks call ATK directly, with no bus. SendAccessNotice is
// installed as the hook only by tests that want signals, so the others read the objects without
// any being sent from window changes.
class AtkBridgeTest : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        MessageQueueTest::SetUp();
        InstallAtkTypes();
    }
    // The hook goes first. SendAccessNotice makes objects through ObjectFor, so a window change
    // told after DropAllObjects could bring some back. It also means a test may leave its hook
    // set, as the last one does.
    void TearDown() override {
        SetAccessHook(nullptr);
        DropAllObjects();
        MessageQueueTest::TearDown();
    }

    // Runs the demo dialog: script runs with it shown and active, then Escape closes it.
    void RunDemo(const std::function<void(HWND)>& script) {
        // A failed ASSERT_NE leaves only RunDemo, not the test that called it, so code after
        // RunDemo must not rely on the script having run. The script is called before
        // WinProcessDlg. Its steps therefore capture dialog by value, so that a step run after the
        // script has returned still has the handle.
        const HWND dialog = demo::LoadDemoDialog();
        ASSERT_NE(dialog, 0u);
        script(dialog);
        display_.Key(VK_ESC);
        WinProcessDlg(dialog);
        // WinProcessDlg returns once the dialog is dismissed, but the window still exists until it
        // is destroyed here. With the hook still set, this is where a reader hears that the frame
        // is gone.
        WinDestroyWindow(dialog);
    }

    // The pointer is borrowed: callers don't unref it, unlike what atk_object_ref_accessible_child
    // returns. To keep an object beyond its window, take a reference with g_object_ref, as the
    // last test does.
    static AtkObject* Object(HWND dialog, ULONG id) {
        return ObjectFor(Node{WinWindowFromID(dialog, id)});
    }

    HeadlessDisplay display_;
};

// Asks the object for its states now, independent of any state-change signal. ATK hands over a
// reference to the set, so it is given back here.
bool HasState(AtkObject* object, AtkStateType state) {
    AtkStateSet* set = atk_object_ref_state_set(object);
    const bool has = atk_state_set_contains_state(set, state) != FALSE;
    g_object_unref(set);
    return has;
}

// Takes ownership of a string ATK allocated and frees it. Null becomes "", so a test using Take
// can't tell a missing text from an empty one.
std::string Take(gchar* text) {
    std::string taken = text != nullptr ? text : "";
    g_free(text);
    return taken;
}

// Every object's parent and index agree with the list its parent gives, and every object is the
// same object however it is reached: what a reader's cache of the tree relies on.
void ExpectConsistentBelow(AtkObject* parent, int depth) {
    const gint count = atk_object_get_n_accessible_children(parent);
    for (gint i = 0; i < count; ++i) {
        AtkObject* child = atk_object_ref_accessible_child(parent, i);
        ASSERT_NE(child, nullptr) << atk_object_get_name(parent) << " child " << i;
        // The first reference is still held while the child is asked for again. Were a new object
        // made for each request, the two would be alive together and have different addresses, so
        // the comparison would catch it.
        AtkObject* again = atk_object_ref_accessible_child(parent, i);
        EXPECT_EQ(child, again);
        g_object_unref(again);
        EXPECT_EQ(atk_object_get_parent(child), parent) << atk_object_get_name(child);
        EXPECT_EQ(atk_object_get_index_in_parent(child), i) << atk_object_get_name(child);
        // The limit ends the recursion even if a faulty tree contained itself. Counting from 0 at
        // the root, the call at depth 8 still checks its children but goes no deeper.
        if (depth < 8) {
            ExpectConsistentBelow(child, depth + 1);
        }
        g_object_unref(child);
    }
}

TEST_F(AtkBridgeTest, TheTreeIsTheAccessibleTreeWithTheApplicationAtItsRoot) {
    RunDemo([&](HWND dialog) {
        display_.Do([&, dialog] {
            AtkObject* root = atk_get_root();
            ASSERT_EQ(root, RootObject());
            EXPECT_EQ(atk_object_get_role(root), ATK_ROLE_APPLICATION);
            EXPECT_STREQ(atk_get_toolkit_name(), "Pevrold");
            // The top-level windows, then the announcer.
            const gint count = atk_object_get_n_accessible_children(root);
            // The announcer is no window, hence the one added to the top-level windows. It has the
            // last index: with one window the count is 2, the frame is child 0 and the announcer
            // child 1.
            ASSERT_EQ(count, static_cast<gint>(TopLevels().size()) + 1);
            AtkObject* frame = atk_object_ref_accessible_child(root, 0);
            EXPECT_EQ(frame, ObjectFor(Node{dialog}));
            EXPECT_STREQ(atk_object_get_name(frame), demo::kDemoTitle);
            EXPECT_TRUE(ATK_IS_WINDOW(frame));
            g_object_unref(frame);
            AtkObject* announcer = atk_object_ref_accessible_child(root, count - 1);
            EXPECT_EQ(atk_object_get_role(announcer), ATK_ROLE_NOTIFICATION);
            g_object_unref(announcer);
            ExpectConsistentBelow(root, 0);

            // The entry field has no name of its own here and is expected to answer with its
            // label's, "Name:". For the list and the notes the expected name is "", and
            // EXPECT_STREQ tells that from null, so an unnamed control must still answer with an
            // empty string.
            const struct {
                ULONG id;
                AtkRole role;
                const char* name;
            } controls[] = {
                {demo::kNameLabel, ATK_ROLE_LABEL, "Name:"},
                {demo::kName, ATK_ROLE_ENTRY, "Name:"},
                {demo::kChecked, ATK_ROLE_CHECK_BOX, "Checked"},
                {demo::kRadioOne, ATK_ROLE_RADIO_BUTTON, "One"},
                {demo::kList, ATK_ROLE_LIST, ""},
                {demo::kNotes, ATK_ROLE_TEXT, ""},
                {demo::kCopy, ATK_ROLE_PUSH_BUTTON, "Copy"},
            };
            for (const auto& c : controls) {
                AtkObject* object = Object(dialog, c.id);
                ASSERT_NE(object, nullptr) << c.name;
                EXPECT_EQ(atk_object_get_role(object), c.role) << c.name;
                EXPECT_STREQ(atk_object_get_name(object), c.name);
            }
        });
    });
}

TEST_F(AtkBridgeTest, StatesRelationsAndAttributesComeFromTheControls) {
    RunDemo([&](HWND dialog) {
        display_.Do([&, dialog] {
            AtkObject* name = Object(dialog, demo::kName);
            EXPECT_TRUE(HasState(name, ATK_STATE_FOCUSED));
            EXPECT_TRUE(HasState(name, ATK_STATE_EDITABLE));
            EXPECT_TRUE(HasState(name, ATK_STATE_SHOWING));
            EXPECT_TRUE(HasState(Object(dialog, demo::kChecked), ATK_STATE_CHECKED));
            EXPECT_FALSE(HasState(Object(dialog, demo::kUnchecked), ATK_STATE_CHECKED));
            // A disabled control must lack both states. They change together in SendAccessNotice
            // too, which sends ENABLED and SENSITIVE for one notice, so what a reader asks for and
            // what it hears agree.
            AtkObject* disabled = Object(dialog, demo::kDisabled);
            EXPECT_FALSE(HasState(disabled, ATK_STATE_ENABLED));
            EXPECT_FALSE(HasState(disabled, ATK_STATE_SENSITIVE));
            EXPECT_TRUE(HasState(ObjectFor(Node{dialog}), ATK_STATE_ACTIVE));

            // The field is labelled by the label's own object, and the label says so back.
            AtkRelationSet* relations = atk_object_ref_relation_set(name);
            AtkRelation* labelledBy =
                atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
            ASSERT_NE(labelledBy, nullptr);
            // The relation and its target array belong to the set and are only borrowed, so the
            // set is released after the last look at them. The target is compared by address: it
            // must be the label's one object, not another that describes the same label.
            GPtrArray* targets = atk_relation_get_target(labelledBy);
            ASSERT_EQ(targets->len, 1u);
            EXPECT_EQ(g_ptr_array_index(targets, 0), Object(dialog, demo::kNameLabel));
            g_object_unref(relations);

            // Only the live field says it is a live region.
            auto live = [](AtkObject* object) {
                // Gives "" when the attribute is absent. The value is copied into a string because
                // the list and its contents are freed before the return.
                std::string value;
                AtkAttributeSet* attributes = atk_object_get_attributes(object);
                for (GSList* a = attributes; a != nullptr; a = a->next) {
                    const auto* attribute = static_cast<AtkAttribute*>(a->data);
                    if (std::string(attribute->name) == "container-live") {
                        value = attribute->value;
                    }
                }
                atk_attribute_set_free(attributes);
                return value;
            };
            EXPECT_EQ(live(Object(dialog, demo::kReadOnly)), "polite");
            EXPECT_EQ(live(name), "");
        });
    });
}

// Text in characters, whatever its bytes in UTF-8: the field holds code page 850.
TEST_F(AtkBridgeTest, AnEntryFieldsTextIsReadInCharacters) {
    RunDemo([&](HWND dialog) {
        // The literal is split because a hex escape takes in all hex digits that follow: without
        // the break, \xE1 and the letter e would be read as one escape. The field gets one byte
        // for each character, 13 in all, while the same text is 15 bytes in UTF-8. An offset
        // counted in UTF-8 bytes would therefore fail the checks below.
        display_.Type(
            "Gr\x81\xE1"
            "e an alle");  // "Grüße an alle"
        // Typing leaves the caret at 13, after the last character. Shift+Left moves it to 12 and
        // selects what it passed, so the selection is 12 to 13, the final "e", with the caret at
        // its start.
        display_.Key(VK_LEFT, KC_SHIFT);
        display_.Do([&, dialog] {
            AtkText* text = ATK_TEXT(Object(dialog, demo::kName));
            EXPECT_EQ(atk_text_get_character_count(text), 13);
            EXPECT_EQ(Take(atk_text_get_text(text, 0, -1)), "Gr\u00fc\u00dfe an alle");
            // The end offset is exclusive: 2 to 5 takes characters 2, 3 and 4. In the line before,
            // -1 stands for the end of the text.
            EXPECT_EQ(Take(atk_text_get_text(text, 2, 5)), "\u00fc\u00dfe");
            EXPECT_EQ(atk_text_get_character_at_offset(text, 3), 0xDFu);
            EXPECT_EQ(atk_text_get_caret_offset(text), 12);
            gint start = -1;
            gint end = -1;
            EXPECT_EQ(atk_text_get_n_selections(text), 1);
            EXPECT_EQ(Take(atk_text_get_selection(text, 0, &start, &end)), "e");
            EXPECT_EQ(start, 12);
            EXPECT_EQ(end, 13);

            // A word runs to the start of the next one and so includes the space after it: offset
            // 7 lies in "an ", from 6 to 9. The last word ends with the text. Offset 13 is the
            // position after the last character, which is valid and gives an empty piece with both
            // ends at 13.
            const struct {
                gint offset;
                AtkTextGranularity granularity;
                const char* piece;
                gint start, end;
            } pieces[] = {
                {3, ATK_TEXT_GRANULARITY_CHAR, "\u00df", 3, 4},
                {1, ATK_TEXT_GRANULARITY_WORD, "Gr\u00fc\u00dfe ", 0, 6},
                {7, ATK_TEXT_GRANULARITY_WORD, "an ", 6, 9},
                {12, ATK_TEXT_GRANULARITY_WORD, "alle", 9, 13},
                {5, ATK_TEXT_GRANULARITY_LINE, "Gr\u00fc\u00dfe an alle", 0, 13},
                {13, ATK_TEXT_GRANULARITY_CHAR, "", 13, 13},
            };
            for (const auto& p : pieces) {
                EXPECT_EQ(Take(atk_text_get_string_at_offset(text, p.offset, p.granularity, &start,
                                                             &end)),
                          p.piece)
                    << p.offset;
                EXPECT_EQ(start, p.start) << p.offset;
                EXPECT_EQ(end, p.end) << p.offset;
            }
        });
    });
}

TEST_F(AtkBridgeTest, LinesOfAMultiLineFieldAreItsOwn) {
    RunDemo([&](HWND dialog) {
        display_.Do([&, dialog] {
            AtkText* notes = ATK_TEXT(Object(dialog, demo::kNotes));
            gint start = -1;
            gint end = -1;
            EXPECT_EQ(Take(atk_text_get_string_at_offset(notes, 2, ATK_TEXT_GRANULARITY_LINE,
                                                         &start, &end)),
                      "Multi-line\n");
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, 11);
            EXPECT_EQ(Take(atk_text_get_string_at_offset(notes, 11, ATK_TEXT_GRANULARITY_LINE,
                                                         &start, &end)),
                      "entry field");
            EXPECT_EQ(start, 11);
            EXPECT_EQ(end, 22);
        });
    });
}

// An action or an edit asked for through the bus runs later, from the window's queue: never in
// the middle of the bus's dispatch.
TEST_F(AtkBridgeTest, ActionsAndEditsRunFromTheQueueNotInTheCall) {
    RunDemo([&](HWND dialog) {
        display_.Do([&, dialog] {
            AtkEditableText* name = ATK_EDITABLE_TEXT(Object(dialog, demo::kName));
            atk_editable_text_set_text_contents(name, "Zo\u00eb");
            char text[64] = {};
            WinQueryWindowText(WinWindowFromID(dialog, demo::kName), sizeof text, text);
            EXPECT_STREQ(text, "") << "set at once";
        });
        // A new step, so that the queue can be served after the request above. A check in the same
        // step would still find the old text.
        display_.Do([&, dialog] {
            char text[64] = {};
            WinQueryWindowText(WinWindowFromID(dialog, demo::kName), sizeof text, text);
            EXPECT_STREQ(text, "Zo\x89");  // code page 850
            AtkAction* copy = ATK_ACTION(Object(dialog, demo::kCopy));
            ASSERT_GE(atk_action_get_n_actions(copy), 1);
            EXPECT_STREQ(atk_action_get_name(copy, 0), "click");
            EXPECT_STREQ(atk_action_get_keybinding(copy, 0), "Alt+P");
            // The result says that the request was taken, not that the click has happened: the
            // read-only field still has its old text right after, and the copied one is seen only
            // in the next step.
            EXPECT_TRUE(atk_action_do_action(copy, 0));
            WinQueryWindowText(WinWindowFromID(dialog, demo::kReadOnly), sizeof text, text);
            EXPECT_STREQ(text, "read-only") << "clicked at once";
        });
        display_.Do([&, dialog] {
            char text[64] = {};
            WinQueryWindowText(WinWindowFromID(dialog, demo::kReadOnly), sizeof text, text);
            EXPECT_STREQ(text, "Zo\x89");
            AtkEditableText* name = ATK_EDITABLE_TEXT(Object(dialog, demo::kName));
            // The position counts characters and is moved on at once, from 2 to 3, though the text
            // goes in later. Both edits must run in the order asked: "Zoë" becomes "Zoïë", then
            // loses its first character and is "oïë". Deleting first would leave "oë" and put the
            // new letter at its end.
            gint at = 2;
            atk_editable_text_insert_text(name, "\u00ef", -1, &at);
            EXPECT_EQ(at, 3);
            atk_editable_text_delete_text(name, 0, 1);
        });
        display_.Do([&, dialog] {
            EXPECT_EQ(Take(atk_text_get_text(ATK_TEXT(Object(dialog, demo::kName)), 0, -1)),
                      "o\u00ef\u00eb");
        });
    });
}

// What the signals carried, one line each.
std::vector<std::string>& Signals() {
    static std::vector<std::string> signals;
    return signals;
}

// The name is read when the signal arrives, so a line shows what a listener would get by asking at
// that moment. A missing name is written as "".
std::string NameOf(gpointer object) {
    const gchar* name = atk_object_get_name(ATK_OBJECT(object));
    return std::string(atk_role_get_name(atk_object_get_role(ATK_OBJECT(object)))) + " \"" +
           (name != nullptr ? name : "") + "\"";
}

// States not listed here are dropped. SendAccessNotice also sends visible, enabled, sensitive and
// selected, so a test that is to see one of those needs it added, and other tests' expected lists
// may then grow.
void OnStateChange(AtkObject* object, const gchar* state, gboolean on, gpointer) {
    const std::string s = state;
    if (s == "focused" || s == "checked" || s == "showing" || s == "defunct" || s == "active") {
        Signals().push_back(NameOf(object) + " " + s + (on ? " on" : " off"));
    }
}

// One handler serves both signals, and the user data carries the word to write. That is a string
// literal, cast only because GLib's pointer type is not const, and it is never written to.
// Position and length are in characters: "2+1" is one character at offset 2.
void OnTextEdit(AtkObject* object, gint position, gint length, const gchar* text, gpointer signal) {
    Signals().push_back(NameOf(object) + " " + static_cast<const char*>(signal) + " " +
                        std::to_string(position) + "+" + std::to_string(length) + " \"" + text +
                        "\"");
}

// The child can still be named because Destroyed sends this signal before it drops the window's
// objects.
void OnChildrenChanged(AtkObject* object, guint, gpointer child, gpointer) {
    Signals().push_back(NameOf(object) + " lost " + NameOf(child));
}

// Listens to every object of the dialog and to the announcer, as atk-bridge's emission hooks do.
void ListenTo(AtkObject* object) {
    g_signal_connect(object, "state-change", G_CALLBACK(OnStateChange), nullptr);
    if (ATK_IS_TEXT(object)) {
        g_signal_connect(object, "text-insert", G_CALLBACK(OnTextEdit),
                         const_cast<char*>("insert"));
        g_signal_connect(object, "text-remove", G_CALLBACK(OnTextEdit),
                         const_cast<char*>("remove"));
    }
    for (gint i = 0; i < atk_object_get_n_accessible_children(object); ++i) {
        AtkObject* child = atk_object_ref_accessible_child(object, i);
        ListenTo(child);
        g_object_unref(child);
    }
}

TEST_F(AtkBridgeTest, ChangesBecomeTheSignalsAReaderHears) {
    Signals().clear();
    RunDemo([&](HWND dialog) {
        display_.Do([&, dialog] {
            ListenTo(RootObject());
            g_signal_connect(RootObject(), "children-changed::remove",
                             G_CALLBACK(OnChildrenChanged), nullptr);
            // Sets the starting point: without it FocusChanged would know of no previous focus,
            // and the entry field's "focused off" would be missing below. It also clears what live
            // fields last announced, which is kept in a static and could otherwise come from an
            // earlier test. The hook follows last, so nothing before this point is heard.
            FollowFrom(Node{WinQueryFocus(HWND_DESKTOP)}, Node{dialog});
            SetAccessHook(SendAccessNotice);
        });
        display_.Type("Zo\x89");  // "Zoë"
        display_.Key(VK_BACKSPACE);
        display_.Key(VK_TAB);        // to "Checked"
        display_.Type(" ");          // unchecked
        display_.Type("p", KC_ALT);  // Copy, which takes the focus: the live field changes
        // The field tells the removal and insertion again, so that pair appears twice in the list.
        // Only the notification is held back, because TextChanged finds "Zo" already stored as
        // this field's last announcement.
        display_.Type("p", KC_ALT);  // the same text again, not announced again
        display_.Do([&, dialog] {    // and where the focus is, unannounced
            // With the focus in the live field, TextChanged tells the edit but announces nothing:
            // "here" appears as a removal and an insertion with no notification line after them.
            WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, demo::kReadOnly));
            WinSetWindowText(WinWindowFromID(dialog, demo::kReadOnly), "here");
            Signals().push_back("end");
        });
    });
    // The order counts as much as the content. A focus change is "off" for the old object before
    // "on" for the new one, a replaced text is removed before it is inserted, and the announcement
    // follows the edit that caused it.
    const std::vector<std::string> expected = {
        "entry \"Name:\" insert 0+1 \"Z\"",
        "entry \"Name:\" insert 1+1 \"o\"",
        "entry \"Name:\" insert 2+1 \"\u00eb\"",
        "entry \"Name:\" remove 2+1 \"\u00eb\"",
        "entry \"Name:\" focused off",
        "check box \"Checked\" focused on",
        "check box \"Checked\" checked off",
        "check box \"Checked\" focused off",
        "push button \"Copy\" focused on",
        "entry \"\" remove 0+9 \"read-only\"",
        "entry \"\" insert 0+2 \"Zo\"",
        "notification \"Zo\" showing on",
        "entry \"\" remove 0+2 \"Zo\"",
        "entry \"\" insert 0+2 \"Zo\"",
        "push button \"Copy\" focused off",
        "entry \"\" focused on",
        "entry \"\" remove 0+2 \"Zo\"",
        "entry \"\" insert 0+4 \"here\"",
        "end",
    };
    // What Escape closes comes after.
    const std::vector<std::string> heard(Signals().begin(),
                                         std::find(Signals().begin(), Signals().end(), "end") + 1);
    EXPECT_EQ(heard, expected);
}

void OnPropertyChange(AtkObject* object, AtkPropertyValues* values, gpointer) {
    Signals().push_back(NameOf(object) + " " + values->property_name);
}

// A description a program gives a window is the object's, and a reader hears it change, as it
// hears the name given change.
TEST_F(AtkBridgeTest, ADescriptionIsTheObjectsAndItsChangesAreTold) {
    Signals().clear();
    RunDemo([&](HWND dialog) {
        display_.Do([&, dialog] {
            const HWND icon = WinWindowFromID(dialog, demo::kIcon);
            // This makes the object if there is none yet. It has to exist before the changes
            // below, since NotifyProperty looks only for an existing object and otherwise sends
            // nothing.
            AtkObject* object = ObjectFor(Node{icon});
            ASSERT_NE(object, nullptr);
            EXPECT_STREQ(atk_object_get_description(object), "");
            g_signal_connect(object, "property-change", G_CALLBACK(OnPropertyChange), nullptr);
            SetAccessHook(SendAccessNotice);
            SetAccessibleDescription(icon, "a bell curve, upper tail shaded");
            EXPECT_STREQ(atk_object_get_description(object), "a bell curve, upper tail shaded");
            SetAccessibleName(icon, "Density");
            // Cleared in the same step, so that closing the dialog adds nothing to the list
            // compared below.
            SetAccessHook(nullptr);
            EXPECT_STREQ(atk_object_get_name(object), "Density");
        });
    });
    // The first line has no name because the description is set before the name. The second
    // already shows "Density": the new name is in place when its signal is sent, and a listener
    // that reads it back gets the new value.
    EXPECT_EQ(Signals(), (std::vector<std::string>{"image \"\" accessible-description",
                                                   "image \"Density\" accessible-name"}));
}

// A reader that came to know the program after its window was shown hears where the user is.
void OnCaretMoved(AtkObject* object, gint offset, gpointer) {
    Signals().push_back(NameOf(object) + " caret " + std::to_string(offset));
}

void OnTextSelectionChanged(AtkObject* object, gpointer) {
    Signals().push_back(NameOf(object) + " selection changed");
}

// The moving keys in a multi-line field are heard as a reader follows them: where the caret
// went, then that the selection changed.
TEST_F(AtkBridgeTest, AMultiLineFieldsMovesBecomeCaretAndSelectionSignals) {
    Signals().clear();
    RunDemo([&](HWND dialog) {
        display_.Do([&, dialog] {
            AtkObject* notes = Object(dialog, demo::kNotes);
            g_signal_connect(notes, "text-caret-moved", G_CALLBACK(OnCaretMoved), nullptr);
            g_signal_connect(notes, "text-selection-changed", G_CALLBACK(OnTextSelectionChanged),
                             nullptr);
            // The focus is moved before the hook is set, so whatever the field tells on receiving
            // it stays out of the list.
            WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, demo::kNotes));
            SetAccessHook(SendAccessNotice);
        });
        display_.Key(VK_DOWN);
        display_.Key(VK_RIGHT, KC_SHIFT);
        // A step of its own after the keys: cleared any earlier, their signals would be lost, and
        // left set, signals from closing the dialog could be recorded.
        display_.Do([] { SetAccessHook(nullptr); });
    });
    // "Multi-line\nentry field": Down goes to the second line's start.
    const std::vector<std::string> expected = {
        "text \"\" caret 11",
        "text \"\" caret 12",
        "text \"\" selection changed",
    };
    EXPECT_EQ(Signals(), expected);
}

TEST_F(AtkBridgeTest, FocusAndActivationAreToldAgainForLateListeners) {
    Signals().clear();
    RunDemo([&](HWND dialog) {
        display_.Do([&, dialog] {
            ListenTo(RootObject());
            FollowFrom(Node{WinQueryFocus(HWND_DESKTOP)}, Node{dialog});
            // No hook is set here, so the signals come from this call alone. It empties the stored
            // focus and active window before telling them again. Otherwise both would count as
            // unchanged and be skipped. With no previous object there is no "off" line, and the
            // window is told before the focus, as the expected list requires.
            RetellFocusAndActivation();
            Signals().push_back("end");
        });
    });
    const std::vector<std::string> heard(Signals().begin(),
                                         std::find(Signals().begin(), Signals().end(), "end"));
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "frame \"" + std::string(demo::kDemoTitle) + "\" active on",
                         "entry \"Name:\" focused on",
                     }));
}

TEST_F(AtkBridgeTest, ADestroyedWindowLeavesItsParentAndIsDefunct) {
    Signals().clear();
    // Declared outside the script because both are needed after RunDemo has destroyed the window.
    // That also lets the step below capture by reference.
    HWND dialog = 0;
    AtkObject* kept = nullptr;
    RunDemo([&](HWND shown) {
        dialog = shown;
        display_.Do([&] {
            // The test's own reference keeps the object alive when Destroyed drops the window's
            // objects, as a reader's would. It is given back once the defunct object has been
            // checked.
            kept = ATK_OBJECT(g_object_ref(ObjectFor(Node{dialog})));
            g_signal_connect(RootObject(), "children-changed::remove",
                             G_CALLBACK(OnChildrenChanged), nullptr);
            SetAccessHook(SendAccessNotice);
        });
    });
    // The dialog's object, kept by a reader beyond the window's end, answers as defunct.
    EXPECT_FALSE(WinIsWindow(hab_, dialog));
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(HasState(kept, ATK_STATE_DEFUNCT));
    EXPECT_EQ(atk_object_get_parent(kept), nullptr);
    EXPECT_EQ(atk_object_get_n_accessible_children(kept), 0);
    g_object_unref(kept);
    // The application's name is expected to be the running program's file name, so it is taken at
    // run time and not written out. The signal comes from the root because a top-level window has
    // no parent node, and Destroyed then uses the root object.
    const auto lost = std::find(Signals().begin(), Signals().end(),
                                "application \"" + std::string(program_invocation_short_name) +
                                    "\" lost frame \"" + demo::kDemoTitle + "\"");
    EXPECT_NE(lost, Signals().end());
    // ExistingObjectFor only looks, where ObjectFor may make an object. Nothing may remain under
    // this handle, or a later window given the same one could be answered with the dead dialog's
    // object.
    EXPECT_EQ(ExistingObjectFor(Node{dialog}), nullptr);
}

}  // namespace
