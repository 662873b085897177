// The standard control classes' procedures, installed over the window manager's placeholders when
// the window system starts, and what the controls share. The stand-in's own: programs make
// controls by class name.
#pragma once

#include <vector>

#include "platform/controls/controls.h"
#include "platform/gpi/drawing.h"
#include "platform/wm/accessible.h"

namespace pevrold::platform::controls {

// Registers every procedure below for its standard class ("#1" to "#10"), once.
void InstallStandardControls();

MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT TitleBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ScrollBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT MleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ComboBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The menu: items with text, style, attributes and submenus kept in the menu itself. Its control
// data at creation may be a menu template (WinLoadMenu).
MRESULT MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// A control's window words: QWL_USER (0..7) for the program, then a pointer to the control's own
// state.
inline constexpr LONG kControlDataIndex = 8;
inline constexpr ULONG kControlWindowData = 16;

// Tells the control's owner of an event: WM_CONTROL with the control's identifier and the code,
// and the control's handle.
void NotifyOwner(HWND hwnd, USHORT code);

// Sets or clears style bits in the control's QWL_STYLE; answers whether all of them were set
// before.
bool SetStyleBits(HWND hwnd, ULONG bits, bool on);

// The group hwnd belongs to among its siblings, in dialog order: from the nearest WS_GROUP at or
// before it to before the next WS_GROUP. Empty when hwnd has no parent that lists it.
std::vector<HWND> GroupOf(HWND hwnd);

// Answers WM_QUERYACCESSIBLE: fills the facts mp1 points to.
MRESULT AnswerAccessible(MPARAM mp1, AccessibleKind kind, LONG caret = -1);

// Whether text marks ch as its mnemonic ("~x", any case).
bool TextHasMnemonic(const char* text, USHORT ch);

}  // namespace pevrold::platform::controls
