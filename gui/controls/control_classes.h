// The framework's seven control classes, each a subclass of a standard control: they answer the
// framework messages, carry the framework's 16 bytes of window words, load bitmaps and icons
// from their owner's module, and default their colours. The procedure put in front of every frame
// or dialog the framework loads, GuiFrameWndProc, is the framework's own (gui/app/frame_window.h);
// it is included here for code that finds it through this header.
#pragma once

#include "gui/app/frame_window.h"
#include "platform/pm.h"

inline constexpr char GUISTATIC[] = "GUISTATIC";
inline constexpr char GUISCROLLBAR[] = "GUISCROLLBAR";
inline constexpr char GUIMLE[] = "GUIMLE";
inline constexpr char GUILISTBOX[] = "GUILISTBOX";
inline constexpr char GUIENTRYFIELD[] = "GUIENTRYFIELD";
inline constexpr char GUICOMBOBOX[] = "GUICOMBOBOX";
inline constexpr char GUIBUTTON[] = "GUIBUTTON";

// Each returns WinRegisterClass's result.
BOOL RegisterGuiStatic(HAB hab);
BOOL RegisterGuiScrollBar(HAB hab);
BOOL RegisterGuiMle(HAB hab);
BOOL RegisterGuiListBox(HAB hab);
BOOL RegisterGuiEntryField(HAB hab);
BOOL RegisterGuiComboBox(HAB hab);
BOOL RegisterGuiButton(HAB hab);

MRESULT GuiStaticWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT GuiScrollBarWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT GuiMleWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT GuiListBoxWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT GuiEntryFieldWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT GuiComboBoxWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT GuiButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The standard class's information as WinQueryClassInfo gives it, refreshed at each creation
// of a window of the class.
struct BaseClassInfo {
    CLASSINFO info;
};
