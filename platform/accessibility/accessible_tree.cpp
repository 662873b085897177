// The accessible tree, worked out from the window tree and what the controls answer.
#include "platform/accessibility/accessible_tree.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/controls/control_procs.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/gpi/codepage850.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::accessibility {
namespace {

// SetAccessibleName's and SetAccessibleDescription's; handles are never reused.
std::mutex gNamesLock;
// Texts set here win over any name NameOf works out, and an entry holding "" counts as well:
// NameOf then returns the empty string without looking at the label or the window text.
std::map<HWND, std::string> gNames;
std::map<HWND, std::string> gDescriptions;

// Keeps a window's text in one of the maps, dropping the texts of windows that are gone; true
// when the text is new. The hook is told after the lock is let go: it may describe the window.
bool Remember(std::map<HWND, std::string>& texts, HWND hwnd, const std::string& utf8) {
    std::lock_guard<std::mutex> lock(gNamesLock);
    // Sweeping on each call keeps the map from growing with closed windows, since nothing else
    // takes entries out. It has to come before the check below, which keeps a window already gone
    // from being put back in.
    std::erase_if(texts, [](const auto& entry) { return !WinIsWindow(0, entry.first); });
    if (!WinIsWindow(0, hwnd)) {
        return false;
    }
    // try_emplace leaves an existing entry untouched, so the old text can still be compared.
    // Setting "Open" twice gives true, then false; a first text of "" counts as new, because added
    // is true.
    const auto [at, added] = texts.try_emplace(hwnd, utf8);
    if (!added && at->second == utf8) {
        return false;
    }
    at->second = utf8;
    return true;
}

// Returns a copy made under the lock; a reference into the map could dangle once another thread's
// Remember erases the entry.
std::string DescriptionOf(HWND hwnd) {
    std::lock_guard<std::mutex> lock(gNamesLock);
    const auto it = gDescriptions.find(hwnd);
    return it != gDescriptions.end() ? it->second : std::string();
}

// The text comes back in code page 850 with its mnemonic markers, so callers pass it through
// Spoken or Cp850ToUtf8 before showing it.
std::string WindowText(HWND hwnd) {
    const LONG length = WinQueryWindowTextLength(hwnd);
    if (length <= 0) {
        return {};
    }
    // One byte more than the text for the terminating zero: a text of 5 gets a buffer of 6, and
    // the resize below cuts it to the 5 characters copied. A text that shrank between the two
    // calls is cut to what was really read.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const LONG got = WinQueryWindowText(hwnd, length + 1, text.data());
    text.resize(static_cast<std::size_t>(std::max<LONG>(got, 0)));
    return text;
}

// A control's text as a listener hears it: without the mnemonic marker, in UTF-8.
std::string Spoken(const std::string& cp850) {
    // Markers are taken out while one character is still one byte, before the conversion to UTF-8.
    // "~Open" gives "Open", "A~~B" gives "A~B", and a lone tilde at the very end stays, as it
    // marks nothing.
    std::string plain;
    for (std::size_t i = 0; i < cp850.size(); ++i) {
        if (cp850[i] == '~' && i + 1 < cp850.size()) {
            ++i;  // "~~" stands for a tilde; "~x" marks x
        }
        plain += cp850[i];
    }
    return gpi::Cp850ToUtf8(plain);
}

// "Alt+X" for a text whose mnemonic is x, "" for none.
std::string MnemonicKey(const std::string& cp850) {
    // Comparing i + 1 with the size, rather than i with size - 1, keeps the loop from running on
    // an empty text, where the subtraction would wrap round.
    for (std::size_t i = 0; i + 1 < cp850.size(); ++i) {
        if (cp850[i] == '~') {
            if (cp850[i + 1] == '~') {
                // Together with the loop's own step this passes both tildes, so the second is not
                // taken for a marker: "A~~B~c" gives "Alt+C", not "Alt+B".
                ++i;
                continue;
            }
            // The first single marker decides. The cast to unsigned char matters because code page
            // 850 letters above 127 may be negative as char, which toupper does not accept.
            return "Alt+" +
                   gpi::Cp850ToUtf8(std::string(1, static_cast<char>(std::toupper(
                                                       static_cast<unsigned char>(cp850[i + 1])))));
        }
    }
    return {};
}

ULONG Style(HWND hwnd) {
    return WinQueryWindowULong(hwnd, QWL_STYLE);
}

// 0 counts as the desktop, so a window without an owner or parent is treated like one that belongs
// to the desktop itself. RoleOf, Parent and Describe rely on this.
bool IsDesktop(HWND hwnd) {
    return hwnd == 0 || hwnd == WinQueryDesktopWindow(0, 0);
}

bool IsObjectWindow(HWND hwnd) {
    return hwnd == WinQueryObjectWindow(HWND_DESKTOP);
}

// The handles are collected and the enumeration closed before the caller sends messages to the
// children, so no enumeration stays open while window procedures run. The order is the sibling
// order, which LabelOf and FieldOf depend on.
std::vector<HWND> ChildWindows(HWND parent) {
    std::vector<HWND> children;
    const HENUM henum = WinBeginEnumWindows(parent);
    for (HWND h = WinGetNextWindow(henum); h != 0; h = WinGetNextWindow(henum)) {
        children.push_back(h);
    }
    WinEndEnumWindows(henum);
    return children;
}

// What a menu says of one of its items.
struct Item {
    MENUITEM item{};
    std::string text;  // code page 850, as the menu keeps it
};

std::optional<Item> QueryItem(Node node) {
    // FALSE keeps the search to this menu's own items and out of its submenus, so an identifier is
    // looked up in the menu the node names.
    Item found;
    if (!WinSendMsg(node.hwnd, MM_QUERYITEM, MPFROM2SHORT(static_cast<USHORT>(node.item), FALSE),
                    &found.item)) {
        return std::nullopt;
    }
    const LONG length = LONGFROMMR(WinSendMsg(
        node.hwnd, MM_QUERYITEMTEXTLENGTH, MPFROMSHORT(static_cast<USHORT>(node.item)), nullptr));
    // An item without text, such as a separator or a picture, is still a found item; its text just
    // stays empty. nullopt is kept for identifiers the menu does not know.
    if (length > 0) {
        found.text.assign(static_cast<std::size_t>(length) + 1, '\0');
        const LONG got = LONGFROMMR(WinSendMsg(
            node.hwnd, MM_QUERYITEMTEXT,
            MPFROM2SHORT(static_cast<USHORT>(node.item), static_cast<USHORT>(length + 1)),
            found.text.data()));
        found.text.resize(static_cast<std::size_t>(std::max<LONG>(got, 0)));
    }
    return found;
}

// The names of the frame's own commands, for the items that show them as pictures.
std::string CommandName(USHORT id) {
    switch (id) {
        case SC_SYSMENU:
            return "System menu";
        case SC_MINIMIZE:
            return "Minimize";
        case SC_MAXIMIZE:
            return "Maximize";
        case SC_RESTORE:
            return "Restore";
        case SC_CLOSE:
            return "Close";
        case SC_MOVE:
            return "Move";
        case SC_SIZE:
            return "Size";
        default:
            return {};
    }
}

// The static text that names a field: the nearest label before it in dialog order, with only
// other labels' pictures and boxes between.
HWND LabelOf(HWND hwnd) {
    const std::vector<HWND> siblings = ChildWindows(WinQueryWindow(hwnd, QW_PARENT));
    const auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    // The first child has nothing before it, and a window that has left its parent in the meantime
    // is not found. Both must stop here because at - 1 is read next.
    if (at == siblings.begin() || at == siblings.end()) {
        return 0;
    }
    const HWND before = *(at - 1);
    // Just the sibling directly before hwnd is looked at. If that is anything but a static text,
    // the field has no label.
    return QueryAccessibleKind(before) == AccessibleKind::Text ? before : 0;
}

// The field a label names, if it names one.
HWND FieldOf(HWND label) {
    const std::vector<HWND> siblings = ChildWindows(WinQueryWindow(label, QW_PARENT));
    const auto at = std::find(siblings.begin(), siblings.end(), label);
    if (at == siblings.end() || at + 1 == siblings.end()) {
        return 0;
    }
    // These four kinds are the ones RoleOf turns into the roles of TakesLabel. The two lists must
    // stay in step, or a label would point at a field that does not point back.
    switch (QueryAccessibleKind(*(at + 1))) {
        case AccessibleKind::EntryField:
        case AccessibleKind::ListBox:
        case AccessibleKind::ComboBox:
        case AccessibleKind::MultiLineEntry:
            return *(at + 1);
        default:
            return 0;
    }
}

// The radio buttons of hwnd's group: the span of siblings the automatic radio buttons uncheck.
std::vector<HWND> RadioGroup(HWND hwnd) {
    std::vector<HWND> group = controls::GroupOf(hwnd);
    // The group may hold other controls between the radio buttons; they are dropped, and the order
    // of the rest is kept.
    std::erase_if(group, [](HWND member) {
        return QueryAccessibleKind(member) != AccessibleKind::RadioButton;
    });
    return group;
}

// Turns a rectangle with y growing upwards into screen coordinates with y growing downwards. On a
// screen 768 high, a window from y 100 to 150 becomes 618 to 668. In the result yBottom therefore
// holds the upper edge, the smaller number, and yTop the lower edge.
RECTL ScreenRect(HWND hwnd, RECTL rect) {
    POINTL corners[2] = {{rect.xLeft, rect.yBottom}, {rect.xRight, rect.yTop}};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, corners, 2);
    const LONG height = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    return RECTL{corners[0].x, height - corners[1].y, corners[1].x, height - corners[0].y};
}

Role RoleOf(HWND hwnd, AccessibleKind kind) {
    switch (kind) {
        case AccessibleKind::Frame:
            return Role::Frame;
        case AccessibleKind::Dialog:
            // The dialog manager runs main windows too; only an owned one is a dialog.
            return IsDesktop(WinQueryWindow(hwnd, QW_OWNER)) ? Role::Frame : Role::Dialog;
        case AccessibleKind::MessageBox:
            return Role::Alert;
        case AccessibleKind::PushButton:
        case AccessibleKind::UserButton:
            return Role::PushButton;
        case AccessibleKind::RadioButton:
            return Role::RadioButton;
        case AccessibleKind::CheckBox:
            return Role::CheckBox;
        case AccessibleKind::Text:
            return Role::Label;
        case AccessibleKind::GroupBox:
            return Role::Grouping;
        case AccessibleKind::Picture:
            return Role::Image;
        case AccessibleKind::EntryField:
            return Role::Entry;
        case AccessibleKind::MultiLineEntry:
            return Role::Text;
        case AccessibleKind::ListBox:
            return Role::List;
        case AccessibleKind::ComboBox:
            return Role::ComboBox;
        case AccessibleKind::ScrollBar:
            return Role::ScrollBar;
        case AccessibleKind::Menu:
            // A popup is a child of the desktop while it is open, whereas an action bar sits
            // inside its frame, so the parent tells the two apart.
            return IsDesktop(WinQueryWindow(hwnd, QW_PARENT)) ? Role::Menu : Role::MenuBar;
        case AccessibleKind::TitleBar:
        case AccessibleKind::Unknown:
            break;
    }
    return Role::Panel;
}

// Menu items and frames are missing here on purpose of the split: DescribeItem and AddStates give
// them kFocusable under conditions of their own. ActionsOf offers Focus from that state, so a role
// added here also gains the action.
bool Focusable(Role role) {
    switch (role) {
        case Role::PushButton:
        case Role::RadioButton:
        case Role::CheckBox:
        case Role::Entry:
        case Role::Text:
        case Role::List:
        case Role::ComboBox:
            return true;
        default:
            return false;
    }
}

bool IsFrameRole(Role role) {
    return role == Role::Frame || role == Role::Dialog || role == Role::Alert;
}

TextFacts EntryText(HWND hwnd, LONG caret) {
    TextFacts facts;
    const std::string text = WindowText(hwnd);
    facts.text = gpi::Cp850ToUtf8(text);
    const MRESULT selection = WinSendMsg(hwnd, EM_QUERYSEL, nullptr, nullptr);
    // The length is taken from the code page 850 text, not from facts.text. Selection and caret
    // count characters, and a letter such as an e with an acute accent is one byte here but two in
    // UTF-8, so these numbers are not byte offsets into facts.text.
    const auto length = static_cast<LONG>(text.size());
    // Text, selection and caret come from separate questions and may disagree if the field changed
    // in between. The limits keep them inside the text read: with "abc" a caret of 9 becomes 3.
    facts.selectionStart = std::min<LONG>(SHORT1FROMMR(selection), length);
    facts.selectionEnd = std::min<LONG>(SHORT2FROMMR(selection), length);
    facts.caret = std::clamp<LONG>(caret, 0, length);
    return facts;
}

TextFacts MleText(HWND hwnd) {
    TextFacts facts;
    facts.text = gpi::Cp850ToUtf8(WindowText(hwnd));
    // MLM_QUERYSEL answers one value per message, chosen by which, so both ends and the cursor
    // take three separate sends.
    auto query = [hwnd](ULONG which) {
        return static_cast<LONG>(
            LONGFROMMR(WinSendMsg(hwnd, MLM_QUERYSEL, MPFROMSHORT(which), nullptr)));
    };
    facts.selectionStart = query(MLFQS_MINSEL);
    facts.selectionEnd = query(MLFQS_MAXSEL);
    // The cursor is either end of the selection: where Shift and the arrows left it.
    facts.caret = query(MLFQS_CURSORSEL);
    return facts;
}

// The bar that keeps menu mode for a menu: the menu itself, or the bar its popup was opened from.
HWND BarOf(HWND menu) {
    HWND bar = menu;
    // A popup is owned by the menu it was opened from, so a popup two levels deep takes two steps
    // to reach the bar. The loop stops at the first menu whose owner is not a menu.
    while (QueryAccessibleKind(WinQueryWindow(bar, QW_OWNER)) == AccessibleKind::Menu) {
        bar = WinQueryWindow(bar, QW_OWNER);
    }
    return bar;
}

// The item menu mode has selected in menu (for the bar and for its newest popup), or MIT_NONE as
// an identifier.
USHORT SelectedInMenuMode(HWND menu) {
    const HWND bar = BarOf(menu);
    // The flag is FALSE when menu is the bar itself, which asks for the bar's own selection, and
    // TRUE for a popup, which asks for the selection of the newest popup open below the bar.
    return SHORT1FROMMR(WinSendMsg(bar, MM_QUERYSELITEMID, MPFROMSHORT(bar != menu), nullptr));
}

// The item of the menu that menu mode's keys go to: the selected item of the newest popup, or of
// the bar while no popup is open; MIT_NONE for a menu without it.
USHORT FocusedInMenuMode(HWND menu) {
    const HWND bar = BarOf(menu);
    const USHORT focused =
        SHORT1FROMMR(WinSendMsg(bar, MM_QUERYSELITEMID, MPFROMSHORT(TRUE), nullptr));
    // Say the bar has item 1 selected and its open popup item 11. Asked for the bar, focused is 11
    // but its own selection is 1, so the answer is MIT_NONE; asked for the popup it is 11. With no
    // popup open both answers are 1 and the bar has the keys.
    return bar != menu || SelectedInMenuMode(bar) == focused ? focused : MIT_NONE;
}

std::optional<Description> DescribeItem(Node node) {
    const std::optional<Item> found = QueryItem(node);
    // The menu is checked again after the messages to it, as a popup may close while it is being
    // asked.
    if (!found || !WinIsWindow(0, node.hwnd)) {
        return std::nullopt;
    }
    const MENUITEM& item = found->item;
    Description d;
    d.node = node;
    d.role = (item.afStyle & MIS_SEPARATOR) != 0 ? Role::Separator : Role::MenuItem;
    // "~Close\tAlt+F4": the name before the tab, the accelerator shown after it.
    const std::string text = found->text.substr(0, found->text.find('\t'));
    // For "~Close\tAlt+F4" the name becomes "Close" and the key binding below "Alt+C"; the
    // accelerator is in neither. Without a tab, find returns npos and the whole text is kept.
    d.name = Spoken(text);
    if (d.name.empty()) {
        d.name = CommandName(item.id);
    }
    d.keyBinding = MnemonicKey(text);
    if ((item.afAttribute & MIA_DISABLED) == 0) {
        d.states |= kEnabled;
        if (d.role == Role::MenuItem) {
            d.states |= kFocusable;  // menu mode takes the keyboard from item to item
        }
    }
    if (WinIsWindowVisible(node.hwnd)) {
        d.states |= kVisible;
    }
    // The check mark is the sign used for both states, so an item that is not checked at the
    // moment reports neither of them.
    if ((item.afAttribute & MIA_CHECKED) != 0) {
        d.states |= kCheckable | kChecked;
    }
    if ((item.afStyle & MIS_SUBMENU) != 0) {
        d.states |= kHasPopup;
    }
    // Either sign is enough: the item is drawn highlighted, or menu mode names it as the
    // selection.
    if ((item.afAttribute & MIA_HILITED) != 0 || SelectedInMenuMode(node.hwnd) == item.id) {
        d.states |= kSelected;
    }
    if (FocusedInMenuMode(node.hwnd) == item.id) {
        d.states |= kFocused;  // where the keys of menu mode go
    }
    RECTL rect{};
    if (WinSendMsg(node.hwnd, MM_QUERYITEMRECT, MPFROMSHORT(static_cast<USHORT>(node.item)),
                   &rect)) {
        d.extents = ScreenRect(node.hwnd, rect);
    }
    return d;
}

// Needs d.role to be set already, since the focus and frame states are worked out from it. It adds
// bits and clears none.
void AddStates(Description& d, HWND hwnd, AccessibleKind kind) {
    if (WinIsWindowEnabled(hwnd)) {
        d.states |= kEnabled;
    }
    if (WinIsWindowVisible(hwnd)) {
        d.states |= kVisible;
    }
    if (Focusable(d.role)) {
        d.states |= kFocusable;
    }
    if (WinQueryFocus(HWND_DESKTOP) == hwnd) {
        d.states |= kFocused;
    }
    if (kind == AccessibleKind::RadioButton || kind == AccessibleKind::CheckBox) {
        d.states |= kCheckable;
        if (SHORT1FROMMR(WinSendMsg(hwnd, BM_QUERYCHECK, nullptr, nullptr)) != 0) {
            d.states |= kChecked;
        }
    }
    // The kind is tested first because low style bits have a different meaning for each window
    // class.
    if (kind == AccessibleKind::PushButton && (Style(hwnd) & BS_DEFAULT) != 0) {
        d.states |= kDefault;
    }
    if (kind == AccessibleKind::EntryField || kind == AccessibleKind::MultiLineEntry) {
        const bool readOnly =
            kind == AccessibleKind::EntryField
                ? WinSendMsg(hwnd, EM_QUERYREADONLY, nullptr, nullptr) != nullptr
                : WinSendMsg(hwnd, MLM_QUERYREADONLY, nullptr, nullptr) != nullptr;
        d.states |= readOnly ? kReadOnly : kEditable;
        d.states |= kind == AccessibleKind::EntryField ? kSingleLine : kMultiLine;
    }
    // Frames take the focus by being activated, which is how Perform carries out Focus for them.
    if (IsFrameRole(d.role)) {
        d.states |= kFocusable;
        if (WinQueryActiveWindow(HWND_DESKTOP) == hwnd) {
            d.states |= kActive;
        }
        // What is left is an alert or a dialog, and RoleOf gives the dialog role just to a dialog
        // with an owner; a main window run by the dialog manager is a frame and so not modal.
        if (d.role != Role::Frame) {
            d.states |= kModal;
        }
    }
}

// Fields whose name is the label before them: what they hold is their value, not their name.
bool TakesLabel(Role role) {
    return role == Role::Entry || role == Role::Text || role == Role::List ||
           role == Role::ComboBox;
}

// label: the field's label (LabelOf), 0 for none or for any other role.
std::string NameOf(HWND hwnd, Role role, const std::string& text, HWND label) {
    {
        // The lock ends with this block, before any window is asked for its text. gNamesLock is
        // not recursive, so a window procedure that set a name while answering would otherwise
        // lock it twice.
        std::lock_guard<std::mutex> lock(gNamesLock);
        if (const auto it = gNames.find(hwnd); it != gNames.end()) {
            return it->second;
        }
    }
    // A field without a label gets an empty name rather than its own window text, which is what
    // the user typed or picked.
    if (TakesLabel(role)) {
        return label != 0 ? Spoken(WindowText(label)) : std::string();
    }
    switch (role) {
        case Role::MenuBar:
        case Role::Menu:
        case Role::ScrollBar:
        case Role::Panel:
            return {};
        default:
            break;
    }
    // A picture's text, and a button's that shows a bitmap, names its resource ("#1000"): no
    // words to say.
    const bool picture = role == Role::Image ||
                         (role == Role::PushButton && (Style(hwnd) & (BS_BITMAP | BS_ICON)) != 0);
    return picture ? std::string() : Spoken(text);
}

// label is the one Describe also used for the name, so the name and the labelled-by relation
// cannot disagree.
void AddRelations(Description& d, HWND hwnd, HWND label) {
    if (TakesLabel(d.role)) {
        if (label != 0) {
            d.relations.push_back({RelationKind::LabelledBy, {Node{label}}});
        }
    } else if (d.role == Role::Label) {
        if (const HWND field = FieldOf(hwnd)) {
            d.relations.push_back({RelationKind::LabelFor, {Node{field}}});
        }
    } else if (d.role == Role::RadioButton) {
        // Each radio button lists the whole group in sibling order, so listeners can work out a
        // position such as "2 of 3" from any member.
        Relation group{RelationKind::MemberOf, {}};
        for (HWND member : RadioGroup(hwnd)) {
            group.targets.push_back(Node{member});
        }
        d.relations.push_back(std::move(group));
    }
}

}  // namespace

const char* RoleName(Role role) {
    switch (role) {
        case Role::Frame:
            return "frame";
        case Role::Dialog:
            return "dialog";
        case Role::Alert:
            return "alert";
        case Role::PushButton:
            return "push button";
        case Role::RadioButton:
            return "radio button";
        case Role::CheckBox:
            return "check box";
        case Role::Label:
            return "label";
        case Role::Grouping:
            return "grouping";
        case Role::Image:
            return "image";
        case Role::Entry:
            return "entry";
        case Role::Text:
            return "text";
        case Role::List:
            return "list";
        case Role::ComboBox:
            return "combo box";
        case Role::ScrollBar:
            return "scroll bar";
        case Role::MenuBar:
            return "menu bar";
        case Role::Menu:
            return "menu";
        case Role::MenuItem:
            return "menu item";
        case Role::Separator:
            return "separator";
        case Role::Panel:
            return "panel";
    }
    return "panel";
}

std::string StateNames(std::uint32_t states) {
    // The position in this table is the bit number of the state, so it must follow the order of
    // the state constants. For example 0x5 has bits 0 and 2 set and gives "enabled focusable".
    // Bits past the end of the table are left out.
    static constexpr const char* kNames[] = {"enabled",   "visible",   "focusable",   "focused",
                                             "checkable", "checked",   "default",     "read-only",
                                             "editable",  "active",    "single-line", "multi-line",
                                             "modal",     "has-popup", "selected"};
    std::string names;
    for (std::size_t bit = 0; bit < std::size(kNames); ++bit) {
        if ((states & (1u << bit)) != 0) {
            names += names.empty() ? "" : " ";
            names += kNames[bit];
        }
    }
    return names;
}

const char* RelationName(RelationKind kind) {
    switch (kind) {
        case RelationKind::LabelledBy:
            return "labelled-by";
        case RelationKind::LabelFor:
            return "label-for";
        case RelationKind::MemberOf:
            return "member-of";
    }
    return "";
}

void SetAccessibleName(HWND hwnd, const std::string& utf8) {
    // Setting the same text again, or naming a window that is gone, sends no event.
    if (Remember(gNames, hwnd, utf8)) {
        NotifyAccess(AccessEvent::NameChanged, hwnd);
    }
}

void SetAccessibleDescription(HWND hwnd, const std::string& utf8) {
    if (Remember(gDescriptions, hwnd, utf8)) {
        NotifyAccess(AccessEvent::DescriptionChanged, hwnd);
    }
}

std::optional<Description> Describe(Node node) {
    if (!WinIsWindow(0, node.hwnd) || IsDesktop(node.hwnd) || IsObjectWindow(node.hwnd)) {
        return std::nullopt;
    }
    if (node.IsItem()) {
        return DescribeItem(node);
    }
    // The window fills in the facts itself while the message is handled. One that leaves them
    // alone is described from the defaults of AccessibleFacts.
    AccessibleFacts facts;
    WinSendMsg(node.hwnd, WM_QUERYACCESSIBLE, &facts, nullptr);
    Description d;
    d.node = node;
    d.role = RoleOf(node.hwnd, facts.kind);
    const std::string text = WindowText(node.hwnd);
    const HWND label = TakesLabel(d.role) ? LabelOf(node.hwnd) : 0;
    d.name = NameOf(node.hwnd, d.role, text, label);
    d.description = DescriptionOf(node.hwnd);
    // This also applies when the name was set to "" through SetAccessibleName. Frames are left
    // out, so a main window without a title stays unnamed.
    if (d.name.empty() && (d.role == Role::Dialog || d.role == Role::Alert)) {
        // A dialog without a title goes by its first words, as a sighted user reads it.
        for (HWND child : ChildWindows(node.hwnd)) {
            if (QueryAccessibleKind(child) == AccessibleKind::Text) {
                d.name = Spoken(WindowText(child));
                // The first static text ends the search even if it is empty or yields no words.
                break;
            }
        }
    }
    // A multi-line field keeps its own text's mnemonic, if any.
    d.keyBinding = MnemonicKey(label != 0 && d.role != Role::Text ? WindowText(label) : text);
    AddStates(d, node.hwnd, facts.kind);
    AddRelations(d, node.hwnd, label);
    if (facts.kind == AccessibleKind::EntryField) {
        d.text = EntryText(node.hwnd, facts.caret);
        // Reads the state that AddStates has just set, so it must stay after that call. An
        // editable field is not marked live.
        d.live = (d.states & kReadOnly) != 0;
    } else if (facts.kind == AccessibleKind::MultiLineEntry) {
        d.text = MleText(node.hwnd);
    }
    // The rectangle is in the window's own coordinates, starting at 0,0, which is why ScreenRect
    // is told to map it from this same window.
    RECTL rect{};
    WinQueryWindowRect(node.hwnd, &rect);
    d.extents = ScreenRect(node.hwnd, rect);
    return d;
}

std::vector<Node> Children(Node node) {
    std::vector<Node> children;
    if (!WinIsWindow(0, node.hwnd)) {
        return children;
    }
    const AccessibleKind kind = QueryAccessibleKind(node.hwnd);
    if (kind == AccessibleKind::Menu) {
        if (node.IsItem()) {
            return children;  // a submenu shows as a menu of its own when it opens
        }
        const LONG count = SHORT1FROMMR(WinSendMsg(node.hwnd, MM_QUERYITEMCOUNT, nullptr, nullptr));
        // Positions are turned into identifiers here, because nodes name an item by identifier and
        // the other item queries ask for it that way.
        for (LONG i = 0; i < count; ++i) {
            // The cast to SHORT makes the error value comparable: 0xFFFF as an unsigned short
            // would be 65535, while as SHORT it is -1, the value of MIT_ERROR.
            const SHORT id = static_cast<SHORT>(SHORT1FROMMR(
                WinSendMsg(node.hwnd, MM_ITEMIDFROMPOSITION, MPFROMSHORT(i), nullptr)));
            if (id != MIT_ERROR) {
                children.push_back(Node{node.hwnd, static_cast<USHORT>(id)});
            }
        }
        return children;
    }
    if (node.IsItem()) {
        return children;
    }
    for (HWND child : ChildWindows(node.hwnd)) {
        // A title bar would otherwise show up as a panel, the role RoleOf gives it.
        if (QueryAccessibleKind(child) == AccessibleKind::TitleBar) {
            continue;
        }
        children.push_back(Node{child});
    }
    return children;
}

Node Parent(Node node) {
    if (node.IsItem()) {
        return WinIsWindow(0, node.hwnd) ? Node{node.hwnd} : Node{};
    }
    const HWND parent = WinQueryWindow(node.hwnd, QW_PARENT);
    // An open popup menu ends here, since its parent is the desktop: it is a top level of its own,
    // not a child of the item that opened it.
    if (IsDesktop(parent) || IsObjectWindow(parent)) {
        return Node{};
    }
    return Node{parent};
}

std::vector<Node> TopLevels() {
    std::vector<Node> tops;
    for (HWND hwnd : ChildWindows(HWND_DESKTOP)) {
        tops.push_back(Node{hwnd});
    }
    return tops;
}

std::vector<Action> ActionsOf(Node node) {
    // The actions come from the same description a listener sees, so role and states decide both.
    // Enabled is not looked at for Click; Perform checks it.
    const std::optional<Description> d = Describe(node);
    if (!d) {
        return {};
    }
    std::vector<Action> actions;
    switch (d->role) {
        case Role::PushButton:
        case Role::RadioButton:
        case Role::CheckBox:
        case Role::MenuItem:
            actions.push_back(Action::Click);
            break;
        default:
            break;
    }
    if ((d->states & kFocusable) != 0) {
        actions.push_back(Action::Focus);
    }
    // A multi-line field can be editable too, but SetText is offered for the single-line entry
    // alone.
    if ((d->states & kEditable) != 0 && d->role == Role::Entry) {
        actions.push_back(Action::SetText);
    }
    return actions;
}

bool Perform(Node node, Action action, const std::string& text) {
    const std::optional<Description> d = Describe(node);
    if (!d || (d->states & kEnabled) == 0) {
        return false;
    }
    // Checking against the offered actions lets the switch below skip further role checks: Click
    // arrives there for buttons and menu items, SetText for an editable entry.
    const std::vector<Action> offered = ActionsOf(node);
    if (std::find(offered.begin(), offered.end(), action) == offered.end()) {
        return false;
    }
    switch (action) {
        case Action::Click:
            if (d->role == Role::MenuItem) {
                std::optional<Item> item = QueryItem(node);
                // An item that opens a submenu has no command of its own to send, so the click is
                // refused and nothing is posted.
                if (!item || (item->item.afStyle & MIS_SUBMENU) != 0) {
                    return false;
                }
                // Chosen as the menu chooses: the command goes to the window the menu serves.
                HWND target = WinQueryWindow(node.hwnd, QW_OWNER);
                // Climbs from popup to popup and past the bar, so the command reaches the first
                // owner that is not a menu.
                while (QueryAccessibleKind(target) == AccessibleKind::Menu) {
                    target = WinQueryWindow(target, QW_OWNER);
                }
                const ULONG msg = (item->item.afStyle & MIS_SYSCOMMAND) ? WM_SYSCOMMAND
                                  : (item->item.afStyle & MIS_HELP)     ? WM_HELP
                                                                        : WM_COMMAND;
                // Posted rather than sent, so the caller does not wait for the command, which may
                // open a modal dialog. True means it was queued, not that it was carried out.
                return WinPostMsg(target, msg, MPFROMSHORT(static_cast<USHORT>(node.item)),
                                  MPFROM2SHORT(CMDSRC_MENU, FALSE)) != FALSE;
            }
            // Sent, unlike the menu command: this returns after the button has handled the
            // message, and the result is true whatever the button did.
            WinSendMsg(node.hwnd, BM_CLICK, MPFROMSHORT(FALSE), nullptr);
            return true;
        case Action::Focus:
            if (IsFrameRole(d->role)) {
                return WinSetActiveWindow(HWND_DESKTOP, node.hwnd) != FALSE;
            }
            return WinSetFocus(HWND_DESKTOP, node.hwnd) != FALSE;
        case Action::SetText:
            return WinSetWindowText(node.hwnd, gpi::Utf8ToCp850(text, nullptr).c_str()) != FALSE;
    }
    return false;
}

namespace {

// Keeps each node of the dump on one line: a line feed becomes the two characters \n, and quotes
// and backslashes get a backslash in front, so the end of the text stays clear.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// Names a relation's target by role and name instead of its handle, which can differ from run to
// run. A target that has closed since prints as "gone".
std::string Title(Node node) {
    const std::optional<Description> d = Describe(node);
    return d ? std::string(RoleName(d->role)) + " " + Quoted(d->name) : "gone";
}

void Dump(Node node, int depth, std::ostringstream& out) {
    const std::optional<Description> d = Describe(node);
    if (!d) {
        // A window that closed during the dump is left out together with its children.
        return;
    }
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << RoleName(d->role) << ' '
        << Quoted(d->name) << " [" << StateNames(d->states) << ']';
    if (!d->keyBinding.empty()) {
        out << " key=" << d->keyBinding;
    }
    if (!d->description.empty()) {
        out << " description=" << Quoted(d->description);
    }
    if (d->text) {
        out << " text=" << Quoted(d->text->text) << " caret=" << d->text->caret;
        // Equal ends mean nothing is selected, so just the caret is printed.
        if (d->text->selectionStart != d->text->selectionEnd) {
            out << " selection=" << d->text->selectionStart << '-' << d->text->selectionEnd;
        }
    }
    if (d->live) {
        out << " live";
    }
    for (const Relation& relation : d->relations) {
        out << ' ' << RelationName(relation.kind) << "=(";
        for (std::size_t i = 0; i < relation.targets.size(); ++i) {
            // Title does not follow the target's own relations. A label and its field point at
            // each other, so printing relations in full here would never end.
            out << (i == 0 ? "" : ", ") << Title(relation.targets[i]);
        }
        out << ')';
    }
    out << '\n';
    for (Node child : Children(node)) {
        Dump(child, depth + 1, out);
    }
}

}  // namespace

// Gives one line per node, parents before children and two spaces deeper per level; the result is
// empty when root cannot be described.
std::string DumpTree(Node root) {
    std::ostringstream out;
    Dump(root, 0, out);
    return out.str();
}

}  // namespace pevrold::platform::accessibility
