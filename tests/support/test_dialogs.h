// Test support: a frame with a client window holding one control of every framework class, with
// a menu, an accelerator table and an icon; a dialog with a few controls; and a fixture that
// starts the application on a headless display for each test. It serves the tests of both
// gui/app and gui/controls, and uses both.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/app/window_record.h"
#include "platform/display/headless.h"
#include "platform/pm.h"

namespace pevrold::gui::testing {

// All test resources live in a module of their own, so that loading from the program file
// (module 0) finds none of them.
inline constexpr HMODULE kModule = 0x51;
inline constexpr ULONG kFrameId = 4100;   // frame template, menu, accelerators, icon
inline constexpr ULONG kDialogId = 4200;  // dialog template
inline constexpr ULONG kBitmapId = 1000;  // a 4 by 2 bitmap
inline constexpr char kClientClass[] = "GuiTestClient";

// The frame's client holds these, in this order (also the keyboard order).
enum : ULONG {
    kLabel = 101,  // GUISTATIC "~Name:" with a mnemonic
    kName,         // GUIENTRYFIELD, the first tab stop
    kCheckOne,     // GUIBUTTON auto check box, starts a group
    kCheckTwo,     // GUIBUTTON auto check box
    kRadioOne,     // GUIBUTTON auto radio button, starts a group
    kRadioTwo,     // GUIBUTTON auto radio button
    kThreeState,   // GUIBUTTON auto 3-state box
    kList,         // GUILISTBOX
    kCombo,        // GUICOMBOBOX
    kVertical,     // GUISCROLLBAR, vertical
    kHorizontal,   // GUISCROLLBAR, horizontal
    kNotes,        // GUIMLE
    kGroup,        // GUISTATIC group box
    kApply,        // GUIBUTTON push button "~Apply"
    kOk,           // GUIBUTTON push button with BS_DEFAULT
};

// The frame's menu: two pull-downs, one of them with a submenu.
enum : USHORT {
    kMenuFile = 500,
    kMenuOpen,
    kMenuQuit,
    kMenuView = 510,
    kMenuGrid,    // starts checked
    kMenuZoom,    // a submenu
    kMenuZoomIn,  // inside the submenu, starts disabled
    kMenuZoomOut,
};
// The accelerator table: F5 gives kMenuOpen.
inline constexpr USHORT kAccelKey = VK_F5;

// What the client window and the dialog procedure saw.
struct WindowEvents {
    int loaded = 0;                // WM_GUIWINDOWLOADED
    HWND loadedRecordHwnd = 0;     // the record's window when WM_GUIWINDOWLOADED came
    std::vector<USHORT> commands;  // WM_COMMAND identifiers
    std::vector<USHORT> shows;     // WM_SHOW first parameters
    std::function<void(HWND, MPARAM)> onControl;  // run for each WM_CONTROL
    ULONG helpFileAnswer = 0;                     // the reply to WM_GUISELECTHELPFILE
    int helpFileQuestions = 0;
    std::optional<ULONG> quitAnswer;  // the reply to WM_GUIQUERYQUIT; none: GuiDefWindowProc's
};
WindowEvents& ClientEvents();
WindowEvents& DialogEvents();

// The client's and the dialog's procedures: they answer WM_GUIGETWINDOW with a copy of their
// record, hand WM_CHAR to HandleDialogKeys (the client) and end in GuiDefWindowProc.
MRESULT TestClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT TestDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// A framework application on a headless display: SetIdentity, Initialize, the seven control
// classes and the client class registered, the test resources registered. Records frame_ and
// dialog_ are defined (not loaded); windows still loaded at the end are destroyed.
class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Loads frame_ (or dialog_) with the desktop record as owner; false on failure.
    bool LoadFrame();
    bool LoadDialog();
    // A control of the frame's client, or of the dialog.
    HWND FrameChild(ULONG id) const;
    HWND DialogChild(ULONG id) const;

    // Answers the next n message boxes with Enter.
    void AnswerBoxes(int n);
    // The texts of the boxes shown so far.
    std::vector<std::string> BoxTexts() const;
    // Dispatches what is queued, without waiting for input.
    void Pump();

    pevrold::platform::HeadlessDisplay display_;
    GuiWindow frame_;
    GuiWindow dialog_;
};

// The runtime error box of an operation on a record or handle without a window.
inline constexpr char kNotCreatedBox[] =
    "ErrCode: 00000004\nSubCode: 00000000 \nCause: Window not created.";

}  // namespace pevrold::gui::testing
