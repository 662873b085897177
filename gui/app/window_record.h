// The window record and the handle registry.
//
// One small fixed record stands for every window the framework deals with: as GuiWindow it
// describes a loaded top-level window or one of the platform's own; as GuiControl it is a handle
// bound to a child window. Every constructed record is entered in one process-wide registry,
// newest first, guarded by one re-entrant mutex semaphore that exists before any record.
#pragma once

#include "platform/pm.h"

class GuiString;
class GuiImage;

struct GuiWindow {
    // Constructing clears every field and registers the record; it never fails (a record that
    // cannot be registered works in every other respect, without focus memory).
    GuiWindow();
    // A copy is a record of its own: registered, with the other's fields.
    GuiWindow(const GuiWindow& other);
    // Assignment copies the fields; the registration stays with each record.
    GuiWindow& operator=(const GuiWindow& other);
    // Unregisters the record; its window is not touched.
    ~GuiWindow();

    char szType[21];   // type name, at most 20 characters
    LONG lId;          // window identifier (low 16 bits used)
    HWND hwnd;         // the record's window; 0: none
    HWND hwndClient;   // where children are looked up (the client of a "Frame")
    HWND hwndParent;   // the parent window
    PFNWP pfnWndProc;  // the program's procedure of a descriptor
    HMODULE hmod;      // the resource module; 0: the program file

    // As a control handle (gui/app/control_handle.cpp): each property operation is one
    // WM_GUISETPROPERTY or WM_GUIGETPROPERTY to the bound window, with lId in the low word and
    // the property number in the high word of the first parameter. On an unbound handle it
    // reports "Window not created", sends nothing and gives 0, the null string, 0.0 or the
    // empty image.
    ULONG SetText(ULONG property, const GuiString& text);
    GuiString GetText(ULONG property);
    ULONG SetProperty(ULONG property, SHORT value);
    SHORT GetProperty(ULONG property);
    ULONG SetLong(ULONG property, ULONG value);
    void SetLong(ULONG property, const void* pointer);
    ULONG GetLong(ULONG property);
    ULONG SetDouble(ULONG property, double value);
    double GetDouble(ULONG property);
    GuiImage GetPointer(ULONG property);

    // Font and colours (gui/app/fonts.cpp), kept in the presentation parameters of hwndClient;
    // a "Multi-Line Entry" keeps its colours itself, as colour indexes. Colours are 0x00RRGGBB,
    // -1 for the default; the attribute is PP_FOREGROUNDCOLOR or PP_BACKGROUNDCOLOR. On an
    // unbound handle the window manager's calls fail: nothing is reported, GetFont gives the
    // null string and GetColor -1.
    //
    // The window's own font parameter, not inherited; the null string when it has none.
    GuiString GetFont();
    // A text of length 0 removes the parameter; any other is set as it is.
    ULONG SetFont(const GuiString& font);
    // The colour the window finds for the attribute, its own or inherited; -1 if none.
    LONG GetColor(ULONG attribute);
    // -1 removes the parameter (an entry field of many lines takes its system colour back); a
    // background becomes the nearest colour the window can show.
    ULONG SetColor(ULONG attribute, LONG color);

    // List boxes and combination boxes: one standard list-box message each, sent as it is.
    SHORT QuerySelection(SHORT start);
    ULONG SelectItem(SHORT index, BOOL select);
    ULONG SetItemHandle(SHORT index, ULONG value);
    ULONG QueryItemHandle(SHORT index);
    ULONG SetItemText(SHORT index, const GuiString& text);
    GuiString QueryItemText(SHORT index);
    ULONG DeleteAll();
    ULONG DeleteItem(SHORT index);
    SHORT InsertItem(SHORT index, const GuiString& text);
};

using GuiControl = GuiWindow;

// One registry entry.
struct GuiHandleNode {
    GuiHandleNode* pNext;
    GuiHandleNode* pPrev;  // the predecessor, the head for the first entry, itself when unlinked
    ULONG ulPid;
    ULONG ulTid;
    GuiWindow* pHandle;
    HWND hwndFocus;  // the focus saved while the record's window is inactive
};

// Unregisters a record and, with bit 0 of flags, releases its storage (a record made with new).
// Without bit 0 the record's storage and fields stay as they are; records in automatic or static
// storage are unregistered this way by their scope's end.
void DestroyRecord(GuiWindow* record, ULONG flags);

GuiHandleNode* FindByRecord(const GuiWindow* record);
// The newest entry whose record's window is hwnd.
GuiHandleNode* FindByWindow(HWND hwnd);
// Unlinks and releases the calling thread's entries; beeps when the lock cannot be had.
void RemoveThreadEntries();

namespace pevrold::gui {

// The registry's lock; made on first use, which static initialisation ensures comes before any
// record. Tests may replace it (0: a lock that cannot be had) and get the previous one back.
HMTX RegistryLock();
HMTX SetRegistryLockForTesting(HMTX lock);
// The number of entries (for tests and diagnostics).
int RegistryCount();

}  // namespace pevrold::gui
