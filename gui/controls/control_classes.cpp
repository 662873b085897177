// The framework's control classes.
#include "gui/controls/control_classes.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "gui/app/application.h"
#include "gui/app/framework.h"
#include "gui/app/memory.h"
#include "gui/app/window_descriptor.h"
#include "gui/app/window_images.h"

namespace {

// Ties a framework class to the standard class it is built on. A message goes to proc first; what
// proc does not answer goes on with the standard procedure held in base.info. One entry serves all
// windows of its class.
struct ClassEntry {
    const char* name;
    PCSZ standard;
    PFNWP proc;
    BaseClassInfo base;
};

ClassEntry gStatic{GUISTATIC, WC_STATIC, GuiStaticWndProc, {}};
ClassEntry gScrollBar{GUISCROLLBAR, WC_SCROLLBAR, GuiScrollBarWndProc, {}};
ClassEntry gMle{GUIMLE, WC_MLE, GuiMleWndProc, {}};
ClassEntry gListBox{GUILISTBOX, WC_LISTBOX, GuiListBoxWndProc, {}};
ClassEntry gEntryField{GUIENTRYFIELD, WC_ENTRYFIELD, GuiEntryFieldWndProc, {}};
ClassEntry gComboBox{GUICOMBOBOX, WC_COMBOBOX, GuiComboBoxWndProc, {}};
ClassEntry gButton{GUIBUTTON, WC_BUTTON, GuiButtonWndProc, {}};

// Builds the new class from the standard one's own data. The framework's GUIDATA_SIZE bytes come
// after the standard class's window data, so the two do not overlap: with 8 bytes of standard
// data, the framework's part starts at index 8. FALSE when the standard class is unknown or the
// registration is refused.
BOOL Register(HAB hab, ClassEntry& entry) {
    CLASSINFO info{};
    // Queried into a local first, so a failed query leaves the entry as it was.
    if (!WinQueryClassInfo(hab, entry.standard, &info)) {
        return FALSE;
    }
    entry.base.info = info;
    // CS_PUBLIC is taken out because the new class is private to this process, even where the
    // standard class is a public one.
    return WinRegisterClass(hab, entry.name, entry.proc, info.flClassStyle & ~CS_PUBLIC,
                            info.cbWindowData + GUIDATA_SIZE);
}

// Reads the standard class's data again into the shared entry. The WM_CREATE handlers call it
// before they pass the message on, so creation already runs through the procedure just read.
void RefreshBase(ClassEntry& entry) {
    WinQueryClassInfo(GetApplication().hab, entry.standard, &entry.base.info);
}

// The property number is the high word of the first parameter; the low word carries the control's
// identifier. 0x00020065 is property 2 of control 101.
USHORT Property(MPARAM mp1) {
    return SHORT2FROMMP(mp1);
}

// The way out for whatever a class procedure does not answer itself: the framework's procedure
// gets the message together with the standard procedure of the class.
MRESULT Pass(ClassEntry& entry, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return GuiFrameworkProc(entry.base.info.pfnWindowProc, hwnd, msg, mp1, mp2);
}

// Describes a class window: identifier, handles, the class's procedure and a type name (none:
// the field keeps what the asking side put there).
void Describe(HWND hwnd, MPARAM mp2, PFNWP proc, const char* type) {
    // The second parameter points to the asking side's record, which is filled in place; a null
    // one is ignored. The field hmod is not written, so it keeps the value the asking side gave
    // it.
    auto* record = static_cast<GuiWindow*>(PVOIDFROMMP(mp2));
    if (record == nullptr) {
        return;
    }
    record->lId = WinQueryWindowUShort(hwnd, QWS_ID);
    // A control has no separate client window, so children are looked up in the control itself.
    record->hwnd = record->hwndClient = hwnd;
    record->hwndParent = WinQueryWindow(hwnd, QW_PARENT);
    record->pfnWndProc = proc;
    if (type != nullptr) {
        // strncpy adds no terminator when the name fills the space, so the last byte is set by
        // hand: szType has 21 bytes and takes at most 20 characters.
        std::strncpy(record->szType, type, sizeof record->szType - 1);
        record->szType[sizeof record->szType - 1] = '\0';
    }
}

// The messages every class answers alike; false when the message is not one of them.
bool Common(ClassEntry& entry, HWND hwnd, ULONG msg, MPARAM mp2, const char* type, MRESULT& reply) {
    switch (msg) {
        case WM_GUIDATAINDEX:
            // The index where the framework's data begins is the size of the standard class's
            // window data, the same figure Register added GUIDATA_SIZE to. The two must stay in
            // step.
            reply = MRFROMLONG(
                GuiDataIndexReply(static_cast<USHORT>(entry.base.info.cbWindowData & 0xFFFF)));
            return true;
        case WM_GUIGETWINDOW:
            Describe(hwnd, mp2, entry.proc, type);
            reply = nullptr;
            return true;
        default:
            return false;
    }
}

// The resource module of the window's owner, as its record says; when the owner does not answer,
// the module of the template being loaded, if any (else 0, the program file).
HMODULE OwnerModule(HWND owner) {
    // The constructor clears hwnd, so a value other than 0 after the message shows that the owner
    // filled the record. An owner that answers with module 0 is believed: its images come from the
    // program file, not from the module being loaded.
    GuiControl temporary;
    GuiSendMsg(owner, WM_GUIGETWINDOW, nullptr, &temporary);
    const HMODULE module = temporary.hwnd != 0 ? temporary.hmod : ModuleBeingLoaded();
    // Flag 0 unregisters the record without releasing storage, since this one lives on the stack.
    DestroyRecord(&temporary, 0);
    return module;
}

// Loading a bitmap takes a presentation space, so the desktop's is borrowed for the call and given
// back at once. Width and height 0 keep the bitmap's own size. The caller owns the handle; 0 means
// it did not load.
HBITMAP LoadBitmapFrom(HMODULE module, ULONG id) {
    const HPS hps = WinGetPS(HWND_DESKTOP);
    const HBITMAP hbm = GpiLoadBitmap(hps, module, id, 0, 0);
    WinReleasePS(hps);
    return hbm;
}

// Statics and buttons without a background colour of their own or inherited, as RGB or as an
// index, take the dialog background.
void DefaultBackground(HWND hwnd) {
    ULONG value = 0;
    auto hasBackground = [&value](HWND window) {
        // The result is the length of the value found, 0 when there is none. Both forms of the
        // colour are asked for in one call, and flags of 0 let inherited values count.
        return WinQueryPresParam(window, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, nullptr,
                                 sizeof value, &value, 0) != 0;
    };
    if (!hasBackground(WinQueryWindow(hwnd, QW_PARENT)) && !hasBackground(hwnd)) {
        // Stored as a system colour index, not as RGB. Once set, the window has a background of
        // its own, so a second call changes nothing.
        LONG index = SYSCLR_DIALOGBACKGROUND;
        WinSetPresParam(hwnd, PP_BACKGROUNDCOLORINDEX, sizeof index, &index);
    }
}

// The length leaves out the terminating zero, for which one byte is added: 5 characters take 6
// bytes. The result may be null, which the callers test for.
char* AllocateText(std::size_t length) {
    return static_cast<char*>(pevrold::gui::AllocateMemory(length + 1));
}

}  // namespace

// This and the six functions below must have succeeded before a window of their class is created;
// each passes on the result of Register for its own entry.
BOOL RegisterGuiStatic(HAB hab) {
    return Register(hab, gStatic);
}
BOOL RegisterGuiScrollBar(HAB hab) {
    return Register(hab, gScrollBar);
}
BOOL RegisterGuiMle(HAB hab) {
    return Register(hab, gMle);
}
BOOL RegisterGuiListBox(HAB hab) {
    return Register(hab, gListBox);
}
BOOL RegisterGuiEntryField(HAB hab) {
    return Register(hab, gEntryField);
}
BOOL RegisterGuiComboBox(HAB hab) {
    return Register(hab, gComboBox);
}
BOOL RegisterGuiButton(HAB hab) {
    return Register(hab, gButton);
}

namespace {

// A bitmap or icon button names its image in its text: after the first character, a resource
// number of the owner's module. The image goes to the button in its control data; one that loads
// takes the place of the text.
MRESULT OnButtonCreate(HWND hwnd, MPARAM mp2) {
    RefreshBase(gButton);
    const auto* create = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
    // The text and control data are changed in a copy, so the creator's structure stays as it was.
    // Without a structure an all-zero one is used, which asks for no image.
    CREATESTRUCT copy = create != nullptr ? *create : CREATESTRUCT{};
    BTNCDATA data{10, 0, 0, 0};
    // Replaces any control data the creator gave. The structure is a local, which is enough
    // because it is used only until Pass returns.
    copy.pCtlData = &data;
    bool cleared = false;
    if ((copy.flStyle & (BS_ICON | BS_BITMAP)) && copy.pszText != nullptr &&
        copy.pszText[0] != '\0') {
        const HMODULE module = OwnerModule(copy.hwndOwner);
        // The first character is skipped unread: "#120" gives resource 120. A text without digits
        // after it gives 0.
        const auto id = static_cast<ULONG>(std::strtol(copy.pszText + 1, nullptr, 10));
        // BS_ICON decides when both style bits are set, and the same test tells KeepWindowImage
        // how the image must be destroyed later.
        const LHANDLE image = (copy.flStyle & BS_ICON) ? WinLoadPointer(HWND_DESKTOP, module, id)
                                                       : LoadBitmapFrom(module, id);
        // When nothing loads, the text stays and the button is created with image 0, so it still
        // shows something.
        if (image != 0) {
            copy.pszText = "";
            cleared = true;
            KeepWindowImage(hwnd, image, (copy.flStyle & BS_ICON) != 0);
        }
        data.hImage = image;
    }
    // WM_CREATE carries the control data twice, as its first parameter and inside the structure;
    // both must point to the same data here.
    MRESULT reply = Pass(gButton, hwnd, WM_CREATE, &data, &copy);
    if (cleared) {
        WinSetWindowText(hwnd, "");  // the button shows only its image
    }
    // Posted, not sent, so that the default background is settled from the message queue after
    // this creation message has been answered.
    WinPostMsg(hwnd, WM_GUITHREADENDED, nullptr, nullptr);
    return reply;
}

// Receives the message posted at creation. The background is set first, then the framework's
// procedure gets the message too.
MRESULT OnButtonThreadEnded(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    DefaultBackground(hwnd);
    return Pass(gButton, hwnd, WM_GUITHREADENDED, mp1, mp2);
}

// GUIP_VALUE: the check state; GUIP_VALUE3: whether the button is the default.
MRESULT OnButtonGetProperty(HWND hwnd, ULONG style, MPARAM mp1, MPARAM mp2) {
    // Other properties, such as the text, are left to the framework's procedure. The default state
    // is read from the style fetched for this very message, so it is current.
    switch (Property(mp1)) {
        case GUIP_VALUE:
            return WinSendMsg(hwnd, BM_QUERYCHECK, nullptr, nullptr);
        case GUIP_VALUE3:
            return MRFROMSHORT((style & BS_DEFAULT) ? 1 : 0);
        default:
            return Pass(gButton, hwnd, WM_GUIGETPROPERTY, mp1, mp2);
    }
}

// Uses the low word of the second parameter and replies 0, whatever the button answered.
MRESULT OnButtonSetProperty(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    switch (Property(mp1)) {
        case GUIP_VALUE:
            WinSendMsg(hwnd, BM_SETCHECK, MPFROMSHORT(SHORT1FROMMP(mp2)), nullptr);
            return nullptr;
        case GUIP_VALUE3:
            WinSendMsg(hwnd, BM_SETDEFAULT, MPFROMSHORT(SHORT1FROMMP(mp2)), nullptr);
            return nullptr;
        default:
            return Pass(gButton, hwnd, WM_GUISETPROPERTY, mp1, mp2);
    }
}

}  // namespace

MRESULT GuiButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    static const char* const kTypes[] = {"Push Button",      "Checkbox",     "Checkbox",
                                         "Radio Button",     "Radio Button", "3-State Checkbox",
                                         "3-State Checkbox", "User Button"};
    // The low three bits hold the kind of button and index the eight names, so the index cannot
    // run past them. Plain and automatic kinds share a name: 1 and 2 are both "Checkbox".
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    MRESULT reply = nullptr;
    if (Common(gButton, hwnd, msg, mp2, kTypes[style & 7], reply)) {
        return reply;
    }
    switch (msg) {
        case WM_CREATE:
            return OnButtonCreate(hwnd, mp2);
        case WM_GUITHREADENDED:
            return OnButtonThreadEnded(hwnd, mp1, mp2);
        case WM_GUIGETPROPERTY:
            return OnButtonGetProperty(hwnd, style, mp1, mp2);
        case WM_GUISETPROPERTY:
            return OnButtonSetProperty(hwnd, mp1, mp2);
        default:
            return Pass(gButton, hwnd, msg, mp1, mp2);
    }
}

MRESULT GuiStaticWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Indexed by the low four bits of the style, hence 16 entries. A null entry makes Describe
    // leave the type name alone.
    static const char* const kTypes[16] = {nullptr,     "Static Text", "Group Box", "Icon",
                                           "Bitmap",    "Rectangle",   "Rectangle", "Rectangle",
                                           "Rectangle", "Rectangle",   "Rectangle", "System Icon",
                                           nullptr,     nullptr,       nullptr,     nullptr};
    MRESULT reply = nullptr;
    if (Common(gStatic, hwnd, msg, mp2, kTypes[WinQueryWindowULong(hwnd, QWL_STYLE) & 0xF],
               reply)) {
        return reply;
    }
    switch (msg) {
        case WM_CREATE: {
            RefreshBase(gStatic);
            const auto* create = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
            CREATESTRUCT copy = create != nullptr ? *create : CREATESTRUCT{};
            const ULONG kind = copy.flStyle & 0xF;
            LHANDLE image = 0;
            // The style as created is put aside, because the kind bits are cleared below while the
            // standard procedure runs.
            const ULONG style = copy.flStyle;
            // The resource number: two bytes, low first, after the text's first character.
            if ((kind == SS_ICON || kind == SS_BITMAP) && copy.pszText != nullptr &&
                std::strlen(copy.pszText) >= 3) {
                const HMODULE module = OwnerModule(copy.hwndOwner);
                const auto* bytes = reinterpret_cast<const unsigned char*>(copy.pszText);
                // Read as unsigned bytes, so that values above 127 are not sign-extended. The
                // bytes 0x2C and 0x01 give 0x012C, resource 300. The length test above ensures
                // that both bytes are there.
                const ULONG id = bytes[1] | (static_cast<ULONG>(bytes[2]) << 8);
                image = kind == SS_ICON ? WinLoadPointer(HWND_DESKTOP, module, id)
                                        : LoadBitmapFrom(module, id);
                if (image != 0) {
                    copy.pszText = "";
                    // With kind 0 and an empty text the standard procedure does not try to load an
                    // image from the text itself. The window's style word is changed to agree with
                    // the copy.
                    copy.flStyle &= ~0xFu;
                    WinSetWindowULong(hwnd, QWL_STYLE, copy.flStyle);
                    KeepWindowImage(hwnd, image, kind == SS_ICON);
                }
            }
            reply = Pass(gStatic, hwnd, msg, mp1, &copy);
            WinPostMsg(hwnd, WM_GUITHREADENDED, nullptr, nullptr);
            if (image != 0) {
                WinSetWindowText(hwnd, "");
                // The kind must be back before SM_SETHANDLE, which gives the image to a static of
                // icon or bitmap kind. The window is then invalidated so that the image is
                // painted.
                WinSetWindowULong(hwnd, QWL_STYLE, style);
                WinSendMsg(hwnd, SM_SETHANDLE, MPFROMLONG(image), nullptr);
                WinInvalidateRect(hwnd, nullptr, FALSE);
            }
            return reply;
        }
        case WM_GUITHREADENDED:
            // Handled in addition to the framework's own work: the break leads on to Pass.
            DefaultBackground(hwnd);
            break;
        default:
            break;
    }
    return Pass(gStatic, hwnd, msg, mp1, mp2);
}

MRESULT GuiEntryFieldWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT reply = nullptr;
    if (Common(gEntryField, hwnd, msg, mp2, "Entry Field", reply)) {
        return reply;
    }
    switch (msg) {
        case WM_CREATE:
            RefreshBase(gEntryField);
            break;
        case WM_GUIGETPROPERTY: {
            // The selection comes packed in one value, its start in the low word and its end in
            // the high word: 0x00050002 runs from 2 to 5, so GUIP_VALUE2 gives 2 and GUIP_VALUE3
            // gives 5.
            const ULONG selection = LONGFROMMR(WinSendMsg(hwnd, EM_QUERYSEL, nullptr, nullptr));
            switch (Property(mp1)) {
                case GUIP_VALUE2:
                    return MRFROMSHORT(static_cast<USHORT>(selection & 0xFFFF));
                case GUIP_VALUE3:
                    return MRFROMSHORT(static_cast<USHORT>(selection >> 16));
                default:
                    break;
            }
            break;
        }
        case WM_GUISETPROPERTY: {
            // EM_SETSEL sets both ends at once, so the present selection is read first and the end
            // not named is sent back unchanged. With 2 to 5 selected, setting GUIP_VALUE2 to 1
            // selects 1 to 5.
            const ULONG selection = LONGFROMMR(WinSendMsg(hwnd, EM_QUERYSEL, nullptr, nullptr));
            switch (Property(mp1)) {
                case GUIP_VALUE:
                    WinSendMsg(hwnd, EM_SETTEXTLIMIT, MPFROMSHORT(SHORT1FROMMP(mp2)), nullptr);
                    return nullptr;
                case GUIP_VALUE2:
                    WinSendMsg(
                        hwnd, EM_SETSEL,
                        MPFROM2SHORT(SHORT1FROMMP(mp2), static_cast<USHORT>(selection >> 16)),
                        nullptr);
                    return nullptr;
                case GUIP_VALUE3:
                    WinSendMsg(
                        hwnd, EM_SETSEL,
                        MPFROM2SHORT(static_cast<USHORT>(selection & 0xFFFF), SHORT1FROMMP(mp2)),
                        nullptr);
                    return nullptr;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
    return Pass(gEntryField, hwnd, msg, mp1, mp2);
}

MRESULT GuiScrollBarWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT reply = nullptr;
    const bool vertical = (WinQueryWindowULong(hwnd, QWL_STYLE) & SBS_VERT) != 0;
    if (Common(gScrollBar, hwnd, msg, mp2, vertical ? "Vert. Scrollbar" : "Horz. Scrollbar",
               reply)) {
        return reply;
    }
    switch (msg) {
        case WM_CREATE:
            RefreshBase(gScrollBar);
            break;
        case WM_GUIGETPROPERTY: {
            // The range is packed like a selection: first position in the low word, last in the
            // high word. The slider's position needs a message of its own.
            const ULONG range = LONGFROMMR(WinSendMsg(hwnd, SBM_QUERYRANGE, nullptr, nullptr));
            switch (Property(mp1)) {
                case GUIP_VALUE:
                    return MRFROMSHORT(static_cast<USHORT>(range & 0xFFFF));
                case GUIP_VALUE2:
                    return MRFROMSHORT(static_cast<USHORT>(range >> 16));
                case GUIP_VALUE3:
                    return WinSendMsg(hwnd, SBM_QUERYPOS, nullptr, nullptr);
                default:
                    break;
            }
            break;
        }
        case WM_GUISETPROPERTY: {
            // SBM_SETSCROLLBAR takes position and range together, so both are read before one
            // limit is replaced. At position 40 in 0 to 100, a new GUIP_VALUE of 10 sends position
            // 40 with the range 10 to 100.
            const ULONG range = LONGFROMMR(WinSendMsg(hwnd, SBM_QUERYRANGE, nullptr, nullptr));
            const USHORT position = SHORT1FROMMR(WinSendMsg(hwnd, SBM_QUERYPOS, nullptr, nullptr));
            switch (Property(mp1)) {
                case GUIP_VALUE:
                    WinSendMsg(hwnd, SBM_SETSCROLLBAR, MPFROMSHORT(position),
                               MPFROM2SHORT(SHORT1FROMMP(mp2), static_cast<USHORT>(range >> 16)));
                    return nullptr;
                case GUIP_VALUE2:
                    WinSendMsg(
                        hwnd, SBM_SETSCROLLBAR, MPFROMSHORT(position),
                        MPFROM2SHORT(static_cast<USHORT>(range & 0xFFFF), SHORT1FROMMP(mp2)));
                    return nullptr;
                case GUIP_VALUE3:
                    WinSendMsg(hwnd, SBM_SETPOS, MPFROMSHORT(SHORT1FROMMP(mp2)), nullptr);
                    return nullptr;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
    return Pass(gScrollBar, hwnd, msg, mp1, mp2);
}

namespace {

// The list properties list boxes and combination boxes share.
bool ListProperty(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& reply) {
    // True means answered, with the reply filled in; on false the caller passes the message on.
    // Three properties can be read here, the item count, the first selected index and the top
    // index, but only the top index can be set.
    if (msg == WM_GUIGETPROPERTY) {
        switch (Property(mp1)) {
            case GUIP_VALUE:
                reply = WinSendMsg(hwnd, LM_QUERYITEMCOUNT, nullptr, nullptr);
                return true;
            case GUIP_VALUE2:
                // LIT_FIRST starts the search at the top of the list, so with several items
                // selected the lowest index is given; with none selected the reply is LIT_NONE.
                reply = WinSendMsg(hwnd, LM_QUERYSELECTION,
                                   MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr);
                return true;
            case GUIP_VALUE3:
                reply = WinSendMsg(hwnd, LM_QUERYTOPINDEX, nullptr, nullptr);
                return true;
            default:
                return false;
        }
    }
    if (msg == WM_GUISETPROPERTY && Property(mp1) == GUIP_VALUE3) {
        // The list's own result becomes the reply, unlike the other property setters here, which
        // reply 0.
        reply = WinSendMsg(hwnd, LM_SETTOPINDEX, MPFROMSHORT(SHORT1FROMMP(mp2)), nullptr);
        return true;
    }
    return false;
}

}  // namespace

MRESULT GuiListBoxWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT reply = nullptr;
    if (Common(gListBox, hwnd, msg, mp2, "Listbox", reply)) {
        return reply;
    }
    if (msg == WM_CREATE) {
        // Creation needs no more than this and goes on to Pass below.
        RefreshBase(gListBox);
    } else if (msg == WM_GUIGETPROPERTY && Property(mp1) == GUIP_TEXT) {
        // The text of the first selected item.
        const SHORT selected = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
            hwnd, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)));
        // With nothing selected the index is LIT_NONE, for which no length can be had. The test
        // below then replies null, as it does for an empty item, before anything is allocated.
        const SHORT length = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
            hwnd, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(static_cast<USHORT>(selected)), nullptr)));
        if (length == 0 || length == LIT_ERROR || length < 0) {
            return nullptr;
        }
        char* text = AllocateText(static_cast<std::size_t>(length));
        if (text != nullptr) {
            // The count includes the terminating zero and matches the bytes AllocateText took: an
            // item of 5 characters is asked for with 6.
            WinSendMsg(hwnd, LM_QUERYITEMTEXT,
                       MPFROM2SHORT(static_cast<USHORT>(selected), static_cast<USHORT>(length + 1)),
                       text);
        }
        // Null here means that memory was short.
        return MRFROMP(text);
    } else if (ListProperty(hwnd, msg, mp1, mp2, reply)) {
        return reply;
    }
    return Pass(gListBox, hwnd, msg, mp1, mp2);
}

// Shares ListProperty with the list box but does not answer GUIP_TEXT itself; that request goes to
// the framework's procedure.
MRESULT GuiComboBoxWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT reply = nullptr;
    if (Common(gComboBox, hwnd, msg, mp2, "Combobox", reply)) {
        return reply;
    }
    if (msg == WM_CREATE) {
        RefreshBase(gComboBox);
    } else if (ListProperty(hwnd, msg, mp1, mp2, reply)) {
        return reply;
    }
    return Pass(gComboBox, hwnd, msg, mp1, mp2);
}

namespace {

// An RGB presentation parameter of the window itself as a colour index of its space, for the
// multi-line entry field, which keeps its colours as indexes.
bool OwnColorIndex(HWND hwnd, ULONG id, LONG& index) {
    ULONG rgb = 0;
    // QPF_NOINHERIT leaves out colours that come from an owner. On false the caller's index is not
    // touched.
    if (WinQueryPresParam(hwnd, id, 0, nullptr, sizeof rgb, &rgb, QPF_NOINHERIT) == 0) {
        return false;
    }
    const HPS hps = WinGetPS(hwnd);
    // The window's own presentation space is used, so the index is the nearest one in that space's
    // colour table.
    index = GpiQueryColorIndex(hps, 0, static_cast<LONG>(rgb));
    WinReleasePS(hps);
    return true;
}

char* MleText(HWND hwnd) {
    // The format is set before the export: with MLFIE_NOTRANS a line ends in a single line feed,
    // so the exported text fits the length queried next.
    WinSendMsg(hwnd, MLM_FORMAT, MPFROMLONG(MLFIE_NOTRANS), nullptr);
    const ULONG length = LONGFROMMR(WinSendMsg(hwnd, MLM_QUERYTEXTLENGTH, nullptr, nullptr));
    char* text = AllocateText(length);
    if (text == nullptr) {
        return nullptr;
    }
    // Names the buffer that the following export writes to; it must come first. The size includes
    // the byte kept for the terminator.
    WinSendMsg(hwnd, MLM_SETIMPORTEXPORT, text, MPFROMLONG(length + 1));
    IPT offset = 0;
    ULONG count = length;
    // Offset and count are passed by address because the control updates them, so they must be
    // variables. The export writes no terminator, hence the next line.
    WinSendMsg(hwnd, MLM_EXPORT, &offset, &count);
    text[length] = '\0';
    return text;
}

void SetMleText(HWND hwnd, const char* given) {
    // The old text goes first, from offset 0 to the end (-1), since the import inserts and would
    // otherwise leave it behind the new one.
    WinSendMsg(hwnd, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(static_cast<ULONG>(-1)));
    WinSendMsg(hwnd, MLM_FORMAT, MPFROMLONG(MLFIE_NOTRANS), nullptr);
    // Imported from the caller's text itself, which the import only reads: no copy to make, so
    // setting a text cannot fail for want of memory here.
    char* text = const_cast<char*>(given != nullptr ? given : "");
    const auto length = static_cast<ULONG>(std::strlen(text));
    // The buffer size counts the terminating zero but the import does not: "Hello" is 6 bytes here
    // and 5 imported below. A null text counts as "" and leaves the field empty.
    WinSendMsg(hwnd, MLM_SETIMPORTEXPORT, text, MPFROMLONG(length + 1));
    IPT offset = 0;
    WinSendMsg(hwnd, MLM_IMPORT, &offset, MPFROMLONG(length));
    // Clears the undo state, so that the user cannot undo the program's replacement of the text.
    WinSendMsg(hwnd, MLM_RESETUNDO, nullptr, nullptr);
}

}  // namespace

MRESULT GuiMleWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT reply = nullptr;
    if (Common(gMle, hwnd, msg, mp2, "Multi-Line Entry", reply)) {
        return reply;
    }
    switch (msg) {
        case WM_CREATE: {
            RefreshBase(gMle);
            // The standard procedure must create the field first, because the colours are then set
            // by messages that the finished control answers. Its reply is kept and returned at the
            // end.
            reply = Pass(gMle, hwnd, msg, mp1, mp2);
            LONG index = 0;
            // Without a colour parameter of its own the field keeps the standard colour; an
            // inherited one is not used.
            if (OwnColorIndex(hwnd, PP_FOREGROUNDCOLOR, index)) {
                WinSendMsg(hwnd, MLM_SETTEXTCOLOR, MPFROMLONG(static_cast<ULONG>(index)), nullptr);
            }
            if (OwnColorIndex(hwnd, PP_BACKGROUNDCOLOR, index)) {
                WinSendMsg(hwnd, MLM_SETBACKCOLOR, MPFROMLONG(static_cast<ULONG>(index)), nullptr);
            }
            return reply;
        }
        case WM_GUIGETPROPERTY:
            switch (Property(mp1)) {
                case GUIP_TEXT:
                    return MRFROMP(MleText(hwnd));
                case GUIP_VALUE:
                    return WinSendMsg(hwnd, MLM_QUERYTEXTLIMIT, nullptr, nullptr);
                // The smaller and the larger end of the selection, whichever way the user dragged
                // it.
                case GUIP_VALUE2:
                    return WinSendMsg(hwnd, MLM_QUERYSEL, MPFROMSHORT(MLFQS_MINSEL), nullptr);
                case GUIP_VALUE3:
                    return WinSendMsg(hwnd, MLM_QUERYSEL, MPFROMSHORT(MLFQS_MAXSEL), nullptr);
                default:
                    break;
            }
            break;
        case WM_GUISETPROPERTY:
            switch (Property(mp1)) {
                case GUIP_TEXT:
                    SetMleText(hwnd, static_cast<const char*>(PVOIDFROMMP(mp2)));
                    return nullptr;
                case GUIP_VALUE:
                    WinSendMsg(hwnd, MLM_SETTEXTLIMIT, MPFROMLONG(SHORT1FROMMP(mp2)), nullptr);
                    return nullptr;
                case GUIP_VALUE2:
                    // MLM_SETSEL takes both ends, so the other one is queried while the arguments
                    // are made, before the selection changes. With 3 to 8 selected, setting
                    // GUIP_VALUE2 to 5 selects 5 to 8. The parameter goes on whole, not cut to 16
                    // bits as in the entry field.
                    WinSendMsg(hwnd, MLM_SETSEL, mp2,
                               WinSendMsg(hwnd, MLM_QUERYSEL, MPFROMSHORT(MLFQS_MAXSEL), nullptr));
                    return nullptr;
                case GUIP_VALUE3:
                    WinSendMsg(hwnd, MLM_SETSEL,
                               WinSendMsg(hwnd, MLM_QUERYSEL, MPFROMSHORT(MLFQS_MINSEL), nullptr),
                               mp2);
                    return nullptr;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return Pass(gMle, hwnd, msg, mp1, mp2);
}
