// What the user's keys and pointer do in the multi-line entry field: the moving keys (with Shift
// they extend the selection), the editing keys and the clipboard's, a click, a drag that selects
// with the pointer captured, and a double click that selects a word.
#pragma once

#include "platform/base/types.h"
#include "platform/controls/mle_state.h"

namespace pevrold::platform::controls {

MRESULT OnMleChar(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2);
MRESULT OnMleButton1Down(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2);
MRESULT OnMleButton1DblClk(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2);
MRESULT OnMleMouseMove(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2);
MRESULT OnMleButton1Up(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2);

}  // namespace pevrold::platform::controls
