// Resources of a module by identifier: dialog templates, menus, accelerator tables and strings
// (bitmaps, pointers and icons: dos/resources.h).
//
// A program registers its resources at start, for module 0 (its own program file, also known by
// its module handle). Templates are tables in C++.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

// Accelerator keys.
inline constexpr USHORT AF_CHAR = 0x0001;
inline constexpr USHORT AF_VIRTUALKEY = 0x0002;
inline constexpr USHORT AF_SCANCODE = 0x0004;
inline constexpr USHORT AF_SHIFT = 0x0008;
inline constexpr USHORT AF_CONTROL = 0x0010;
inline constexpr USHORT AF_ALT = 0x0020;
inline constexpr USHORT AF_LONEKEY = 0x0040;
inline constexpr USHORT AF_SYSCOMMAND = 0x0100;
inline constexpr USHORT AF_HELP = 0x0200;

struct ACCEL {
    USHORT fs;
    USHORT key;
    USHORT cmd;
};
struct ACCELTABLE {
    USHORT cAccel;
    USHORT codepage;
    ACCEL aaccel[1];
};
using PACCELTABLE = ACCELTABLE*;

// A menu window (class WC_MENU, identifier FID_MENU) made from a menu resource, as a child of
// the frame and owned by it; the menu receives the template's address as its control data in
// WM_CREATE. 0 when the module has no such menu.
HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);

// Strings and accelerator tables.
LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
HACCEL WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable);
HACCEL WinCreateAccelTable(HAB hab, PACCELTABLE pAccelTable);
BOOL WinDestroyAccelTable(HACCEL haccel);
// The table of a window (hwnd 0: of the calling thread's queue).
BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame);
HACCEL WinQueryAccelTable(HAB hab, HWND hwndFrame);
// Copies the table into pAccelTable (cbCopy bytes at most); returns the bytes the whole table
// takes (cbCopy 0: only that).
ULONG WinCopyAccelTable(HACCEL haccel, PACCELTABLE pAccelTable, ULONG cbCopy);

namespace pevrold::platform {

struct PresParamValue {
    ULONG id;
    std::vector<BYTE> value;

    static PresParamValue Rgb(ULONG id, ULONG rgb);
    static PresParamValue Text(ULONG id, const std::string& text);  // with its terminator
};

// One window of a dialog template with the windows inside it. Positions and sizes are in dialog
// units from the lower-left corner of the parent; a size of -1 asks the control to fit its
// content.
struct DialogItem {
    std::string className;
    ULONG id = 0;
    std::string text;
    ULONG style = 0;
    LONG x = 0;
    LONG y = 0;
    LONG cx = 0;
    LONG cy = 0;
    std::vector<PresParamValue> presParams = {};
    std::vector<BYTE> controlData = {};
    std::vector<DialogItem> children = {};
};

// A visible control of a template, without presentation parameters or control data.
DialogItem TemplateControl(PCSZ className, ULONG id, PCSZ text, ULONG style, LONG x, LONG y,
                           LONG cx, LONG cy);

// A record's bytes, as a template's control data (FRAMECDATA, ENTRYFDATA, ...).
template <typename T>
std::vector<BYTE> ControlDataOf(const T& record) {
    const auto* bytes = reinterpret_cast<const BYTE*>(&record);
    return std::vector<BYTE>(bytes, bytes + sizeof record);
}

struct MenuItemTemplate {
    std::string text;
    USHORT id = 0;
    USHORT style = 0;
    USHORT attribute = 0;
    std::vector<MenuItemTemplate> submenu = {};
};

struct MenuTemplate {
    std::vector<MenuItemTemplate> items;
};

void RegisterDialogTemplate(HMODULE hmod, ULONG id, DialogItem root);
void RegisterMenuResource(HMODULE hmod, ULONG id, MenuTemplate menu);
void RegisterAccelTableResource(HMODULE hmod, ULONG id, std::vector<ACCEL> keys);
void RegisterStringResource(HMODULE hmod, ULONG id, std::string text);

}  // namespace pevrold::platform
