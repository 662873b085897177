#include <errno.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/wm/accessible.h"

// Last: it brings GLib, whose TRUE and FALSE macros the window system's headers must not meet.
#include "platform/accessibility/atk/atk_objects.h"

namespace pevrold::platform::accessibility::atk {
namespace {

// The instance of every node object: the node it stands for, and the strings it has handed out
// (ATK's getters return strings the object keeps until the next call).
struct PevroldNode {
    AtkObject parent;
    HWND hwnd;
    LONG item;
    gboolean dropped;
    gchar* name;
    gchar* description;
    gchar* keyBinding;
    // The field's text as listeners last heard it. The event code compares it with the present
    // text to decide whether a removal and an insertion still have to be told. Null until a text
    // is kept, which ToldText reads as empty.
    gchar* toldText;
};
struct PevroldNodeClass {
    AtkObjectClass parent;
};

// The types differ only in the interfaces they offer: every node has extents; a node with actions
// offers them; entry fields offer their text; frames and dialogs are windows to the bridge.
struct PevroldActionNode {
    PevroldNode parent;
};
struct PevroldActionNodeClass {
    PevroldNodeClass parent;
};
struct PevroldTextNode {
    PevroldActionNode parent;
};
struct PevroldTextNodeClass {
    PevroldActionNodeClass parent;
};
struct PevroldWindowNode {
    PevroldNode parent;
};
struct PevroldWindowNodeClass {
    PevroldNodeClass parent;
};

struct PevroldRoot {
    AtkObject parent;
};
struct PevroldRootClass {
    AtkObjectClass parent;
};

struct PevroldAnnouncer {
    AtkObject parent;
    // FALSE until the first Announce, then TRUE for good; the announcer's state set reports
    // visible and showing from it.
    gboolean shown;
};
struct PevroldAnnouncerClass {
    AtkObjectClass parent;
};

// No instance is created here. The type exists for its class initializer, which puts this
// toolkit's functions into AtkUtil's class.
struct PevroldUtil {
    AtkUtil parent;
};
struct PevroldUtilClass {
    AtkUtilClass parent;
};

// Declared ahead because the type definitions below name them, while their bodies need the getters
// that come later.
void ComponentInit(gpointer iface, gpointer data);
void ActionInit(gpointer iface, gpointer data);
void TextInit(gpointer iface, gpointer data);
void EditableTextInit(gpointer iface, gpointer data);
// Nothing to fill in: the interface is wanted for its signals. The event code tests ATK_IS_WINDOW
// before it emits create, destroy, activate or deactivate.
void WindowInit(gpointer, gpointer) {}

// Each macro defines the type's get_type function and its parent_class pointer, and expects
// matching _init and _class_init functions further down. A derived type inherits its parent's
// interfaces, so a text node offers component and action as well.
G_DEFINE_TYPE_WITH_CODE(PevroldNode, pevrold_node, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit))
G_DEFINE_TYPE_WITH_CODE(PevroldActionNode, pevrold_action_node, pevrold_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ActionInit))
G_DEFINE_TYPE_WITH_CODE(PevroldTextNode, pevrold_text_node, pevrold_action_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, TextInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, EditableTextInit))
G_DEFINE_TYPE_WITH_CODE(PevroldWindowNode, pevrold_window_node, pevrold_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, WindowInit))
G_DEFINE_TYPE(PevroldRoot, pevrold_root, ATK_TYPE_OBJECT)
G_DEFINE_TYPE(PevroldAnnouncer, pevrold_announcer, ATK_TYPE_OBJECT)
G_DEFINE_TYPE(PevroldUtil, pevrold_util, ATK_TYPE_UTIL)

// Objects handed out, one reference each held here.
std::map<Node, AtkObject*>& Objects() {
    // A local static is built on first use, so the map does not depend on the order in which other
    // files' statics are initialized.
    static std::map<Node, AtkObject*> objects;
    return objects;
}

// Both are null until InstallAtkTypes has run, and are then kept for the rest of the program. Code
// that may come first goes through RootObject or calls InstallAtkTypes itself.
AtkObject* theRoot = nullptr;
AtkObject* theAnnouncer = nullptr;

struct KeyListener {
    AtkKeySnoopFunc listener;
    gpointer data;
};
std::map<guint, KeyListener>& KeyListeners() {
    static std::map<guint, KeyListener> listeners;
    return listeners;
}
// Counts up before each use, so the first id is 1, and removing a listener does not free its id
// for the next one.
guint lastKeyListener = 0;

// The check accepts derived types too. The root and the announcer are not nodes and give null, so
// callers that can meet them must test the result.
PevroldNode* AsNode(gpointer object) {
    return G_TYPE_CHECK_INSTANCE_TYPE(object, pevrold_node_get_type())
               ? reinterpret_cast<PevroldNode*>(object)
               : nullptr;
}

// Gives the empty node for an object that is not a node. It does not look at dropped: a dropped
// object still yields the node it stood for.
Node NodeOfInstance(gpointer object) {
    const PevroldNode* n = AsNode(object);
    return n != nullptr ? Node{n->hwnd, n->item} : Node{};
}

// The common gate for the getters: nullopt means the object is no node, was dropped, or is no
// longer known to the tree.
std::optional<Description> Describe(gpointer object) {
    const PevroldNode* n = AsNode(object);
    if (n == nullptr || n->dropped) {
        return std::nullopt;
    }
    // The qualified name reaches the tree's own Describe, not this overload for objects.
    return accessibility::Describe(Node{n->hwnd, n->item});
}

// Replaces a string the object hands out.
const gchar* Keep(gchar*& slot, const std::string& value) {
    // The previous string dies here, so a pointer handed out earlier from the same slot is valid
    // only until this call. A slot that is still null is fine for g_free.
    g_free(slot);
    slot = g_strdup(value.c_str());
    return slot;
}

// There is no default case, so a compiler that warns about switches points out a Role added
// without a mapping. A value outside the enumeration ends as unknown.
AtkRole AtkRoleOf(Role role) {
    switch (role) {
        case Role::Frame:
            return ATK_ROLE_FRAME;
        case Role::Dialog:
            return ATK_ROLE_DIALOG;
        case Role::Alert:
            return ATK_ROLE_ALERT;
        case Role::PushButton:
            return ATK_ROLE_PUSH_BUTTON;
        case Role::RadioButton:
            return ATK_ROLE_RADIO_BUTTON;
        case Role::CheckBox:
            return ATK_ROLE_CHECK_BOX;
        case Role::Label:
            return ATK_ROLE_LABEL;
        case Role::Grouping:
            return ATK_ROLE_GROUPING;
        case Role::Image:
            return ATK_ROLE_IMAGE;
        case Role::Entry:
            return ATK_ROLE_ENTRY;
        case Role::Text:
            return ATK_ROLE_TEXT;
        case Role::List:
            return ATK_ROLE_LIST;
        case Role::ComboBox:
            return ATK_ROLE_COMBO_BOX;
        case Role::ScrollBar:
            return ATK_ROLE_SCROLL_BAR;
        case Role::MenuBar:
            return ATK_ROLE_MENU_BAR;
        case Role::Menu:
            return ATK_ROLE_MENU;
        case Role::MenuItem:
            return ATK_ROLE_MENU_ITEM;
        case Role::Separator:
            return ATK_ROLE_SEPARATOR;
        case Role::Panel:
            return ATK_ROLE_PANEL;
    }
    return ATK_ROLE_UNKNOWN;
}

AtkRelationType AtkRelationOf(RelationKind kind) {
    switch (kind) {
        case RelationKind::LabelledBy:
            return ATK_RELATION_LABELLED_BY;
        case RelationKind::LabelFor:
            return ATK_RELATION_LABEL_FOR;
        case RelationKind::MemberOf:
            return ATK_RELATION_MEMBER_OF;
    }
    return ATK_RELATION_NULL;
}

// The siblings of a node, itself among them: the top-level windows for a top-level window.
std::vector<Node> SiblingsOf(Node node) {
    const Node parent = Parent(node);
    return parent == Node{} ? TopLevels() : Children(parent);
}

// ---- every node ----

const gchar* NodeGetName(AtkObject* object) {
    // The name is read from the tree at each call and not from AtkObject's own name field, so a
    // renamed window needs only the notification, with no copy to update. A defunct node has an
    // empty name.
    const std::optional<Description> d = Describe(object);
    return Keep(AsNode(object)->name, d ? d->name : "");
}

const gchar* NodeGetDescription(AtkObject* object) {
    const std::optional<Description> d = Describe(object);
    return Keep(AsNode(object)->description, d ? d->description : "");
}

AtkObject* NodeGetParent(AtkObject* object) {
    const PevroldNode* n = AsNode(object);
    if (n->dropped) {
        return nullptr;
    }
    // May create the parent's object. A top-level window gets the root as its parent.
    return ParentObjectOf(Node{n->hwnd, n->item});
}

gint NodeGetNChildren(AtkObject* object) {
    const PevroldNode* n = AsNode(object);
    return n->dropped ? 0 : static_cast<gint>(Children(Node{n->hwnd, n->item}).size());
}

// Looks the child up in a freshly read list, so an index is good only while the children stay as
// they are. An index out of range gives null.
AtkObject* NodeRefChild(AtkObject* object, gint i) {
    const PevroldNode* n = AsNode(object);
    if (n->dropped || i < 0) {
        return nullptr;
    }
    const std::vector<Node> children = Children(Node{n->hwnd, n->item});
    if (static_cast<std::size_t>(i) >= children.size()) {
        return nullptr;
    }
    AtkObject* child = ObjectFor(children[static_cast<std::size_t>(i)]);
    // ObjectFor lends the map's reference, while ATK's caller will unref what it gets, so one is
    // added for it. Without it the map would be left with a freed object.
    return child != nullptr ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

// Searches the same lists that NodeRefChild and RootRefChild index, so the position found here
// leads back to this node. It is -1 once the object is dropped or the node has left the list; the
// event code therefore asks for the index before it drops a destroyed window's objects.
gint NodeGetIndexInParent(AtkObject* object) {
    const PevroldNode* n = AsNode(object);
    if (n->dropped) {
        return -1;
    }
    const Node node{n->hwnd, n->item};
    const std::vector<Node> siblings = SiblingsOf(node);
    const auto at = std::find(siblings.begin(), siblings.end(), node);
    return at == siblings.end() ? -1 : static_cast<gint>(at - siblings.begin());
}

AtkStateSet* NodeRefStateSet(AtkObject* object) {
    AtkStateSet* set = atk_state_set_new();
    const std::optional<Description> d = Describe(object);
    // A node that cannot be described has the one state DEFUNCT, which tells a listener to let go
    // of it.
    if (!d) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    // One bit may stand for two ATK states: kEnabled gives both ENABLED and SENSITIVE, kVisible
    // both VISIBLE and SHOWING. The event code notifies the same pairs, and the two must agree or
    // a listener's cached states drift from what it reads here.
    static constexpr struct {
        std::uint32_t bit;
        AtkStateType state;
    } kStates[] = {
        {kEnabled, ATK_STATE_ENABLED},
        {kEnabled, ATK_STATE_SENSITIVE},
        {kVisible, ATK_STATE_VISIBLE},
        {kVisible, ATK_STATE_SHOWING},
        {kFocusable, ATK_STATE_FOCUSABLE},
        {kFocused, ATK_STATE_FOCUSED},
        {kCheckable, ATK_STATE_CHECKABLE},
        {kChecked, ATK_STATE_CHECKED},
        {kDefault, ATK_STATE_DEFAULT},
        {kReadOnly, ATK_STATE_READ_ONLY},
        {kEditable, ATK_STATE_EDITABLE},
        {kActive, ATK_STATE_ACTIVE},
        {kSingleLine, ATK_STATE_SINGLE_LINE},
        {kMultiLine, ATK_STATE_MULTI_LINE},
        {kModal, ATK_STATE_MODAL},
        {kHasPopup, ATK_STATE_HAS_POPUP},
        {kSelected, ATK_STATE_SELECTED},
    };
    for (const auto& s : kStates) {
        if ((d->states & s.bit) != 0) {
            atk_state_set_add_state(set, s.state);
        }
    }
    return set;
}

AtkRelationSet* NodeRefRelationSet(AtkObject* object) {
    AtkRelationSet* set = atk_relation_set_new();
    const std::optional<Description> d = Describe(object);
    if (!d) {
        return set;
    }
    for (const Relation& relation : d->relations) {
        std::vector<AtkObject*> targets;
        for (const Node& target : relation.targets) {
            // A target that cannot be described has no object and is passed over; the others still
            // count.
            if (AtkObject* t = ObjectFor(target)) {
                targets.push_back(t);
            }
        }
        // A relation that lost all its targets is left out, so a listener does not meet a relation
        // that leads nowhere.
        if (targets.empty()) {
            continue;
        }
        AtkRelation* r = atk_relation_new(targets.data(), static_cast<gint>(targets.size()),
                                          AtkRelationOf(relation.kind));
        atk_relation_set_add(set, r);
        // The set took its own reference when the relation was added, so the one from
        // atk_relation_new is given back.
        g_object_unref(r);
    }
    return set;
}

// The receiver frees the set with GLib's g_free, structure and strings alike, so all three must
// come from GLib's allocator and literals must be copied.
AtkAttribute* NewAttribute(const char* name, const char* value) {
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup(name);
    attribute->value = g_strdup(value);
    return attribute;
}

// A live field says so the way web content does; readers that follow live regions outside the
// web read its changes from the text events. (The announcer speaks them to those that do not.)
AtkAttributeSet* NodeGetAttributes(AtkObject* object) {
    // A null list is the empty attribute set, which is the answer for fields that are not live and
    // for defunct nodes.
    AtkAttributeSet* set = nullptr;
    const std::optional<Description> d = Describe(object);
    if (d && d->live) {
        set = g_slist_append(set, NewAttribute("live", "polite"));
        set = g_slist_append(set, NewAttribute("container-live", "polite"));
        set = g_slist_append(set, NewAttribute("atomic", "true"));
        set = g_slist_append(set, NewAttribute("container-atomic", "true"));
    }
    return set;
}

void NodeFinalize(GObject* object) {
    PevroldNode* n = AsNode(object);
    g_free(n->name);
    g_free(n->description);
    g_free(n->keyBinding);
    g_free(n->toldText);
    G_OBJECT_CLASS(pevrold_node_parent_class)->finalize(object);
}

// Empty because GObject hands out zero-filled instances: the strings start null and dropped starts
// FALSE. ObjectFor fills in the node.
void pevrold_node_init(PevroldNode*) {}

void pevrold_node_class_init(PevroldNodeClass* klass) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = NodeGetName;
    atk->get_description = NodeGetDescription;
    atk->get_parent = NodeGetParent;
    atk->get_n_children = NodeGetNChildren;
    atk->ref_child = NodeRefChild;
    atk->get_index_in_parent = NodeGetIndexInParent;
    atk->ref_state_set = NodeRefStateSet;
    atk->ref_relation_set = NodeRefRelationSet;
    atk->get_attributes = NodeGetAttributes;
    G_OBJECT_CLASS(klass)->finalize = NodeFinalize;
}

void pevrold_action_node_init(PevroldActionNode*) {}
void pevrold_action_node_class_init(PevroldActionNodeClass*) {}
void pevrold_text_node_init(PevroldTextNode*) {}
void pevrold_text_node_class_init(PevroldTextNodeClass*) {}
void pevrold_window_node_init(PevroldWindowNode*) {}
void pevrold_window_node_class_init(PevroldWindowNodeClass*) {}

// Runs an action on the node's window thread from its queue: never inside the bus's dispatch,
// where a dialog's modal loop would stall the bus.
gboolean Post(Node node, Action action, std::string text = {}) {
    // The work runs after this function has returned, so it holds copies of the node and the text
    // and no pointer to the object, which may be gone by then. The result is PostAccessWork's
    // answer; what Perform achieves is not reported back.
    return PostAccessWork(node.hwnd,
                          [node, action, text = std::move(text)] { Perform(node, action, text); })
               ? TRUE
               : FALSE;
}

// ---- AtkComponent ----

struct Box {
    gint x = 0, y = 0, width = 0, height = 0;
};

// The vertical edges are accepted in either order: yTop 300 with yBottom 100 gives y 100 and
// height 200, as does the reverse. The horizontal edges are taken as they come.
Box BoxOf(const RECTL& r) {
    return Box{static_cast<gint>(r.xLeft), static_cast<gint>(std::min(r.yTop, r.yBottom)),
               static_cast<gint>(r.xRight - r.xLeft),
               static_cast<gint>(std::max(r.yTop, r.yBottom) - std::min(r.yTop, r.yBottom))};
}

void ComponentGetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                         AtkCoordType coordType) {
    const std::optional<Description> d = Describe(component);
    // An object that cannot be described reports -1 for all four values, and the shift below is
    // skipped for it.
    Box box = d ? BoxOf(d->extents) : Box{-1, -1, -1, -1};
    if (d && coordType != ATK_XY_SCREEN) {
        // Relative to the top-level window, or to the parent.
        Node origin = NodeOfInstance(component);
        // The parent of a top-level window is the empty node; no origin is subtracted then and the
        // screen position stands.
        if (coordType == ATK_XY_PARENT) {
            origin = Parent(origin);
        } else {
            // Climbs until the next parent is the empty node, which leaves origin on the top-level
            // window. A top-level window is its own origin and so lies at 0, 0.
            for (Node up = Parent(origin); up != Node{}; up = Parent(up)) {
                origin = up;
            }
        }
        if (const std::optional<Description> o =
                origin != Node{} ? accessibility::Describe(origin) : std::nullopt) {
            // Only the position is shifted, the size stays. A node at 120, 80 in a window at 100,
            // 50 is reported at 20, 30.
            const Box from = BoxOf(o->extents);
            box.x -= from.x;
            box.y -= from.y;
        }
    }
    *x = box.x;
    *y = box.y;
    *width = box.width;
    *height = box.height;
}

gboolean ComponentGrabFocus(AtkComponent* component) {
    const PevroldNode* n = AsNode(component);
    // TRUE means the request was accepted for the window's queue, not that the focus has moved
    // already.
    return n != nullptr && !n->dropped ? Post(Node{n->hwnd, n->item}, Action::Focus) : FALSE;
}

// Must give the same answer as the layer that ObjectFor stores for the window roles; TypeFor picks
// the window type for exactly those roles.
AtkLayer ComponentGetLayer(AtkComponent* component) {
    return G_TYPE_CHECK_INSTANCE_TYPE(component, pevrold_window_node_get_type()) ? ATK_LAYER_WINDOW
                                                                                 : ATK_LAYER_WIDGET;
}

void ComponentInit(gpointer iface, gpointer) {
    auto* component = static_cast<AtkComponentIface*>(iface);
    component->get_extents = ComponentGetExtents;
    component->grab_focus = ComponentGrabFocus;
    component->get_layer = ComponentGetLayer;
}

// ---- AtkAction ----

// The actions offered through AtkAction; setting the text goes through AtkEditableText.
std::vector<Action> ActionList(gpointer object) {
    const PevroldNode* n = AsNode(object);
    if (n == nullptr || n->dropped) {
        return {};
    }
    std::vector<Action> actions = ActionsOf(Node{n->hwnd, n->item});
    std::erase(actions, Action::SetText);
    return actions;
}

// The names are string literals, so the pointers stay valid without a slot in the object.
const char* ActionName(Action action) {
    switch (action) {
        case Action::Click:
            return "click";
        case Action::Focus:
            return "focus";
        case Action::SetText:
            return "set-text";
    }
    return "";
}

gboolean ActionDo(AtkAction* action, gint i) {
    // A dropped object has an empty list, so no index passes the test and nothing is posted to a
    // window that is gone.
    const std::vector<Action> actions = ActionList(action);
    if (i < 0 || static_cast<std::size_t>(i) >= actions.size()) {
        return FALSE;
    }
    return Post(NodeOfInstance(action), actions[static_cast<std::size_t>(i)]);
}

gint ActionGetNActions(AtkAction* action) {
    return static_cast<gint>(ActionList(action).size());
}

const gchar* ActionGetName(AtkAction* action, gint i) {
    const std::vector<Action> actions = ActionList(action);
    if (i < 0 || static_cast<std::size_t>(i) >= actions.size()) {
        return nullptr;
    }
    return ActionName(actions[static_cast<std::size_t>(i)]);
}

const gchar* ActionGetKeybinding(AtkAction* action, gint i) {
    const std::vector<Action> actions = ActionList(action);
    // Only the click has a key of its own; any other action, and an index out of range, gives
    // null.
    if (i < 0 || static_cast<std::size_t>(i) >= actions.size() ||
        actions[static_cast<std::size_t>(i)] != Action::Click) {
        return nullptr;
    }
    const std::optional<Description> d = Describe(action);
    return Keep(AsNode(action)->keyBinding, d ? d->keyBinding : "");
}

void ActionInit(gpointer iface, gpointer) {
    auto* action = static_cast<AtkActionIface*>(iface);
    action->do_action = ActionDo;
    action->get_n_actions = ActionGetNActions;
    action->get_name = ActionGetName;
    action->get_keybinding = ActionGetKeybinding;
}

// ---- AtkText ----

TextFacts FactsOf(gpointer object) {
    const std::optional<Description> d = Describe(object);
    return d && d->text ? *d->text : TextFacts{};
}

// ATK's offsets count characters, while the string's size counts bytes: an accented letter that
// takes two bytes counts as one here.
gint Length(const std::string& text) {
    return static_cast<gint>(g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())));
}

// Characters start to end (end -1: to the end) of a UTF-8 text, clamped to it.
std::string Slice(const std::string& text, gint start, gint end) {
    const gint length = Length(text);
    start = std::clamp(start, 0, length);
    // The end is held at or after the start, so a reversed range gives an empty string and not a
    // pair of crossed pointers. With a text of 5 characters, 2 to 9 becomes 2 to 5, and 9 to 12
    // becomes 5 to 5.
    end = end < 0 ? length : std::clamp(end, start, length);
    const gchar* from = g_utf8_offset_to_pointer(text.c_str(), start);
    const gchar* to = g_utf8_offset_to_pointer(text.c_str(), end);
    return std::string(from, to);
}

gchar* TextGetText(AtkText* object, gint start, gint end) {
    return g_strdup(Slice(FactsOf(object).text, start, end).c_str());
}

gunichar TextGetCharacterAtOffset(AtkText* object, gint offset) {
    const std::string c = Slice(FactsOf(object).text, offset, offset + 1);
    // An offset at the end of the text leaves an empty slice and gives 0: in a text of 5
    // characters, offset 5 becomes the range 5 to 5.
    return c.empty() ? 0 : g_utf8_get_char(c.c_str());
}

gint TextGetCharacterCount(AtkText* object) {
    return Length(FactsOf(object).text);
}

gint TextGetCaretOffset(AtkText* object) {
    return static_cast<gint>(FactsOf(object).caret);
}

gint TextGetNSelections(AtkText* object) {
    const TextFacts facts = FactsOf(object);
    // A field has one selection at most, and equal ends mean there is only a caret.
    return facts.selectionStart != facts.selectionEnd ? 1 : 0;
}

gchar* TextGetSelection(AtkText* object, gint n, gint* start, gint* end) {
    const TextFacts facts = FactsOf(object);
    // The only valid selection number is 0. Otherwise the range is set to 0, 0, so the caller does
    // not read unset values.
    if (n != 0 || facts.selectionStart == facts.selectionEnd) {
        *start = *end = 0;
        return nullptr;
    }
    *start = static_cast<gint>(std::min(facts.selectionStart, facts.selectionEnd));
    *end = static_cast<gint>(std::max(facts.selectionStart, facts.selectionEnd));
    // The two ends were put in order above, since a selection may be stored with its end before
    // its start. The copy belongs to the caller.
    return g_strdup(Slice(facts.text, *start, *end).c_str());
}

// The piece of text around offset of a granularity: a character, the word (a run of letters and
// digits, or of anything but spaces), or the line (sentences and paragraphs are lines here).
gchar* TextGetStringAtOffset(AtkText* object, gint offset, AtkTextGranularity granularity,
                             gint* start, gint* end) {
    const std::string text = FactsOf(object).text;
    const gint length = Length(text);
    // Decoded into an array so that the scans below can step backwards and index by character;
    // chars and length count the same units.
    std::vector<gunichar> chars;
    for (const gchar* p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
        chars.push_back(g_utf8_get_char(p));
    }
    // An offset equal to length is allowed, though chars has no entry there. The loops below
    // therefore test the bounds before they look at a character.
    offset = std::clamp(offset, 0, length);
    gint from = offset;
    gint to = offset;
    switch (granularity) {
        case ATK_TEXT_GRANULARITY_CHAR:
            to = std::min(offset + 1, length);
            break;
        case ATK_TEXT_GRANULARITY_WORD: {
            auto inWord = [&](gint i) {
                return !g_unichar_isspace(chars[static_cast<std::size_t>(i)]);
            };
            // In "one  two" with two spaces, offset 1 goes back to 0, forward to 3 and over the
            // spaces to 5. The next word then starts at 5, so a reader going from end to end meets
            // no gap.
            while (from > 0 && inWord(from - 1)) {
                --from;
            }
            while (to < length && inWord(to)) {
                ++to;
            }
            while (to < length && !inWord(to)) {  // the word takes the spaces after it
                ++to;
            }
            break;
        }
        default: {
            auto isBreak = [&](gint i) { return chars[static_cast<std::size_t>(i)] == '\n'; };
            // Looks at the character before from, so an offset on a line break belongs to the line
            // that the break ends: in "ab\ncd" offset 2 gives 0 to 3, and offset 3 gives 3 to 5.
            while (from > 0 && !isBreak(from - 1)) {
                --from;
            }
            while (to < length && !isBreak(to)) {
                ++to;
            }
            if (to < length) {
                ++to;  // the line takes its break
            }
            break;
        }
    }
    *start = from;
    *end = to;
    return g_strdup(Slice(text, from, to).c_str());
}

gchar* TextGetTextAtOffset(AtkText* object, gint offset, AtkTextBoundary boundary, gint* start,
                           gint* end) {
    // The older boundary call is answered by the granularity one. Both word boundaries give the
    // same word with its trailing spaces, and whatever is neither a character nor a word gives the
    // line.
    AtkTextGranularity granularity = ATK_TEXT_GRANULARITY_LINE;
    switch (boundary) {
        case ATK_TEXT_BOUNDARY_CHAR:
            granularity = ATK_TEXT_GRANULARITY_CHAR;
            break;
        case ATK_TEXT_BOUNDARY_WORD_START:
        case ATK_TEXT_BOUNDARY_WORD_END:
            granularity = ATK_TEXT_GRANULARITY_WORD;
            break;
        default:
            break;
    }
    return TextGetStringAtOffset(object, offset, granularity, start, end);
}

void TextInit(gpointer iface, gpointer) {
    auto* text = static_cast<AtkTextIface*>(iface);
    text->get_text = TextGetText;
    text->get_character_at_offset = TextGetCharacterAtOffset;
    text->get_character_count = TextGetCharacterCount;
    text->get_caret_offset = TextGetCaretOffset;
    text->get_n_selections = TextGetNSelections;
    text->get_selection = TextGetSelection;
    text->get_string_at_offset = TextGetStringAtOffset;
    text->get_text_at_offset = TextGetTextAtOffset;
}

// ---- AtkEditableText: each edit sets the whole text, from the field's own thread ----

// An edit of the text as it is when the edit runs, so that edits asked for one after another
// each see the one before.
void PostEdit(gpointer object, std::function<std::string(const std::string&)> edit) {
    // The work keeps the node, not the object, which may be released before the queue gets to it.
    const Node node = NodeOfInstance(object);
    PostAccessWork(node.hwnd, [node, edit = std::move(edit)] {
        // Read again when the work runs. If "a" is inserted at 0 and "b" at 1 in quick succession,
        // the second edit finds the "a" in place and gives "ab"; with the text read at the time of
        // asking, it would undo the first. A field that is gone by then is left alone.
        const std::optional<Description> d = accessibility::Describe(node);
        if (d && d->text) {
            Perform(node, Action::SetText, edit(d->text->text));
        }
    });
}

void EditableSetTextContents(AtkEditableText* object, const gchar* text) {
    // A null text clears the field.
    Post(NodeOfInstance(object), Action::SetText, text != nullptr ? text : "");
}

// position: where the text goes, and on return the character after it.
void EditableInsertText(AtkEditableText* object, const gchar* text, gint length, gint* position) {
    // length counts bytes, and a negative one means the text ends at its null character. The text
    // is copied because the caller's buffer need not outlive this call, while the edit runs later.
    const std::string inserted =
        length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
    // Taken before the edit runs, and used for the returned position too, which cannot wait for
    // the field: inserting two characters at 2 returns 4 at once.
    const gint at = std::max(*position, 0);
    PostEdit(object, [at, inserted](const std::string& now) {
        return Slice(now, 0, at) + inserted + Slice(now, at, -1);
    });
    *position = at + Length(inserted);
}

// Keeps what lies before start and from end on: deleting 1 to 3 from "hello" joins "h" and "lo"
// into "hlo".
void EditableDeleteText(AtkEditableText* object, gint start, gint end) {
    PostEdit(object, [start, end](const std::string& now) {
        return Slice(now, 0, start) + Slice(now, end, -1);
    });
}

void EditableTextInit(gpointer iface, gpointer) {
    auto* editable = static_cast<AtkEditableTextIface*>(iface);
    editable->set_text_contents = EditableSetTextContents;
    editable->insert_text = EditableInsertText;
    editable->delete_text = EditableDeleteText;
}

// ---- the application's root: its top-level windows, then the announcer ----

gint RootGetNChildren(AtkObject*) {
    // The one added is the announcer, which is a child of the root even when there are no windows.
    return static_cast<gint>(TopLevels().size()) + 1;
}

AtkObject* RootRefChild(AtkObject*, gint i) {
    const std::vector<Node> tops = TopLevels();
    // An index equal to the number of windows is valid here, unlike in NodeRefChild: it is the
    // announcer's. With two windows, 0 and 1 are windows, 2 is the announcer and 3 gives null.
    if (i < 0 || static_cast<std::size_t>(i) > tops.size()) {
        return nullptr;
    }
    AtkObject* child = static_cast<std::size_t>(i) == tops.size()
                           ? theAnnouncer
                           : ObjectFor(tops[static_cast<std::size_t>(i)]);
    return child != nullptr ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

void pevrold_root_init(PevroldRoot*) {}

void pevrold_root_class_init(PevroldRootClass* klass) {
    ATK_OBJECT_CLASS(klass)->get_n_children = RootGetNChildren;
    ATK_OBJECT_CLASS(klass)->ref_child = RootRefChild;
}

// ---- the announcer ----

gint AnnouncerGetIndexInParent(AtkObject*) {
    // The announcer comes after the windows, so its index moves as they come and go; it must match
    // the order in RootRefChild.
    return static_cast<gint>(TopLevels().size());
}

AtkStateSet* AnnouncerRefStateSet(AtkObject* object) {
    AtkStateSet* set = atk_state_set_new();
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    if (reinterpret_cast<PevroldAnnouncer*>(object)->shown) {
        atk_state_set_add_state(set, ATK_STATE_VISIBLE);
        atk_state_set_add_state(set, ATK_STATE_SHOWING);
    }
    return set;
}

void pevrold_announcer_init(PevroldAnnouncer*) {}

void pevrold_announcer_class_init(PevroldAnnouncerClass* klass) {
    ATK_OBJECT_CLASS(klass)->get_index_in_parent = AnnouncerGetIndexInParent;
    ATK_OBJECT_CLASS(klass)->ref_state_set = AnnouncerRefStateSet;
}

// ---- AtkUtil ----

guint UtilAddKeyEventListener(AtkKeySnoopFunc listener, gpointer data) {
    KeyListeners()[++lastKeyListener] = KeyListener{listener, data};
    return lastKeyListener;
}

void UtilRemoveKeyEventListener(guint id) {
    KeyListeners().erase(id);
}

AtkObject* UtilGetRoot() {
    return RootObject();
}

const gchar* UtilGetToolkitName() {
    return "Pevrold";
}

const gchar* UtilGetToolkitVersion() {
    return PEVROLD_TOOLKIT_VERSION;
}

void pevrold_util_init(PevroldUtil*) {}

// atk_get_root() and its kin call the functions of AtkUtil's own class: the toolkit puts its own
// there, as every ATK toolkit does.
void pevrold_util_class_init(PevroldUtilClass*) {
    // Peeking takes no reference and gives null if the class does not exist, so AtkUtil's class
    // must have been created before this runs.
    auto* util = ATK_UTIL_CLASS(g_type_class_peek(ATK_TYPE_UTIL));
    util->add_key_event_listener = UtilAddKeyEventListener;
    util->remove_key_event_listener = UtilRemoveKeyEventListener;
    util->get_root = UtilGetRoot;
    util->get_toolkit_name = UtilGetToolkitName;
    util->get_toolkit_version = UtilGetToolkitVersion;
}

// Decided once, when the object is created, since a GObject keeps its type. Windows and text
// fields are chosen by role alone; for other roles the action interface is offered only if the
// node has actions at that moment.
GType TypeFor(const Description& d) {
    switch (d.role) {
        case Role::Frame:
        case Role::Dialog:
        case Role::Alert:
            return pevrold_window_node_get_type();
        case Role::Entry:
        case Role::Text:
            return pevrold_text_node_get_type();
        default:
            return ActionsOf(d.node).empty() ? pevrold_node_get_type()
                                             : pevrold_action_node_get_type();
    }
}

}  // namespace

void InstallAtkTypes() {
    static bool installed = false;
    if (installed) {
        return;
    }
    // Set before the work, so a call that comes back here through RootObject while the objects are
    // being made returns at once and does not start over.
    installed = true;
    // Brings AtkUtil's class into being, which pevrold_util_class_init then looks up and fills in.
    g_type_class_unref(g_type_class_ref(ATK_TYPE_UTIL));
    // This reference is not given back: the class, and its parent with the functions put there,
    // stay for the life of the program.
    g_type_class_ref(pevrold_util_get_type());
    for (GType type : {pevrold_node_get_type(), pevrold_action_node_get_type(),
                       pevrold_text_node_get_type(), pevrold_window_node_get_type()}) {
        g_type_class_ref(type);
    }
    theRoot = ATK_OBJECT(g_object_new(pevrold_root_get_type(), nullptr));
    atk_object_set_role(theRoot, ATK_ROLE_APPLICATION);
    // The program's file name without its directory, a GNU variable that errno.h declares.
    atk_object_set_name(theRoot, program_invocation_short_name);
    theAnnouncer = ATK_OBJECT(g_object_new(pevrold_announcer_get_type(), nullptr));
    atk_object_set_role(theAnnouncer, ATK_ROLE_NOTIFICATION);
    atk_object_set_parent(theAnnouncer, theRoot);
}

AtkObject* RootObject() {
    InstallAtkTypes();
    return theRoot;
}

// Gives the one object of a node, creating it at first need, or null if the tree does not know the
// node. The pointer is lent: the map owns the reference, and a caller that passes the object on to
// ATK as its own must add one.
AtkObject* ObjectFor(Node node) {
    if (node == Node{}) {
        return RootObject();
    }
    // One object per node, so listeners can tell nodes apart by pointer. The role and layer below
    // are those of the moment of creation.
    if (AtkObject* object = ExistingObjectFor(node)) {
        return object;
    }
    const std::optional<Description> d = accessibility::Describe(node);
    if (!d) {
        return nullptr;
    }
    AtkObject* object = ATK_OBJECT(g_object_new(TypeFor(*d), nullptr));
    PevroldNode* n = AsNode(object);
    n->hwnd = node.hwnd;
    n->item = node.item;
    object->role = AtkRoleOf(d->role);
    if (d->text) {
        // The text present at creation counts as told, so the next change is compared with it and
        // the old content is not told as an insertion.
        Keep(n->toldText, d->text->text);
    }
    object->layer = d->role == Role::Frame || d->role == Role::Dialog || d->role == Role::Alert
                        ? ATK_LAYER_WINDOW
                        : ATK_LAYER_WIDGET;
    // The map takes over the reference from g_object_new; DropObjectsOf or DropAllObjects releases
    // it.
    Objects()[node] = object;
    return object;
}

// For callers that must not create: the event code uses it to tell a change only where a listener
// can already know the object. The pointer is lent, as from ObjectFor.
AtkObject* ExistingObjectFor(Node node) {
    const auto it = Objects().find(node);
    return it != Objects().end() ? it->second : nullptr;
}

AtkObject* ParentObjectOf(Node node) {
    const Node parent = Parent(node);
    return parent == Node{} ? RootObject() : ObjectFor(parent);
}

void DropObjectsOf(HWND hwnd) {
    std::vector<AtkObject*> dropped;
    // The objects leave the map before any signal goes out. A listener may call back into this
    // code during the signal, and changing the map in the middle of a walk over it would break the
    // walk.
    std::erase_if(Objects(), [&](const auto& entry) {
        if (entry.first.hwnd != hwnd) {
            return false;
        }
        dropped.push_back(entry.second);
        return true;
    });
    for (AtkObject* object : dropped) {
        // Marked before the signal, so a listener that asks for the states in its handler already
        // finds DEFUNCT.
        AsNode(object)->dropped = TRUE;
        atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
        // Releases the map's reference, which must come last. The object lives on if a listener
        // holds another.
        g_object_unref(object);
    }
}

void DropAllObjects() {
    std::map<Node, AtkObject*> objects;
    // Emptied by a swap first, so nothing reached while the references are released can find an
    // object that is on its way out. Unlike DropObjectsOf, this sends no signal.
    objects.swap(Objects());
    for (auto& [node, object] : objects) {
        AsNode(object)->dropped = TRUE;
        g_object_unref(object);
    }
}

Node NodeOf(AtkObject* object) {
    return NodeOfInstance(object);
}

std::string ToldText(AtkObject* object) {
    const PevroldNode* n = AsNode(object);
    return n != nullptr && n->toldText != nullptr ? n->toldText : "";
}

void SetToldText(AtkObject* object, const std::string& text) {
    if (PevroldNode* n = AsNode(object)) {
        Keep(n->toldText, text);
    }
}

void Announce(const std::string& text) {
    InstallAtkTypes();
    auto* announcer = reinterpret_cast<PevroldAnnouncer*>(theAnnouncer);
    // The text goes in before the signal, since a listener reads the name when it hears that the
    // announcer is showing.
    atk_object_set_name(theAnnouncer, text.c_str());
    announcer->shown = TRUE;
    // Sent for each announcement, though the state was already set by an earlier one: the signal
    // is what brings the new text to the listeners.
    atk_object_notify_state_change(theAnnouncer, ATK_STATE_SHOWING, TRUE);
}

bool CallKeyListeners(AtkKeyEventStruct* event) {
    // A listener may remove itself while it is called.
    const std::map<guint, KeyListener> listeners = KeyListeners();
    bool consumed = false;
    for (const auto& [id, l] : listeners) {
        // The call stands on the left of the || so that it is made even when an earlier listener
        // has taken the key; the other way round, the later listeners would miss it.
        consumed = l.listener(event, l.data) != 0 || consumed;
    }
    return consumed;
}

}  // namespace pevrold::platform::accessibility::atk
