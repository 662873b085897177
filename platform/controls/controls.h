// The standard controls as programs use them: frame creation flags and control data, styles,
// messages and notifications of buttons, statics, entry fields, list boxes, scroll bars,
// multi-line entry fields, combination boxes and menus. The controls' procedures and what they
// share are the stand-in's own (control_procs.h).
#pragma once

#include "platform/base/types.h"
#include "platform/gpi/drawing.h"
#include "platform/wm/constants.h"

// Frame creation flags (FRAMECDATA) and frame styles.
inline constexpr ULONG FCF_TITLEBAR = 0x00000001;
// The creation flags are single bits, FCF_MINMAX apart, so a set is built with |: title bar,
// system menu and menu together are 0x7.
inline constexpr ULONG FCF_SYSMENU = 0x00000002;
inline constexpr ULONG FCF_MENU = 0x00000004;
inline constexpr ULONG FCF_SIZEBORDER = 0x00000008;
inline constexpr ULONG FCF_MINBUTTON = 0x00000010;
inline constexpr ULONG FCF_MAXBUTTON = 0x00000020;
// Both buttons at once: 0x10 | 0x20. A plain & with it is nonzero for either button alone, so a
// test for both must compare the masked result with FCF_MINMAX.
inline constexpr ULONG FCF_MINMAX = 0x00000030;
inline constexpr ULONG FCF_VERTSCROLL = 0x00000040;
inline constexpr ULONG FCF_HORZSCROLL = 0x00000080;
inline constexpr ULONG FCF_DLGBORDER = 0x00000100;
inline constexpr ULONG FCF_BORDER = 0x00000200;
inline constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
inline constexpr ULONG FCF_TASKLIST = 0x00000800;
inline constexpr ULONG FCF_NOBYTEALIGN = 0x00001000;
inline constexpr ULONG FCF_NOMOVEWITHOWNER = 0x00002000;
inline constexpr ULONG FCF_ICON = 0x00004000;
inline constexpr ULONG FCF_ACCELTABLE = 0x00008000;

// The frame styles reuse the creation flags' names with other values, so the two sets can't be
// exchanged: FCF_ICON is 0x4000 but FS_ICON 0x1, and 0x100 is FCF_DLGBORDER in one set and
// FS_BORDER in the other.
inline constexpr ULONG FS_ICON = 0x00000001;
inline constexpr ULONG FS_ACCELTABLE = 0x00000002;
inline constexpr ULONG FS_SHELLPOSITION = 0x00000004;
inline constexpr ULONG FS_TASKLIST = 0x00000008;
inline constexpr ULONG FS_NOBYTEALIGN = 0x00000010;
inline constexpr ULONG FS_NOMOVEWITHOWNER = 0x00000020;
inline constexpr ULONG FS_SYSMODAL = 0x00000040;
inline constexpr ULONG FS_DLGBORDER = 0x00000080;
inline constexpr ULONG FS_BORDER = 0x00000100;
inline constexpr ULONG FS_SCREENALIGN = 0x00000200;
inline constexpr ULONG FS_MOUSEALIGN = 0x00000400;
inline constexpr ULONG FS_SIZEBORDER = 0x00000800;

// Declared outside the two-byte packing BTNCDATA uses, so the compiler may pad between cb and the
// flags; take the size from sizeof rather than by adding up the fields.
struct FRAMECDATA {
    USHORT cb;
    ULONG flCreateFlags;
    USHORT hmodResources;
    // One identifier stands for all the resources the flags ask for, so in PM a frame's menu, icon
    // and accelerator table share it.
    USHORT idResources;
};
using PFRAMECDATA = FRAMECDATA*;

// Converts a rectangle between a frame's size and its client's: fClient TRUE turns the frame's
// rectangle into the client's.
BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient);

// Button messages.
inline constexpr ULONG BM_CLICK = 0x0120;
// Each control class has its own block of message numbers, and the blocks don't overlap: buttons
// start at 0x120, entry fields at 0x140, list boxes at 0x160, combination boxes at 0x170, menus at
// 0x180. A new message must stay inside its block; after LM_DELETEALL (0x16E) only 0x16F is free
// before CBM_SHOWLIST.
inline constexpr ULONG BM_QUERYCHECKINDEX = 0x0121;
inline constexpr ULONG BM_QUERYHILITE = 0x0122;
inline constexpr ULONG BM_SETHILITE = 0x0123;
inline constexpr ULONG BM_QUERYCHECK = 0x0124;
inline constexpr ULONG BM_SETCHECK = 0x0125;
inline constexpr ULONG BM_SETDEFAULT = 0x0126;

// Button styles (the low three bits give the kind).
inline constexpr ULONG BS_PUSHBUTTON = 0;
// The kinds are numbers, not bits: BS_RADIOBUTTON (3) contains the bits of both BS_CHECKBOX and
// BS_AUTOCHECKBOX. Mask the style first, then compare with ==.
inline constexpr ULONG BS_CHECKBOX = 1;
inline constexpr ULONG BS_AUTOCHECKBOX = 2;
inline constexpr ULONG BS_RADIOBUTTON = 3;
inline constexpr ULONG BS_AUTORADIOBUTTON = 4;
inline constexpr ULONG BS_3STATE = 5;
inline constexpr ULONG BS_AUTO3STATE = 6;
inline constexpr ULONG BS_USERBUTTON = 7;
// Cuts the kind out of a full style: 0x0402 & 0x000F is 2, an automatic check box, with BS_DEFAULT
// removed.
inline constexpr ULONG BS_PRIMARYSTYLES = 0x000F;
inline constexpr ULONG BS_BITMAP = 0x0040;
inline constexpr ULONG BS_ICON = 0x0080;
inline constexpr ULONG BS_HELP = 0x0100;
inline constexpr ULONG BS_SYSCOMMAND = 0x0200;
inline constexpr ULONG BS_DEFAULT = 0x0400;
inline constexpr ULONG BS_NOPOINTERFOCUS = 0x0800;
inline constexpr ULONG BS_NOBORDER = 0x1000;
inline constexpr ULONG BS_NOCURSORSELECT = 0x2000;
inline constexpr ULONG BS_AUTOSIZE = 0x4000;

// Button notifications (WM_CONTROL) and control data.
inline constexpr USHORT BN_CLICKED = 1;
// A notification code has meaning only together with the class of the control that sent it: 1 is
// BN_CLICKED here, but EN_SETFOCUS from an entry field and LN_SELECT from a list box.
inline constexpr USHORT BN_DBLCLICKED = 2;
inline constexpr USHORT BN_PAINT = 3;

// BN_PAINT: a user button (BS_USERBUTTON) draws nothing itself; its owner draws it whenever it
// is painted, in the space given here, with the button's state.
struct USERBUTTON {
    HWND hwnd;
    HPS hps;
    ULONG fsState;     // BDS_* now
    // Comparing it with fsState shows what changed: 0x0100 now and 0 before means that only the
    // highlight was added.
    ULONG fsStateOld;  // at the last BN_PAINT
};
using PUSERBUTTON = USERBUTTON*;
// These belong in USERBUTTON's state fields, not in a style, where the same bits mean something
// else: 0x0100 is BS_HELP and 0x0200 is BS_SYSCOMMAND.
inline constexpr ULONG BDS_HILITED = 0x0100;
inline constexpr ULONG BDS_DISABLED = 0x0200;
inline constexpr ULONG BDS_DEFAULT = 0x0400;

#pragma pack(push, 2)
// The packing puts hImage at offset 6, directly after the three 16-bit fields, which gives the 10
// bytes cb states. With natural alignment a four-byte handle would move to offset 8 and the size
// grow to 12.
struct BTNCDATA {
    USHORT cb;  // 10
    USHORT fsCheckState;
    USHORT fsHiliteState;
    LHANDLE hImage;
};
#pragma pack(pop)
using PBTNCDATA = BTNCDATA*;

// Static styles (the low four bits give the kind) and the text-drawing flags statics use.
inline constexpr ULONG SS_TEXT = 0x0001;
// Kinds are numbers here too: SS_FGNDRECT (5) has the bits of SS_BITMAP (4) and SS_TEXT (1), so a
// test with & would mistake one for another.
inline constexpr ULONG SS_GROUPBOX = 0x0002;
inline constexpr ULONG SS_ICON = 0x0003;
inline constexpr ULONG SS_BITMAP = 0x0004;
inline constexpr ULONG SS_FGNDRECT = 0x0005;
inline constexpr ULONG SS_HALFTONERECT = 0x0006;
inline constexpr ULONG SS_BKGNDRECT = 0x0007;
inline constexpr ULONG SS_FGNDFRAME = 0x0008;
inline constexpr ULONG SS_HALFTONEFRAME = 0x0009;
inline constexpr ULONG SS_BKGNDFRAME = 0x000A;
inline constexpr ULONG SS_SYSICON = 0x000B;
inline constexpr ULONG SS_AUTOSIZE = 0x0040;
// Apply it before comparing a kind: 0x0041 & 0x000F is 1, a text that also has SS_AUTOSIZE. The
// kinds end at 0xB, which leaves 0xC to 0xF unused.
inline constexpr ULONG SS_KINDMASK = 0x000F;

// A static text control takes the DT_* flags of WinDrawText in its style.

// Static messages.
inline constexpr ULONG SM_SETHANDLE = 0x0100;
inline constexpr ULONG SM_QUERYHANDLE = 0x0101;

// Entry-field styles, messages, notifications and control data.
inline constexpr ULONG ES_LEFT = 0x0000;
// Alignment takes the low two bits. ES_LEFT is zero and so can't be found with &; a field is
// left-aligned when neither ES_CENTER nor ES_RIGHT is set.
inline constexpr ULONG ES_CENTER = 0x0001;
inline constexpr ULONG ES_RIGHT = 0x0002;
inline constexpr ULONG ES_AUTOSCROLL = 0x0004;
inline constexpr ULONG ES_MARGIN = 0x0008;
inline constexpr ULONG ES_AUTOTAB = 0x0010;
inline constexpr ULONG ES_READONLY = 0x0020;
inline constexpr ULONG ES_COMMAND = 0x0040;
inline constexpr ULONG ES_UNREADABLE = 0x0080;
inline constexpr ULONG ES_AUTOSIZE = 0x0200;
inline constexpr ULONG ES_ANY = 0x0000;
inline constexpr ULONG ES_SBCS = 0x1000;
inline constexpr ULONG ES_DBCS = 0x2000;
// Equals ES_SBCS | ES_DBCS, so a mixed field also passes a simple & test for either. Mask with
// ES_MIXED and compare the result; zero is ES_ANY.
inline constexpr ULONG ES_MIXED = 0x3000;

inline constexpr ULONG EM_QUERYCHANGED = 0x0140;
inline constexpr ULONG EM_QUERYSEL = 0x0141;
inline constexpr ULONG EM_SETSEL = 0x0142;
inline constexpr ULONG EM_SETTEXTLIMIT = 0x0143;
inline constexpr ULONG EM_CUT = 0x0144;
inline constexpr ULONG EM_COPY = 0x0145;
inline constexpr ULONG EM_CLEAR = 0x0146;
inline constexpr ULONG EM_PASTE = 0x0147;
inline constexpr ULONG EM_QUERYFIRSTCHAR = 0x0148;
inline constexpr ULONG EM_SETFIRSTCHAR = 0x0149;
inline constexpr ULONG EM_QUERYREADONLY = 0x014A;
inline constexpr ULONG EM_SETREADONLY = 0x014B;
inline constexpr ULONG EM_SETINSERTMODE = 0x014C;

// These codes are spaced as single bits, unlike the consecutive numbers of the other controls'
// notifications, so the next free one is 0x0080, not 0x0041.
inline constexpr USHORT EN_SETFOCUS = 0x0001;
inline constexpr USHORT EN_KILLFOCUS = 0x0002;
inline constexpr USHORT EN_CHANGE = 0x0004;
inline constexpr USHORT EN_SCROLL = 0x0008;
inline constexpr USHORT EN_MEMERROR = 0x0010;
inline constexpr USHORT EN_OVERFLOW = 0x0020;
inline constexpr USHORT EN_INSERTMODETOGGLE = 0x0040;

// The limit and the selection offsets are 16 bits wide, so none can exceed 65535 when given
// through this structure.
struct ENTRYFDATA {
    USHORT cb;
    USHORT cchEditLimit;
    USHORT ichMinSel;
    USHORT ichMaxSel;
};
using PENTRYFDATA = ENTRYFDATA*;

// List boxes.
inline constexpr ULONG LS_MULTIPLESEL = 0x0001;
inline constexpr ULONG LS_OWNERDRAW = 0x0002;
inline constexpr ULONG LS_NOADJUSTPOS = 0x0004;
inline constexpr ULONG LS_HORZSCROLL = 0x0008;
inline constexpr ULONG LS_EXTENDEDSEL = 0x0010;

inline constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;
inline constexpr ULONG LM_INSERTITEM = 0x0161;
inline constexpr ULONG LM_SETTOPINDEX = 0x0162;
inline constexpr ULONG LM_DELETEITEM = 0x0163;
inline constexpr ULONG LM_SELECTITEM = 0x0164;
inline constexpr ULONG LM_QUERYSELECTION = 0x0165;
inline constexpr ULONG LM_SETITEMTEXT = 0x0166;
inline constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0167;
inline constexpr ULONG LM_QUERYITEMTEXT = 0x0168;
inline constexpr ULONG LM_SETITEMHANDLE = 0x0169;
inline constexpr ULONG LM_QUERYITEMHANDLE = 0x016A;
inline constexpr ULONG LM_SEARCHSTRING = 0x016B;
inline constexpr ULONG LM_SETITEMHEIGHT = 0x016C;
inline constexpr ULONG LM_QUERYTOPINDEX = 0x016D;
inline constexpr ULONG LM_DELETEALL = 0x016E;

// The special indices share values, and the place of use decides the meaning: -1 is LIT_NONE as an
// answer, LIT_END as an insertion position and LIT_FIRST as a starting point. Likewise -2 is
// LIT_MEMERROR as an answer but LIT_SORTASCENDING in an insertion. Real items count from 0, so
// they never collide with these.
inline constexpr SHORT LIT_CURSOR = -4;
inline constexpr SHORT LIT_ERROR = -3;
inline constexpr SHORT LIT_MEMERROR = -2;
inline constexpr SHORT LIT_NONE = -1;
inline constexpr SHORT LIT_FIRST = -1;
inline constexpr SHORT LIT_END = -1;
inline constexpr SHORT LIT_SORTASCENDING = -2;
inline constexpr SHORT LIT_SORTDESCENDING = -3;

inline constexpr USHORT LSS_SUBSTRING = 0x0001;
inline constexpr USHORT LSS_PREFIX = 0x0002;
// A separate bit that is added to the way of matching: a prefix search that respects case is
// 0x0002 | 0x0004, or 0x0006.
inline constexpr USHORT LSS_CASESENSITIVE = 0x0004;

inline constexpr USHORT LN_SELECT = 1;
inline constexpr USHORT LN_SETFOCUS = 2;
inline constexpr USHORT LN_KILLFOCUS = 3;
inline constexpr USHORT LN_SCROLL = 4;
inline constexpr USHORT LN_ENTER = 5;

// Scroll bars.
inline constexpr ULONG SBS_HORZ = 0x0000;
// The only orientation bit. SBS_HORZ is zero, so a horizontal bar is recognised by the absence of
// SBS_VERT.
inline constexpr ULONG SBS_VERT = 0x0001;
inline constexpr ULONG SBS_THUMBSIZE = 0x0002;
inline constexpr ULONG SBS_AUTOTRACK = 0x0004;
inline constexpr ULONG SBS_AUTOSIZE = 0x2000;

inline constexpr ULONG SBM_SETSCROLLBAR = 0x01A0;
inline constexpr ULONG SBM_SETPOS = 0x01A1;
inline constexpr ULONG SBM_QUERYPOS = 0x01A2;
inline constexpr ULONG SBM_QUERYRANGE = 0x01A3;
// The numbers jump from 0x01A3 to 0x01A6, so don't renumber the messages as a consecutive run.
inline constexpr ULONG SBM_SETTHUMBSIZE = 0x01A6;

// Their commands in WM_VSCROLL and WM_HSCROLL (SB_*) are the window manager's
// (wm/constants.h), which makes them for the wheel too.

// Multi-line entry fields.
inline constexpr ULONG MLS_WORDWRAP = 0x0001;
inline constexpr ULONG MLS_BORDER = 0x0002;
inline constexpr ULONG MLS_VSCROLL = 0x0004;
inline constexpr ULONG MLS_HSCROLL = 0x0008;
// Not the entry field's value: ES_READONLY is 0x0020, which in this set is MLS_IGNORETAB. Styles
// can't be carried over from one kind of field to the other.
inline constexpr ULONG MLS_READONLY = 0x0010;
inline constexpr ULONG MLS_IGNORETAB = 0x0020;
inline constexpr ULONG MLS_DISABLEUNDO = 0x0040;

inline constexpr ULONG MLM_SETTEXTLIMIT = 0x01B0;
inline constexpr ULONG MLM_QUERYTEXTLIMIT = 0x01B1;
inline constexpr ULONG MLM_SETREADONLY = 0x01B8;
inline constexpr ULONG MLM_QUERYREADONLY = 0x01B9;
inline constexpr ULONG MLM_QUERYCHANGED = 0x01BA;
inline constexpr ULONG MLM_SETCHANGED = 0x01BB;
inline constexpr ULONG MLM_QUERYLINECOUNT = 0x01BC;
inline constexpr ULONG MLM_CHARFROMLINE = 0x01BD;
inline constexpr ULONG MLM_LINEFROMCHAR = 0x01BE;
inline constexpr ULONG MLM_QUERYTEXTLENGTH = 0x01C0;
inline constexpr ULONG MLM_FORMAT = 0x01C1;
// Names the buffer that MLM_IMPORT and MLM_EXPORT then move text through, so it has to be sent
// before either of them.
inline constexpr ULONG MLM_SETIMPORTEXPORT = 0x01C2;
inline constexpr ULONG MLM_IMPORT = 0x01C3;
inline constexpr ULONG MLM_EXPORT = 0x01C4;
inline constexpr ULONG MLM_DELETE = 0x01C6;
inline constexpr ULONG MLM_INSERT = 0x01C9;
inline constexpr ULONG MLM_SETSEL = 0x01CA;
inline constexpr ULONG MLM_QUERYSEL = 0x01CB;
inline constexpr ULONG MLM_QUERYUNDO = 0x01CD;
inline constexpr ULONG MLM_UNDO = 0x01CE;
inline constexpr ULONG MLM_RESETUNDO = 0x01CF;
inline constexpr ULONG MLM_SETTEXTCOLOR = 0x01D2;
inline constexpr ULONG MLM_QUERYTEXTCOLOR = 0x01D3;
inline constexpr ULONG MLM_SETBACKCOLOR = 0x01D4;
inline constexpr ULONG MLM_QUERYBACKCOLOR = 0x01D5;
inline constexpr ULONG MLM_QUERYFIRSTCHAR = 0x01D6;
inline constexpr ULONG MLM_SETFIRSTCHAR = 0x01D7;
inline constexpr ULONG MLM_CUT = 0x01D8;
inline constexpr ULONG MLM_COPY = 0x01D9;
inline constexpr ULONG MLM_PASTE = 0x01DA;
inline constexpr ULONG MLM_CLEAR = 0x01DB;

// The import and export formats are alternatives, not flags to combine; the default is zero.
inline constexpr ULONG MLFIE_CFTEXT = 0;
inline constexpr ULONG MLFIE_NOTRANS = 1;
inline constexpr ULONG MLFIE_WINFMT = 2;
// Selectors to compare as whole numbers: MLFQS_ANCHORSEL is 3, but it doesn't mean MLFQS_MINSEL
// and MLFQS_MAXSEL together. Anchor and cursor keep the direction of a selection, which minimum
// and maximum lose: one dragged from 9 back to 4 has anchor 9 and cursor 4, but minimum 4 and
// maximum 9.
inline constexpr ULONG MLFQS_MINMAXSEL = 0;
inline constexpr ULONG MLFQS_MINSEL = 1;
inline constexpr ULONG MLFQS_MAXSEL = 2;
inline constexpr ULONG MLFQS_ANCHORSEL = 3;
inline constexpr ULONG MLFQS_CURSORSEL = 4;

inline constexpr USHORT MLN_OVERFLOW = 1;
inline constexpr USHORT MLN_CHANGE = 7;
// The focus codes differ from the entry field's: 8 is EN_SCROLL there, so a handler for both kinds
// of field must know which one sent the code.
inline constexpr USHORT MLN_SETFOCUS = 8;
inline constexpr USHORT MLN_KILLFOCUS = 9;

using IPT = LONG;  // an insertion point: a character offset
using PIPT = IPT*;

// Combination boxes: an entry field (CBID_EDIT) over a list box (CBID_LIST).
inline constexpr ULONG CBS_SIMPLE = 0x0001;
inline constexpr ULONG CBS_DROPDOWN = 0x0002;
inline constexpr ULONG CBS_DROPDOWNLIST = 0x0004;
inline constexpr ULONG CBM_SHOWLIST = 0x0170;
inline constexpr ULONG CBM_HILITE = 0x0171;
inline constexpr ULONG CBM_ISLISTSHOWING = 0x0172;
// The fixed identifiers tell the two parts apart; a program's own controls should not reuse them
// where both could be looked up together.
inline constexpr USHORT CBID_LIST = 0x029A;
inline constexpr USHORT CBID_EDIT = 0x029B;
// A part's own code can't be passed on unchanged: a text change is EN_CHANGE (4) from the entry
// field but 1 here, and 4 here is a list selection, which the list box itself reports as LN_SELECT
// (1).
inline constexpr USHORT CBN_EFCHANGE = 1;
inline constexpr USHORT CBN_EFSCROLL = 2;
inline constexpr USHORT CBN_MEMERROR = 3;
inline constexpr USHORT CBN_LBSELECT = 4;
inline constexpr USHORT CBN_LBSCROLL = 5;
inline constexpr USHORT CBN_SHOWLIST = 6;
inline constexpr USHORT CBN_ENTER = 7;

// Menus.
inline constexpr USHORT MIS_TEXT = 0x0001;
inline constexpr USHORT MIS_BITMAP = 0x0002;
inline constexpr USHORT MIS_SEPARATOR = 0x0004;
inline constexpr USHORT MIS_OWNERDRAW = 0x0008;
// Combines with what the item shows: a text item that opens a submenu is MIS_TEXT | MIS_SUBMENU,
// or 0x0011.
inline constexpr USHORT MIS_SUBMENU = 0x0010;
inline constexpr USHORT MIS_SYSCOMMAND = 0x0040;
inline constexpr USHORT MIS_HELP = 0x0080;
inline constexpr USHORT MIS_STATIC = 0x0100;
inline constexpr USHORT MIS_BREAK = 0x0400;
// Attributes go in MENUITEM's afAttribute and the MIS_* bits in afStyle. Mixing them up isn't
// caught by the compiler, as both are USHORT: 0x0020 is an attribute here and no style at all.
inline constexpr USHORT MIA_NODISMISS = 0x0020;
inline constexpr USHORT MIA_FRAMED = 0x1000;
inline constexpr USHORT MIA_CHECKED = 0x2000;
inline constexpr USHORT MIA_DISABLED = 0x4000;
// The top bit of a USHORT: kept in a SHORT, an attribute word with it set would turn negative, so
// it must stay unsigned.
inline constexpr USHORT MIA_HILITED = 0x8000;
// As with the list box, -1 serves several purposes: the end as an insertion position, and none or
// an error as an answer. MIT_FIRST and MIT_LAST have values of their own, so they remain distinct
// from it.
inline constexpr SHORT MIT_END = -1;
inline constexpr SHORT MIT_NONE = -1;
inline constexpr SHORT MIT_MEMERROR = -1;
inline constexpr SHORT MIT_ERROR = -1;
inline constexpr SHORT MIT_FIRST = -3;
inline constexpr SHORT MIT_LAST = -2;

inline constexpr ULONG MM_INSERTITEM = 0x0180;
inline constexpr ULONG MM_DELETEITEM = 0x0181;
inline constexpr ULONG MM_QUERYITEM = 0x0182;
inline constexpr ULONG MM_SETITEM = 0x0183;
inline constexpr ULONG MM_QUERYITEMCOUNT = 0x0184;
inline constexpr ULONG MM_STARTMENUMODE = 0x0185;
inline constexpr ULONG MM_ENDMENUMODE = 0x0186;
inline constexpr ULONG MM_REMOVEITEM = 0x0188;
inline constexpr ULONG MM_SELECTITEM = 0x0189;
inline constexpr ULONG MM_QUERYSELITEMID = 0x018A;
inline constexpr ULONG MM_QUERYITEMTEXT = 0x018B;
inline constexpr ULONG MM_QUERYITEMTEXTLENGTH = 0x018C;
inline constexpr ULONG MM_SETITEMHANDLE = 0x018D;
inline constexpr ULONG MM_SETITEMTEXT = 0x018E;
inline constexpr ULONG MM_ITEMPOSITIONFROMID = 0x018F;
inline constexpr ULONG MM_ITEMIDFROMPOSITION = 0x0190;
inline constexpr ULONG MM_QUERYITEMATTR = 0x0191;
inline constexpr ULONG MM_SETITEMATTR = 0x0192;
inline constexpr ULONG MM_ISITEMVALID = 0x0193;
// mp1: the item; mp2: a RECTL that receives where the item lies in the menu window.
inline constexpr ULONG MM_QUERYITEMRECT = 0x0194;

struct MENUITEM {
    // Signed so that it can hold MIT_END as well as a position counted from 0.
    SHORT iPosition;
    USHORT afStyle;
    USHORT afAttribute;
    USHORT id;
    HWND hwndSubMenu;
    ULONG hItem;
};
using PMENUITEM = MENUITEM*;
