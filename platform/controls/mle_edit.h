// Changes of the multi-line entry field's text: insertions cut to the text limit, deletions, the
// selection replaced, the clipboard and the one level of undo. Each change is told to the owner
// (MLN_CHANGE, MLN_OVERFLOW) and to the accessibility hook, and the view is kept within the text.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/types.h"
#include "platform/controls/mle_state.h"

namespace pevrold::platform::controls {

bool IsReadOnly(HWND hwnd);

// Inserts text at a point, cut to the room the limit leaves; returns the characters inserted.
std::size_t InsertAt(HWND hwnd, MleState& s, std::size_t at, const std::string& text);
// Returns the characters deleted.
std::size_t DeleteRange(HWND hwnd, MleState& s, std::size_t from, std::size_t count);
// Returns the characters inserted in place of the selection.
std::size_t ReplaceSelection(HWND hwnd, MleState& s, const std::string& text);

// An empty selection leaves the clipboard as it is.
void Copy(const MleState& s);
// Copies, and deletes the selection unless the field is read-only.
void Cut(HWND hwnd, MleState& s);
// A clipboard with nothing to insert leaves the selection as it is, with a beep.
void Paste(HWND hwnd, MleState& s);
// Puts the text back as it was before the first change since the last reset; false when there
// is none.
bool Undo(HWND hwnd, MleState& s);

}  // namespace pevrold::platform::controls
