// What assistive technology needs from the window manager and the controls: what kind of control
// a window is, one hook that hears about every change a listener must know of, and a way to run
// work for it on a window's own thread.
//
// Nothing here costs anything while no hook is installed: the window manager and the controls
// ask AccessHookInstalled() before they build a notice.
#pragma once

#include <functional>
#include <string>

#include "platform/base/types.h"

// Asks a window what kind of control it is: mp1 points to an AccessibleFacts that the window's
// procedure fills in. The standard controls, the frame and the dialog manager answer it; a
// subclass passes it on to them like any message it does not know. Nothing answers it for a
// program's own window classes, which leaves kind Unknown.
inline constexpr ULONG WM_QUERYACCESSIBLE = 0x0FE0;
// Posted by PostAccessWork; WinDispatchMsg runs the work instead of calling a procedure.
inline constexpr ULONG WM_ACCESSWORK = 0x0FE1;

namespace pevrold::platform {

enum class AccessibleKind {
    Unknown,
    Frame,       // a standard frame window
    Dialog,      // a frame run by the dialog manager
    MessageBox,  // WinMessageBox's dialog
    TitleBar,
    PushButton,
    RadioButton,
    CheckBox,
    UserButton,
    Text,      // static text
    GroupBox,  // a static group box
    Picture,   // any other static: icons, bitmaps, rectangles and frames
    EntryField,
    ListBox,
    ComboBox,
    ScrollBar,
    Menu,
    MultiLineEntry,
};

struct AccessibleFacts {
    AccessibleKind kind = AccessibleKind::Unknown;
    // Entry fields and multi-line ones: where the cursor is, in characters; the selection comes
    // from EM_QUERYSEL or MLM_QUERYSEL.
    LONG caret = -1;
};

// The kind of window hwnd is (Unknown for 0 or a window that does not answer).
AccessibleKind QueryAccessibleKind(HWND hwnd);

enum class AccessEvent {
    Created,    // after WM_CREATE succeeded
    Destroyed,  // before the window and its children go, once for each of them
    Shown,
    Hidden,
    Enabled,
    Disabled,
    FocusChanged,   // hwnd: the new focus window, 0 when none
    ActiveChanged,  // hwnd: the new active top-level window, 0 when none
    CheckChanged,   // a button's check state; position: the new state
    TextInserted,   // an entry field or a multi-line one: text (code page 850) at position
    TextRemoved,    // the same: text (code page 850) that was at position
    CaretMoved,     // an entry field or a multi-line one: position is the cursor's new place
    // The window's text was set as a whole (WinSetWindowText). An entry field has told the same
    // change as TextRemoved and TextInserted before.
    TextChanged,
    // A list box's selection, a multi-line field's selected text (position: the cursor), a
    // menu's highlighted item (position: its id).
    SelectionChanged,
    // The name or description a program gave the window for listeners changed
    // (accessibility/accessible_tree.h: SetAccessibleName, SetAccessibleDescription).
    NameChanged,
    DescriptionChanged,
};

struct AccessNotice {
    AccessEvent event = AccessEvent::Created;
    HWND hwnd = 0;
    LONG position = 0;
    std::string text;
};

// Called on the thread where the change happened, with no window manager lock held, after the
// change is made (before it, for Destroyed). It may call the API but must not destroy windows.
using AccessHook = void (*)(const AccessNotice& notice);

// Installs hook (nullptr removes it) and returns the one it replaces.
AccessHook SetAccessHook(AccessHook hook);
bool AccessHookInstalled();
// Hands the notice to the hook, if there is one.
void NotifyAccess(const AccessNotice& notice);
inline void NotifyAccess(AccessEvent event, HWND hwnd, LONG position = 0) {
    if (AccessHookInstalled()) {
        NotifyAccess(AccessNotice{event, hwnd, position, {}});
    }
}

// While one lives on a thread, what entry fields tell of their text and caret waits,
// and is told when the last of them goes: a focus change holds them until its own notice is out,
// so that a listener hears which field took the focus before what the field did on taking it
// (selecting its text).
class AccessNoticeHold {
  public:
    AccessNoticeHold();
    ~AccessNoticeHold();
    AccessNoticeHold(const AccessNoticeHold&) = delete;
    AccessNoticeHold& operator=(const AccessNoticeHold&) = delete;
};

// Runs work on hwnd's thread when that thread's queue reaches it, as a posted message would be:
// from WinDispatchMsg, outside whatever the caller is doing now. The work is dropped unrun when
// hwnd is gone by then. False when hwnd is not a window or its queue is full.
bool PostAccessWork(HWND hwnd, std::function<void()> work);

}  // namespace pevrold::platform
