// The framework's window protocol: the properties that framework messages get and set, the
// framework data of windows, and the procedures that answer the protocol.
//
// Every window the framework knows answers WM_GUIDATAINDEX (where its framework data lies),
// WM_GUIGETWINDOW (describe yourself as a record) and WM_GUIGETPROPERTY / WM_GUISETPROPERTY
// (numbered properties, the number in the high word of the first parameter and the item
// identifier in its low word). Program window procedures end in GuiDefWindowProc, control
// class procedures in GuiFrameworkProc.
#pragma once

#include "gui/app/framework_messages.h"
#include "gui/app/image.h"
#include "gui/app/window_record.h"
#include "platform/pm.h"

inline constexpr ULONG GUIP_ID = 1;
inline constexpr ULONG GUIP_PARENT = 2;
inline constexpr ULONG GUIP_OWNER = 3;
inline constexpr ULONG GUIP_X = 4;
inline constexpr ULONG GUIP_Y = 5;
inline constexpr ULONG GUIP_CX = 6;
inline constexpr ULONG GUIP_CY = 7;
inline constexpr ULONG GUIP_TEXT = 10;
inline constexpr ULONG GUIP_VISIBLE = 11;
inline constexpr ULONG GUIP_ENABLED = 12;
inline constexpr ULONG GUIP_UPDATE = 13;
inline constexpr ULONG GUIP_VALUE = 15;
inline constexpr ULONG GUIP_VALUE2 = 16;
inline constexpr ULONG GUIP_VALUE3 = 17;
inline constexpr ULONG GUIP_CHECKED = 20;

// The framework data area: 16 bytes of window words after a control class's base class's own.
// The pointer slot holds the address of the window's GuiImage. An address does not fit the
// 32 bits at offset 12 on a 64-bit host, so the slot starts at offset 8, where the four unused
// bytes and the original slot together hold a pointer; the area stays 16 bytes.
inline constexpr LONG GUIDATA_X = 0;
inline constexpr LONG GUIDATA_Y = 2;
inline constexpr LONG GUIDATA_CX = 4;
inline constexpr LONG GUIDATA_CY = 6;
inline constexpr LONG GUIDATA_POINTER = 8;
inline constexpr ULONG GUIDATA_SIZE = 16;

// The framework data of a loaded frame or dialog, in the window's first user word (QWL_USER).
struct GuiFrameData {
    PFNWP pfnOldProc;    // the window's procedure before GuiFrameWndProc
    LONG lFrameId;       // the window's identifier
    GuiImage* pPointer;  // the dialog's mouse pointer, or none
    HPOINTER hptrIcon;   // the icon Load loaded for the window, destroyed with it, or 0
};

// The common tail of the program's own window procedures; pfnDefault is WinDefWindowProc for
// client windows and WinDefDlgProc for dialogs.
MRESULT GuiDefWindowProc(PFNWP pfnDefault, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The generic handler of framework messages, properties and pointers; what it does not handle
// goes to pfnDefault (with none, the reply is 0).
MRESULT GuiFrameworkProc(PFNWP pfnDefault, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The procedure put in front of a loaded window's menu bar: properties of menu items.
MRESULT MenuSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Sends a message; the desktop and object windows, which belong to the platform, are answered
// by GuiFrameworkProc in the process instead.
MRESULT GuiSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Fills the record for a window: the platform's own windows and other processes' windows from
// the application's records, a frame by its client, any other window by asking it.
void DescribeWindow(GuiWindow* record, HWND hwnd);
// The child of parent that contains candidate (the candidate itself when it is one); the
// candidate unchanged when it is 0 or the desktop; the desktop when the candidate lies outside
// parent or on a window without parent.
HWND SiblingOwner(HWND parent, HWND candidate);
// Sends the message to every descendant of the window.
BOOL GuiBroadcast(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The window's framework data index (0xFFFF: a framework window without data area), or -1 for
// a window outside the framework.
LONG QueryDataIndex(HWND hwnd);
// The window's children in order (front to back), as they were when the walk began: the window
// manager's enumeration, walked with `for (HWND child : ChildWindows(hwnd))`. The framework keeps
// no list of its own, so that a walk cannot fail for want of memory; a window made or destroyed
// meanwhile does not disturb it. An enumeration the window manager cannot begin walks nothing.
class ChildWindows {
  public:
    explicit ChildWindows(HWND hwnd) : henum_(WinBeginEnumWindows(hwnd)) {}
    ~ChildWindows() {
        if (henum_ != 0) {
            WinEndEnumWindows(henum_);
        }
    }
    ChildWindows(const ChildWindows&) = delete;
    ChildWindows& operator=(const ChildWindows&) = delete;

    class Iterator {
      public:
        Iterator(HENUM henum, HWND current) : henum_(henum), current_(current) {}
        HWND operator*() const { return current_; }
        Iterator& operator++() {
            current_ = WinGetNextWindow(henum_);
            return *this;
        }
        bool operator!=(const Iterator& other) const { return current_ != other.current_; }

      private:
        HENUM henum_;
        HWND current_;
    };
    Iterator begin() { return Iterator(henum_, henum_ != 0 ? WinGetNextWindow(henum_) : 0); }
    Iterator end() { return Iterator(henum_, 0); }

  private:
    HENUM henum_;
};
// Shows the pointer when the mouse is over the window; 0 and nothing done otherwise.
BOOL SetPointerIfInside(HWND hwnd, HPOINTER pointer);
