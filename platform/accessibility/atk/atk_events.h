// The window manager's changes (platform/wm/accessible.h) told to ATK's listeners as the signals
// of the objects they know: children added and removed, states, focus, activation, text edits
// and the caret, names, and a live field's new text announced.
#pragma once

#include "platform/accessibility/accessible_tree.h"
#include "platform/wm/accessible.h"

namespace pevrold::platform::accessibility::atk {

// Sends the signals of one change. Called on the thread that owns the windows.
void SendAccessNotice(const AccessNotice& notice);

// Where the focus and the activation are when listening starts: a change tells the window it
// leaves as well as the one it reaches.
void FollowFrom(Node focused, Node active);

// Tells the active window and the focus again, as if they had just been reached: for listeners
// that came to know the program after those changes were made.
void RetellFocusAndActivation();

}  // namespace pevrold::platform::accessibility::atk
