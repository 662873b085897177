// The window manager's API: anchor blocks and queues, windows and their tree, classes, messages,
// hooks, focus and activation, window words and texts, presentation parameters, system colours
// and values.
//
// Every call accepts any handle: 0, a destroyed window's handle or a made-up value gives the
// failure result (0 or FALSE) and sets the error WinGetLastError reports. One thread runs each
// queue; creating and destroying windows is safe from a second thread.
#pragma once

#include "platform/base/types.h"
#include "platform/wm/constants.h"

struct QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
};
using PQMSG = QMSG*;

struct CLASSINFO {
    ULONG flClassStyle;
    PFNWP pfnWindowProc;
    ULONG cbWindowData;
};
using PCLASSINFO = CLASSINFO*;

// What WM_CREATE's second parameter points to.
struct CREATESTRUCT {
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    ULONG flStyle;
    PCSZ pszText;
    PCSZ pszClass;
    HWND hwndParent;
};
using PCREATESTRUCT = CREATESTRUCT*;

// Presentation parameters passed to WinCreateWindow: cb bytes of PARAM records, each its id, the
// size of its value and the value.
struct PARAM {
    ULONG id;
    ULONG cb;
    BYTE ab[1];
};
struct PRESPARAMS {
    ULONG cb;
    PARAM aparam[1];
};

// Window texts and control data travel in WM_SETWINDOWPARAMS and WM_QUERYWINDOWPARAMS.
inline constexpr ULONG WPM_TEXT = 0x0001;
inline constexpr ULONG WPM_CTLDATA = 0x0002;
inline constexpr ULONG WPM_PRESPARAMS = 0x0004;
inline constexpr ULONG WPM_CCHTEXT = 0x0008;
inline constexpr ULONG WPM_CBCTLDATA = 0x0010;
inline constexpr ULONG WPM_CBPRESPARAMS = 0x0020;
struct WNDPARAMS {
    ULONG fsStatus;
    ULONG cchText;
    PSZ pszText;
    ULONG cbPresParams;
    PVOID pPresParams;
    ULONG cbCtlData;
    PVOID pCtlData;
};
using PWNDPARAMS = WNDPARAMS*;

using PFN = void (*)();
// An HK_MSGFILTER hook: sees each message a modal loop takes; TRUE swallows it.
using PFNMSGFILTERHOOK = BOOL (*)(HAB hab, PQMSG pqmsg, ULONG msgf);

// Anchor blocks and message queues.
HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
// A queue holds cmsg messages (0: the default, 32); a post to a full queue fails.
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);
ERRORID WinGetLastError(HAB hab);
HAB WinQueryAnchorBlock(HWND hwnd);
BOOL WinCancelShutdown(HMQ hmq, BOOL fCancelAlways);

// Messages.
// The window's procedure runs on the thread that owns the window: a send from that thread is a
// call; a send from another thread waits until the owner reads its queue (or waits in a send of
// its own) and answers, and meanwhile the sender answers the sends made to its own windows. A send
// to a window whose thread has no queue, or loses it before answering, gives 0.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinBroadcastMsg(HWND hwndParent, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG rgf);
// Waits for the next message of the calling thread's queue (posted messages first, then
// WM_PAINT for an invalid window, then WM_TIMER); FALSE when it is WM_QUIT. Messages other
// threads send to the queue's windows are answered while it waits; they are never returned.
// WinPeekMsg answers them as well before it looks.
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast);
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast,
                ULONG fl);
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
// Modal loops pass each message they take through the HK_MSGFILTER hooks; TRUE: swallowed.
BOOL WinCallMsgFilter(HAB hab, PQMSG pqmsg, ULONG msgf);
BOOL WinSetHook(HAB hab, HMQ hmq, LONG iHook, PFN pfnHook, HMODULE hmod);
BOOL WinReleaseHook(HAB hab, HMQ hmq, LONG iHook, PFN pfnHook, HMODULE hmod);
// Timers: WM_TIMER for hwnd every dtTimeout milliseconds, when the queue is otherwise empty.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

// Classes and procedures.
BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                      ULONG cbWindowData);
BOOL WinQueryClassInfo(HAB hab, PCSZ pszClassName, PCLASSINFO pClassInfo);
LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR pch);
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Windows.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams);
BOOL WinDestroyWindow(HWND hwnd);
HWND WinQueryDesktopWindow(HAB hab, HDC hdc);
HWND WinQueryObjectWindow(HWND hwndDesktop);
BOOL WinIsWindow(HAB hab, HWND hwnd);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
HWND WinWindowFromID(HWND hwndParent, ULONG id);
BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw);
BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner);
BOOL WinIsChild(HWND hwnd, HWND hwndParent);
BOOL WinQueryWindowProcess(HWND hwnd, PPID ppid, TID* ptid);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinIsWindowShowing(HWND hwnd);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest);
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt);
HWND WinWindowFromPoint(HWND hwnd, PPOINTL pptl, BOOL fChildren);

// Enumeration of a window's children, front to back, as they were when it began.
HENUM WinBeginEnumWindows(HWND hwnd);
HWND WinGetNextWindow(HENUM henum);
BOOL WinEndEnumWindows(HENUM henum);

// Texts.
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer);
LONG WinQueryWindowTextLength(HWND hwnd);

// Window words.
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);

// Focus, activation, capture and the pointer.
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndNewFocus);
HWND WinQueryFocus(HWND hwndDesktop);
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
HWND WinQueryActiveWindow(HWND hwndDesktop);
BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd);
HWND WinQueryCapture(HWND hwndDesktop);
BOOL WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl);
BOOL WinSetPointerPos(HWND hwndDesktop, LONG x, LONG y);
BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptrNew);
HPOINTER WinQueryPointer(HWND hwndDesktop);

// Presentation parameters: named values of a window, inherited from its parents unless the query
// says QPF_NOINHERIT. Colours are 0x00RRGGBB; an ...INDEX parameter holds a colour index.
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam);
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf,
                        ULONG fs);
BOOL WinRemovePresParam(HWND hwnd, ULONG id);

// System colours (RGB) and values.
LONG WinQuerySysColor(HWND hwndDesktop, LONG clr, LONG lReserved);
BOOL WinSetSysColors(HWND hwndDesktop, ULONG flOptions, ULONG flFormat, LONG clrFirst, ULONG cclr,
                     PLONG pclr);
LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);
BOOL WinSetSysValue(HWND hwndDesktop, LONG iSysValue, LONG lValue);

// Sounds an alarm of the kind (when the system value SV_ALARM allows).
inline constexpr ULONG WA_WARNING = 0;
inline constexpr ULONG WA_NOTE = 1;
inline constexpr ULONG WA_ERROR = 2;
BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType);

// Invalid areas. A window with an invalid area gets WM_PAINT when its queue has nothing else;
// WinDefWindowProc's WM_PAINT and WinValidateRect make it valid again.
BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren);
BOOL WinValidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren);
BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl);

// A window's presentation spaces: they draw on its top-level window's surface, at the window's
// place and through its clip as they were when the space was made.
HPS WinGetPS(HWND hwnd);
HPS WinGetScreenPS(HWND hwndDesktop);
BOOL WinReleasePS(HPS hps);
// The space for painting the window's invalid area; WinEndPaint makes the area valid.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL WinEndPaint(HPS hps);

// Tracking a rectangle from the keyboard and with the pointer. rclTrack is in hwnd's coordinates
// and its edges named in fs follow: the arrow keys move them by cxKeyboard or cyKeyboard (times a
// key's repeat count), the pointer by as much as it moves. With none of the edges named, the first
// arrow key along each axis picks the edge it points to, and the next ones move it. The size
// stays between ptlMinTrackSize and ptlMaxTrackSize, and with TF_ALLINBOUNDARY or
// TF_PARTINBOUNDARY the rectangle stays wholly or partly inside rclBoundary. Enter, or a click of
// button 1, keeps the rectangle (TRUE); Escape puts it back as it was (FALSE). Meanwhile the
// rectangle is shown inverted in hps, cxBorder by cyBorder pels wide (with hps 0, not shown); the
// queue's other messages are dispatched, and keys and the commands made of them do nothing.
struct TRACKINFO {
    LONG cxBorder;
    LONG cyBorder;
    LONG cxGrid;  // not used: the rectangle moves by the pel
    LONG cyGrid;
    LONG cxKeyboard;
    LONG cyKeyboard;
    RECTL rclTrack;
    RECTL rclBoundary;
    POINTL ptlMinTrackSize;
    POINTL ptlMaxTrackSize;
    ULONG fs;
};
using PTRACKINFO = TRACKINFO*;
BOOL WinTrackRect(HWND hwnd, HPS hps, PTRACKINFO pti);

// Rectangles.
BOOL WinPtInRect(HAB hab, PRECTL prcl, PPOINTL pptl);
BOOL WinSetRect(HAB hab, PRECTL prcl, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop);

// The help manager's messages, answered by help instances (platform/help/help.h). A window's
// default procedure hands WM_HELP to the help instance associated with it, else to its owner.
inline constexpr ULONG HM_DISPLAY_HELP = 0x0222;
inline constexpr ULONG HM_EXT_HELP = 0x0223;
inline constexpr ULONG HM_HELP_INDEX = 0x0227;
inline constexpr ULONG HM_HELP_CONTENTS = 0x0228;
inline constexpr ULONG HM_SET_HELP_WINDOW_TITLE = 0x022C;
inline constexpr ULONG HM_SET_HELP_LIBRARY_NAME = 0x022E;
inline constexpr ULONG HM_LOAD_HELP_TABLE = 0x022F;
inline constexpr ULONG HM_SET_ACTIVE_WINDOW = 0x0230;
// Associates a help instance (0: none) with a window; FALSE for a window that does not exist.
BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp);
HWND WinQueryHelpInstance(HWND hwndApp);
