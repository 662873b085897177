// A dialog holding every standard control, filled in completely through scripted keyboard and
// mouse input as a person would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/pm.h"

namespace {

using namespace pevrold::platform;

// Loads a dialog holding eleven controls from an in-memory template and fills it in through input
// scripted in advance. EveryControlProc prepares the list and scroll bar on WM_INITDLG and moves
// the scroll bar when it reports a step, while every message also goes on to the default
// procedure. The script plays inside WinProcessDlg, so its Tab presses must follow the order of
// the tab stops in the template. The results are read back from the controls after the dialog is
// dismissed and before it is destroyed.
enum : ULONG {
    kLabel = 100,
    kName,
    kRound,
    kOne,
    kTwo,
    kList,
    kCombo,
    kScroll,
    kNotes,
};

MRESULT EveryControlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        for (const char* item : {"alpha", "beta", "gamma"}) {
            // LIT_END appends, so alpha, beta and gamma get indexes 0, 1 and 2.
            WinSendMsg(WinWindowFromID(hwnd, kList), LM_INSERTITEM,
                       MPFROMSHORT(static_cast<USHORT>(LIT_END)), const_cast<char*>(item));
        }
        // Gives the Down key a known start: two presses later move the selection from 0 to 1 to 2.
        WinSendMsg(WinWindowFromID(hwnd, kList), LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
        WinSendMsg(WinWindowFromID(hwnd, kScroll), SBM_SETSCROLLBAR, MPFROMSHORT(0),
                   MPFROM2SHORT(0, 10));
    }
    // The scroll bar only reports the request, in the high half of mp2. The position changes here,
    // by one for each line step.
    if (msg == WM_HSCROLL && SHORT2FROMMP(mp2) == SB_LINERIGHT) {
        const HWND bar = WinWindowFromID(hwnd, kScroll);
        WinSendMsg(bar, SBM_SETPOS,
                   MPFROMSHORT(static_cast<USHORT>(
                       SHORT1FROMMR(WinSendMsg(bar, SBM_QUERYPOS, nullptr, nullptr)) + 1)),
                   nullptr);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

DialogItem EveryControl() {
    FRAMECDATA frame{sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 0, 0};
    ENTRYFDATA limit{sizeof(ENTRYFDATA), 8, 0, 0};
    DialogItem dialog{.className = WC_FRAME,
                      .id = 800,
                      .text = "Every control",
                      .style = FS_DLGBORDER,
                      .x = 20,
                      .y = 20,
                      .cx = 260,
                      .cy = 160};
    dialog.controlData = ControlDataOf(frame);
    // This order is also the Tab order. kTwo has no tab stop and is reached by an arrow key inside
    // the group that kOne opens; WS_GROUP on the list box closes that group.
    dialog.children = {
        TemplateControl(WC_STATIC, kLabel, "~Name:", SS_TEXT | DT_MNEMONIC, 4, 140, 30, 8),
        TemplateControl(WC_ENTRYFIELD, kName, "", ES_MARGIN | WS_TABSTOP, 40, 140, 60, 8),
        TemplateControl(WC_BUTTON, kRound, "~Round", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 4,
                        124, 50, 10),
        TemplateControl(WC_BUTTON, kOne, "One", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 4, 110,
                        40, 10),
        TemplateControl(WC_BUTTON, kTwo, "Two", BS_AUTORADIOBUTTON, 50, 110, 40, 10),
        TemplateControl(WC_LISTBOX, kList, "", WS_TABSTOP | WS_GROUP, 4, 60, 80, 40),
        TemplateControl(WC_COMBOBOX, kCombo, "", CBS_DROPDOWN | WS_TABSTOP, 100, 60, 80, 40),
        TemplateControl(WC_SCROLLBAR, kScroll, "", SBS_HORZ | WS_TABSTOP, 4, 44, 120, 8),
        TemplateControl(WC_MLE, kNotes, "", MLS_IGNORETAB | WS_TABSTOP, 130, 20, 100, 30),
        TemplateControl(WC_BUTTON, DID_OK, "~OK",
                        BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP, 4, 4, 40, 12),
        TemplateControl(WC_BUTTON, DID_CANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 50, 4, 40, 12),
    };
    // Index 1 is the kName field, so a control added before it would take over the eight-character
    // limit.
    dialog.children[1].controlData = ControlDataOf(limit);
    return dialog;
}

// Reads at most 63 characters and the terminating zero; longer text comes back cut.
std::string Text(HWND dialog, ULONG id) {
    char text[64] = {};
    WinQueryWindowText(WinWindowFromID(dialog, id), sizeof text, text);
    return text;
}

TEST(EveryControlDialog, FilledInByKeyboardAndMouse) {
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    HeadlessDisplay display;
    // WinLoadDlg finds the template by the same pair, module 0 and id 800, so registration has to
    // come first.
    RegisterDialogTemplate(0, 800, EveryControl());
    const HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, EveryControlProc, 0, 800, nullptr);
    ASSERT_NE(dialog, 0u);

    display.Type("Pevrold-Calculator");  // the first tab stop; the limit keeps eight characters
    display.Key(VK_TAB);                 // the check box
    display.Type(" ");
    display.Key(VK_TAB);   // the first radio button
    display.Key(VK_DOWN);  // the second, checked as the focus moves
    display.Key(VK_TAB);   // the list box
    display.Key(VK_DOWN);
    display.Key(VK_DOWN);
    display.Key(VK_TAB);  // the combination box's field
    display.Type("z");
    display.Key(VK_TAB);  // the scroll bar
    display.Key(VK_RIGHT);
    display.Key(VK_RIGHT);
    display.Key(VK_TAB);  // the multi-line field, which leaves Tab to the dialog
    display.Type("two words");
    // Runs in its turn in the script, once the typing before it has been played.
    display.Do([&] {
        // Button OK clicked with the mouse.
        const HWND ok = WinWindowFromID(dialog, DID_OK);
        SWP swp{};
        WinQueryWindowPos(ok, &swp);
        // The centre is measured from the button's own corner, so the mapping to the desktop
        // starts from the button and not from the dialog.
        POINTL centre{swp.cx / 2, swp.cy / 2};
        WinMapWindowPoints(ok, HWND_DESKTOP, &centre, 1);
        display.Click(centre.x, centre.y);
    });
    // Dismissing ends the loop but leaves the windows in place, which is why the controls can
    // still be queried below.
    EXPECT_EQ(WinProcessDlg(dialog), DID_OK);
    // Zero means that the click on OK ended the loop, not a posted quit.
    EXPECT_EQ(display.QuitsPosted(), 0);

    EXPECT_EQ(Text(dialog, kName), "Pevrold-");
    auto check = [&](ULONG id) {
        return SHORT1FROMMR(
            WinSendMsg(WinWindowFromID(dialog, id), BM_QUERYCHECK, nullptr, nullptr));
    };
    EXPECT_EQ(check(kRound), 1);
    EXPECT_EQ(check(kOne), 0);
    EXPECT_EQ(check(kTwo), 1);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(WinWindowFromID(dialog, kList), LM_QUERYSELECTION,
                                      MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)),
              2);
    EXPECT_EQ(Text(dialog, kCombo), "z");
    // Two line steps from position 0, within the range 0 to 10, give 2.
    EXPECT_EQ(
        SHORT1FROMMR(WinSendMsg(WinWindowFromID(dialog, kScroll), SBM_QUERYPOS, nullptr, nullptr)),
        2);
    EXPECT_EQ(Text(dialog, kNotes), "two words");

    WinDestroyWindow(dialog);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

}  // namespace
