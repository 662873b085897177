// The framework's window protocol and the procedures that answer it.
#include "gui/app/framework.h"
#include "gui/app/frame_data.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "gui/app/application.h"
#include "gui/app/lock_guard.h"
#include "gui/app/memory.h"
#include "gui/app/window_images.h"

namespace {

USHORT Low(MPARAM mp) {
    return SHORT1FROMMP(mp);
}
// Property messages carry the property's number in the high word of mp1; for menus the low word
// names the item.
USHORT High(MPARAM mp) {
    return SHORT2FROMMP(mp);
}

// True for the desktop and object window, under their constant handles or their real ones.
// GuiSendMsg uses it to answer for them, since their procedures belong to the platform. The
// recorded handles count only when set, so that a handle of 0 does not match before Initialize has
// filled them.
bool IsPlatformWindow(HWND hwnd) {
    return hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT || hwnd == WinQueryDesktopWindow(0, 0) ||
           hwnd == WinQueryObjectWindow(HWND_DESKTOP) ||
           (GuiDesktop().hwnd != 0 && hwnd == GuiDesktop().hwnd) ||
           (GuiObjectWindow().hwnd != 0 && hwnd == GuiObjectWindow().hwnd);
}

// The framework data area of a window, or -1 when it has none.
LONG DataArea(HWND hwnd) {
    // Two results mean no area: -1 from a window outside the protocol, and kGuiNoDataArea from one
    // that says it has none. Area 0 is valid, so callers must test for below 0, not for zero.
    const LONG index = QueryDataIndex(hwnd);
    return index == kGuiNoDataArea ? -1 : index;
}

// Gives the image itself, null when there is none or no data area. It stays the window's property,
// so callers must not delete it.
GuiImage* PointerSlot(HWND hwnd) {
    const LONG area = DataArea(hwnd);
    return area < 0 ? nullptr
                    : static_cast<GuiImage*>(WinQueryWindowPtr(hwnd, area + GUIDATA_POINTER));
}

// The pointer handle a window's pointer property holds, or 0.
HPOINTER PointerOf(HWND hwnd) {
    // Asked by message rather than read from the data area, so that frames, which keep the image
    // in their GuiFrameData, answer as controls do.
    const auto* image = static_cast<const GuiImage*>(
        PVOIDFROMMR(GuiSendMsg(hwnd, WM_GUIGETPROPERTY, MPFROM2SHORT(0, GUIP_POINTER), nullptr)));
    return image != nullptr ? image->Handle() : 0;
}

// Replaces the image in a slot by a copy of the one given (sharing its image); a copy that
// cannot be made leaves the slot empty.
GuiImage* ReplaceImage(GuiImage* old, const GuiImage* given) {
    // The old image is gone from here on, so the caller must store the result, null included, or
    // the slot would keep a deleted pointer.
    pevrold::gui::DeleteObject(old);
    if (given == nullptr) {
        return nullptr;
    }
    return pevrold::gui::NewObject<GuiImage>(*given);
}

// The text is a new block that passes to the receiver of the GUIP_TEXT reply; nothing here
// releases it. Null means that memory was short. The first byte is cleared beforehand, so a query
// that writes nothing leaves an empty text.
char* CopyWindowText(HWND hwnd) {
    const LONG length = WinQueryWindowTextLength(hwnd);
    auto* text =
        static_cast<char*>(pevrold::gui::AllocateMemory(static_cast<std::size_t>(length) + 1));
    if (text != nullptr) {
        text[0] = '\0';
        WinQueryWindowText(hwnd, length + 1, text);
    }
    return text;
}

// Parent and owner are written into the record at mp2 and answered with null; the other properties
// come back in the reply itself.
MRESULT GetProperty(PFNWP pfnDefault, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    (void)pfnDefault;
    SWP swp{};
    switch (High(mp1)) {
        case GUIP_ID:
            return MRFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID));
        case GUIP_PARENT:
            DescribeWindow(static_cast<GuiWindow*>(PVOIDFROMMP(mp2)),
                           WinQueryWindow(hwnd, QW_PARENT));
            return nullptr;
        case GUIP_OWNER:
            DescribeWindow(static_cast<GuiWindow*>(PVOIDFROMMP(mp2)),
                           WinQueryWindow(hwnd, QW_OWNER));
            return nullptr;
        case GUIP_X:
        case GUIP_Y:
        case GUIP_CX:
        case GUIP_CY: {
            WinQueryWindowPos(hwnd, &swp);
            // The index works because GUIP_X, GUIP_Y, GUIP_CX and GUIP_CY are consecutive in this
            // order. Positions travel as 16 bits: a y of -5 is answered as 65531 and must be read
            // as a SHORT to give -5 again.
            const LONG values[] = {swp.x, swp.y, swp.cx, swp.cy};
            return MRFROMSHORT(static_cast<USHORT>(values[High(mp1) - GUIP_X]));
        }
        case GUIP_TEXT:
            return MRFROMP(CopyWindowText(hwnd));
        case GUIP_VISIBLE:
            return MRFROMSHORT(static_cast<USHORT>(WinIsWindowVisible(hwnd)));
        case GUIP_ENABLED:
            return MRFROMSHORT(static_cast<USHORT>(WinIsWindowEnabled(hwnd)));
        case GUIP_POINTER:
            // Unlike the text, this is the window's own image and not a copy.
            return MRFROMP(PointerSlot(hwnd));
        default:  // GUIP_UPDATE and the numbers without meaning
            return nullptr;
    }
}

// Moves or sizes the window by one coordinate and repaints it with its children.
void SetPlace(HWND hwnd, ULONG property, SHORT value) {
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    LONG x = swp.x;
    LONG y = swp.y;
    LONG cx = swp.cx;
    LONG cy = swp.cy;
    // Only the wanted coordinate is replaced and the rest keep their present values. The index
    // again relies on the order of the four GUIP numbers, so an offset of 2 changes cx.
    LONG* target[] = {&x, &y, &cx, &cy};
    *target[property - GUIP_X] = value;
    // Position and size are separate flags, so moving a window leaves its size alone and sizing it
    // leaves its position.
    const bool move = property == GUIP_X || property == GUIP_Y;
    WinSetWindowPos(hwnd, 0, x, y, cx, cy, (move ? SWP_MOVE : SWP_SIZE) | SWP_NOADJUST);
    WinInvalidateRect(hwnd, nullptr, TRUE);
}

MRESULT SetProperty(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const ULONG property = High(mp1);
    switch (property) {
        case GUIP_ID:
            WinSetWindowUShort(hwnd, QWS_ID, Low(mp2));
            break;
        case GUIP_PARENT: {
            const auto* parent = static_cast<const GuiWindow*>(PVOIDFROMMP(mp2));
            if (parent == nullptr) {
                break;
            }
            // An owner has to suit the new parent, so it is worked out against that parent before
            // the window moves there. The window then goes on top of its new siblings.
            WinSetOwner(hwnd, SiblingOwner(parent->hwndClient, WinQueryWindow(hwnd, QW_OWNER)));
            WinSetParent(hwnd, parent->hwndClient, FALSE);
            WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_NOADJUST);
            break;
        }
        case GUIP_OWNER: {
            const auto* owner = static_cast<const GuiWindow*>(PVOIDFROMMP(mp2));
            if (owner != nullptr) {
                // The parent stays as it is here; the owner becomes that parent's child which
                // contains the window given.
                WinSetOwner(hwnd, SiblingOwner(WinQueryWindow(hwnd, QW_PARENT), owner->hwndClient));
            }
            break;
        }
        case GUIP_X:
        case GUIP_Y:
        case GUIP_CX:
        case GUIP_CY:
            // The cast restores the sign, so 65531 places the window at -5.
            SetPlace(hwnd, property, static_cast<SHORT>(Low(mp2)));
            break;
        case GUIP_TEXT:
            WinSetWindowText(hwnd, mp2 != nullptr ? static_cast<PCSZ>(PVOIDFROMMP(mp2)) : "");
            break;
        case GUIP_VISIBLE:
            WinShowWindow(hwnd, Low(mp2));
            break;
        case GUIP_ENABLED:
            WinEnableWindow(hwnd, Low(mp2));
            break;
        case GUIP_UPDATE:
            WinEnableWindowUpdate(hwnd, Low(mp2));
            break;
        case GUIP_POINTER: {
            const LONG area = DataArea(hwnd);
            if (area < 0) {
                break;
            }
            // The desktop and object window also get this far, because GuiFrameworkProc answers
            // area 0 for them; storing the image is what fails there.
            GuiImage* image = ReplaceImage(
                static_cast<GuiImage*>(WinQueryWindowPtr(hwnd, area + GUIDATA_POINTER)),
                static_cast<const GuiImage*>(PVOIDFROMMP(mp2)));
            if (!WinSetWindowPtr(hwnd, area + GUIDATA_POINTER, image)) {
                // A window without the words (the desktop, the object window) keeps none.
                pevrold::gui::DeleteObject(image);
                std::fprintf(stderr, "pevrold: window %08lx cannot keep a pointer\n",
                             static_cast<unsigned long>(hwnd));
                break;
            }
            // Shows the new pointer at once if the mouse already rests on the window, rather than
            // at its next move.
            if (image != nullptr && WinIsWindowEnabled(hwnd)) {
                SetPointerIfInside(hwnd, image->Handle());
            }
            break;
        }
        default:
            break;
    }
    return nullptr;
}

}  // namespace

// A platform window is answered directly with no default procedure behind it, so a message the
// framework does not handle gives null.
MRESULT GuiSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (IsPlatformWindow(hwnd)) {
        return GuiFrameworkProc(nullptr, hwnd, msg, mp1, mp2);
    }
    return WinSendMsg(hwnd, msg, mp1, mp2);
}

// Sent rather than posted, so parameters that point to the caller's data are still valid while the
// descendants handle the message.
BOOL GuiBroadcast(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinBroadcastMsg(hwnd, msg, mp1, mp2, BMSG_SEND | BMSG_DESCENDANTS);
}

LONG QueryDataIndex(HWND hwnd) {
    const ULONG reply = LONGFROMMR(GuiSendMsg(hwnd, WM_GUIDATAINDEX, nullptr, nullptr));
    // The 1 in the high word tells a real answer from the 0 of a procedure that does not know the
    // message: 0x00010000 is area 0, while a plain 0 gives -1.
    return (reply >> 16) == 1 ? static_cast<LONG>(reply & 0xFFFF) : -1;  // see GuiDataIndexReply
}

BOOL SetPointerIfInside(HWND hwnd, HPOINTER pointer) {
    POINTL at{};
    WinQueryPointerPos(HWND_DESKTOP, &at);
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    // The rectangle is mapped as two corner points into desktop coordinates, those in which the
    // mouse position was read.
    WinMapWindowPoints(hwnd, HWND_DESKTOP, reinterpret_cast<PPOINTL>(&rect), 2);
    if (!WinPtInRect(WinQueryAnchorBlock(hwnd), &rect, &at)) {
        return FALSE;
    }
    return WinSetPointer(HWND_DESKTOP, pointer);
}

HWND SiblingOwner(HWND parent, HWND candidate) {
    // Finds the child of parent that contains candidate, by climbing from candidate. With C inside
    // A inside P and parent P, the first step up gives A, the second gives P, and A is returned.
    // No candidate, or the desktop, is returned unchanged.
    const HWND desktop = WinQueryDesktopWindow(0, 0);
    if (candidate == 0 || candidate == desktop || candidate == HWND_DESKTOP) {
        return candidate;
    }
    HWND window = candidate;
    for (;;) {
        const HWND up = WinQueryWindow(window, QW_PARENT);
        // Tested before the desktop check below: when parent is the desktop itself, the top-level
        // window is wanted and not the desktop.
        if (up == parent) {
            return window;
        }
        // The desktop reached, or a window outside the desktop's tree: no sibling of the
        // parent's children contains the candidate.
        if (up == 0 || up == desktop) {
            return desktop;
        }
        window = up;
    }
}

void DescribeWindow(GuiWindow* record, HWND hwnd) {
    if (record == nullptr) {
        return;
    }
    const HWND desktop = WinQueryDesktopWindow(0, 0);
    if (hwnd == desktop || hwnd == HWND_DESKTOP) {
        *record = GuiDesktop();
        return;
    }
    if (hwnd == WinQueryObjectWindow(HWND_DESKTOP) || hwnd == HWND_OBJECT) {
        *record = GuiObjectWindow();
        return;
    }
    PID pid = 0;
    TID tid = 0;
    // A foreign window cannot be asked, since the record's address means nothing in another
    // process. A handle that names no window, such as the 0 for a missing owner, ends here too.
    if (!WinQueryWindowProcess(hwnd, &pid, &tid) || pid != GetApplication().ulPid) {
        *record = GuiForeignWindow();
        return;
    }
    char className[10] = {};
    WinQueryClassName(hwnd, sizeof className, className);
    // "#1" is the name of the system's frame class. A frame is described through its client, when
    // it has one. The number is parsed so that a name such as "#10" does not match.
    if (className[0] == '#' && std::strtol(className + 1, nullptr, 10) == 1) {
        if (const HWND client = WinWindowFromID(hwnd, FID_CLIENT)) {
            hwnd = client;
        }
    }
    // The window fills in the record itself, so each class can report its own type; OnGetWindow is
    // the fallback.
    GuiSendMsg(hwnd, WM_GUIGETWINDOW, nullptr, record);
}

namespace {

// The class's procedure answers what the framework leaves; a platform window has none.
MRESULT Pass(PFNWP pfnDefault, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return pfnDefault != nullptr ? pfnDefault(hwnd, msg, mp1, mp2) : nullptr;
}

// The data area starts with the place the window was created at, and no pointer.
MRESULT OnCreate(PFNWP pfnDefault, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    // The area is set up before the class sees WM_CREATE, so its own code can already use it. The
    // image must start as null because ReplaceImage deletes whatever the slot holds.
    const LONG area = DataArea(hwnd);
    if (area >= 0) {
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        WinSetWindowUShort(hwnd, area + GUIDATA_X, static_cast<USHORT>(swp.x));
        WinSetWindowUShort(hwnd, area + GUIDATA_Y, static_cast<USHORT>(swp.y));
        WinSetWindowUShort(hwnd, area + GUIDATA_CX, static_cast<USHORT>(swp.cx));
        WinSetWindowUShort(hwnd, area + GUIDATA_CY, static_cast<USHORT>(swp.cy));
        WinSetWindowPtr(hwnd, area + GUIDATA_POINTER, nullptr);
    }
    return Pass(pfnDefault, hwnd, WM_CREATE, mp1, mp2);
}

// The window's use of its pointer ends with it, and the images the framework loaded for it go
// once its own procedure is done with them.
MRESULT OnDestroy(PFNWP pfnDefault, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (GuiImage* image = PointerSlot(hwnd)) {
        // Emptied before the image is deleted, so that a message handled during the destruction
        // finds no pointer instead of a deleted one.
        WinSetWindowPtr(hwnd, DataArea(hwnd) + GUIDATA_POINTER, nullptr);
        pevrold::gui::DeleteObject(image);
    }
    const MRESULT reply = Pass(pfnDefault, hwnd, WM_DESTROY, mp1, mp2);
    ReleaseWindowImages(hwnd);
    return reply;
}

// The window's own pointer covers its controls; otherwise an enabled control's.
MRESULT OnControlPointer(PFNWP pfnDefault, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (const HPOINTER own = PointerOf(hwnd)) {
        return MRFROMLONG(own);
    }
    const HWND child = WinWindowFromID(hwnd, Low(mp1));
    // The control's image is read straight from its data area; a control without an area or image,
    // or with a handle of 0, leaves the choice to the default procedure.
    if (child != 0 && WinIsWindowEnabled(child)) {
        if (const GuiImage* image = PointerSlot(child); image != nullptr && image->Handle()) {
            return MRFROMLONG(image->Handle());
        }
    }
    return Pass(pfnDefault, hwnd, WM_CONTROLPOINTER, mp1, mp2);
}

// A parent's pointer wins over its children's; a disabled window never shows its own.
MRESULT OnMouseMove(PFNWP pfnDefault, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    HWND deciding = WinQueryWindow(hwnd, QW_PARENT);
    // A client's parent is its own frame, so the window around that frame is the one to decide.
    if (WinQueryWindowUShort(hwnd, QWS_ID) == FID_CLIENT) {
        deciding = WinQueryWindow(deciding, QW_PARENT);
    }
    if (const HPOINTER pointer = PointerOf(deciding)) {
        SetPointerIfInside(hwnd, pointer);
        // TRUE tells the system that the move is dealt with. Passing it on could let the class's
        // procedure set its own pointer over this one.
        return MRFROMSHORT(TRUE);
    }
    if (WinIsWindowEnabled(hwnd)) {
        if (const HPOINTER pointer = PointerOf(hwnd)) {
            SetPointerIfInside(hwnd, pointer);
            return MRFROMSHORT(TRUE);
        }
    }
    return Pass(pfnDefault, hwnd, WM_MOUSEMOVE, mp1, mp2);
}

MRESULT OnGetWindow(PFNWP pfnDefault, HWND hwnd, MPARAM mp2) {
    // Describes a window whose class does not answer for itself. Its one handle serves as both
    // window and client, and 8 bytes hold "Unknown" with its terminator.
    auto* record = static_cast<GuiWindow*>(PVOIDFROMMP(mp2));
    if (record != nullptr) {
        record->lId = WinQueryWindowUShort(hwnd, QWS_ID);
        record->hwnd = record->hwndClient = hwnd;
        record->hwndParent = WinQueryWindow(hwnd, QW_PARENT);
        record->pfnWndProc = pfnDefault;
        std::memcpy(record->szType, "Unknown", 8);
    }
    return nullptr;
}

MRESULT OnGetProperty(PFNWP pfnDefault, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (High(mp1) > GUIP_POINTER) {
        return nullptr;  // a class's own numbers; none here
    }
    return GetProperty(pfnDefault, hwnd, mp1, mp2);
}

MRESULT OnSetProperty(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    // The same limit as for reading: a class's own number that gets this far changes nothing.
    if (High(mp1) > GUIP_POINTER) {
        return nullptr;
    }
    return SetProperty(hwnd, mp1, mp2);
}

}  // namespace

// The common answer for windows in the protocol, called by their procedures with the class's
// former procedure as pfnDefault, or null for a platform window. Whatever it does not handle goes
// on to pfnDefault.
MRESULT GuiFrameworkProc(PFNWP pfnDefault, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            return OnCreate(pfnDefault, hwnd, mp1, mp2);
        case WM_DESTROY:
            return OnDestroy(pfnDefault, hwnd, mp1, mp2);
        case WM_CONTROLPOINTER:
            return OnControlPointer(pfnDefault, hwnd, mp1, mp2);
        case WM_MOUSEMOVE:
            return OnMouseMove(pfnDefault, hwnd, mp1, mp2);
        case WM_GUIDATAINDEX:
            // The data area starts at window word 0 unless the class answers with another index
            // before it comes here.
            return MRFROMLONG(GuiDataIndexReply(0));
        case WM_GUIGETWINDOW:
            return OnGetWindow(pfnDefault, hwnd, mp2);
        case WM_GUIGETPROPERTY:
            return OnGetProperty(pfnDefault, hwnd, mp1, mp2);
        case WM_GUISETPROPERTY:
            return OnSetProperty(hwnd, mp1, mp2);
        default:
            return Pass(pfnDefault, hwnd, msg, mp1, mp2);
    }
}

namespace {

// Focus memory: the focus leaves with the window and comes back with it.
MRESULT OnActivate(PFNWP pfnDefault, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    HWND restore = 0;
    {
        // The lock covers only the look at the node. WinSetFocus sends messages whose handlers may
        // need the registry, so it is called after the lock is released.
        pevrold::gui::LockGuard lock(pevrold::gui::RegistryLock());
        if (GuiHandleNode* node = FindByWindow(hwnd)) {
            // A low word of 0 means the window is being deactivated: the focus of that moment is
            // remembered. Otherwise the remembered one is fetched, and 0 leaves the focus where it
            // is.
            if (Low(mp1) == 0) {
                node->hwndFocus = WinQueryFocus(HWND_DESKTOP);
            } else {
                restore = node->hwndFocus;
            }
        }
    }
    if (restore != 0) {
        WinSetFocus(HWND_DESKTOP, restore);
    }
    return GuiFrameworkProc(pfnDefault, hwnd, WM_ACTIVATE, mp1, mp2);
}

// On a dialog's border the platform shows its sizing pointers.
MRESULT OnFrameMouseMove(PFNWP pfnDefault, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (pfnDefault == WinDefDlgProc) {
        // Mouse coordinates are signed; without the casts a point left of or below the window
        // would read as far to the right or above.
        POINTL at{static_cast<SHORT>(Low(mp1)), static_cast<SHORT>(High(mp1))};
        RECTL client{};
        WinQueryWindowRect(hwnd, &client);
        // TRUE turns the frame's rectangle into its client area, so a point outside the result
        // lies on the border.
        WinCalcFrameRect(hwnd, &client, TRUE);
        if (!WinPtInRect(WinQueryAnchorBlock(hwnd), &client, &at)) {
            return WinDefDlgProc(hwnd, WM_MOUSEMOVE, mp1, mp2);
        }
    }
    return GuiFrameworkProc(pfnDefault, hwnd, WM_MOUSEMOVE, mp1, mp2);
}

// A framework window keeps its pointer in its frame data rather than in a data area.
MRESULT OnGetFrameProperty(PFNWP pfnDefault, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    // These windows answer kGuiNoDataArea, so the general path would find no slot and report no
    // pointer.
    if (High(mp1) == GUIP_POINTER) {
        GuiFrameData* data = FrameDataOf(hwnd);
        return MRFROMP(data != nullptr ? data->pPointer : nullptr);
    }
    return GuiFrameworkProc(pfnDefault, hwnd, WM_GUIGETPROPERTY, mp1, mp2);
}

// A window given a new parent: the parent's children, it among them, clip one another.
void ClipSiblings(HWND hwnd) {
    const HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    // The desktop's children are left alone, as they include other programs' windows.
    if (parent != 0 && parent != WinQueryDesktopWindow(0, 0)) {
        for (HWND child : ChildWindows(parent)) {
            const ULONG style = WinQueryWindowULong(child, QWL_STYLE);
            WinSetWindowULong(child, QWL_STYLE, (style | WS_CLIPSIBLINGS) & ~WS_PARENTCLIP);
        }
    }
}

void SetFramePointer(HWND hwnd, MPARAM mp2) {
    GuiFrameData* data = FrameDataOf(hwnd);
    if (data == nullptr) {
        return;
    }
    // The result goes straight back into the frame data, since the old image is deleted by then. A
    // null mp2 removes the pointer.
    data->pPointer = ReplaceImage(data->pPointer, static_cast<const GuiImage*>(PVOIDFROMMP(mp2)));
    if (data->pPointer != nullptr) {
        SetPointerIfInside(hwnd, data->pPointer->Handle());
    }
}

MRESULT OnSetFrameProperty(PFNWP pfnDefault, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (High(mp1) == GUIP_PARENT) {
        // The new parent is set first because ClipSiblings looks up the window's current parent.
        GuiFrameworkProc(pfnDefault, hwnd, WM_GUISETPROPERTY, mp1, mp2);
        ClipSiblings(hwnd);
        return nullptr;
    }
    if (High(mp1) == GUIP_POINTER) {
        SetFramePointer(hwnd, mp2);
        return nullptr;
    }
    return GuiFrameworkProc(pfnDefault, hwnd, WM_GUISETPROPERTY, mp1, mp2);
}

}  // namespace

// The default for frames, dialogs and their clients, in front of GuiFrameworkProc: it replaces
// what depends on a data area and hands on the rest. GuiFrameWndProc also calls it for the
// properties of a loaded frame with a client.
MRESULT GuiDefWindowProc(PFNWP pfnDefault, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            // Null lets the creation go on. GuiFrameworkProc is left out, since these windows have
            // no data area to set up.
            return nullptr;
        case WM_ACTIVATE:
            return OnActivate(pfnDefault, hwnd, mp1, mp2);
        case WM_INITDLG:
            return MRFROMSHORT(TRUE);  // the framework gives the first focus itself
        case WM_MOUSEMOVE:
            return OnFrameMouseMove(pfnDefault, hwnd, mp1, mp2);
        case WM_GUIDATAINDEX:
            return MRFROMLONG(GuiDataIndexReply(kGuiNoDataArea));
        case WM_GUIGETPROPERTY:
            return OnGetFrameProperty(pfnDefault, hwnd, mp1, mp2);
        case WM_GUISETPROPERTY:
            return OnSetFrameProperty(pfnDefault, hwnd, mp1, mp2);
        case WM_GUIQUERYQUIT:
            // Agrees to the quit. A procedure that wants to refuse must answer 0 before it comes
            // here, and QuitFilterHook then drops the WM_QUIT.
            return MRFROMLONG(1);
        default:
            return GuiFrameworkProc(pfnDefault, hwnd, msg, mp1, mp2);
    }
}

namespace {

// The menu class's procedure, fetched when the subclass is installed.
PFNWP gMenuClassProc = nullptr;

MRESULT MenuItemProperty(HWND hwnd, MPARAM mp1) {
    const USHORT item = Low(mp1);
    switch (High(mp1)) {
        case GUIP_ID: {
            MENUITEM found{};
            // TRUE makes the menu search its submenus too, so an item can be reached through the
            // menu above it. An item not found answers null.
            if (!WinSendMsg(hwnd, MM_QUERYITEM, MPFROM2SHORT(item, TRUE), &found)) {
                return nullptr;
            }
            return MRFROMSHORT(found.id);
        }
        case GUIP_TEXT: {
            const LONG length =
                LONGFROMMR(WinSendMsg(hwnd, MM_QUERYITEMTEXTLENGTH, MPFROMSHORT(item), nullptr));
            // As with a window's text, the block has room for the terminator and passes to the
            // receiver of the reply.
            auto* text = static_cast<char*>(
                pevrold::gui::AllocateMemory(static_cast<std::size_t>(length) + 1));
            if (text != nullptr) {
                text[0] = '\0';
                WinSendMsg(hwnd, MM_QUERYITEMTEXT,
                           MPFROM2SHORT(item, static_cast<USHORT>(length + 1)), text);
            }
            return MRFROMP(text);
        }
        // The menu stores the opposite, a disabled bit, so a clear bit is answered as 1.
        case GUIP_ENABLED:
            return MRFROMSHORT(
                SHORT1FROMMR(WinSendMsg(hwnd, MM_QUERYITEMATTR, MPFROM2SHORT(item, TRUE),
                                        MPFROMSHORT(MIA_DISABLED))) == 0
                    ? 1
                    : 0);
        case GUIP_CHECKED:
            return MRFROMSHORT(
                SHORT1FROMMR(WinSendMsg(hwnd, MM_QUERYITEMATTR, MPFROM2SHORT(item, TRUE),
                                        MPFROMSHORT(MIA_CHECKED))) != 0
                    ? 1
                    : 0);
        default:
            return nullptr;
    }
}

void SetMenuItemProperty(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const USHORT item = Low(mp1);
    switch (High(mp1)) {
        case GUIP_ID: {
            // A zero-filled item written back would replace the menu's first item.
            MENUITEM found{};
            if (!WinSendMsg(hwnd, MM_QUERYITEM, MPFROM2SHORT(item, TRUE), &found)) {
                break;
            }
            // The whole item is read and written back with only its identifier changed, which
            // keeps its position, style and submenu. Later messages must use the new identifier.
            found.id = Low(mp2);
            WinSendMsg(hwnd, MM_SETITEM, MPFROM2SHORT(0, TRUE), &found);
            break;
        }
        case GUIP_TEXT:
            WinSendMsg(hwnd, MM_SETITEMTEXT, MPFROMSHORT(item), mp2);
            break;
        case GUIP_ENABLED:
            // The second parameter pairs a mask with the bit's new value: enabling sends
            // MIA_DISABLED with 0, disabling sends it with MIA_DISABLED.
            WinSendMsg(hwnd, MM_SETITEMATTR, MPFROM2SHORT(item, TRUE),
                       MPFROM2SHORT(MIA_DISABLED, LONGFROMMP(mp2) == 0 ? MIA_DISABLED : 0));
            break;
        case GUIP_CHECKED:
            WinSendMsg(hwnd, MM_SETITEMATTR, MPFROM2SHORT(item, TRUE),
                       MPFROM2SHORT(MIA_CHECKED, LONGFROMMP(mp2) != 0 ? MIA_CHECKED : 0));
            break;
        default:
            break;
    }
}

}  // namespace

MRESULT MenuSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        // Answered here and not passed on; it serves to fetch the procedure that the default case
        // calls. One variable is enough because all menus share the one class.
        case WM_CREATE: {
            CLASSINFO info{};
            if (WinQueryClassInfo(GetApplication().hab, WC_MENU, &info)) {
                gMenuClassProc = info.pfnWindowProc;
            }
            return nullptr;
        }
        case WM_GUIDATAINDEX:
            return MRFROMLONG(GuiDataIndexReply(kGuiNoDataArea));
        case WM_GUIGETWINDOW: {
            auto* record = static_cast<GuiWindow*>(PVOIDFROMMP(mp2));
            if (record != nullptr) {
                const USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
                record->lId = id;
                record->hwnd = record->hwndClient = hwnd;
                record->hwndParent = WinQueryWindow(hwnd, QW_PARENT);
                record->pfnWndProc = MenuSubclassProc;
                std::strcpy(record->szType, id == FID_MENU ? "Menu Bar" : "Sub Menu");
            }
            return nullptr;
        }
        case WM_GUIGETPROPERTY:
            // In menus the numbers from GUIP_ID to GUIP_CHECKED speak of the item in the low word,
            // not of the menu window.
            return High(mp1) > GUIP_CHECKED ? nullptr : MenuItemProperty(hwnd, mp1);
        case WM_GUISETPROPERTY:
            SetMenuItemProperty(hwnd, mp1, mp2);
            return nullptr;
        default:
            // Until the class's procedure has been fetched, the system's default procedure stands
            // in, so no null pointer is called.
            return gMenuClassProc != nullptr ? gMenuClassProc(hwnd, msg, mp1, mp2)
                                             : WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
