// The help manager: help instances that read a program's help library and show its panels.
//
// A help instance is a window of its own (never shown) that answers the help manager's messages
// (HM_*, platform/wm/wm.h). A program creates one with WinCreateHelpInstance, associates it with
// its main window (WinAssociateHelpInstance) and destroys it with WinDestroyHelpInstance. F1
// becomes WM_HELP for the window with the focus; what no window answers goes along the owner
// chain to the window the instance is associated with, whose default procedure hands it to the
// instance. The instance then shows the panel of the focus window's identifier, else of the first
// of its parents that has one, else the library's general panel (its first).
//
// Panels are shown in one help window per instance: an ordinary frame of its own (no owner),
// holding the panel's text in a read-only, scrollable multi-line entry field. Its title is the
// help window's title followed by the panel's ("Pevrold Help - Main window"): the title bars of a
// help window and of the panel inside it, read as one; with no help window title, the panel's
// alone. Escape or closing the frame destroys it and gives the activation back to the window that
// had it.
//
// Messages the instance answers (the reply is 0 or an HMERR_* code):
//   HM_DISPLAY_HELP (panel id, 0)       the panel; id 0 the general panel
//   HM_EXT_HELP (0, 0)                  the panel of the active window, else the general one
//   HM_HELP_CONTENTS, HM_HELP_INDEX     a list of the panels' titles, in file order or sorted
//   HM_SET_HELP_LIBRARY_NAME (name, 0)  reads another library; on failure the old one stays
//   HM_SET_HELP_WINDOW_TITLE (title, 0) the help window's title, taken at once if it is shown
//   HM_LOAD_HELP_TABLE                  accepted and ignored: panels are found by window id
//   HM_SET_ACTIVE_WINDOW (active, 0)    the window HM_EXT_HELP describes
//   WM_HELP                             the panel of the focus window (above)
//
// The help library is a text file (code page 850) of panels:
//
//   # Lines before the first panel are blank or comments, starting with '#'.
//   :panel 3000 Main window
//   The text of panel 3000, shown as written,
//   line by line, until the next panel line.
//   :panel 3023 About box
//   ...
//
// A panel line is ":panel", one or more spaces, the panel identifier (a decimal number from 1 to
// 65535, each used once), one or more spaces and the title (at most 255 characters, not empty).
// Every other line belongs to the text of the panel above it; blank lines at the end of a text
// are dropped. Lines end with LF, or CR LF. A library holds at least one panel and at most
// kHelpLibraryMaxBytes bytes; NUL and control characters other than tab are refused. A library
// that breaks a rule is not read at all (HMERR_INVALID_LIB).
//
// A library name with a '/' is a path. A name without one is looked for in the program file's
// directory, then in "../share/<program>/" beside it (where an installation puts it).
#pragma once

#include "platform/base/types.h"

inline constexpr ULONG kHelpLibraryMaxBytes = 1024 * 1024;

// Replies and HELPINIT return codes.
inline constexpr ULONG HMERR_NONE = 0;
inline constexpr ULONG HMERR_OPEN_LIB = 0x1001;         // the library is not found or unreadable
inline constexpr ULONG HMERR_INVALID_LIB = 0x1002;      // not a help library (see above)
inline constexpr ULONG HMERR_PANEL_NOT_FOUND = 0x1003;  // no panel has the identifier
inline constexpr ULONG HMERR_WINDOW_FAILED = 0x1004;    // the help window cannot be made
inline constexpr ULONG HMERR_INVALID_PARAMETERS = 0x1005;

// HM_DISPLAY_HELP's second parameter: the first is a panel identifier.
inline constexpr ULONG HM_RESOURCEID = 0;

struct HELPINIT {
    ULONG cb;
    ULONG ulReturnCode;   // out: HMERR_NONE or why no instance was made
    PSZ pszTutorialName;  // not used
    PVOID phtHelpTable;   // not used: panels are found by window identifier
    HMODULE hmodHelpTableModule;
    HMODULE hmodAccelActionBarModule;
    ULONG idAccelTable;
    ULONG idActionBar;
    PSZ pszHelpWindowTitle;  // the help window's title, before each panel's; null for none
    ULONG fShowPanelId;      // not used
    PSZ pszHelpLibraryName;  // the library to read; must be given
};
using PHELPINIT = HELPINIT*;

// A help instance that has read its library, or 0 with phinitHMStruct->ulReturnCode saying why
// (HMERR_OPEN_LIB, HMERR_INVALID_LIB, HMERR_INVALID_PARAMETERS,
// HMERR_WINDOW_FAILED); no window is left behind then.
HWND WinCreateHelpInstance(HAB hab, PHELPINIT phinitHMStruct);
// Destroys the instance and its help window; FALSE for a window that is no help instance.
BOOL WinDestroyHelpInstance(HWND hwndHelpInstance);
