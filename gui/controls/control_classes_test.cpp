/*
 * Checks the control classes and the frame procedure from outside: windows are created or loaded,
 * sent messages, and asked what they and the standard controls under them now hold. Most tests
 * begin with LoadFrame, whose frame and client serve as parent and owner for windows made by hand;
 * the template tests register their own templates and load them instead. Cases sit in tables, and
 * a loop runs them in order, so in some tables a row starts from what earlier rows left behind.
 * Colour defaults appear only after Pump has run the message queue, and the help instance reports
 * through a global that is cleared before each case.
 */
#include "gui/controls/control_classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "gui/app/application.h"
#include "gui/app/framework.h"
#include "gui/app/window_descriptor.h"
#include "tests/support/test_dialogs.h"
#include "text/gui_string.h"

namespace pevrold::gui::testing {
namespace {

using GuiControlClasses = GuiTest;

// Presentation parameters for WinCreateWindow: colours by identifier.
std::vector<ULONG> Colours(std::initializer_list<std::pair<ULONG, ULONG>> colours) {
    // The block opens with the byte count of what follows, not counting itself, and each colour
    // adds three ULONGs: identifier, size of the value, value. One colour gives 12, id, 4, rgb;
    // two colours give a count of 24.
    std::vector<ULONG> block{static_cast<ULONG>(colours.size() * 3 * sizeof(ULONG))};
    for (const auto& [id, rgb] : colours) {
        block.insert(block.end(), {id, ULONG{sizeof rgb}, rgb});
    }
    return block;
}

// Queries through the application's anchor block, so the application must be initialised before
// this is called.
CLASSINFO ClassInfo(PCSZ cls) {
    CLASSINFO info{};
    WinQueryClassInfo(GetApplication().hab, cls, &info);
    return info;
}

// Compares registered class data only, so no window is created. The framework's classes must be
// registered already when the body runs.
TEST_F(GuiControlClasses, EachClassExtendsItsStandardClass) {
    struct {
        PCSZ cls;
        PCSZ standard;
        PFNWP proc;
    } const cases[] = {
        {GUISTATIC, WC_STATIC, GuiStaticWndProc},
        {GUISCROLLBAR, WC_SCROLLBAR, GuiScrollBarWndProc},
        {GUIMLE, WC_MLE, GuiMleWndProc},
        {GUILISTBOX, WC_LISTBOX, GuiListBoxWndProc},
        {GUIENTRYFIELD, WC_ENTRYFIELD, GuiEntryFieldWndProc},
        {GUICOMBOBOX, WC_COMBOBOX, GuiComboBoxWndProc},
        {GUIBUTTON, WC_BUTTON, GuiButtonWndProc},
    };
    for (const auto& c : cases) {
        const CLASSINFO standard = ClassInfo(c.standard);
        const CLASSINFO info = ClassInfo(c.cls);
        // Guards the next check: if the standard class did not carry CS_PUBLIC, masking the bit
        // out would prove nothing about the subclass.
        ASSERT_NE(standard.flClassStyle & CS_PUBLIC, 0u) << c.cls;
        EXPECT_EQ(info.flClassStyle, standard.flClassStyle & ~CS_PUBLIC) << c.cls;
        // The framework's window words come on top of those the standard procedure uses, so the
        // size is relative to the standard class and not a fixed number.
        EXPECT_EQ(info.cbWindowData, standard.cbWindowData + 16) << c.cls;
        EXPECT_EQ(info.pfnWindowProc, c.proc) << c.cls;
    }
}

// The windows are made directly with WinCreateWindow, not loaded through a record, so the type
// name has to come from the class and the style bits.
TEST_F(GuiControlClasses, WindowsDescribeThemselvesWithATypeNameFromTheirStyle) {
    ASSERT_TRUE(LoadFrame());
    struct {
        PCSZ cls;
        ULONG style;
        const char* type;
    } const cases[] = {
        {GUIBUTTON, BS_PUSHBUTTON, "Push Button"},
        {GUIBUTTON, BS_PUSHBUTTON | BS_DEFAULT, "Push Button"},
        {GUIBUTTON, BS_CHECKBOX, "Checkbox"},
        {GUIBUTTON, BS_AUTOCHECKBOX, "Checkbox"},
        {GUIBUTTON, BS_RADIOBUTTON, "Radio Button"},
        {GUIBUTTON, BS_AUTORADIOBUTTON, "Radio Button"},
        {GUIBUTTON, BS_3STATE, "3-State Checkbox"},
        {GUIBUTTON, BS_AUTO3STATE, "3-State Checkbox"},
        {GUIBUTTON, BS_USERBUTTON, "User Button"},
        {GUISTATIC, 0, "asked"},
        {GUISTATIC, SS_TEXT, "Static Text"},
        {GUISTATIC, SS_GROUPBOX, "Group Box"},
        {GUISTATIC, SS_ICON, "Icon"},
        {GUISTATIC, SS_BITMAP, "Bitmap"},
        {GUISTATIC, SS_FGNDRECT, "Rectangle"},
        {GUISTATIC, SS_HALFTONERECT, "Rectangle"},
        {GUISTATIC, SS_BKGNDFRAME, "Rectangle"},
        {GUISTATIC, SS_SYSICON, "System Icon"},
        {GUISTATIC, 12, "asked"},
        {GUISTATIC, 15, "asked"},
        {GUISCROLLBAR, SBS_VERT, "Vert. Scrollbar"},
        {GUISCROLLBAR, SBS_HORZ, "Horz. Scrollbar"},
        {GUIMLE, MLS_BORDER, "Multi-Line Entry"},
        {GUILISTBOX, 0, "Listbox"},
        {GUIENTRYFIELD, ES_MARGIN, "Entry Field"},
        {GUICOMBOBOX, CBS_DROPDOWN, "Combobox"},
    };
    for (const auto& c : cases) {
        // Client, position and identifier are the same for every case; only class and style vary,
        // so a differing type name can only come from these two.
        const HWND hwnd = WinCreateWindow(frame_.hwndClient, c.cls, "", c.style, 1, 2, 30, 10,
                                          frame_.hwndClient, HWND_TOP, 321, nullptr, nullptr);
        ASSERT_NE(hwnd, 0u) << c.cls << " " << c.style;
        GuiWindow record;
        // Marks the record before asking. Static kinds without a name of their own (0, 12 and 15
        // in the table) leave the field alone, so "asked" reads back; the module 7 set below must
        // survive for every class.
        std::strcpy(record.szType, "asked");
        record.hmod = 7;
        // The record travels in the second parameter and is filled in place; the reply itself is
        // null even though the request was answered.
        EXPECT_EQ(WinSendMsg(hwnd, WM_GUIGETWINDOW, nullptr, &record), nullptr);
        EXPECT_STREQ(record.szType, c.type) << c.cls << " " << c.style;
        EXPECT_EQ(record.lId, 321);
        EXPECT_EQ(record.hwnd, hwnd);
        // A control has no separate client window, so it reports itself as its own client.
        EXPECT_EQ(record.hwndClient, hwnd);
        EXPECT_EQ(record.hwndParent, frame_.hwndClient);
        EXPECT_EQ(record.pfnWndProc, ClassInfo(c.cls).pfnWindowProc) << c.cls;
        EXPECT_EQ(record.hmod, 7u);
        WinDestroyWindow(hwnd);
    }
}

// Each row acts on a control of the frame, in order: a set when `set` is given, then a get.
TEST_F(GuiControlClasses, ClassPropertiesSetAndRead) {
    // The sends below put the controls in a known state through standard messages, so the first
    // reads in the table test the properties and not an earlier property set.
    ASSERT_TRUE(LoadFrame());
    auto send = [&](ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2) {
        return WinSendMsg(FrameChild(id), msg, mp1, mp2);
    };
    // The limit is raised before the text is set, so that "hello world" cannot be cut. The
    // selection from 1 to 4 is what the first two reads of kName expect.
    send(kName, EM_SETTEXTLIMIT, MPFROMSHORT(64), nullptr);
    WinSetWindowText(FrameChild(kName), "hello world");
    send(kName, EM_SETSEL, MPFROM2SHORT(1, 4), nullptr);
    // Slider at 40 in a range of 0 to 100: GUIP_VALUE reads the low end, GUIP_VALUE2 the high end
    // and GUIP_VALUE3 the slider.
    send(kHorizontal, SBM_SETSCROLLBAR, MPFROMSHORT(40), MPFROM2SHORT(0, 100));
    // Three items in both list and combo box give the count of 3 that GUIP_VALUE reads. Nothing is
    // selected, hence the -1 from GUIP_VALUE2.
    for (ULONG id : {kList, kCombo}) {
        for (const char* text : {"alpha", "beta", "gamma"}) {
            send(id, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
                 const_cast<char*>(text));
        }
    }
    WinSetWindowText(FrameChild(kNotes), "first\nsecond");

    constexpr bool kGet = false;
    constexpr bool kSet = true;
    // Moving a row changes what later ones read. For kNotes the selection starts at 0; setting the
    // cursor to 8 gives 0 to 8, setting the anchor to 3 gives 3 to 8, and setting the cursor to 1
    // leaves anchor 3 and cursor 1. Reads give the lower and upper ends, so GUIP_VALUE3 then
    // answers 3 and GUIP_VALUE2 answers 1.
    struct {
        ULONG id;
        ULONG property;
        bool setFirst;
        SHORT value;     // set, when setFirst
        SHORT readBack;  // then read
    } const rows[] = {
        {kRadioOne, GUIP_VALUE, kGet, 0, 0},  // never clicked
        {kRadioOne, GUIP_VALUE, kSet, 1, 1},
        {kCheckOne, GUIP_VALUE, kSet, 1, 1},
        {kCheckOne, GUIP_VALUE, kSet, 0, 0},
        {kThreeState, GUIP_VALUE, kSet, 2, 2},
        {kOk, GUIP_VALUE3, kGet, 0, 1},  // BS_DEFAULT
        {kApply, GUIP_VALUE3, kGet, 0, 0},
        {kApply, GUIP_VALUE3, kSet, 1, 1},
        {kOk, GUIP_VALUE3, kSet, 0, 0},
        {kName, GUIP_VALUE2, kGet, 0, 1},  // the selection's start
        {kName, GUIP_VALUE3, kGet, 0, 4},  // and end
        {kName, GUIP_VALUE2, kSet, 2, 2},
        {kName, GUIP_VALUE3, kGet, 0, 4},  // the end stays
        {kName, GUIP_VALUE3, kSet, 7, 7},
        {kName, GUIP_VALUE2, kGet, 0, 2},  // the start stays
        {kName, GUIP_VALUE, kSet, 30, 0},  // the limit is set, and not answered
        {kHorizontal, GUIP_VALUE, kGet, 0, 0},
        {kHorizontal, GUIP_VALUE, kSet, 5, 5},
        {kHorizontal, GUIP_VALUE2, kGet, 0, 100},
        {kHorizontal, GUIP_VALUE3, kGet, 0, 40},
        {kHorizontal, GUIP_VALUE2, kSet, 50, 50},
        {kHorizontal, GUIP_VALUE, kGet, 0, 5},
        {kHorizontal, GUIP_VALUE3, kSet, 20, 20},
        {kHorizontal, GUIP_VALUE2, kGet, 0, 50},
        {kList, GUIP_VALUE, kGet, 0, 3},
        {kList, GUIP_VALUE2, kGet, 0, -1},  // nothing selected
        {kList, GUIP_VALUE3, kSet, 2, 2},
        {kList, GUIP_VALUE, kSet, 9, 3},  // counts cannot be set
        {kList, GUIP_VALUE2, kSet, 1, -1},
        {kCombo, GUIP_VALUE, kGet, 0, 3},
        {kCombo, GUIP_VALUE2, kGet, 0, -1},
        {kCombo, GUIP_VALUE3, kSet, 1, 1},
        {kNotes, GUIP_VALUE, kSet, 100, 100},
        {kNotes, GUIP_VALUE3, kSet, 8, 8},  // the cursor, from the selection's start
        {kNotes, GUIP_VALUE2, kGet, 0, 0},
        {kNotes, GUIP_VALUE2, kSet, 3, 3},  // the anchor, to the selection's end
        {kNotes, GUIP_VALUE3, kGet, 0, 8},
        {kNotes, GUIP_VALUE3, kSet, 1, 3},  // a cursor before the anchor: min and max swap
        {kNotes, GUIP_VALUE2, kGet, 0, 1},
        {kLabel, GUIP_VALUE, kSet, 5, 0},
        {kLabel, GUIP_VALUE2, kGet, 0, 0},
    };
    for (const auto& row : rows) {
        // A new GuiControl is bound for each row, so whatever carries over from one row to the
        // next is held by the window and not by the record. The type given is "any", a name none
        // of the classes reports.
        GuiControl control;
        BindChild(&frame_, &control, static_cast<LONG>(row.id), "any");
        if (row.setFirst) {
            control.SetProperty(row.property, row.value);
        }
        // The read happens in every row, set or not. For properties that cannot be set, readBack
        // is therefore the unchanged value, or 0 where the control has no such property.
        EXPECT_EQ(control.GetProperty(row.property), row.readBack)
            << "control " << row.id << " property " << row.property << " value " << row.value;
    }
    // What the rows set, as the standard controls hold it.
    EXPECT_EQ(SHORT1FROMMR(send(kRadioTwo, BM_QUERYCHECK, 0, 0)), 0);
    // For a button GUIP_VALUE3 is the default-button style bit, so setting it must show in the
    // window's style.
    EXPECT_EQ(WinQueryWindowULong(FrameChild(kApply), QWL_STYLE) & BS_DEFAULT, BS_DEFAULT);
    // The reply packs the low end in the lower 16 bits and the high end in the upper. The rows set
    // 5 and then 50, each leaving the other end alone.
    EXPECT_EQ(LONGFROMMR(send(kHorizontal, SBM_QUERYRANGE, 0, 0)), (50u << 16) | 5u);
    // GUIP_VALUE3 of a list is the index of its top visible item. The later attempts to set the
    // count and the selection must not have scrolled it.
    EXPECT_EQ(SHORT1FROMMR(send(kList, LM_QUERYTOPINDEX, 0, 0)), 2);
    EXPECT_EQ(LONGFROMMR(send(kNotes, MLM_QUERYTEXTLIMIT, 0, 0)), 100u);
    GuiControl name;
    BindChild(&frame_, &name, kName, "Entry Field");
    // The entry field's limit reads back as 0, so it is shown by its effect: of 40 characters set,
    // the 30 allowed by the row for kName remain.
    name.SetText(GUIP_TEXT, GuiString(std::string(40, 'x').c_str()));
    EXPECT_EQ(name.GetText(GUIP_TEXT), GuiString(std::string(30, 'x').c_str()));
    // Setting or reading a property a control does not support, as the kLabel rows do, must pass
    // quietly and not raise a message box.
    EXPECT_TRUE(display_.MessageBoxes().empty());
}

// Null and empty strings are told apart here: a list answers null for no selection and also for an
// empty item, while a multi-line field without text answers an empty string that is not null.
TEST_F(GuiControlClasses, TextsOfListsAndMultiLineFields) {
    ASSERT_TRUE(LoadFrame());
    GuiControl list;
    GuiControl combo;
    GuiControl notes;
    BindChild(&frame_, &list, kList, "Listbox");
    BindChild(&frame_, &combo, kCombo, "Combobox");
    BindChild(&frame_, &notes, kNotes, "Multi-Line Entry");
    for (const char* text : {"alpha", "beta", "gamma"}) {
        list.InsertItem(LIT_END, GuiString(text));
    }
    EXPECT_TRUE(list.GetText(GUIP_TEXT).IsNull());  // nothing selected
    list.SelectItem(2, TRUE);
    EXPECT_EQ(list.GetText(GUIP_TEXT), GuiString("gamma"));
    // Inserting at index 0 moves the other items down one, so the empty item is selected by index
    // 0 and "gamma" now stands at 3.
    list.InsertItem(0, GuiString(""));
    list.SelectItem(0, TRUE);
    EXPECT_TRUE(list.GetText(GUIP_TEXT).IsNull());  // an empty item

    // The combo box has no items at this point, so the text can only be that of its entry part,
    // not of a selected item.
    combo.SetText(GUIP_TEXT, GuiString("typed"));
    EXPECT_EQ(combo.GetText(GUIP_TEXT), GuiString("typed"));

    notes.SetText(GUIP_TEXT, GuiString("one\ntwo\n"));
    // The line ends must come back as the single characters they were set as, including the one at
    // the end of the text.
    EXPECT_EQ(notes.GetText(GUIP_TEXT), GuiString("one\ntwo\n"));
    // Setting the text as a whole must leave nothing to undo, otherwise a user could bring back
    // the text from before the program's change.
    EXPECT_FALSE(WinSendMsg(notes.hwnd, MLM_QUERYUNDO, nullptr, nullptr));
    // A typed character gives the field something to undo. Without it the last check of this test
    // would hold even if clearing the text left the undo state alone.
    WinSendMsg(notes.hwnd, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT('x', 0));
    ASSERT_TRUE(WinSendMsg(notes.hwnd, MLM_QUERYUNDO, nullptr, nullptr));
    notes.SetText(GUIP_TEXT, GuiString());  // no text: empty, and nothing to undo
    const GuiString empty = notes.GetText(GUIP_TEXT);
    EXPECT_FALSE(empty.IsNull());
    EXPECT_EQ(empty, GuiString(""));
    EXPECT_FALSE(WinSendMsg(notes.hwnd, MLM_QUERYUNDO, nullptr, nullptr));
}

// The image a bitmap or icon button hands to the standard button, and its text.
struct ButtonLook {
    // A bitmap or a pointer handle, depending on the button's style; 0 when no image was loaded.
    // It still belongs to the button it was read from.
    LHANDLE image;
    std::string text;
};
// Asks the button for its control data with WM_QUERYWINDOWPARAMS and takes the image handle from
// it. The data starts zeroed, so a button that fills in nothing reads as having no image. The text
// buffer holds 15 characters and a terminator, enough for the short "#..." texts used here.
ButtonLook LookOf(HWND button) {
    BTNCDATA data{};
    WNDPARAMS params{};
    params.fsStatus = WPM_CTLDATA;
    params.cbCtlData = sizeof data;
    params.pCtlData = &data;
    WinSendMsg(button, WM_QUERYWINDOWPARAMS, &params, nullptr);
    char text[16] = {};
    WinQueryWindowText(button, sizeof text, text);
    return ButtonLook{data.hImage, text};
}

// The button's text names the image as "#" and a decimal number, and the module to load from is
// asked of the owner, which the table varies while the parent stays the same.
TEST_F(GuiControlClasses, ImageButtonsLoadFromTheirOwnersModule) {
    ASSERT_TRUE(LoadFrame());
    // An owner of the plain standard class, which knows none of the framework's messages. It must
    // outlive the buttons it owns, so it is destroyed after the loop.
    const HWND plain = WinCreateWindow(frame_.hwndClient, WC_STATIC, "", 0, 0, 0, 1, 1, 0, HWND_TOP,
                                       0, nullptr, nullptr);
    struct {
        const char* text;
        ULONG style;
        HWND owner;
        bool loads;
    } const cases[] = {
        {"#1000", BS_BITMAP, frame_.hwndClient, true},
        {"#4100", BS_ICON, frame_.hwndClient, true},
        {"# 1000", BS_BITMAP, frame_.hwndClient, true},  // leading space, as strtol reads it
        {"#1000", BS_BITMAP, plain, false},  // the owner does not answer: the program file
        {"#1001", BS_BITMAP, frame_.hwndClient, false},  // no such bitmap
        {"#0", BS_BITMAP, frame_.hwndClient, false},
        {"#x", BS_BITMAP, frame_.hwndClient, false},
        {"#1000", 0, frame_.hwndClient, false},  // a button without image
    };
    for (const auto& c : cases) {
        const HWND button =
            WinCreateWindow(frame_.hwndClient, GUIBUTTON, c.text, BS_PUSHBUTTON | c.style, 0, 0, 40,
                            20, c.owner, HWND_TOP, 600, nullptr, nullptr);
        ASSERT_NE(button, 0u);
        const ButtonLook look = LookOf(button);
        EXPECT_EQ(look.image != 0, c.loads) << c.text << " " << c.style;
        // Loading uses up the text: a button with an image has none left. When nothing loads, the
        // text stays as it was given, for example "#1001".
        EXPECT_EQ(look.text, c.loads ? "" : c.text) << c.text << " " << c.style;
        // A non-zero handle alone would not show which bitmap was loaded; the width of 4 ties it
        // to the expected one.
        if (c.loads && (c.style & BS_BITMAP)) {
            BITMAPINFOHEADER header{};
            GpiQueryBitmapParameters(look.image, &header);
            EXPECT_EQ(header.cx, 4u);
        }
        WinDestroyWindow(button);
        // The image the framework loaded went with the button: its handle names nothing now.
        if (c.loads) {
            // Deleting is used as a probe: it would succeed on a live handle, so a failure shows
            // that the button released its image. Pointers and bitmaps each need their own call.
            EXPECT_FALSE((c.style & BS_ICON) ? WinDestroyPointer(look.image)
                                             : GpiDeleteBitmap(look.image));
        }
    }
    WinDestroyWindow(plain);
}

// A button of a dialog template asks its owner, the dialog, for the module during its creation:
// the dialog's procedure is in place by then and answers with its record's module.
TEST_F(GuiControlClasses, AnImageButtonOfADialogTemplateLoadsFromTheDialogsModule) {
    using pevrold::platform::DialogItem;
    DialogItem dialog{.className = WC_FRAME,
                      .id = 4300,
                      .text = "",
                      .style = FS_DLGBORDER,
                      .x = 0,
                      .y = 0,
                      .cx = 100,
                      .cy = 50};
    dialog.children = {DialogItem{.className = GUIBUTTON,
                                  .id = 9,
                                  .text = "#1000",
                                  .style = BS_PUSHBUTTON | BS_BITMAP | WS_VISIBLE,
                                  .x = 0,
                                  .y = 0,
                                  .cx = 20,
                                  .cy = 10}};
    // The template is registered under kModule, the same module the record is defined with below;
    // the button has no other source for it.
    pevrold::platform::RegisterDialogTemplate(kModule, 4300, dialog);
    GuiWindow record;
    Define(&record, 4300, "Dialog", TestDialogProc, kModule);
    ASSERT_EQ(Load(&record, &GuiDesktop()), 1);
    // The record has the dialog's handle once Load has succeeded, and the button is then found by
    // its identifier 9 from the template.
    const ButtonLook look = LookOf(WinWindowFromID(record.hwnd, 9));
    EXPECT_NE(look.image, 0u);
    EXPECT_EQ(look.text, "");
    Destroy(&record);
    if (look.image != 0) {
        GpiDeleteBitmap(look.image);
    }
}

// In a "Frame" template the client's controls are made while their owner is the frame, which the
// framework subclasses only when the template is made: they load from the module of the template
// being loaded all the same.
TEST_F(GuiControlClasses, ImagesInAFrameTemplatesClientLoadFromTheTemplatesModule) {
    using pevrold::platform::DialogItem;
    using pevrold::platform::TemplateControl;
    // The frame's control data names module 0 and resource 0, so it gives the controls no hint of
    // where their images are. kModule comes only from the template's registration and the record.
    const FRAMECDATA data{sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_DLGBORDER, 0, 0};
    DialogItem frame{.className = WC_FRAME,
                     .id = 4400,
                     .text = "Images",
                     .style = FS_DLGBORDER,
                     .x = 0,
                     .y = 0,
                     .cx = 120,
                     .cy = 60};
    frame.controlData = pevrold::platform::ControlDataOf(data);
    // The two controls are children of the client, not of the frame, so they are created together
    // with the client while the frame is still being built.
    DialogItem client = TemplateControl(kClientClass, FID_CLIENT, "", 0, 0, 0, 0, 0);
    // The same bitmap 1000 is named in two ways: the button takes decimal digits, the static takes
    // two bytes, low first, 0xE8 + 0x03 * 256 = 1000.
    client.children = {
        TemplateControl(GUIBUTTON, 9, "#1000", BS_PUSHBUTTON | BS_BITMAP, 4, 4, 20, 10),
        TemplateControl(GUISTATIC, 10, "#\xE8\x03", SS_BITMAP, 40, 4, 20, 10),
    };
    frame.children = {client};
    pevrold::platform::RegisterDialogTemplate(kModule, 4400, frame);
    GuiWindow record;
    Define(&record, 4400, "Frame", nullptr, kModule);
    ASSERT_EQ(Load(&record, &GuiDesktop()), 1);
    // Looked up from the client, because WinWindowFromID searches direct children only and would
    // not find the button from the frame.
    const ButtonLook look = LookOf(WinWindowFromID(record.hwndClient, 9));
    EXPECT_NE(look.image, 0u);
    // A static is asked for its image with SM_QUERYHANDLE; LookOf serves buttons only, as it reads
    // button control data.
    const HBITMAP shown = static_cast<HBITMAP>(LONGFROMMR(
        WinSendMsg(WinWindowFromID(record.hwndClient, 10), SM_QUERYHANDLE, nullptr, nullptr)));
    EXPECT_NE(shown, 0u);
    Destroy(&record);
    for (HBITMAP hbm : {look.image, shown}) {
        if (hbm != 0) {
            GpiDeleteBitmap(hbm);
        }
    }
}

// A static's text holds its image identifier as raw bytes, not digits, so the cases differ in
// bytes and length.
TEST_F(GuiControlClasses, ImageStaticsLoadFromTheirOwnersModule) {
    ASSERT_TRUE(LoadFrame());
    struct {
        std::string text;  // the identifier in two bytes, low first, after one character
        ULONG kind;
        bool loads;
    } const cases[] = {
        {"#\xE8\x03", SS_BITMAP, true},   // 1000
        {"#\x04\x10", SS_ICON, true},     // 4100
        {"#\xE9\x03", SS_BITMAP, false},  // 1001: none
        {"#\xE8", SS_BITMAP, false},      // too short to hold an identifier
    };
    for (const auto& c : cases) {
        // The text is passed as a C string and ends at the first zero byte. The identifiers used
        // have none in either byte: 0x03E8 for 1000 and 0x1004 for 4100.
        const HWND hwnd =
            WinCreateWindow(frame_.hwndClient, GUISTATIC, c.text.c_str(), c.kind, 0, 0, 40, 20,
                            frame_.hwndClient, HWND_TOP, 601, nullptr, nullptr);
        ASSERT_NE(hwnd, 0u);
        const auto image = static_cast<LHANDLE>(LONGFROMMR(WinSendMsg(hwnd, SM_QUERYHANDLE, 0, 0)));
        EXPECT_EQ(image != 0, c.loads) << c.kind;
        // The kind bits must be the ones asked for once creation is over, whether or not an image
        // loaded. The type name checked below depends on them.
        EXPECT_EQ(WinQueryWindowULong(hwnd, QWL_STYLE) & SS_KINDMASK, c.kind);  // given back
        char text[8] = {};
        WinQueryWindowText(hwnd, sizeof text, text);
        // As with buttons, the text is gone after a successful load and stays byte for byte after
        // a failed one.
        EXPECT_EQ(std::string(text), c.loads ? "" : c.text);
        GuiWindow record;
        WinSendMsg(hwnd, WM_GUIGETWINDOW, nullptr, &record);
        EXPECT_STREQ(record.szType, c.kind == SS_ICON ? "Icon" : "Bitmap");
        WinDestroyWindow(hwnd);
        // The image is deleted here once the window is gone, with the call that fits its kind.
        if (c.loads) {
            c.kind == SS_ICON ? WinDestroyPointer(image) : GpiDeleteBitmap(image);
        }
    }
}

// A default is given only where no background applies, neither one of the window's own, as a
// colour or an index, nor one from a coloured parent. Entry fields get no default at all.
TEST_F(GuiControlClasses, StaticsAndButtonsTakeTheDialogBackgroundUnlessTheyHaveAColour) {
    ASSERT_TRUE(LoadFrame());
    const ULONG grey = 0x808080;
    // A plain static given a background serves as parent and owner for the two "in a coloured
    // window" cases.
    const HWND coloured = WinCreateWindow(frame_.hwndClient, WC_STATIC, "", 0, 0, 0, 100, 100,
                                          frame_.hwndClient, HWND_TOP, 700, nullptr, nullptr);
    WinSetPresParam(coloured, PP_BACKGROUNDCOLOR, sizeof grey, const_cast<ULONG*>(&grey));
    enum Own { kNoColour, kRgb, kIndex };
    struct {
        const char* what;
        PCSZ cls;
        HWND parent;
        Own own;
        std::optional<LONG> index;  // the background colour index afterwards, if any
    } const cases[] = {
        {"static", GUISTATIC, frame_.hwndClient, kNoColour, SYSCLR_DIALOGBACKGROUND},
        {"button", GUIBUTTON, frame_.hwndClient, kNoColour, SYSCLR_DIALOGBACKGROUND},
        {"entry field", GUIENTRYFIELD, frame_.hwndClient, kNoColour, std::nullopt},
        {"static with a colour", GUISTATIC, frame_.hwndClient, kRgb, std::nullopt},
        {"static with a colour index", GUISTATIC, frame_.hwndClient, kIndex, CLR_RED},
        {"button with a colour index", GUIBUTTON, frame_.hwndClient, kIndex, CLR_RED},
        {"static in a coloured window", GUISTATIC, coloured, kNoColour, std::nullopt},
        {"button in a coloured window", GUIBUTTON, coloured, kNoColour, std::nullopt},
    };
    // WinCreateWindow receives bare pointers into these two blocks, so they are built before the
    // loop and live through it.
    std::vector<ULONG> rgb = Colours({{PP_BACKGROUNDCOLOR, 0x112233}});
    std::vector<ULONG> index = Colours({{PP_BACKGROUNDCOLORINDEX, static_cast<ULONG>(CLR_RED)}});
    std::vector<HWND> windows;
    for (const auto& c : cases) {
        void* own = c.own == kRgb ? rgb.data() : c.own == kIndex ? index.data() : nullptr;
        windows.push_back(WinCreateWindow(c.parent, c.cls, "x", 0, 0, 0, 20, 10, c.parent, HWND_TOP,
                                          701, nullptr, own));
    }
    // Reads only what is set on the window itself. Without QPF_NOINHERIT a colour from an owner
    // would be reported as the window's own. A length of 0 means the parameter is not set, and
    // "static with a colour" therefore reads as having no index although it has an RGB value.
    auto indexOf = [&](HWND hwnd) -> std::optional<LONG> {
        LONG value = 0;
        if (WinQueryPresParam(hwnd, PP_BACKGROUNDCOLORINDEX, 0, nullptr, sizeof value, &value,
                              QPF_NOINHERIT) == 0) {
            return std::nullopt;
        }
        return value;
    };
    for (std::size_t i = 0; i < windows.size(); ++i) {
        // Windows created with an index are left out, as theirs is present from the start.
        if (cases[i].own != kIndex) {  // not before the queue is read
            EXPECT_EQ(indexOf(windows[i]), std::nullopt) << cases[i].what;
        }
    }
    // Runs the waiting messages, after which the defaults must be in place. All windows are
    // created before this, so one pass covers them.
    Pump();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(indexOf(windows[i]), cases[i].index) << cases[i].what;
    }
    // The template's statics and buttons too.
    EXPECT_EQ(indexOf(FrameChild(kLabel)), SYSCLR_DIALOGBACKGROUND);
    EXPECT_EQ(indexOf(FrameChild(kOk)), SYSCLR_DIALOGBACKGROUND);
    WinDestroyWindow(coloured);
    // The windows inside the coloured one were destroyed with their parent just above, so only the
    // client's children are left to destroy.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (cases[i].parent == frame_.hwndClient) {
            WinDestroyWindow(windows[i]);
        }
    }
}

TEST_F(GuiControlClasses, AMultiLineFieldTakesItsColoursFromItsParameters) {
    ASSERT_TRUE(LoadFrame());
    // The parameters give RGB values, while the field's colour messages work with colour indexes:
    // 0xFF0000 must arrive as CLR_RED for the text and 0x0000FF as CLR_BLUE for the background.
    std::vector<ULONG> colours =
        Colours({{PP_FOREGROUNDCOLOR, 0xFF0000}, {PP_BACKGROUNDCOLOR, 0x0000FF}});
    const HWND mle = WinCreateWindow(frame_.hwndClient, GUIMLE, "", 0, 0, 0, 50, 30,
                                     frame_.hwndClient, HWND_TOP, 702, nullptr, colours.data());
    ASSERT_NE(mle, 0u);
    EXPECT_EQ(static_cast<LONG>(LONGFROMMR(WinSendMsg(mle, MLM_QUERYTEXTCOLOR, 0, 0))), CLR_RED);
    EXPECT_EQ(static_cast<LONG>(LONGFROMMR(WinSendMsg(mle, MLM_QUERYBACKCOLOR, 0, 0))), CLR_BLUE);
    // The frame's own multi-line field serves as the counterpart: red must come from the
    // parameters and not be what every field shows.
    const LONG textColour =
        static_cast<LONG>(LONGFROMMR(WinSendMsg(FrameChild(kNotes), MLM_QUERYTEXTCOLOR, 0, 0)));
    EXPECT_NE(textColour, CLR_RED);  // none given: the field's own
    WinDestroyWindow(mle);
}

// A help instance that records what it is told.
std::vector<std::pair<HWND, HWND>> gActiveWindows;
// Stands in for the help manager's window. It notes both window handles of HM_SET_ACTIVE_WINDOW in
// a global, since a window procedure cannot reach the test's locals, and leaves other messages to
// the default procedure.
MRESULT HelpInstanceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == HM_SET_ACTIVE_WINDOW) {
        gActiveWindows.emplace_back(HWNDFROMMP(mp1), HWNDFROMMP(mp2));
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(GuiControlClasses, LoadedWindowsHandTheirActivationToTheHelpInstance) {
    ASSERT_TRUE(LoadFrame());
    ASSERT_TRUE(LoadDialog());
    GuiApplication& application = GetApplication();
    // Without a help instance, nothing to say.
    EXPECT_EQ(WinSendMsg(frame_.hwnd, WM_QUERYHELPINFO, 0, 0), nullptr);
    ::testing::internal::CaptureStdout();
    WinSendMsg(frame_.hwnd, WM_ACTIVATE, MPFROMSHORT(TRUE), 0);
    // Flushes what was printed during the capture, so that buffered text is not missing from the
    // comparison.
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    ASSERT_TRUE(WinRegisterClass(application.hab, "GuiTestHelp", HelpInstanceProc, 0, 0));
    // Created under HWND_OBJECT, so it receives messages without ever being on screen.
    const HWND help = WinCreateWindow(HWND_OBJECT, "GuiTestHelp", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0,
                                      nullptr, nullptr);
    application.hwndHelp = help;
    EXPECT_EQ(LONGFROMMR(WinSendMsg(frame_.hwnd, WM_QUERYHELPINFO, 0, 0)), help);
    DialogEvents().helpFileAnswer = 1;  // the dialog chooses its help file itself
    // Activation and an opening menu name the window twice, deactivation sends two null handles.
    // Only the frame's activation and menu print a line; the deactivation and the dialog, which
    // answers for itself, print nothing.
    struct {
        HWND hwnd;
        ULONG msg;
        USHORT mp1;
        std::pair<HWND, HWND> told;
        const char* written;
    } const cases[] = {
        {frame_.hwnd,
         WM_ACTIVATE,
         TRUE,
         {frame_.hwnd, frame_.hwnd},
         "activate sent 0 - pevrold.hlp\n"},
        {frame_.hwnd, WM_ACTIVATE, FALSE, {0, 0}, ""},
        {frame_.hwnd,
         WM_INITMENU,
         kMenuFile,
         {frame_.hwnd, frame_.hwnd},
         "menuinit sent 0 - pevrold.hlp\n"},
        {dialog_.hwnd, WM_ACTIVATE, TRUE, {dialog_.hwnd, dialog_.hwnd}, ""},
    };
    for (const auto& c : cases) {
        // Every case starts from a help file and table that are not the defaults, so a reset to
        // pevrold.hlp and table 0 can be told from no change.
        SetHelpFile("other.hlp", 3);
        gActiveWindows.clear();
        ::testing::internal::CaptureStdout();
        WinSendMsg(c.hwnd, c.msg, MPFROMSHORT(c.mp1), 0);
        std::fflush(stdout);
        const std::string written = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(written, c.written) << c.msg << " " << c.mp1;
        // Exactly one message is expected; the assertion also keeps the access to element 0 below
        // within bounds.
        ASSERT_EQ(gActiveWindows.size(), 1u) << c.msg << " " << c.mp1;
        EXPECT_EQ(gActiveWindows[0], c.told) << c.msg << " " << c.mp1;
        // Unless the window chose, the default help file from the program file is requested.
        const bool chosen = std::string(c.written).empty();
        // With no line written, "other.hlp" and table 3 must still be set, after the deactivation
        // as well as after the dialog's own choice.
        EXPECT_STREQ(application.szHelpFile, chosen ? "other.hlp" : "pevrold.hlp");
        EXPECT_EQ(application.hmodHelpTable, chosen ? 3u : 0u);
    }
    // Over the whole table the dialog is asked once, for its single activation; the frame's cases
    // must not reach it.
    EXPECT_EQ(DialogEvents().helpFileQuestions, 1);
    // Cleared before the window is destroyed, so that the application does not keep a handle to a
    // window that is gone.
    application.hwndHelp = 0;
    WinDestroyWindow(help);
}

TEST_F(GuiControlClasses, AFrameTellsItsClientWhenItIsShownOrHidden) {
    ASSERT_TRUE(LoadFrame());
    struct {
        ULONG fl;
        std::vector<USHORT> shows;
    } const cases[] = {
        {SWP_SHOW, {1}},
        {SWP_HIDE, {0}},
        {SWP_MOVE | SWP_SIZE, {}},
    };
    for (const auto& c : cases) {
        ClientEvents().shows.clear();
        // WM_WINDOWPOSCHANGED carries a pointer to two SWP structures, the new position and then
        // the old, so both exist even though only the first is filled in.
        SWP swp[2] = {};
        swp[0].fl = c.fl;
        swp[0].hwnd = frame_.hwnd;
        // Sent directly, without moving the frame, so the client's events come from the flags
        // alone: SWP_SHOW gives one 1, SWP_HIDE one 0, and a move with a size nothing.
        WinSendMsg(frame_.hwnd, WM_WINDOWPOSCHANGED, swp, nullptr);
        EXPECT_EQ(ClientEvents().shows, c.shows) << c.fl;
    }
}

}  // namespace
}  // namespace pevrold::gui::testing
