// Message numbers, flags, indexes and error codes of the window manager.
#pragma once

#include "platform/base/types.h"

// Reserved window handles.
inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_OBJECT = 2;
// HWND_TOP and HWND_BOTTOM name places in the z-order, for use as hwndInsertBehind, and not
// windows that could receive a message.
inline constexpr HWND HWND_TOP = 3;
inline constexpr HWND HWND_BOTTOM = 4;
// The same number as HWND_DESKTOP, but a queue handle: it stands for the calling thread's own
// queue where an HMQ is asked for.
inline constexpr HMQ HMQ_CURRENT = 1;

// Where a command comes from (the low word of WM_COMMAND's second parameter).
inline constexpr USHORT CMDSRC_OTHER = 0;
// A button, a menu item and an accelerator may all carry the same command id. The source is what
// tells them apart when the handler must act differently.
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;
inline constexpr USHORT CMDSRC_MENU = 2;
inline constexpr USHORT CMDSRC_ACCELERATOR = 3;

// System commands (WM_SYSCOMMAND). SC_APPMENU enters the frame's menu from the keyboard (the
// menu bar, else the system menu); SC_SYSMENU opens the system menu; SC_NEXTWINDOW (Alt+F6)
// activates the next of the program's top-level windows.
inline constexpr USHORT SC_SIZE = 0x8000;
inline constexpr USHORT SC_MOVE = 0x8001;
// The SC_ numbers overlap the FID_ numbers below: 0x8002 is SC_MINIMIZE as a system command and
// FID_SYSMENU as a window id. Only the message or call that carries the number says which is
// meant.
inline constexpr USHORT SC_MINIMIZE = 0x8002;
inline constexpr USHORT SC_MAXIMIZE = 0x8003;
inline constexpr USHORT SC_CLOSE = 0x8004;
inline constexpr USHORT SC_APPMENU = 0x8006;
inline constexpr USHORT SC_SYSMENU = 0x8007;
inline constexpr USHORT SC_RESTORE = 0x8008;
inline constexpr USHORT SC_NEXTWINDOW = 0x8010;

// Messages.
inline constexpr ULONG WM_NULL = 0x0000;
inline constexpr ULONG WM_CREATE = 0x0001;
inline constexpr ULONG WM_DESTROY = 0x0002;
inline constexpr ULONG WM_ENABLE = 0x0004;
inline constexpr ULONG WM_SHOW = 0x0005;
inline constexpr ULONG WM_MOVE = 0x0006;
inline constexpr ULONG WM_SIZE = 0x0007;
// Sent with an SWP before a window changes its place, so that the procedure can still alter the
// values. WM_WINDOWPOSCHANGED comes afterwards, when the change is made. SWP_NOADJUST leaves this
// first step out.
inline constexpr ULONG WM_ADJUSTWINDOWPOS = 0x0008;
inline constexpr ULONG WM_CALCVALIDRECTS = 0x0009;
inline constexpr ULONG WM_SETWINDOWPARAMS = 0x000A;
inline constexpr ULONG WM_QUERYWINDOWPARAMS = 0x000B;
inline constexpr ULONG WM_HITTEST = 0x000C;
inline constexpr ULONG WM_ACTIVATE = 0x000D;
inline constexpr ULONG WM_SETFOCUS = 0x000F;
inline constexpr ULONG WM_SETSELECTION = 0x0010;
inline constexpr ULONG WM_COMMAND = 0x0020;
inline constexpr ULONG WM_SYSCOMMAND = 0x0021;
inline constexpr ULONG WM_HELP = 0x0022;
inline constexpr ULONG WM_PAINT = 0x0023;
inline constexpr ULONG WM_TIMER = 0x0024;
inline constexpr ULONG WM_SEM1 = 0x0025;
inline constexpr ULONG WM_SEM2 = 0x0026;
inline constexpr ULONG WM_SEM3 = 0x0027;
inline constexpr ULONG WM_SEM4 = 0x0028;
inline constexpr ULONG WM_CLOSE = 0x0029;
// WinGetMsg returns FALSE for this message, which is what ends the usual message loop. It belongs
// to the queue and not to one window.
inline constexpr ULONG WM_QUIT = 0x002A;
inline constexpr ULONG WM_SYSCOLORCHANGE = 0x002B;
inline constexpr ULONG WM_SYSVALUECHANGED = 0x002D;
inline constexpr ULONG WM_PRESPARAMCHANGED = 0x002F;
// A control tells its owner of an event with this message: the low word of mp1 is the control's id
// and the high word its notification code, whose meaning depends on the control's class.
inline constexpr ULONG WM_CONTROL = 0x0030;
inline constexpr ULONG WM_VSCROLL = 0x0031;
inline constexpr ULONG WM_HSCROLL = 0x0032;
inline constexpr ULONG WM_INITMENU = 0x0033;
inline constexpr ULONG WM_MENUSELECT = 0x0034;
inline constexpr ULONG WM_MENUEND = 0x0035;
inline constexpr ULONG WM_DRAWITEM = 0x0036;
inline constexpr ULONG WM_MEASUREITEM = 0x0037;
inline constexpr ULONG WM_CONTROLPOINTER = 0x0038;
inline constexpr ULONG WM_CONTROLHEAP = 0x0039;
inline constexpr ULONG WM_QUERYDLGCODE = 0x003A;
inline constexpr ULONG WM_INITDLG = 0x003B;
inline constexpr ULONG WM_SUBSTITUTESTRING = 0x003C;
inline constexpr ULONG WM_MATCHMNEMONIC = 0x003D;
inline constexpr ULONG WM_FLASHWINDOW = 0x0040;
inline constexpr ULONG WM_FORMATFRAME = 0x0041;
inline constexpr ULONG WM_UPDATEFRAME = 0x0042;
// Carries a change of focus through the window and its frame, and the WM_SETFOCUS and WM_ACTIVATE
// messages result from it. The FC_ flags below suppress single parts of that.
inline constexpr ULONG WM_FOCUSCHANGE = 0x0043;
inline constexpr ULONG WM_SETBORDERSIZE = 0x0044;
inline constexpr ULONG WM_TRACKFRAME = 0x0045;
inline constexpr ULONG WM_MINMAXFRAME = 0x0046;
inline constexpr ULONG WM_SETICON = 0x0047;
inline constexpr ULONG WM_QUERYICON = 0x0048;
inline constexpr ULONG WM_SETACCELTABLE = 0x0049;
inline constexpr ULONG WM_QUERYACCELTABLE = 0x004A;
inline constexpr ULONG WM_TRANSLATEACCEL = 0x004B;
inline constexpr ULONG WM_QUERYTRACKINFO = 0x004C;
inline constexpr ULONG WM_QUERYBORDERSIZE = 0x004D;
inline constexpr ULONG WM_NEXTMENU = 0x004E;
inline constexpr ULONG WM_ERASEBACKGROUND = 0x004F;
inline constexpr ULONG WM_QUERYFRAMEINFO = 0x0050;
inline constexpr ULONG WM_QUERYFOCUSCHAIN = 0x0051;
inline constexpr ULONG WM_OWNERPOSCHANGE = 0x0052;
inline constexpr ULONG WM_CALCFRAMERECT = 0x0053;
inline constexpr ULONG WM_SYSTEMSHUTDOWN = 0x0054;
inline constexpr ULONG WM_WINDOWPOSCHANGED = 0x0055;
inline constexpr ULONG WM_ADJUSTFRAMEPOS = 0x0056;
inline constexpr ULONG WM_FRAMEDESTROY = 0x0057;
inline constexpr ULONG WM_QUERYTASKFOCUS = 0x0058;
inline constexpr ULONG WM_QUERYFRAMECTLCOUNT = 0x0059;
inline constexpr ULONG WM_MOUSEMOVE = 0x0070;
// Each button has three numbers in a row, down, up and double click, so button n starts at 0x71 +
// 3 * (n - 1): button 3 starts at 0x77. Code that computes with these numbers needs the order
// kept.
inline constexpr ULONG WM_BUTTON1DOWN = 0x0071;
inline constexpr ULONG WM_BUTTON1UP = 0x0072;
inline constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
inline constexpr ULONG WM_BUTTON2DOWN = 0x0074;
inline constexpr ULONG WM_BUTTON2UP = 0x0075;
inline constexpr ULONG WM_BUTTON2DBLCLK = 0x0076;
inline constexpr ULONG WM_BUTTON3DOWN = 0x0077;
inline constexpr ULONG WM_BUTTON3UP = 0x0078;
inline constexpr ULONG WM_BUTTON3DBLCLK = 0x0079;
inline constexpr ULONG WM_CHAR = 0x007A;
inline constexpr ULONG WM_QUERYHELPINFO = 0x007C;
// A program's own messages start here. Numbers the window manager adds must stay below, as
// WM_QUERYACCESSIBLE (0x0FE0) and WM_ACCESSWORK (0x0FE1) do, or they would collide with a window
// class's private messages.
inline constexpr ULONG WM_USER = 0x1000;

// WinSetWindowPos flags and the window-position record.
inline constexpr ULONG SWP_SIZE = 0x0001;
// The flags are single bits to be combined, and they say which fields of the record count:
// SWP_SIZE | SWP_MOVE | SWP_SHOW is 0x000B. Without SWP_MOVE, x and y are ignored, and without
// SWP_ZORDER so is hwndInsertBehind.
inline constexpr ULONG SWP_MOVE = 0x0002;
inline constexpr ULONG SWP_ZORDER = 0x0004;
inline constexpr ULONG SWP_SHOW = 0x0008;
inline constexpr ULONG SWP_HIDE = 0x0010;
inline constexpr ULONG SWP_NOREDRAW = 0x0020;
inline constexpr ULONG SWP_NOADJUST = 0x0040;
inline constexpr ULONG SWP_ACTIVATE = 0x0080;
inline constexpr ULONG SWP_DEACTIVATE = 0x0100;
inline constexpr ULONG SWP_MINIMIZE = 0x0400;
inline constexpr ULONG SWP_MAXIMIZE = 0x0800;
inline constexpr ULONG SWP_RESTORE = 0x1000;

// The heights and vertical positions come before the widths and horizontal ones, unlike the usual
// order of x, y, cx, cy. An initializer list must follow this: SWP{SWP_SIZE, 100, 200} is 100 high
// and 200 wide.
struct SWP {
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    // A sibling window to be placed behind, or HWND_TOP or HWND_BOTTOM.
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
};
using PSWP = SWP*;

// Tracking flags (WinTrackRect's TRACKINFO, WM_TRACKFRAME and WM_QUERYTRACKINFO): the edges that
// follow the keys and the pointer, all four (TF_MOVE) to move the rectangle; and how the boundary
// holds it, wholly or in part.
inline constexpr ULONG TF_LEFT = 0x0001;
inline constexpr ULONG TF_TOP = 0x0002;
inline constexpr ULONG TF_RIGHT = 0x0004;
inline constexpr ULONG TF_BOTTOM = 0x0008;
// The union of the four edges, 1 + 2 + 4 + 8. To recognize a move, compare all four bits, (fs &
// TF_MOVE) == TF_MOVE, since a plain nonzero test is also true when only one edge is dragged.
inline constexpr ULONG TF_MOVE = 0x000F;
inline constexpr ULONG TF_ALLINBOUNDARY = 0x0080;
inline constexpr ULONG TF_PARTINBOUNDARY = 0x0200;

// WinQueryWindow relations.
inline constexpr LONG QW_NEXT = 0;
inline constexpr LONG QW_PREV = 1;
inline constexpr LONG QW_TOP = 2;
inline constexpr LONG QW_BOTTOM = 3;
// Owner and parent are separate relations. The parent clips and positions a window, while the
// owner receives its notifications, and the two need not be the same window.
inline constexpr LONG QW_OWNER = 4;
inline constexpr LONG QW_PARENT = 5;
inline constexpr LONG QW_NEXTTOP = 6;
inline constexpr LONG QW_PREVTOP = 7;
inline constexpr LONG QW_FRAMEOWNER = 8;

// Window words. Non-negative indexes address the class's extra bytes; the first pointer-sized
// word of every standard class is QWL_USER.
inline constexpr LONG QWL_USER = 0;
// Negative indexes name fields that the window manager keeps for every window, so they cannot meet
// an offset into the class's extra bytes. The prefix gives the width: QWS_ a short, QWL_ a long
// and QWP_ a pointer, each to be read with the query function of that width.
inline constexpr LONG QWS_ID = -1;
inline constexpr LONG QWL_STYLE = -2;
inline constexpr LONG QWP_PFNWP = -3;
inline constexpr LONG QWL_HMQ = -4;
inline constexpr LONG QWS_FLAGS = -8;
inline constexpr LONG QWL_HWNDFOCUSSAVE = -18;

// Frame flags (QWS_FLAGS).
inline constexpr USHORT FF_FLASHWINDOW = 0x0001;
inline constexpr USHORT FF_ACTIVE = 0x0002;
// Set when a dialog is dismissed. The dialog's modal loop ends on it, and the window itself still
// exists until it is destroyed.
inline constexpr USHORT FF_DLGDISMISSED = 0x0010;

// Window styles.
inline constexpr ULONG WS_VISIBLE = 0x80000000u;
inline constexpr ULONG WS_DISABLED = 0x40000000u;
inline constexpr ULONG WS_CLIPCHILDREN = 0x20000000u;
inline constexpr ULONG WS_CLIPSIBLINGS = 0x10000000u;
inline constexpr ULONG WS_PARENTCLIP = 0x08000000u;
inline constexpr ULONG WS_SAVEBITS = 0x04000000u;
inline constexpr ULONG WS_SYNCPAINT = 0x02000000u;
inline constexpr ULONG WS_MINIMIZED = 0x01000000u;
inline constexpr ULONG WS_MAXIMIZED = 0x00800000u;
inline constexpr ULONG WS_ANIMATE = 0x00400000u;
// The lowest of the general styles. The 16 bits below are left to each window class, so the same
// low bit means different things for a button and a list box.
inline constexpr ULONG WS_GROUP = 0x00010000u;
inline constexpr ULONG WS_TABSTOP = 0x00020000u;
inline constexpr ULONG WS_MULTISELECT = 0x00040000u;

// Class styles.
inline constexpr ULONG CS_MOVENOTIFY = 0x00000001u;
inline constexpr ULONG CS_SIZEREDRAW = 0x00000004u;
inline constexpr ULONG CS_HITTEST = 0x00000008u;
inline constexpr ULONG CS_PUBLIC = 0x00000010u;
inline constexpr ULONG CS_FRAME = 0x00000020u;
// This and the four styles after it have the same bits as their WS_ counterparts, so a class's
// style can be carried into a window's style without translation. Changing one value means
// changing its twin. The low CS_ bits have no such counterpart.
inline constexpr ULONG CS_CLIPCHILDREN = 0x20000000u;
inline constexpr ULONG CS_CLIPSIBLINGS = 0x10000000u;
inline constexpr ULONG CS_PARENTCLIP = 0x08000000u;
inline constexpr ULONG CS_SAVEBITS = 0x04000000u;
inline constexpr ULONG CS_SYNCPAINT = 0x02000000u;

// The standard classes' names ("#1" to "#10").
inline constexpr PCSZ WC_FRAME = "#1";
// A name of the form "#n" is the text form of integer atom n. These are strings here, so compare
// the characters up to the terminating null: "#1" is also the beginning of "#10", and a prefix
// match would take a multi-line field for a frame.
inline constexpr PCSZ WC_COMBOBOX = "#2";
inline constexpr PCSZ WC_BUTTON = "#3";
inline constexpr PCSZ WC_MENU = "#4";
inline constexpr PCSZ WC_STATIC = "#5";
inline constexpr PCSZ WC_ENTRYFIELD = "#6";
inline constexpr PCSZ WC_LISTBOX = "#7";
inline constexpr PCSZ WC_SCROLLBAR = "#8";
inline constexpr PCSZ WC_TITLEBAR = "#9";
inline constexpr PCSZ WC_MLE = "#10";

// Message queue access.
inline constexpr ULONG PM_REMOVE = 0x0001;
// Zero, the absence of PM_REMOVE, so it cannot be tested for with &. The message then stays in the
// queue and the next look finds it again.
inline constexpr ULONG PM_NOREMOVE = 0x0000;

// WinBroadcastMsg.
inline constexpr ULONG BMSG_POST = 0x0000;
inline constexpr ULONG BMSG_SEND = 0x0001;
// BMSG_POST, BMSG_SEND and BMSG_POSTQUEUE are alternatives, of which one is chosen. The two flags
// that follow are added to it to choose the windows reached.
inline constexpr ULONG BMSG_POSTQUEUE = 0x0002;
inline constexpr ULONG BMSG_DESCENDANTS = 0x0004;
inline constexpr ULONG BMSG_FRAMEONLY = 0x0008;

// Hooks.
inline constexpr LONG HK_SENDMSG = 0;
inline constexpr LONG HK_INPUT = 1;
inline constexpr LONG HK_MSGFILTER = 2;
// Filter codes the modal loops pass to an HK_MSGFILTER hook.
inline constexpr ULONG MSGF_DIALOGBOX = 1;
inline constexpr ULONG MSGF_MESSAGEBOX = 2;
inline constexpr ULONG MSGF_TRACK = 8;

// WM_FOCUSCHANGE flags (high word of mp2).
inline constexpr USHORT FC_NOSETFOCUS = 0x0001;
// The flags have to be shifted into place, or they are read as the low word, which says whether
// focus is gained or lost. FC_NOSETFOCUS | FC_NOSETACTIVE is 0x0005 and stands in mp2 as
// 0x00050000.
inline constexpr USHORT FC_NOLOSEFOCUS = 0x0002;
inline constexpr USHORT FC_NOSETACTIVE = 0x0004;
inline constexpr USHORT FC_NOLOSEACTIVE = 0x0008;

// Presentation parameters.
inline constexpr ULONG PP_FOREGROUNDCOLOR = 1;
// A color's index form is the number after its RGB form, here and in the later pairs. Odd or even
// does not tell the forms apart: PP_BORDERCOLOR is 13, but after the two font parameters
// PP_ACTIVECOLOR is 18.
inline constexpr ULONG PP_FOREGROUNDCOLORINDEX = 2;
inline constexpr ULONG PP_BACKGROUNDCOLOR = 3;
inline constexpr ULONG PP_BACKGROUNDCOLORINDEX = 4;
inline constexpr ULONG PP_HILITEFOREGROUNDCOLOR = 5;
inline constexpr ULONG PP_HILITEFOREGROUNDCOLORINDEX = 6;
inline constexpr ULONG PP_HILITEBACKGROUNDCOLOR = 7;
inline constexpr ULONG PP_HILITEBACKGROUNDCOLORINDEX = 8;
inline constexpr ULONG PP_DISABLEDFOREGROUNDCOLOR = 9;
inline constexpr ULONG PP_DISABLEDFOREGROUNDCOLORINDEX = 10;
inline constexpr ULONG PP_DISABLEDBACKGROUNDCOLOR = 11;
inline constexpr ULONG PP_DISABLEDBACKGROUNDCOLORINDEX = 12;
inline constexpr ULONG PP_BORDERCOLOR = 13;
inline constexpr ULONG PP_BORDERCOLORINDEX = 14;
inline constexpr ULONG PP_FONTNAMESIZE = 15;
inline constexpr ULONG PP_FONTHANDLE = 16;
inline constexpr ULONG PP_ACTIVECOLOR = 18;
inline constexpr ULONG PP_ACTIVECOLORINDEX = 19;
inline constexpr ULONG PP_INACTIVECOLOR = 20;
inline constexpr ULONG PP_INACTIVECOLORINDEX = 21;
inline constexpr ULONG PP_ACTIVETEXTFGNDCOLOR = 22;
inline constexpr ULONG PP_ACTIVETEXTFGNDCOLORINDEX = 23;
inline constexpr ULONG PP_INACTIVETEXTFGNDCOLOR = 24;
inline constexpr ULONG PP_INACTIVETEXTFGNDCOLORINDEX = 25;
inline constexpr ULONG PP_USER = 0x8000;
inline constexpr ULONG QPF_NOINHERIT = 0x0001;
// Says that the first id asked for is a color index, to be turned into an RGB color in the answer.
// The next flag says the same of the second id.
inline constexpr ULONG QPF_ID1COLORINDEX = 0x0002;
inline constexpr ULONG QPF_ID2COLORINDEX = 0x0004;
inline constexpr ULONG QPF_PURERGBCOLOR = 0x0008;
// The union of the four flags above (1 + 2 + 4 + 8). A new flag must be added here too, or a check
// against this mask rejects it.
inline constexpr ULONG QPF_VALIDFLAGS = 0x000F;

// System values.
inline constexpr LONG SV_SWAPBUTTON = 0;
inline constexpr LONG SV_DBLCLKTIME = 1;
inline constexpr LONG SV_CXDBLCLK = 2;
inline constexpr LONG SV_CYDBLCLK = 3;
inline constexpr LONG SV_CXSIZEBORDER = 4;
inline constexpr LONG SV_CYSIZEBORDER = 5;
inline constexpr LONG SV_ALARM = 6;
inline constexpr LONG SV_CURSORRATE = 9;
inline constexpr LONG SV_FIRSTSCROLLRATE = 10;
inline constexpr LONG SV_SCROLLRATE = 11;
inline constexpr LONG SV_CXSCREEN = 20;
inline constexpr LONG SV_CYSCREEN = 21;
inline constexpr LONG SV_CXVSCROLL = 22;
inline constexpr LONG SV_CYHSCROLL = 23;
inline constexpr LONG SV_CYTITLEBAR = 30;
inline constexpr LONG SV_CXBORDER = 31;
inline constexpr LONG SV_CYBORDER = 32;
inline constexpr LONG SV_CXDLGFRAME = 33;
inline constexpr LONG SV_CYDLGFRAME = 34;
inline constexpr LONG SV_CXICON = 38;
inline constexpr LONG SV_CYICON = 39;
inline constexpr LONG SV_CXPOINTER = 40;
inline constexpr LONG SV_CYPOINTER = 41;
inline constexpr LONG SV_CXMINMAXBUTTON = 44;
inline constexpr LONG SV_CYMINMAXBUTTON = 45;
// A count, not an index: valid indexes run from 0 to 63, and a table of the values needs 64
// places. Not every index in that range has a name here.
inline constexpr LONG SV_CSYSVALUES = 64;

// Error identifiers of WinGetLastError: severity in the high word, code in the low word.
inline constexpr ERRORID SEVERITY_ERROR = 0x0004;
// These are the low words only. PMERR_INVALID_HWND with SEVERITY_ERROR is reported as 0x00041001,
// so take the low word of WinGetLastError's result before comparing it with one of these.
inline constexpr ERRORID PMERR_INVALID_HWND = 0x1001;
inline constexpr ERRORID PMERR_INVALID_HMQ = 0x1002;
inline constexpr ERRORID PMERR_PARAMETER_OUT_OF_RANGE = 0x1003;
inline constexpr ERRORID PMERR_WINDOW_LOCK_UNDERFLOW = 0x1004;
inline constexpr ERRORID PMERR_INVALID_HAB = 0x1005;
inline constexpr ERRORID PMERR_INVALID_FLAG = 0x1019;
inline constexpr ERRORID PMERR_NO_MSG_QUEUE = 0x1024;
inline constexpr ERRORID PMERR_INVALID_PARAMETERS = 0x1208;
inline constexpr ERRORID PMERR_QUEUE_FULL = 0x1209;
inline constexpr ERRORID PMERR_NOT_IN_A_PM_SESSION = 0x1051;
inline constexpr ERRORID PMERR_MSG_QUEUE_ALREADY_EXISTS = 0x1052;
inline constexpr ERRORID PMERR_INVALID_CLASS = 0x1053;
inline constexpr ERRORID PMERR_INVALID_INTEGER_ATOM = 0x1054;
inline constexpr ERRORID PMERR_INVALID_HENUM = 0x1055;
inline constexpr ERRORID PMERR_INVALID_HOOK = 0x1056;
inline constexpr ERRORID PMERR_PARENT_WINDOW_NOT_OWNED = 0x1057;
inline constexpr ERRORID PMERR_INVALID_WINDOW_WORD = 0x1058;
inline constexpr ERRORID PMERR_RESOURCE_NOT_FOUND = 0x100A;
inline constexpr ERRORID PMERR_INVALID_STRING_PARM = 0x100B;
inline constexpr ERRORID PMERR_NOT_ENOUGH_MEMORY = 0x2000;

// Key flags of WM_CHAR (low word of mp1).
inline constexpr USHORT KC_NONE = 0x0000;
// The first three flags say which fields of the message are valid. A plain letter key usually has
// KC_CHAR | KC_SCANCODE (0x0005), and F3 with Shift has KC_VIRTUALKEY | KC_SCANCODE | KC_SHIFT
// (0x000E).
inline constexpr USHORT KC_CHAR = 0x0001;
inline constexpr USHORT KC_VIRTUALKEY = 0x0002;
inline constexpr USHORT KC_SCANCODE = 0x0004;
inline constexpr USHORT KC_SHIFT = 0x0008;
inline constexpr USHORT KC_CTRL = 0x0010;
inline constexpr USHORT KC_ALT = 0x0020;
// Set when the key is released. A handler that does not look at it acts twice for each keystroke,
// once on the way down and once on the way up.
inline constexpr USHORT KC_KEYUP = 0x0040;
inline constexpr USHORT KC_PREVDOWN = 0x0080;
inline constexpr USHORT KC_LONEKEY = 0x0100;
inline constexpr USHORT KC_DEADKEY = 0x0200;
inline constexpr USHORT KC_COMPOSITE = 0x0400;
inline constexpr USHORT KC_INVALIDCOMP = 0x0800;
inline constexpr USHORT KC_TOGGLE = 0x1000;
inline constexpr USHORT KC_INVALIDCHAR = 0x2000;

// Virtual keys (high word of mp2 of WM_CHAR).
inline constexpr USHORT VK_BUTTON1 = 0x01;
// Valid only when KC_VIRTUALKEY is set. The numbers are not character codes: VK_DELETE is 0x1B,
// which is the Escape character in ASCII, and VK_F1 is 0x20, a space.
inline constexpr USHORT VK_BUTTON2 = 0x02;
inline constexpr USHORT VK_BUTTON3 = 0x03;
inline constexpr USHORT VK_BREAK = 0x04;
inline constexpr USHORT VK_BACKSPACE = 0x05;
inline constexpr USHORT VK_TAB = 0x06;
// Shift+Tab arrives as this key and not as VK_TAB with KC_SHIFT, so code that moves the focus has
// to handle both keys.
inline constexpr USHORT VK_BACKTAB = 0x07;
// The Enter key of the main keyboard; VK_ENTER is the one on the numeric keypad. Code that reacts
// to Enter normally has to accept both.
inline constexpr USHORT VK_NEWLINE = 0x08;
inline constexpr USHORT VK_SHIFT = 0x09;
inline constexpr USHORT VK_CTRL = 0x0A;
inline constexpr USHORT VK_ALT = 0x0B;
inline constexpr USHORT VK_ALTGRAF = 0x0C;
inline constexpr USHORT VK_PAUSE = 0x0D;
inline constexpr USHORT VK_CAPSLOCK = 0x0E;
inline constexpr USHORT VK_ESC = 0x0F;
inline constexpr USHORT VK_SPACE = 0x10;
inline constexpr USHORT VK_PAGEUP = 0x11;
inline constexpr USHORT VK_PAGEDOWN = 0x12;
inline constexpr USHORT VK_END = 0x13;
inline constexpr USHORT VK_HOME = 0x14;
inline constexpr USHORT VK_LEFT = 0x15;
inline constexpr USHORT VK_UP = 0x16;
inline constexpr USHORT VK_RIGHT = 0x17;
inline constexpr USHORT VK_DOWN = 0x18;
inline constexpr USHORT VK_PRINTSCRN = 0x19;
inline constexpr USHORT VK_INSERT = 0x1A;
inline constexpr USHORT VK_DELETE = 0x1B;
inline constexpr USHORT VK_SCRLLOCK = 0x1C;
inline constexpr USHORT VK_NUMLOCK = 0x1D;
inline constexpr USHORT VK_ENTER = 0x1E;
inline constexpr USHORT VK_SYSRQ = 0x1F;
inline constexpr USHORT VK_F1 = 0x20;
// The function keys are consecutive, so Fn is 0x1F + n: F12 is 0x1F + 12 = 0x2B.
inline constexpr USHORT VK_F2 = 0x21;
inline constexpr USHORT VK_F3 = 0x22;
inline constexpr USHORT VK_F4 = 0x23;
inline constexpr USHORT VK_F5 = 0x24;
inline constexpr USHORT VK_F6 = 0x25;
inline constexpr USHORT VK_F7 = 0x26;
inline constexpr USHORT VK_F8 = 0x27;
inline constexpr USHORT VK_F9 = 0x28;
inline constexpr USHORT VK_F10 = 0x29;
inline constexpr USHORT VK_F11 = 0x2A;
inline constexpr USHORT VK_F12 = 0x2B;

// The commands of WM_VSCROLL and WM_HSCROLL (SHORT2FROMMP(mp2)), from a scroll bar or the wheel.
inline constexpr USHORT SB_LINEUP = 1;
// The horizontal names repeat the vertical numbers, and the direction comes from the message,
// WM_HSCROLL or WM_VSCROLL. A single switch cannot list both names of a pair, since duplicate case
// values do not compile.
inline constexpr USHORT SB_LINELEFT = 1;
inline constexpr USHORT SB_LINEDOWN = 2;
inline constexpr USHORT SB_LINERIGHT = 2;
inline constexpr USHORT SB_PAGEUP = 3;
inline constexpr USHORT SB_PAGELEFT = 3;
inline constexpr USHORT SB_PAGEDOWN = 4;
inline constexpr USHORT SB_PAGERIGHT = 4;
inline constexpr USHORT SB_SLIDERTRACK = 5;
// Sent once when the slider is let go, while SB_SLIDERTRACK comes repeatedly during the drag. A
// window that is slow to redraw can ignore the tracking and act on this one.
inline constexpr USHORT SB_SLIDERPOSITION = 6;
inline constexpr USHORT SB_ENDSCROLL = 7;

// Hit-test answers (WM_HITTEST, low word of mp2 of mouse messages).
inline constexpr USHORT HT_NORMAL = 0;
// The special answers lie at the top of the unsigned range. Kept in a signed short, 0xFFFF becomes
// -1 and no longer compares equal to this constant, so hold the answer in a USHORT. This one
// passes the search on to the window beneath.
inline constexpr USHORT HT_TRANSPARENT = 0xFFFF;
inline constexpr USHORT HT_DISCARD = 0xFFFE;
inline constexpr USHORT HT_ERROR = 0xFFFD;

// Identifiers of a frame's own windows.
inline constexpr USHORT FID_SYSMENU = 0x8002;
inline constexpr USHORT FID_TITLEBAR = 0x8003;
inline constexpr USHORT FID_MINMAX = 0x8004;
inline constexpr USHORT FID_MENU = 0x8005;
inline constexpr USHORT FID_VERTSCROLL = 0x8006;
inline constexpr USHORT FID_HORZSCROLL = 0x8007;
// The frame finds and arranges its parts by these ids, so the client window must be created with
// this one to be given the space that the other parts leave.
inline constexpr USHORT FID_CLIENT = 0x8008;

// Dialog results and command sources.
inline constexpr USHORT DID_OK = 1;
inline constexpr USHORT DID_CANCEL = 2;
// The answer when the dialog could not be run. A control whose id is 0xFFFF could not be told from
// this failure if it ended the dialog.
inline constexpr USHORT DID_ERROR = 0xFFFF;

// Dialog codes (WM_QUERYDLGCODE).
inline constexpr ULONG DLGC_ENTRYFIELD = 0x0001;
inline constexpr ULONG DLGC_BUTTON = 0x0002;
inline constexpr ULONG DLGC_RADIOBUTTON = 0x0004;
inline constexpr ULONG DLGC_STATIC = 0x0008;
// Added to DLGC_PUSHBUTTON to mark the button that Enter presses. A default push button may answer
// DLGC_BUTTON | DLGC_DEFAULT | DLGC_PUSHBUTTON, 0x0032, so test single bits and do not compare the
// whole answer.
inline constexpr ULONG DLGC_DEFAULT = 0x0010;
inline constexpr ULONG DLGC_PUSHBUTTON = 0x0020;
inline constexpr ULONG DLGC_CHECKBOX = 0x0040;
inline constexpr ULONG DLGC_SCROLLBAR = 0x0080;
inline constexpr ULONG DLGC_MENU = 0x0100;
inline constexpr ULONG DLGC_TABONCLICK = 0x0200;
inline constexpr ULONG DLGC_MLE = 0x0400;
