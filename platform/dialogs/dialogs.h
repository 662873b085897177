// Dialogs: the dialog-template loader, the modal loop and the
// default dialog procedure with its keyboard navigation.
#pragma once

#include "platform/base/types.h"
#include "platform/controls/controls.h"
#include "platform/wm/constants.h"

// WinEnumDlgItem.
inline constexpr ULONG EDI_FIRSTTABITEM = 0;
inline constexpr ULONG EDI_LASTTABITEM = 1;
inline constexpr ULONG EDI_NEXTTABITEM = 2;
inline constexpr ULONG EDI_PREVTABITEM = 3;
inline constexpr ULONG EDI_FIRSTGROUPITEM = 4;
inline constexpr ULONG EDI_LASTGROUPITEM = 5;
inline constexpr ULONG EDI_NEXTGROUPITEM = 6;
inline constexpr ULONG EDI_PREVGROUPITEM = 7;

// Creates the window of dialog template idDlg and all it holds, invisible: a frame with the frame
// controls its creation flags ask for, and the children in template order (which is also their
// keyboard order). pfnDlgProc, if given, becomes the top window's procedure, with the class's as
// what WinDefDlgProc calls. WM_INITDLG (focus candidate, pCreateParams) goes to the top window
// last. 0 when the template is missing or a window of it cannot be made.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
// The modal loop: the owner is disabled, the dialog shown and given the focus, and messages are
// taken and dispatched (each offered first to the HK_MSGFILTER hooks) until WinDismissDlg is
// called for the dialog or a WM_QUIT is taken, which is posted again for the loops around. Then
// the owner is enabled and, when the keyboard is nowhere or still in the dialog, activated, which
// gives the focus back to the window that had it. Returns the result given to WinDismissDlg, or
// DID_ERROR.
ULONG WinProcessDlg(HWND hwndDlg);
// Hides the dialog, sets FF_DLGDISMISSED and ends its modal loop with the result.
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
HWND WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code);

// Message boxes.
inline constexpr ULONG MB_OK = 0x0000;
inline constexpr ULONG MB_OKCANCEL = 0x0001;
inline constexpr ULONG MB_RETRYCANCEL = 0x0002;
inline constexpr ULONG MB_ABORTRETRYIGNORE = 0x0003;
inline constexpr ULONG MB_YESNO = 0x0004;
inline constexpr ULONG MB_YESNOCANCEL = 0x0005;
inline constexpr ULONG MB_CANCEL = 0x0006;
inline constexpr ULONG MB_ENTER = 0x0007;
inline constexpr ULONG MB_ENTERCANCEL = 0x0008;
inline constexpr ULONG MB_NOICON = 0x0000;
inline constexpr ULONG MB_ICONQUESTION = 0x0010;
inline constexpr ULONG MB_ICONEXCLAMATION = 0x0020;
inline constexpr ULONG MB_WARNING = 0x0020;
inline constexpr ULONG MB_ICONASTERISK = 0x0030;
inline constexpr ULONG MB_INFORMATION = 0x0030;
inline constexpr ULONG MB_ICONHAND = 0x0040;
inline constexpr ULONG MB_ERROR = 0x0040;
inline constexpr ULONG MB_DEFBUTTON1 = 0x0000;
inline constexpr ULONG MB_DEFBUTTON2 = 0x0100;
inline constexpr ULONG MB_DEFBUTTON3 = 0x0200;
inline constexpr ULONG MB_APPLMODAL = 0x0000;
inline constexpr ULONG MB_SYSTEMMODAL = 0x1000;
inline constexpr ULONG MB_HELP = 0x2000;
inline constexpr ULONG MB_MOVEABLE = 0x4000;

inline constexpr ULONG MBID_OK = 1;
inline constexpr ULONG MBID_CANCEL = 2;
inline constexpr ULONG MBID_ABORT = 3;
inline constexpr ULONG MBID_RETRY = 4;
inline constexpr ULONG MBID_IGNORE = 5;
inline constexpr ULONG MBID_YES = 6;
inline constexpr ULONG MBID_NO = 7;
inline constexpr ULONG MBID_HELP = 8;
inline constexpr ULONG MBID_ENTER = 9;
inline constexpr ULONG MBID_ERROR = 0xFFFF;

// A modal box with the text, the caption, the buttons and the icon the style asks for, owned by
// hwndOwner, whose top-level window is disabled meanwhile; a box owned by the desktop (or 0)
// disables every other top-level window of the calling thread instead. The focus goes back where
// it was. Returns the MBID_* of the button pressed; Escape or closing answers Cancel where the
// box has one. Lines of the text are separated by line feeds.
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle);

// The window list.
using HSWITCH = LHANDLE;
using HPROGRAM = LHANDLE;
inline constexpr ULONG MAXNAMEL = 60;
inline constexpr ULONG SWL_INVISIBLE = 0x01;
inline constexpr ULONG SWL_GRAYED = 0x02;
inline constexpr ULONG SWL_VISIBLE = 0x04;
inline constexpr ULONG SWL_NOTJUMPABLE = 0x01;
inline constexpr ULONG SWL_JUMPABLE = 0x02;
struct SWCNTRL {
    HWND hwnd;
    HWND hwndIcon;
    HPROGRAM hprog;
    PID idProcess;
    ULONG idSession;
    ULONG uchVisibility;
    ULONG fbJump;
    CHAR szSwtitle[MAXNAMEL + 4];
    ULONG bProgType;
};
using PSWCNTRL = SWCNTRL*;
HSWITCH WinAddSwitchEntry(PSWCNTRL pswctl);
ULONG WinRemoveSwitchEntry(HSWITCH hsw);
ULONG WinQuerySwitchEntry(HSWITCH hsw, PSWCNTRL pswctl);
// The entry of a window (of the process pid; 0: any process), or 0.
HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid);
