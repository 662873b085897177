// The control demo: a dialog holding every standard control in its states, for trying the window
// system by hand, for the golden images and for the end-to-end run on a real display.
#pragma once

#include "platform/base/types.h"

namespace pevrold::platform::demo {

inline constexpr ULONG kDemoDialog = 900;
inline constexpr char kDemoTitle[] = "Pevrold control demo";

enum : ULONG {
    kNameLabel = 901,
    kName,
    kReadOnly,
    kChecked,
    kUnchecked,
    kThreeState,
    kRadioOne,
    kRadioTwo,
    kChoices,
    kList,
    kCombo,
    kScroll,
    kNotes,
    kCopy,
    kDisabled,
    kFrameRect,
    kFilledRect,
    kHalftoneRect,
    kIcon,
    kEcho,
};

// Registers the dialog template in module 0 (again, harmlessly, on each call).
void RegisterDemoDialog();

// The dialog procedure: fills the list and combination box on WM_INITDLG; the "Copy" button
// copies the name field into the read-only field.
MRESULT DemoDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Loads the dialog (not yet run) on the desktop.
HWND LoadDemoDialog();

}  // namespace pevrold::platform::demo
