// The bridge's GObject types: the application's root, one accessible object per node of the
// accessible tree, the announcer through which a live field's changes are spoken, and the AtkUtil
// that hands the root to atk-bridge. Objects answer every question from Describe() when it is
// asked; all they keep is which node they stand for.
#pragma once

#include <string>

#include "platform/accessibility/accessible_tree.h"

// After the window system's headers, which define TRUE and FALSE themselves: GLib makes them
// macros.
#include <atk/atk.h>

namespace pevrold::platform::accessibility::atk {

// Installs the AtkUtil functions (root, toolkit name, key listeners) and registers every type, so
// that atk-bridge finds the signals it listens to. Idempotent.
void InstallAtkTypes();

// The application's root object (never null once the types are installed).
AtkObject* RootObject();

// The object of a node, made when first asked for; null when the node is no longer there.
AtkObject* ObjectFor(Node node);
// The object of a node if one was handed out, else null; makes none.
AtkObject* ExistingObjectFor(Node node);
// The object of a node's parent: the root for a top-level window.
AtkObject* ParentObjectOf(Node node);
// Drops the objects of hwnd and of its items (it is being destroyed): they turn defunct and leave
// their parent; the objects themselves live on while a listener holds them.
void DropObjectsOf(HWND hwnd);
// Drops every object (the bridge ends).
void DropAllObjects();

// The node an object stands for (Node{} for the root and the announcer).
Node NodeOf(AtkObject* object);

// What the bridge last told listeners an entry field held, for the removal half of a change.
std::string ToldText(AtkObject* object);
void SetToldText(AtkObject* object, const std::string& text);

// Says text to the user through the announcer: a notification object that shows itself with the
// text as its name.
void Announce(const std::string& text);

// The key listeners atk-bridge added; true when one consumed the key.
bool CallKeyListeners(AtkKeyEventStruct* event);

}  // namespace pevrold::platform::accessibility::atk
