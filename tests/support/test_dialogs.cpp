/*
 * Gives GUI tests a running application with one frame window, one dialog and the resources they
 * need. SetUp starts the framework, registers the control classes and templates, and ties the
 * fixture's two window records to this file's window procedures; a test then creates the windows
 * with LoadFrame or LoadDialog. The procedures share Handle, which answers framework questions
 * from the record and notes what arrives in ClientEvents or DialogEvents, where tests read it.
 * TearDown undoes this in reverse, with the windows destroyed while their records can still be
 * reached.
 */
#include "tests/support/test_dialogs.h"

#include <cstring>

#include "gui/app/application.h"
#include "gui/app/framework.h"
#include "gui/app/window_descriptor.h"
#include "gui/controls/control_classes.h"
#include "gui/controls/keyboard.h"
#include "platform/gpi/image_builder.h"

namespace pevrold::gui::testing {
namespace {

using pevrold::platform::ControlDataOf;
using pevrold::platform::DialogItem;
using pevrold::platform::MenuItemTemplate;
using pevrold::platform::MenuTemplate;
using pevrold::platform::TemplateControl;

// The records the client and the dialog procedure describe themselves with.
GuiWindow* gClientRecord = nullptr;
// Both pointers refer to members of the running fixture from SetUp to TearDown and are null
// otherwise, which Handle allows for.
GuiWindow* gDialogRecord = nullptr;

// The controls are children of the client window, not of the frame itself, which is why FrameChild
// searches below hwndClient. Presentation Manager measures y from the bottom, so the label at y
// 170 is near the top and the buttons at y 4 are at the bottom.
DialogItem FrameTemplate() {
    const FRAMECDATA data{sizeof(FRAMECDATA),
                          FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_DLGBORDER, 0, 0};
    DialogItem frame{.className = WC_FRAME,
                     .id = kFrameId,
                     .text = "Every framework class",
                     .style = FS_DLGBORDER,
                     .x = 20,
                     .y = 20,
                     .cx = 300,
                     .cy = 200};
    frame.controlData = ControlDataOf(data);
    // The client gets no position or size here because a frame arranges its FID_CLIENT child
    // itself.
    DialogItem client = TemplateControl(kClientClass, FID_CLIENT, "", 0, 0, 0, 0, 0);
    // The order matters for the keyboard: WS_GROUP starts a group that runs to the next control
    // with that style. "Second" carries neither WS_GROUP nor WS_TABSTOP, so it belongs to the
    // group begun by "First".
    client.children = {
        TemplateControl(GUISTATIC, kLabel, "~Name:", SS_TEXT | DT_MNEMONIC, 4, 170, 30, 8),
        TemplateControl(GUIENTRYFIELD, kName, "", ES_MARGIN | WS_TABSTOP, 40, 170, 80, 8),
        TemplateControl(GUIBUTTON, kCheckOne, "Check ~one", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP,
                        4, 150, 60, 10),
        TemplateControl(GUIBUTTON, kCheckTwo, "Check two", BS_AUTOCHECKBOX | WS_TABSTOP, 70, 150,
                        60, 10),
        TemplateControl(GUIBUTTON, kRadioOne, "First", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP,
                        4, 136, 50, 10),
        TemplateControl(GUIBUTTON, kRadioTwo, "Second", BS_AUTORADIOBUTTON, 70, 136, 50, 10),
        TemplateControl(GUIBUTTON, kThreeState, "Three", BS_AUTO3STATE | WS_TABSTOP | WS_GROUP, 4,
                        122, 60, 10),
        TemplateControl(GUILISTBOX, kList, "", WS_TABSTOP | WS_GROUP, 4, 70, 80, 40),
        TemplateControl(GUICOMBOBOX, kCombo, "", CBS_DROPDOWN | WS_TABSTOP, 90, 70, 80, 40),
        TemplateControl(GUISCROLLBAR, kVertical, "", SBS_VERT, 180, 70, 8, 40),
        TemplateControl(GUISCROLLBAR, kHorizontal, "", SBS_HORZ, 4, 56, 120, 8),
        TemplateControl(GUIMLE, kNotes, "", MLS_BORDER | WS_TABSTOP, 130, 24, 100, 30),
        TemplateControl(GUISTATIC, kGroup, "Group", SS_GROUPBOX, 196, 70, 90, 40),
        TemplateControl(GUIBUTTON, kApply, "~Apply", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 4, 4,
                        50, 14),
        TemplateControl(GUIBUTTON, kOk, "OK", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP, 60, 4, 50,
                        14),
    };
    frame.children = {client};
    return frame;
}

// Here the controls are direct children of the dialog, with no client window between. They reuse
// ids of the frame's controls, so an id identifies a control only together with its parent.
DialogItem DialogTemplate() {
    const FRAMECDATA data{sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 0, 0};
    DialogItem dialog{.className = WC_FRAME,
                      .id = kDialogId,
                      .text = "A dialog",
                      .style = FS_DLGBORDER,
                      .x = 60,
                      .y = 60,
                      .cx = 160,
                      .cy = 80};
    dialog.controlData = ControlDataOf(data);
    dialog.children = {
        TemplateControl(GUISTATIC, kLabel, "~Name:", SS_TEXT | DT_MNEMONIC, 4, 50, 30, 8),
        TemplateControl(GUIENTRYFIELD, kName, "", ES_MARGIN | WS_TABSTOP, 40, 50, 80, 8),
        TemplateControl(GUIBUTTON, kApply, "~Apply", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 4, 4,
                        50, 14),
        TemplateControl(GUIBUTTON, kOk, "OK", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP, 60, 4, 50,
                        14),
    };
    return dialog;
}

MenuTemplate FrameMenu() {
    MenuItemTemplate file{.text = "~File", .id = kMenuFile, .style = MIS_TEXT | MIS_SUBMENU};
    file.submenu = {{.text = "~Open", .id = kMenuOpen, .style = MIS_TEXT},
                    {.text = "~Quit", .id = kMenuQuit, .style = MIS_TEXT}};
    MenuItemTemplate zoom{.text = "~Zoom", .id = kMenuZoom, .style = MIS_TEXT | MIS_SUBMENU};
    // The Zoom submenu must be filled before it is listed under View, because the list takes a
    // copy. One item starts disabled and Grid starts checked, so those states can be tested as
    // well.
    zoom.submenu = {
        {.text = "Zoom ~in", .id = kMenuZoomIn, .style = MIS_TEXT, .attribute = MIA_DISABLED},
        {.text = "Zoom ~out", .id = kMenuZoomOut, .style = MIS_TEXT}};
    MenuItemTemplate view{.text = "~View", .id = kMenuView, .style = MIS_TEXT | MIS_SUBMENU};
    view.submenu = {{.text = "~Grid", .id = kMenuGrid, .style = MIS_TEXT, .attribute = MIA_CHECKED},
                    zoom};
    return MenuTemplate{{file, view}};
}

// A 4 by 2 bitmap of two colours, and an icon of 32 by 32 (mask only).
std::vector<BYTE> SmallBitmap() {
    pevrold::platform::gpi::ImageLayout picture;
    picture.cx = 4;
    picture.cy = 2;
    picture.bitCount = 1;
    picture.palette = {0x000000, 0xFFFFFF};
    // Each row is padded to 4 bytes, so two rows of four 1-bit pels take 8 bytes.
    picture.bits = {0x50, 0, 0, 0, 0xA0, 0, 0, 0};
    return pevrold::platform::gpi::ImageFile(picture);
}

std::vector<BYTE> MonochromeIcon() {
    pevrold::platform::gpi::ImageLayout picture;
    picture.type = 0x4349;  // "IC"
    picture.cx = 32;
    picture.cy = 64;  // the AND mask above the XOR mask
    picture.bitCount = 1;
    picture.palette = {0x000000, 0xFFFFFF};
    // A row of 32 one-bit pels takes 4 bytes, and the two masks together have 64 rows, 256 bytes
    // in all.
    picture.bits.assign(4 * 64, 0);
    return pevrold::platform::gpi::ImageFile(picture);
}

void RegisterResources() {
    using namespace pevrold::platform;
    // The frame's template, menu, accelerator table and pointer share one id, the same one SetUp
    // passes to Define, so a change of id must reach all of them.
    RegisterDialogTemplate(kModule, kFrameId, FrameTemplate());
    RegisterDialogTemplate(kModule, kDialogId, DialogTemplate());
    RegisterMenuResource(kModule, kFrameId, FrameMenu());
    // The accelerator key gives the same command id as the Open menu item.
    RegisterAccelTableResource(kModule, kFrameId, {{AF_VIRTUALKEY, kAccelKey, kMenuOpen}});
    RegisterPointerResource(kModule, kFrameId, MonochromeIcon());
    RegisterBitmapResource(kModule, kBitmapId, SmallBitmap());
}

// The common part of the two test procedures.
bool Handle(WindowEvents& events, const GuiWindow* record, ULONG msg, HWND hwnd, MPARAM mp1,
            MPARAM mp2, MRESULT& reply) {
    // True means that reply holds the answer; false passes the message on to the default
    // procedure.
    switch (msg) {
        case WM_GUIGETWINDOW:
            // The sender passes in mp2 the address that receives a copy of the record. Without a
            // record or an address nothing is copied, yet the message still counts as handled.
            if (record != nullptr && mp2 != nullptr) {
                *static_cast<GuiWindow*>(PVOIDFROMMP(mp2)) = *record;
            }
            reply = nullptr;
            return true;
        case WM_GUIWINDOWLOADED:
            ++events.loaded;
            // Keeps the handle as it stood when the message came, so a test can tell whether the
            // record was already filled in by then.
            events.loadedRecordHwnd = record != nullptr ? record->hwnd : 0;
            reply = nullptr;
            return true;
        case WM_COMMAND:
            // Commands stop here. WinDefDlgProc would otherwise dismiss the dialog on receiving
            // one.
            events.commands.push_back(SHORT1FROMMP(mp1));
            reply = nullptr;
            return true;
        case WM_CONTROL:
            if (events.onControl) {
                events.onControl(hwnd, mp1);
            }
            reply = nullptr;
            return true;
        case WM_SHOW:
            events.shows.push_back(SHORT1FROMMP(mp1));
            reply = nullptr;
            return true;
        case WM_GUISELECTHELPFILE:
            ++events.helpFileQuestions;
            reply = MRFROMLONG(events.helpFileAnswer);
            return true;
        case WM_GUIQUERYQUIT:
            // With no answer set by the test, the framework's default handling decides.
            if (!events.quitAnswer) {
                return false;
            }
            reply = MRFROMLONG(*events.quitAnswer);
            return true;
        default:
            return false;
    }
}

}  // namespace

// The object lives as long as the program and is reset by assignment, so references to it stay
// valid from one test to the next while its contents do not.
WindowEvents& ClientEvents() {
    static WindowEvents events;
    return events;
}

WindowEvents& DialogEvents() {
    static WindowEvents events;
    return events;
}

MRESULT TestClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT reply = nullptr;
    if (Handle(ClientEvents(), gClientRecord, msg, hwnd, mp1, mp2, reply)) {
        return reply;
    }
    // Only the client needs this step, since it falls back on WinDefWindowProc, which has no
    // dialog keyboard handling; WinDefDlgProc serves the dialog. Keys not used here go on to the
    // default.
    if (msg == WM_CHAR && HandleDialogKeys(hwnd, mp1, mp2)) {
        return MRFROMSHORT(TRUE);
    }
    return GuiDefWindowProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
}

MRESULT TestDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT reply = nullptr;
    if (Handle(DialogEvents(), gDialogRecord, msg, hwnd, mp1, mp2, reply)) {
        return reply;
    }
    return GuiDefWindowProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}

void GuiTest::SetUp() {
    SetIdentity("pevrold", "Pevrold");
    // This must come first because the class registrations below need the application's anchor
    // block. If one of them fails, the test body is skipped, but TearDown still runs.
    Initialize(GetApplication());
    const HAB hab = GetApplication().hab;
    ASSERT_TRUE(RegisterGuiButton(hab));
    ASSERT_TRUE(RegisterGuiEntryField(hab));
    ASSERT_TRUE(RegisterGuiStatic(hab));
    ASSERT_TRUE(RegisterGuiScrollBar(hab));
    ASSERT_TRUE(RegisterGuiMle(hab));
    ASSERT_TRUE(RegisterGuiListBox(hab));
    ASSERT_TRUE(RegisterGuiComboBox(hab));
    ASSERT_TRUE(WinRegisterClass(hab, kClientClass, TestClientProc, 0, 8));
    RegisterResources();
    ClientEvents() = WindowEvents{};
    DialogEvents() = WindowEvents{};
    // Set before any window is loaded, so that the procedures can already answer from the records
    // during creation.
    gClientRecord = &frame_;
    gDialogRecord = &dialog_;
    // The frame has no procedure of its own here; its client reaches TestClientProc through the
    // class registered above.
    Define(&frame_, kFrameId, "Frame", nullptr, kModule);
    Define(&dialog_, kDialogId, "Dialog", TestDialogProc, kModule);
}

void GuiTest::TearDown() {
    for (GuiWindow* record : {&dialog_, &frame_}) {
        // Skips a record that was never loaded and a window the test has already destroyed.
        if (record->hwnd != 0 && WinIsWindow(0, record->hwnd)) {
            Destroy(record);
        }
    }
    // Cleared only after the windows are gone, because destroying them still sends messages to the
    // procedures.
    gClientRecord = nullptr;
    gDialogRecord = nullptr;
    ClientEvents() = WindowEvents{};
    DialogEvents() = WindowEvents{};
    Terminate();
}

// Only a result of exactly 1 from Load counts as success.
bool GuiTest::LoadFrame() {
    return Load(&frame_, &GuiDesktop()) == 1;
}

bool GuiTest::LoadDialog() {
    return Load(&dialog_, &GuiDesktop()) == 1;
}

HWND GuiTest::FrameChild(ULONG id) const {
    return WinWindowFromID(frame_.hwndClient, id);
}

HWND GuiTest::DialogChild(ULONG id) const {
    return WinWindowFromID(dialog_.hwndClient, id);
}

// Supplies one Enter key for each of the n message boxes to be answered; zero or a negative n
// supplies none.
void GuiTest::AnswerBoxes(int n) {
    for (int i = 0; i < n; ++i) {
        display_.Key(VK_ENTER);
    }
}

// Returns copies in the order in which the display lists its boxes.
std::vector<std::string> GuiTest::BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : display_.MessageBoxes()) {
        texts.push_back(box.text);
    }
    return texts;
}

void GuiTest::Pump() {
    QMSG qmsg{};
    // WinPeekMsg does not wait, so this returns once the queue is empty. Messages posted during
    // dispatch are handled in the same call, and a WM_QUIT is removed like any other without
    // ending the loop.
    while (WinPeekMsg(GetApplication().hab, &qmsg, 0, 0, 0, PM_REMOVE)) {
        WinDispatchMsg(GetApplication().hab, &qmsg);
    }
}

}  // namespace pevrold::gui::testing
