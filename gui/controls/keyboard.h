// Keyboard navigation for a client window that is not a dialog, and the guard against event
// handling nesting too deeply.
#pragma once

#include "platform/pm.h"

// Dialog-style keys among the window's children: mnemonics, Tab and Shift+Tab, the arrows
// within a group, Enter for the default button. 1 when the key was handled (or swallowed), 0
// when the caller should process it further.
LONG HandleDialogKeys(HWND hwnd, MPARAM mp1, MPARAM mp2);

// With a non-zero sub code enters one level of event handling: 1 when the handling may go on,
// 0 (and the "Recursive event loop" box) when five are already in progress. With 0 leaves one
// level and returns 1.
LONG CheckEventNesting(ULONG subCode);
