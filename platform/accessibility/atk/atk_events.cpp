#include "platform/accessibility/atk/atk_events.h"

#include <map>
#include <optional>
#include <string>

#include "platform/gpi/codepage850.h"

// Last: it brings GLib, whose TRUE and FALSE macros the window system's headers must not meet.
#include "platform/accessibility/atk/atk_objects.h"

namespace pevrold::platform::accessibility::atk {
namespace {

// The focus and the active window as last told.
struct Following {
    Node focused;
    Node active;
    // What each live field last announced: the same result set again is not said again.
    std::map<Node, std::string> announced;
};

Following& TheFollowing() {
    static Following following;
    return following;
}

bool IsWindowObject(AtkObject* object) {
    return object != nullptr && ATK_IS_WINDOW(object);
}

void NotifyState(Node node, AtkStateType state, bool on) {
    if (AtkObject* object = ObjectFor(node)) {
        atk_object_notify_state_change(object, state, on ? TRUE : FALSE);
    }
}

// atk-bridge hears a property's change through AtkObject's notify and reads the new value back.
void NotifyProperty(Node node, const char* property) {
    if (AtkObject* object = ExistingObjectFor(node)) {
        g_object_notify(G_OBJECT(object), property);
    }
}

gint CharacterCount(const std::string& utf8) {
    return static_cast<gint>(g_utf8_strlen(utf8.c_str(), static_cast<gssize>(utf8.size())));
}

std::string CurrentText(Node node) {
    const std::optional<Description> d = Describe(node);
    return d && d->text ? d->text->text : "";
}

void Created(Node node) {
    // Listeners hear of a new child only under a parent they know of.
    const Node parent = Parent(node);
    AtkObject* parentObject = parent == Node{} ? RootObject() : ExistingObjectFor(parent);
    if (parentObject == nullptr) {
        return;
    }
    AtkObject* object = ObjectFor(node);
    if (object == nullptr) {
        return;
    }
    g_signal_emit_by_name(parentObject, "children-changed::add",
                          atk_object_get_index_in_parent(object), object);
    if (IsWindowObject(object)) {
        g_signal_emit_by_name(object, "create");
    }
}

void Destroyed(Node node) {
    Following& b = TheFollowing();
    if (AtkObject* object = ExistingObjectFor(node)) {
        const Node parent = Parent(node);
        AtkObject* parentObject = parent == Node{} ? RootObject() : ExistingObjectFor(parent);
        if (parentObject != nullptr) {
            g_signal_emit_by_name(parentObject, "children-changed::remove",
                                  atk_object_get_index_in_parent(object), object);
        }
        if (IsWindowObject(object)) {
            g_signal_emit_by_name(object, "destroy");
        }
    }
    DropObjectsOf(node.hwnd);
    std::erase_if(b.announced, [&](const auto& entry) { return entry.first.hwnd == node.hwnd; });
    if (b.focused.hwnd == node.hwnd) {
        b.focused = Node{};
    }
    if (b.active.hwnd == node.hwnd) {
        b.active = Node{};
    }
}

void FocusChanged(Node node) {
    Following& b = TheFollowing();
    if (node == b.focused) {
        return;
    }
    if (AtkObject* previous = ExistingObjectFor(b.focused)) {
        atk_object_notify_state_change(previous, ATK_STATE_FOCUSED, FALSE);
    }
    b.focused = node;
    if (node == Node{}) {
        return;
    }
    if (AtkObject* object = ObjectFor(node)) {
        atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        atk_focus_tracker_notify(object);  // atk-bridge's "focus:" event
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
}

void ActiveChanged(Node node) {
    Following& b = TheFollowing();
    if (node == b.active) {
        return;
    }
    if (AtkObject* previous = ExistingObjectFor(b.active)) {
        atk_object_notify_state_change(previous, ATK_STATE_ACTIVE, FALSE);
        if (IsWindowObject(previous)) {
            g_signal_emit_by_name(previous, "deactivate");
        }
    }
    b.active = node;
    if (AtkObject* object = node == Node{} ? nullptr : ObjectFor(node)) {
        atk_object_notify_state_change(object, ATK_STATE_ACTIVE, TRUE);
        if (IsWindowObject(object)) {
            g_signal_emit_by_name(object, "activate");
        }
    }
}

// A text inserted into or removed from an entry field, at a position in characters.
void TextEdited(Node node, const char* signal, LONG position, const std::string& cp850) {
    AtkObject* object = ObjectFor(node);
    if (object == nullptr) {
        return;
    }
    const std::string text = gpi::Cp850ToUtf8(cp850);
    g_signal_emit_by_name(object, signal, static_cast<gint>(position), CharacterCount(text),
                          text.c_str());
    SetToldText(object, CurrentText(node));
}

// A window's text set as a whole: an entry field's text is replaced (removed and inserted), any
// other window's name changes. A live field's new text is announced unless the user is in it.
void TextChanged(Node node) {
    AtkObject* object = ObjectFor(node);
    const std::optional<Description> d = Describe(node);
    if (object == nullptr || !d) {
        return;
    }
    if (!d->text) {
        g_object_notify(G_OBJECT(object), "accessible-name");
        return;
    }
    // The field has told the edit itself as a removal and an insertion; what it did not tell (a
    // field that only says it was set) is told here as the same pair.
    const std::string before = ToldText(object);
    const std::string& after = d->text->text;
    if (before != after) {
        if (!before.empty()) {
            g_signal_emit_by_name(object, "text-remove", 0, CharacterCount(before), before.c_str());
        }
        if (!after.empty()) {
            g_signal_emit_by_name(object, "text-insert", 0, CharacterCount(after), after.c_str());
        }
        SetToldText(object, after);
    }
    Following& b = TheFollowing();
    if (d->live && b.focused != node && !after.empty() && b.announced[node] != after) {
        b.announced[node] = after;
        Announce(d->name.empty() ? after : d->name + " " + after);
    }
}

// A list's selection, a field's selected text, or the item a menu highlights, which has the
// focus within the menu.
void SelectionChanged(Node node, LONG position) {
    const std::optional<Description> d = Describe(node);
    if (!d) {
        return;
    }
    if (d->text) {
        if (AtkObject* object = ObjectFor(node)) {
            g_signal_emit_by_name(object, "text-selection-changed");
        }
        return;
    }
    if (d->role == Role::Menu || d->role == Role::MenuBar) {
        const Node item{node.hwnd, position};
        if (Describe(item)) {
            NotifyState(item, ATK_STATE_SELECTED, true);
            FocusChanged(item);
        }
        return;
    }
    if (AtkObject* object = ObjectFor(node)) {
        g_signal_emit_by_name(object, "visible-data-changed");
    }
}

}  // namespace

void SendAccessNotice(const AccessNotice& notice) {
    const Node node{notice.hwnd};
    switch (notice.event) {
        case AccessEvent::Created:
            Created(node);
            break;
        case AccessEvent::Destroyed:
            Destroyed(node);
            break;
        case AccessEvent::Shown:
        case AccessEvent::Hidden:
            NotifyState(node, ATK_STATE_VISIBLE, notice.event == AccessEvent::Shown);
            NotifyState(node, ATK_STATE_SHOWING, notice.event == AccessEvent::Shown);
            break;
        case AccessEvent::Enabled:
        case AccessEvent::Disabled:
            NotifyState(node, ATK_STATE_ENABLED, notice.event == AccessEvent::Enabled);
            NotifyState(node, ATK_STATE_SENSITIVE, notice.event == AccessEvent::Enabled);
            break;
        case AccessEvent::FocusChanged:
            FocusChanged(node);
            break;
        case AccessEvent::ActiveChanged:
            ActiveChanged(node);
            break;
        case AccessEvent::CheckChanged:
            NotifyState(node, ATK_STATE_CHECKED, notice.position != 0);
            break;
        case AccessEvent::TextInserted:
            TextEdited(node, "text-insert", notice.position, notice.text);
            break;
        case AccessEvent::TextRemoved:
            TextEdited(node, "text-remove", notice.position, notice.text);
            break;
        case AccessEvent::CaretMoved:
            if (AtkObject* object = ObjectFor(node)) {
                g_signal_emit_by_name(object, "text-caret-moved",
                                      static_cast<gint>(notice.position));
            }
            break;
        case AccessEvent::TextChanged:
            TextChanged(node);
            break;
        case AccessEvent::SelectionChanged:
            SelectionChanged(node, notice.position);
            break;
        case AccessEvent::NameChanged:
            NotifyProperty(node, "accessible-name");
            break;
        case AccessEvent::DescriptionChanged:
            NotifyProperty(node, "accessible-description");
            break;
    }
}

void FollowFrom(Node focused, Node active) {
    TheFollowing() = Following{focused, active};
}

void RetellFocusAndActivation() {
    const Following now = TheFollowing();
    TheFollowing() = Following{};
    ActiveChanged(now.active);
    FocusChanged(now.focused);
}

}  // namespace pevrold::platform::accessibility::atk
