// The control demo's dialog template and procedure.
#include "platform/display/demo/demo_dialog.h"

#include <string>
#include <vector>

#include "platform/pm.h"

namespace pevrold::platform::demo {
namespace {

// Builds, loads and drives a dialog that shows the standard controls in various states.
// LoadDemoDialog registers the template and then loads it; WM_INITDLG brings DemoDialogProc in to
// fill the lists and set the starting states. Afterwards the procedure acts on the Copy button and
// on scroll requests, and leaves other messages to the default dialog procedure. No state is kept
// in variables between messages: values live in the controls, which are looked up by id when
// needed.
DialogItem DemoTemplate() {
    FRAMECDATA frame{sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_DLGBORDER,
                     0, 0};
    DialogItem dialog{.className = WC_FRAME,
                      .id = kDemoDialog,
                      .text = kDemoTitle,
                      .style = FS_DLGBORDER,
                      .x = 40,
                      .y = 40,
                      .cx = 282,
                      .cy = 186};
    dialog.controlData = ControlDataOf(frame);
    // Built apart from the others so that its colour can be set before it is copied into the
    // children. It has no tab stop, so Tab passes it by.
    DialogItem readOnly = TemplateControl(WC_ENTRYFIELD, kReadOnly, "read-only",
                                          ES_MARGIN | ES_READONLY, 146, 164, 128, 8);
    readOnly.presParams = {PresParamValue::Rgb(PP_BACKGROUNDCOLOR, 0xCCCCCC)};
    // The order here is the Tab order, and WS_GROUP marks where each arrow-key group begins:
    // kRadioTwo belongs to the group kRadioOne opens, which ends at kList. Positions count from
    // the bottom left, so y 164 is the top row and y 6 the row of push buttons.
    dialog.children = {
        TemplateControl(WC_STATIC, kNameLabel,
                        "~Name:", SS_TEXT | DT_LEFT | DT_VCENTER | DT_MNEMONIC, 6, 164, 30, 8),
        TemplateControl(WC_ENTRYFIELD, kName, "", ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP, 38, 164,
                        98, 8),
        readOnly,
        TemplateControl(WC_STATIC, 0, "Options", SS_GROUPBOX, 4, 100, 134, 56),
        TemplateControl(WC_BUTTON, kChecked, "~Checked", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP,
                        10, 136, 60, 10),
        TemplateControl(WC_BUTTON, kUnchecked, "Unchecked", BS_AUTOCHECKBOX | WS_TABSTOP, 74, 136,
                        60, 10),
        TemplateControl(WC_BUTTON, kThreeState, "Three-state", BS_AUTO3STATE | WS_TABSTOP, 10, 122,
                        64, 10),
        TemplateControl(WC_BUTTON, kRadioOne, "One", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 10,
                        106, 40, 10),
        TemplateControl(WC_BUTTON, kRadioTwo, "Two", BS_AUTORADIOBUTTON, 74, 106, 40, 10),
        TemplateControl(WC_LISTBOX, kList, "", WS_TABSTOP | WS_GROUP, 146, 100, 60, 56),
        TemplateControl(WC_COMBOBOX, kCombo, "", CBS_DROPDOWN | WS_TABSTOP | WS_GROUP, 212, 100, 62,
                        56),
        TemplateControl(WC_SCROLLBAR, kScroll, "", SBS_HORZ | WS_TABSTOP | WS_GROUP, 4, 86, 134, 8),
        TemplateControl(WC_MLE, kNotes, "Multi-line\nentry field",
                        MLS_BORDER | MLS_WORDWRAP | WS_TABSTOP, 146, 44, 128, 48),
        TemplateControl(WC_STATIC, kFrameRect, "", SS_FGNDFRAME, 6, 52, 22, 22),
        TemplateControl(WC_STATIC, kFilledRect, "", SS_FGNDRECT, 34, 52, 22, 22),
        TemplateControl(WC_STATIC, kHalftoneRect, "", SS_HALFTONERECT, 62, 52, 22, 22),
        TemplateControl(WC_STATIC, kIcon, "#11", SS_SYSICON, 92, 52, 22, 22),
        TemplateControl(WC_STATIC, kEcho, "Type a name, then press Copy.",
                        SS_TEXT | DT_LEFT | DT_VCENTER, 6, 32, 268, 8),
        TemplateControl(WC_BUTTON, DID_OK, "~OK",
                        BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP, 6, 6, 58, 14),
        TemplateControl(WC_BUTTON, kCopy, "Co~py", BS_PUSHBUTTON | WS_TABSTOP, 72, 6, 58, 14),
        TemplateControl(WC_BUTTON, kDisabled, "Disabled", BS_PUSHBUTTON | WS_DISABLED, 138, 6, 58,
                        14),
        TemplateControl(WC_BUTTON, DID_CANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 204, 6, 58,
                        14),
    };
    return dialog;
}

// Serves the list box and the combination box alike, as both take LM_INSERTITEM. LIT_END keeps the
// items in the order of the calls.
void Insert(HWND hwnd, PCSZ text) {
    WinSendMsg(hwnd, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
               const_cast<char*>(text));
}

}  // namespace

void RegisterDemoDialog() {
    RegisterDialogTemplate(0, kDemoDialog, DemoTemplate());
}

MRESULT DemoDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG: {
            const HWND list = WinWindowFromID(hwnd, kList);
            // Both controls get the same items, at indexes 0 to 3.
            for (PCSZ item : {"Normal (Z)", "Student's t", "Chi-square", "Fisher's F"}) {
                Insert(list, item);
                Insert(WinWindowFromID(hwnd, kCombo), item);
            }
            // Index 1 is "Student's t".
            WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
            WinSendMsg(WinWindowFromID(hwnd, kChecked), BM_SETCHECK, MPFROMSHORT(1), nullptr);
            // State 2 is the third, indeterminate one; the plain check box and the radio button
            // around it use 1 for checked.
            WinSendMsg(WinWindowFromID(hwnd, kThreeState), BM_SETCHECK, MPFROMSHORT(2), nullptr);
            WinSendMsg(WinWindowFromID(hwnd, kRadioOne), BM_SETCHECK, MPFROMSHORT(1), nullptr);
            // Starts at position 3 in a range from 0 to 10.
            WinSendMsg(WinWindowFromID(hwnd, kScroll), SBM_SETSCROLLBAR, MPFROMSHORT(3),
                       MPFROM2SHORT(0, 10));
            WinSetWindowText(WinWindowFromID(hwnd, kCombo), "Chi-square");
            // The frame's icon shows in the system menu and names the window on the desktop.
            WinSendMsg(hwnd, WM_SETICON,
                       MPFROMLONG(WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONINFORMATION, FALSE)),
                       nullptr);
            // A zero result tells the dialog manager that the focus was not set here, so it goes
            // to the first tab stop.
            return nullptr;
        }
        case WM_COMMAND:
            // OK and Cancel are not handled here; they break out to WinDefDlgProc, which dismisses
            // the dialog with the button's id.
            if (SHORT1FROMMP(mp1) == kCopy) {
                // Holds 63 characters and the terminating zero, so a longer name is cut. An empty
                // name clears the read-only field and leaves "Copied: " in the echo line.
                char name[64] = {};
                WinQueryWindowText(WinWindowFromID(hwnd, kName), sizeof name, name);
                // The read-only style stops typing, not text set by the program.
                WinSetWindowText(WinWindowFromID(hwnd, kReadOnly), name);
                WinSetWindowText(WinWindowFromID(hwnd, kEcho),
                                 (std::string("Copied: ") + name).c_str());
                return nullptr;
            }
            break;
        case WM_HSCROLL: {
            const HWND bar = WinWindowFromID(hwnd, kScroll);
            // The bar does not move itself on a request, so the new position is worked out from
            // the current one and sent back to it.
            const SHORT pos = SHORT1FROMMR(WinSendMsg(bar, SBM_QUERYPOS, nullptr, nullptr));
            const USHORT command = SHORT2FROMMP(mp2);
            // Commands not listed below, such as the end of scrolling, keep this value and set the
            // same position again.
            SHORT next = pos;
            if (command == SB_LINERIGHT || command == SB_PAGERIGHT) {
                // A line step moves by 1 and a page step by 3: from 3, line right gives 4 and page
                // right gives 6.
                next = static_cast<SHORT>(pos + (command == SB_LINERIGHT ? 1 : 3));
            } else if (command == SB_LINELEFT || command == SB_PAGELEFT) {
                next = static_cast<SHORT>(pos - (command == SB_LINELEFT ? 1 : 3));
            } else if (command == SB_SLIDERPOSITION || command == SB_SLIDERTRACK) {
                // For the slider, the low half of mp2 carries the position itself. Handling the
                // tracking command as well lets the bar follow the drag before the button is
                // released.
                next = SHORT1FROMMP(mp2);
            }
            WinSendMsg(bar, SBM_SETPOS, MPFROMSHORT(static_cast<USHORT>(next)), nullptr);
            return nullptr;
        }
        default:
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Registers first because loading looks the template up by id. The dialog is only loaded here, not
// run: the caller receives the window and has to process and destroy it.
HWND LoadDemoDialog() {
    RegisterDemoDialog();
    return WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, DemoDialogProc, 0, kDemoDialog, nullptr);
}

}  // namespace pevrold::platform::demo
