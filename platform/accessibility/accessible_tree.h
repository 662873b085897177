// The accessible tree: what a screen reader is told about the program's windows, worked out when
// asked from the window tree and the controls' own state. It knows no accessibility toolkit; a
// backend (the ATK bridge of the desktop display) turns it into that toolkit's objects.
//
// Every call must be made on the thread that owns the windows it describes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/wm/accessible.h"

namespace pevrold::platform::accessibility {

// One node of the tree: a window, or an item of a menu window (item: the item's id).
struct Node {
    HWND hwnd = 0;
    LONG item = kNoItem;

    static constexpr LONG kNoItem = -1;
    bool IsItem() const { return item != kNoItem; }
    friend bool operator==(const Node&, const Node&) = default;
    friend auto operator<=>(const Node&, const Node&) = default;
};

enum class Role {
    Frame,
    Dialog,
    Alert,
    PushButton,
    RadioButton,
    CheckBox,
    Label,
    Grouping,
    Image,
    Entry,
    Text,  // a multi-line entry field
    List,
    ComboBox,
    ScrollBar,
    MenuBar,
    Menu,
    MenuItem,
    Separator,
    Panel,  // a client or any window of a program's own class
};
const char* RoleName(Role role);  // "push button", "menu item", ...

// States, as bits.
enum : std::uint32_t {
    kEnabled = 1u << 0,
    kVisible = 1u << 1,  // it and all its parents are shown
    kFocusable = 1u << 2,
    kFocused = 1u << 3,
    kCheckable = 1u << 4,
    kChecked = 1u << 5,
    kDefault = 1u << 6,
    kReadOnly = 1u << 7,
    kEditable = 1u << 8,
    kActive = 1u << 9,  // the active top-level window
    kSingleLine = 1u << 10,
    kMultiLine = 1u << 11,
    kModal = 1u << 12,
    kHasPopup = 1u << 13,  // a menu item with a submenu
    kSelected = 1u << 14,
};
std::string StateNames(std::uint32_t states);  // "enabled visible focusable", in bit order

enum class RelationKind { LabelledBy, LabelFor, MemberOf };
const char* RelationName(RelationKind kind);

struct Relation {
    RelationKind kind = RelationKind::LabelledBy;
    std::vector<Node> targets;
};

// An entry field's text and where the cursor and selection are, in characters of the text.
struct TextFacts {
    std::string text;  // UTF-8
    LONG caret = 0;
    LONG selectionStart = 0;  // equal to selectionEnd when nothing is selected
    LONG selectionEnd = 0;
};

struct Description {
    Node node;
    Role role = Role::Panel;
    std::string name;  // UTF-8, without the mnemonic marker
    // UTF-8: what the name leaves out, as what a picture shows (SetAccessibleDescription).
    std::string description;
    std::string keyBinding;  // "Alt+N" for a mnemonic, "" for none
    std::uint32_t states = 0;
    std::vector<Relation> relations;
    std::optional<TextFacts> text;  // entry fields
    // Polite live region: a read-only field whose changes a listener should hear even when the
    // focus is elsewhere (the calculator's result).
    bool live = false;
    // Where it is on the screen: the desktop's pels, the origin at the top left.
    RECTL extents{};
};

// The description of node, or nothing when node is no longer there.
std::optional<Description> Describe(Node node);
// The node's children in the order a reader walks them: dialog order, which is the window tree's
// order from the front to the back. A frame's title bar is left out: its text is the frame's
// name.
std::vector<Node> Children(Node node);
// The parent node; Node{} for a top-level window.
Node Parent(Node node);
// The top-level windows (frames, dialogs and open menus), the front one first.
std::vector<Node> TopLevels();

// The tree below root, one node a line, indented two spaces a level:
//   push button "About" [enabled visible focusable] key=Alt+A
// with a node's description, text, relations and live flag after it; handles are written as the
// nodes' names.
std::string DumpTree(Node root);

// Names a window whose text says nothing to a listener, such as a button showing a bitmap. The
// name lasts as long as the window; a change is told to the hook (AccessEvent::NameChanged).
void SetAccessibleName(HWND hwnd, const std::string& utf8);
// Describes what a window shows beyond its name, such as a picture's content; "" for none. It
// lasts as long as the window; a change is told to the hook (AccessEvent::DescriptionChanged).
void SetAccessibleDescription(HWND hwnd, const std::string& utf8);

enum class Action { Click, Focus, SetText };
// The actions node offers, in the order a backend lists them.
std::vector<Action> ActionsOf(Node node);
// Does the action now, on the calling thread. Backends post it with PostAccessWork instead of
// calling it from inside an accessibility bus's dispatch. SetText takes UTF-8 text.
bool Perform(Node node, Action action, const std::string& text = {});

}  // namespace pevrold::platform::accessibility
