/*
 * Checks the framework's window protocol on loaded frames, dialogs, controls and menus, and on
 * plain windows that know nothing of it. Tests either send messages to a window, so that its whole
 * chain of procedures answers, or call GuiFrameworkProc and GuiDefWindowProc directly with a
 * counting default procedure to see what is handed on. That counter is shared, so a test sets it
 * to 0 before it counts. A second fixture gives a dialog and a button different mouse pointers;
 * its tests compare the pointer shown after a mouse move and count the uses of each image.
 */
#include "gui/app/framework.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/app/application.h"
#include "gui/app/image.h"
#include "gui/app/window_descriptor.h"
#include "gui/controls/control_classes.h"
#include "tests/support/test_dialogs.h"
#include "text/gui_string.h"

namespace pevrold::gui::testing {
namespace {

// The framework's data area starts where the standard class's window words end, so the size of
// those words is the index a control has to report. The tests compute it from the running platform
// instead of fixing a number.
ULONG BaseWindowData(PCSZ standardClass) {
    CLASSINFO info{};
    WinQueryClassInfo(GetApplication().hab, standardClass, &info);
    return info.cbWindowData;
}

// A control of the standard class, not of the framework's: it ignores framework messages and has
// no data area. Later tests rely on its identifier 77 and its text. The parent is its owner too.
HWND PlainWindow(HWND parent) {
    return WinCreateWindow(parent, WC_STATIC, "plain", SS_TEXT, 0, 0, 20, 10, parent, HWND_TOP, 77,
                           nullptr, nullptr);
}

// A default procedure that counts its calls and answers with a mark.
int gDefaultCalls = 0;
// The mark 0xD0D0 differs from the replies the framework gives itself, so a test can tell from the
// reply alone that a message was handed on.
MRESULT CountingDefault(HWND, ULONG, MPARAM, MPARAM) {
    ++gDefaultCalls;
    return MRFROMLONG(0xD0D0);
}

using GuiFramework = GuiTest;

// Three kinds of reply are told apart: an index in the low word with 1 above it, 0x1FFFF for a
// framework window without an area, and 0 for a window outside the framework. QueryDataIndex turns
// them into the index, 0xFFFF and -1.
TEST_F(GuiFramework, DataIndexTellsFrameworkWindowsAndTheirDataArea) {
    ASSERT_TRUE(LoadFrame());
    ASSERT_TRUE(LoadDialog());
    const HWND plain = PlainWindow(frame_.hwndClient);
    const HWND stale = PlainWindow(frame_.hwndClient);
    // The handle is kept after the window is gone, to show that a stale handle counts as a window
    // outside the framework and not as index 0.
    WinDestroyWindow(stale);
    struct {
        const char* what;
        HWND hwnd;
        ULONG reply;  // to WM_GUIDATAINDEX
        LONG index;   // from QueryDataIndex
    } const cases[] = {
        {"button", FrameChild(kOk), 0x10000 | BaseWindowData(WC_BUTTON),
         LONG(BaseWindowData(WC_BUTTON))},
        {"entry field", FrameChild(kName), 0x10000 | BaseWindowData(WC_ENTRYFIELD),
         LONG(BaseWindowData(WC_ENTRYFIELD))},
        {"static", FrameChild(kLabel), 0x10000 | BaseWindowData(WC_STATIC),
         LONG(BaseWindowData(WC_STATIC))},
        {"list box", FrameChild(kList), 0x10000 | BaseWindowData(WC_LISTBOX),
         LONG(BaseWindowData(WC_LISTBOX))},
        {"combination box", FrameChild(kCombo), 0x10000 | BaseWindowData(WC_COMBOBOX),
         LONG(BaseWindowData(WC_COMBOBOX))},
        {"scroll bar", FrameChild(kVertical), 0x10000 | BaseWindowData(WC_SCROLLBAR),
         LONG(BaseWindowData(WC_SCROLLBAR))},
        {"multi-line field", FrameChild(kNotes), 0x10000 | BaseWindowData(WC_MLE),
         LONG(BaseWindowData(WC_MLE))},
        {"frame", frame_.hwnd, 0x1FFFF, 0xFFFF},
        {"client", frame_.hwndClient, 0x1FFFF, 0xFFFF},
        {"dialog", dialog_.hwnd, 0x1FFFF, 0xFFFF},
        {"menu bar", WinWindowFromID(frame_.hwnd, FID_MENU), 0x1FFFF, 0xFFFF},
        {"title bar", WinWindowFromID(frame_.hwnd, FID_TITLEBAR), 0, -1},
        {"standard static", plain, 0, -1},
        {"destroyed window", stale, 0, -1},
        {"no window", 0, 0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LONGFROMMR(WinSendMsg(c.hwnd, WM_GUIDATAINDEX, nullptr, nullptr)), c.reply)
            << c.what;
        EXPECT_EQ(QueryDataIndex(c.hwnd), c.index) << c.what;
    }
    // The platform's own windows are answered in the process, by GuiFrameworkProc.
    EXPECT_EQ(QueryDataIndex(GuiDesktop().hwnd), 0);
    EXPECT_EQ(QueryDataIndex(GuiObjectWindow().hwnd), 0);
    // The constant has to be recognized like the real desktop handle; sent as an ordinary message,
    // the question would not reach GuiFrameworkProc.
    EXPECT_EQ(QueryDataIndex(HWND_DESKTOP), 0);
    WinDestroyWindow(plain);
}

TEST_F(GuiFramework, ThePlatformsWindowsAnswerThroughTheFrameworkProcedure) {
    GuiWindow record;
    // Filled to its end, so that the comparison with Unknown passes only if the terminator is
    // written as well.
    std::strcpy(record.szType, "xxxxxxxxxxxxxxxxxxxx");
    GuiSendMsg(GuiDesktop().hwnd, WM_GUIGETWINDOW, nullptr, &record);
    EXPECT_STREQ(record.szType, "Unknown");
    EXPECT_EQ(record.hwnd, GuiDesktop().hwnd);
    EXPECT_EQ(record.pfnWndProc, nullptr);  // no default procedure
    // Properties of the desktop: its size is the screen's.
    EXPECT_EQ(GuiDesktop().GetProperty(GUIP_CX), 1024);
    // The desktop answers from GetProperty like other windows; only the default procedure is
    // missing. The sizes are those of the screen the tests run on.
    EXPECT_EQ(GuiDesktop().GetProperty(GUIP_CY), 768);
    // Nothing else: the default procedure of a window would answer WM_CLOSE with a quit.
    EXPECT_EQ(LONGFROMMR(GuiSendMsg(GuiObjectWindow().hwnd, WM_CLOSE, nullptr, nullptr)), 0u);
    // The queue is looked at without taking anything out: a quit message there would show that the
    // close request had reached a default procedure.
    QMSG quit{};
    EXPECT_FALSE(WinPeekMsg(GetApplication().hab, &quit, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

// The platform's windows have no window words to keep a pointer in: setting one keeps no copy of
// the image (before, the copy was made and lost, holding its image for ever).
TEST_F(GuiFramework, APointerSetOnThePlatformsWindowsIsNotKept) {
    // The use count of the shared image shows whether a copy was left behind. A copy raises it and
    // its deletion lowers it again, so an unchanged count after the failed store means that
    // nothing is held.
    GuiImage pointer = GuiImage::FromResource(ImageSystemPointer, SPTR_WAIT, 0);
    ASSERT_NE(pointer.Entry(), nullptr);
    const LONG uses = pointer.Entry()->cRef;
    for (HWND hwnd : {GuiDesktop().hwnd, GuiObjectWindow().hwnd}) {
        GuiSendMsg(hwnd, WM_GUISETPROPERTY, MPFROM2SHORT(0, GUIP_POINTER), &pointer);
        EXPECT_EQ(pointer.Entry()->cRef, uses) << hwnd;
        EXPECT_EQ(GuiSendMsg(hwnd, WM_GUIGETPROPERTY, MPFROM2SHORT(0, GUIP_POINTER), nullptr),
                  nullptr);
    }
}

// The place given to WinCreateWindow has to be in the data area as soon as the button exists,
// since OnCreate writes it during WM_CREATE. The pointer slot has to start as null, because
// OnDestroy deletes what it finds there.
TEST_F(GuiFramework, TheFrameworkProcedureStoresThePlaceAtCreation) {
    ASSERT_TRUE(LoadFrame());
    const HWND button = WinCreateWindow(frame_.hwndClient, GUIBUTTON, "b", BS_PUSHBUTTON, -3, 4, 50,
                                        20, frame_.hwndClient, HWND_TOP, 90, nullptr, nullptr);
    ASSERT_NE(button, 0u);
    const LONG area = QueryDataIndex(button);
    // Window words are unsigned: -3 is stored as 65533 and becomes -3 again only through the cast.
    EXPECT_EQ(static_cast<SHORT>(WinQueryWindowUShort(button, area + GUIDATA_X)), -3);
    EXPECT_EQ(WinQueryWindowUShort(button, area + GUIDATA_Y), 4);
    EXPECT_EQ(WinQueryWindowUShort(button, area + GUIDATA_CX), 50);
    EXPECT_EQ(WinQueryWindowUShort(button, area + GUIDATA_CY), 20);
    EXPECT_EQ(WinQueryWindowPtr(button, area + GUIDATA_POINTER), nullptr);
    WinDestroyWindow(button);
}

TEST_F(GuiFramework, TheFrameworkProcedureDescribesAWindowAsUnknown) {
    ASSERT_TRUE(LoadFrame());
    const HWND plain = PlainWindow(frame_.hwndClient);
    GuiWindow record;
    std::strcpy(record.szType, "ABCDEFGHIJKLMNOPQRST");
    record.hmod = 9;
    EXPECT_EQ(GuiFrameworkProc(CountingDefault, plain, WM_GUIGETWINDOW, nullptr, &record), nullptr);
    EXPECT_EQ(std::memcmp(record.szType, "Unknown\0IJKLMNOPQRST", 21), 0);
    EXPECT_EQ(record.lId, 77);
    EXPECT_EQ(record.hwnd, plain);
    EXPECT_EQ(record.hwndClient, plain);
    EXPECT_EQ(record.hwndParent, frame_.hwndClient);
    EXPECT_EQ(record.pfnWndProc, CountingDefault);
    EXPECT_EQ(record.hmod, 9u);
    WinDestroyWindow(plain);
}

// A property number without meaning is answered 0 and is not handed on; an unknown message is
// handed on once. The numbers 0, 8 and 9 lie outside or between the generic properties and end in
// GetProperty's default branch, while those from 15 up are stopped before it.
TEST_F(GuiFramework, TheFrameworkProcedureHandsOnWhatItDoesNotKnow) {
    ASSERT_TRUE(LoadFrame());
    const HWND plain = PlainWindow(frame_.hwndClient);
    struct {
        ULONG msg;
        ULONG property;
        bool passed;
    } const cases[] = {
        {WM_GUIGETPROPERTY, 0, false},  {WM_GUIGETPROPERTY, 8, false},
        {WM_GUIGETPROPERTY, 9, false},  {WM_GUIGETPROPERTY, 15, false},
        {WM_GUIGETPROPERTY, 17, false}, {WM_GUIGETPROPERTY, 18, false},
        {WM_GUIGETPROPERTY, 20, false}, {WM_GUISETPROPERTY, 15, false},
        {WM_GUISETPROPERTY, 19, false}, {WM_GUISETPROPERTY, 99, false},
        {WM_GUIPARENTRESIZED, 0, true}, {WM_GUIWINDOWLOADED, 0, true},
        {WM_GUITHREADENDED, 0, true},   {WM_COMMAND, 0, true},
    };
    for (const auto& c : cases) {
        // Set back for each case, so that the count below belongs to one message.
        gDefaultCalls = 0;
        const MRESULT reply =
            GuiFrameworkProc(CountingDefault, plain, c.msg, MPFROM2SHORT(77, c.property), nullptr);
        EXPECT_EQ(gDefaultCalls, c.passed ? 1 : 0) << c.msg << " " << c.property;
        EXPECT_EQ(LONGFROMMR(reply), c.passed ? 0xD0D0u : 0u) << c.msg << " " << c.property;
    }
    // Without a default procedure everything unknown is answered 0.
    EXPECT_EQ(GuiFrameworkProc(nullptr, plain, WM_COMMAND, nullptr, nullptr), nullptr);
    char text[8] = {};
    WinQueryWindowText(plain, sizeof text, text);
    EXPECT_STREQ(text, "plain");  // nothing above touched the window
    WinDestroyWindow(plain);
}

// Each property is set and read back through the control's record. GUIP_UPDATE is the exception:
// it can be set but always reads 0, so the value 1 comes back as 0. The identifier is changed
// last, because the window is found under 3210 from then on.
TEST_F(GuiFramework, PropertiesCommonToAllWindows) {
    ASSERT_TRUE(LoadFrame());
    WinShowWindow(frame_.hwnd, TRUE);  // a window shows only inside a visible one
    GuiControl name;
    BindChild(&frame_, &name, kName, "Entry Field");
    struct {
        ULONG property;
        SHORT value;
        SHORT readBack;
    } const cases[] = {
        {GUIP_X, -5, -5},     {GUIP_Y, 7, 7},       {GUIP_CX, 33, 33},     {GUIP_CY, 12, 12},
        {GUIP_VISIBLE, 0, 0}, {GUIP_VISIBLE, 1, 1}, {GUIP_ENABLED, 0, 0},  {GUIP_ENABLED, 1, 1},
        {GUIP_UPDATE, 0, 0},  {GUIP_UPDATE, 1, 0},  {GUIP_ID, 3210, 3210},
    };
    for (const auto& c : cases) {
        name.SetProperty(c.property, c.value);
        EXPECT_EQ(name.GetProperty(c.property), c.readBack) << c.property;
    }
    // Each coordinate moves alone.
    SWP end{};
    // The four coordinates were set one after another, so each has to survive the later ones;
    // SetPlace rereads the place before it replaces a single value.
    WinQueryWindowPos(name.hwnd, &end);
    EXPECT_EQ(end.x, -5);
    EXPECT_EQ(end.y, 7);
    EXPECT_EQ(end.cx, 33);
    EXPECT_EQ(end.cy, 12);
    EXPECT_EQ(WinWindowFromID(frame_.hwndClient, 3210), name.hwnd);
    // The reply carries 16 unsigned bits; the handle reads them back with their sign.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(name.hwnd, WM_GUIGETPROPERTY, MPFROM2SHORT(0, GUIP_X), 0)),
              65531u);
    // GetLong keeps the reply as it came: 65536 - 5 = 65531. GetProperty, used in the loop, gave
    // -5 for the same property.
    EXPECT_EQ(name.GetLong(GUIP_X), 65531u);

    name.SetText(GUIP_TEXT, GuiString("some text"));
    EXPECT_EQ(name.GetText(GUIP_TEXT), GuiString("some text"));
    name.SetText(GUIP_TEXT, GuiString());  // no text: the empty text
    const GuiString empty = name.GetText(GUIP_TEXT);
    EXPECT_FALSE(empty.IsNull());
    EXPECT_EQ(empty, GuiString(""));
    EXPECT_TRUE(display_.MessageBoxes().empty());
}

// Follows one button through changes of owner and parent. The property takes a record and not a
// handle, and SiblingOwner decides which window really becomes the owner.
TEST_F(GuiFramework, ParentAndOwnerAreDescribedAndMovedAsSiblings) {
    ASSERT_TRUE(LoadFrame());
    ASSERT_TRUE(LoadDialog());
    GuiControl apply;
    BindChild(&frame_, &apply, kApply, "Push Button");
    GuiWindow described;
    apply.SetLong(GUIP_PARENT, nullptr);  // nothing to move to
    EXPECT_EQ(WinQueryWindow(apply.hwnd, QW_PARENT), frame_.hwndClient);
    EXPECT_EQ(
        GuiSendMsg(apply.hwnd, WM_GUIGETPROPERTY, MPFROM2SHORT(kApply, GUIP_PARENT), &described),
        nullptr);
    EXPECT_STREQ(described.szType, "Frame");  // the client answers with its record
    EXPECT_EQ(described.lId, static_cast<LONG>(kFrameId));
    GuiWindow owner;
    GuiSendMsg(apply.hwnd, WM_GUIGETPROPERTY, MPFROM2SHORT(kApply, GUIP_OWNER), &owner);
    EXPECT_EQ(owner.hwnd, frame_.hwnd);

    // An owner moves up to the child of the parent that holds it.
    GuiControl ok;
    BindChild(&frame_, &ok, kOk, "Push Button");
    // Both buttons are children of the client, so the climb ends at once and the given owner is
    // taken as it is.
    apply.SetLong(GUIP_OWNER, &ok);
    EXPECT_EQ(WinQueryWindow(apply.hwnd, QW_OWNER), ok.hwnd);
    apply.SetLong(GUIP_OWNER, &frame_);  // its own parent: not a sibling, so the desktop
    EXPECT_EQ(WinQueryWindow(apply.hwnd, QW_OWNER), GuiDesktop().hwnd);

    // Into the dialog, on top of its children, owned by what holds the old owner there.
    apply.SetLong(GUIP_OWNER, &ok);
    // The old owner stays behind in the frame. Seen from the dialog, the climb from it goes over
    // client and frame to the desktop without meeting the dialog, so the desktop becomes the
    // owner.
    apply.SetLong(GUIP_PARENT, &dialog_);
    EXPECT_EQ(WinQueryWindow(apply.hwnd, QW_PARENT), dialog_.hwnd);
    EXPECT_EQ(WinQueryWindow(dialog_.hwnd, QW_TOP), apply.hwnd);
    EXPECT_EQ(WinQueryWindow(apply.hwnd, QW_OWNER), GuiDesktop().hwnd);
    GuiSendMsg(apply.hwnd, WM_GUIGETPROPERTY, MPFROM2SHORT(kApply, GUIP_PARENT), &described);
    EXPECT_STREQ(described.szType, "Dialog");
}

TEST_F(GuiFramework, AProgramWindowMovedIntoAnotherMakesItsNewSiblingsClipEachOther) {
    ASSERT_TRUE(LoadFrame());
    ASSERT_TRUE(LoadDialog());
    const HWND name = FrameChild(kName);
    // The style is set by hand so that the test can see it being cleared; without this the second
    // expectation in the loop could hold with nothing done.
    WinSetWindowULong(name, QWL_STYLE, WinQueryWindowULong(name, QWL_STYLE) | WS_PARENTCLIP);
    dialog_.SetLong(GUIP_PARENT, &frame_);
    EXPECT_EQ(WinQueryWindow(dialog_.hwnd, QW_PARENT), frame_.hwndClient);
    for (HWND child : {name, FrameChild(kOk), dialog_.hwnd}) {
        const ULONG style = WinQueryWindowULong(child, QWL_STYLE);
        EXPECT_NE(style & WS_CLIPSIBLINGS, 0u) << child;
        EXPECT_EQ(style & WS_PARENTCLIP, 0u) << child;
    }
    // Moved back to the desktop, nobody's style changes.
    WinSetWindowULong(name, QWL_STYLE, WinQueryWindowULong(name, QWL_STYLE) | WS_PARENTCLIP);
    // The style was set again just before. ClipSiblings skips the desktop's children, and the
    // former siblings in the frame are no longer its concern, so the style has to stay.
    dialog_.SetLong(GUIP_PARENT, &GuiDesktop());
    EXPECT_EQ(WinQueryWindow(dialog_.hwnd, QW_PARENT), GuiDesktop().hwnd);
    EXPECT_NE(WinQueryWindowULong(name, QWL_STYLE) & WS_PARENTCLIP, 0u);
}

TEST_F(GuiFramework, SiblingOwner) {
    ASSERT_TRUE(LoadFrame());
    ASSERT_TRUE(LoadDialog());
    const HWND client = frame_.hwndClient;
    const HWND group = FrameChild(kGroup);
    const HWND grandchild = PlainWindow(group);
    const HWND desktop = GuiDesktop().hwnd;
    const HWND orphan = PlainWindow(GuiObjectWindow().hwnd);  // outside the desktop's tree
    const HWND stale = PlainWindow(client);
    // A destroyed candidate has no parent to climb to, which ends the search like a window outside
    // the desktop's tree.
    WinDestroyWindow(stale);
    struct {
        const char* what;
        HWND parent;
        HWND candidate;
        HWND expected;
    } const cases[] = {
        {"a child", client, group, group},
        {"a grandchild", client, grandchild, group},
        {"the parent itself", client, client, desktop},
        {"the parent's parent", client, frame_.hwnd, desktop},
        {"another top-level window", client, dialog_.hwnd, desktop},
        {"none", client, 0, 0},
        {"the desktop", client, desktop, desktop},
        {"a top-level window under the desktop", desktop, dialog_.hwnd, dialog_.hwnd},
        {"a child under the desktop", desktop, grandchild, frame_.hwnd},
        {"a window outside the tree", client, orphan, desktop},
        {"the object window", client, GuiObjectWindow().hwnd, desktop},
        {"a destroyed window", client, stale, desktop},
    };
    // In the grandchild's case the climb from the plain window meets the group, whose parent is
    // the client, so the group is the answer. Under the desktop the same window climbs on to the
    // frame.
    for (const auto& c : cases) {
        EXPECT_EQ(SiblingOwner(c.parent, c.candidate), c.expected) << c.what;
    }
    // This window hangs under the object window, so it would not go away together with the frame.
    WinDestroyWindow(orphan);
}

// A frame and its client give the same record, whose hwnd is the frame. The table covers each
// branch: the platform's records, the way through the client, windows that answer themselves and
// one that does not answer.
TEST_F(GuiFramework, DescribeWindow) {
    ASSERT_TRUE(LoadFrame());
    ASSERT_TRUE(LoadDialog());
    const HWND plain = PlainWindow(frame_.hwndClient);
    struct {
        const char* what;
        HWND hwnd;
        const char* type;
        HWND described;
        PFNWP proc;
    } const cases[] = {
        {"the desktop", GuiDesktop().hwnd, "Desktop", GuiDesktop().hwnd, nullptr},
        {"HWND_DESKTOP", HWND_DESKTOP, "Desktop", GuiDesktop().hwnd, nullptr},
        {"the object window", GuiObjectWindow().hwnd, "Object", GuiObjectWindow().hwnd, nullptr},
        {"a frame, by its client", frame_.hwnd, "Frame", frame_.hwnd, nullptr},
        {"the client", frame_.hwndClient, "Frame", frame_.hwnd, nullptr},
        {"a dialog", dialog_.hwnd, "Dialog", dialog_.hwnd, TestDialogProc},
        {"an entry field", FrameChild(kName), "Entry Field", FrameChild(kName),
         GuiEntryFieldWndProc},
        {"the menu bar", WinWindowFromID(frame_.hwnd, FID_MENU), "Menu Bar",
         WinWindowFromID(frame_.hwnd, FID_MENU), MenuSubclassProc},
        {"a window outside the framework", plain, "asked", 0, nullptr},
    };
    for (const auto& c : cases) {
        GuiWindow record;
        // A marker that stays in place when nobody fills the record. The plain window shows this:
        // its type still reads asked and its handle is 0.
        std::strcpy(record.szType, "asked");
        DescribeWindow(&record, c.hwnd);
        EXPECT_STREQ(record.szType, c.type) << c.what;
        EXPECT_EQ(record.hwnd, c.described) << c.what;
        EXPECT_EQ(record.pfnWndProc, c.proc) << c.what;
    }
    // A window of another process is the empty foreign record.
    const ULONG pid = GetApplication().ulPid;
    // With a changed process number in the application's record, the control looks like another
    // process's window. The number is put back right after the call, before the expectations, so
    // that later lookups work again.
    GetApplication().ulPid = pid + 1;
    GuiWindow foreign;
    std::strcpy(foreign.szType, "asked");
    // Leftover values in the record have to disappear, since the foreign record is copied over the
    // whole of it.
    foreign.hwnd = 5;
    DescribeWindow(&foreign, FrameChild(kName));
    GetApplication().ulPid = pid;
    EXPECT_STREQ(foreign.szType, "");
    EXPECT_EQ(foreign.hwnd, 0u);
    DescribeWindow(nullptr, FrameChild(kName));  // nothing to fill
    WinDestroyWindow(plain);
}

// GuiDefWindowProc is called directly first, so that the counter shows which messages reach the
// default procedure: of the five, only WM_COMMAND does. WM_CREATE and WM_INITDLG stop in the
// framework.
TEST_F(GuiFramework, ProgramWindowsAnswerTheFrameworkMessages) {
    ASSERT_TRUE(LoadDialog());
    gDefaultCalls = 0;
    struct {
        ULONG msg;
        ULONG reply;
    } const cases[] = {
        {WM_CREATE, 0},
        {WM_INITDLG, 1},  // the framework gives the first focus itself
        {WM_GUIDATAINDEX, 0x1FFFF},
        {WM_GUIQUERYQUIT, 1},
        {WM_COMMAND, 0xD0D0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LONGFROMMR(GuiDefWindowProc(CountingDefault, dialog_.hwnd, c.msg, 0, 0)), c.reply)
            << c.msg;
    }
    EXPECT_EQ(gDefaultCalls, 1);
    // Sent to the program's windows through their procedures.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(dialog_.hwnd, WM_GUIQUERYQUIT, 0, 0)), 1u);
    ASSERT_TRUE(LoadFrame());
    EXPECT_EQ(LONGFROMMR(WinSendMsg(frame_.hwndClient, WM_GUIQUERYQUIT, 0, 0)), 1u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(frame_.hwnd, WM_GUIQUERYQUIT, 0, 0)), 1u);  // by the client
}

// Deactivation stores the window with the focus in the registry node and activation gives the
// focus back. The messages are sent by hand, and the focus is moved elsewhere in between so that a
// restored focus can be told from one that never left.
TEST_F(GuiFramework, AWindowRemembersItsFocusWhileInactive) {
    ASSERT_TRUE(LoadDialog());
    const HWND ok = DialogChild(kOk);
    const HWND name = DialogChild(kName);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, ok));
    WinSendMsg(dialog_.hwnd, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(dialog_.hwnd));
    ASSERT_NE(FindByRecord(&dialog_), nullptr);
    EXPECT_EQ(FindByRecord(&dialog_)->hwndFocus, ok);
    WinSetFocus(HWND_DESKTOP, name);
    WinSendMsg(dialog_.hwnd, WM_ACTIVATE, MPFROMSHORT(TRUE), MPFROMHWND(dialog_.hwnd));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), ok);

    // The newest record of a window keeps its memory.
    GuiWindow newer;
    // A second record for the same window: OnActivate looks the node up by window and finds the
    // newer one, so the older record keeps the focus it had stored before.
    newer.hwnd = dialog_.hwnd;
    WinSetFocus(HWND_DESKTOP, name);
    WinSendMsg(dialog_.hwnd, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(dialog_.hwnd));
    EXPECT_EQ(FindByRecord(&newer)->hwndFocus, name);
    EXPECT_EQ(FindByRecord(&dialog_)->hwndFocus, ok);  // from before
    newer.hwnd = 0;

    // No record stands for the frame's client: its activation moves nothing.
    ASSERT_TRUE(LoadFrame());
    // OnActivate finds no node for the client's handle, so it neither stores this focus nor
    // restores it later. The focus set in between has to remain.
    WinSetFocus(HWND_DESKTOP, FrameChild(kName));
    WinSendMsg(frame_.hwndClient, WM_ACTIVATE, MPFROMSHORT(FALSE), 0);
    WinSetFocus(HWND_DESKTOP, FrameChild(kOk));
    WinSendMsg(frame_.hwndClient, WM_ACTIVATE, MPFROMSHORT(TRUE), 0);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), FrameChild(kOk));
}

TEST_F(GuiFramework, BroadcastReachesEveryDescendant) {
    ASSERT_TRUE(LoadFrame());
    // A property message serves as the probe, because a control that receives it is visibly
    // disabled. The client is a child of the frame and the controls are the client's children, so
    // both levels are checked.
    EXPECT_TRUE(GuiBroadcast(frame_.hwnd, WM_GUISETPROPERTY, MPFROM2SHORT(0, GUIP_ENABLED),
                             MPFROMSHORT(FALSE)));
    EXPECT_TRUE(WinIsWindowEnabled(frame_.hwnd));  // not the window itself
    EXPECT_FALSE(WinIsWindowEnabled(frame_.hwndClient));
    EXPECT_FALSE(WinIsWindowEnabled(FrameChild(kName)));
    EXPECT_FALSE(WinIsWindowEnabled(FrameChild(kOk)));
}

TEST_F(GuiFramework, MenuItemsHaveProperties) {
    ASSERT_TRUE(LoadFrame());
    GuiControl bar;
    ASSERT_NE(BindChild(&frame_, &bar, FID_MENU, "Menu Bar"), nullptr);
    GuiWindow described;
    DescribeWindow(&described, bar.hwnd);
    EXPECT_STREQ(described.szType, "Menu Bar");
    EXPECT_EQ(described.lId, FID_MENU);
    EXPECT_EQ(described.hwndParent, frame_.hwnd);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(bar.hwnd, WM_GUIDATAINDEX, 0, 0)), 0x1FFFFu);

    // Makes a fresh handle bound to the menu bar with the item's identifier. Each call asks the
    // menu anew, so a change made through one handle is seen through the next.
    auto item = [&](USHORT id) {
        GuiControl handle;
        BindChild(&bar, &handle, id, "Menu Item");
        return handle;
    };
    // Items of pull-downs and of a submenu within one are all reached.
    EXPECT_EQ(item(kMenuOpen).GetText(GUIP_TEXT), GuiString("~Open"));
    EXPECT_EQ(item(kMenuZoomOut).GetText(GUIP_TEXT), GuiString("Zoom ~out"));
    EXPECT_EQ(item(kMenuGrid).GetProperty(GUIP_CHECKED), 1);
    EXPECT_EQ(item(kMenuOpen).GetProperty(GUIP_CHECKED), 0);
    EXPECT_EQ(item(kMenuZoomIn).GetProperty(GUIP_ENABLED), 0);
    EXPECT_EQ(item(kMenuZoomOut).GetProperty(GUIP_ENABLED), 1);
    EXPECT_EQ(item(kMenuQuit).GetProperty(GUIP_ID), kMenuQuit);
    // No item has the identifier 599: its own identifier reads 0 and its text is empty, not
    // missing.
    EXPECT_EQ(item(599).GetProperty(GUIP_ID), 0);
    EXPECT_TRUE(item(599).GetText(GUIP_TEXT) == GuiString(""));
    // Numbers that mean nothing for an item read 0. 21 lies above GUIP_CHECKED and is stopped in
    // MenuSubclassProc; the others end in the default branch of MenuItemProperty.
    for (ULONG property : {GUIP_X, GUIP_VISIBLE, GUIP_VALUE, 21u, 0u}) {
        EXPECT_EQ(item(kMenuOpen).GetLong(property), 0u) << property;
    }

    // Attributes are switches: any value but 0 counts as set, so a check mark written as 5 reads
    // back as 1.
    struct {
        USHORT id;
        ULONG property;
        SHORT value;
        SHORT readBack;
    } const changes[] = {
        {kMenuGrid, GUIP_CHECKED, 0, 0},   {kMenuGrid, GUIP_CHECKED, 5, 1},
        {kMenuZoomIn, GUIP_ENABLED, 1, 1}, {kMenuZoomIn, GUIP_ENABLED, 0, 0},
        {kMenuOpen, GUIP_ENABLED, 0, 0},   {kMenuZoomOut, GUIP_CHECKED, 1, 1},
    };
    for (const auto& c : changes) {
        item(c.id).SetProperty(c.property, c.value);
        EXPECT_EQ(item(c.id).GetProperty(c.property), c.readBack) << c.id << " " << c.property;
    }
    EXPECT_EQ(item(kMenuGrid).GetProperty(GUIP_ENABLED), 1);  // the other attribute stays

    item(kMenuZoomOut).SetText(GUIP_TEXT, GuiString("Smaller"));
    EXPECT_EQ(item(kMenuZoomOut).GetText(GUIP_TEXT), GuiString("Smaller"));
    // The text has to follow the item to its new number, and the old number has to find nothing
    // afterwards.
    item(kMenuZoomOut).SetProperty(GUIP_ID, 520);
    EXPECT_EQ(item(520).GetText(GUIP_TEXT), GuiString("Smaller"));
    EXPECT_EQ(item(kMenuZoomOut).GetProperty(GUIP_ID), 0);
    EXPECT_TRUE(display_.MessageBoxes().empty());
}

// A query for item 599 fails, so nothing may be written back. The first item, the File pull-down,
// has to keep its identifier and its submenu style, and no item 600 may appear.
TEST_F(GuiFramework, RenumberingAMissingMenuItemChangesNoOtherItem) {
    ASSERT_TRUE(LoadFrame());
    GuiControl bar;
    BindChild(&frame_, &bar, FID_MENU, "Menu Bar");
    GuiControl missing;
    BindChild(&bar, &missing, 599, "Menu Item");
    missing.SetProperty(GUIP_ID, 600);
    MENUITEM file{};
    ASSERT_TRUE(WinSendMsg(bar.hwnd, MM_QUERYITEM, MPFROM2SHORT(kMenuFile, TRUE), &file));
    EXPECT_EQ(file.afStyle, MIS_TEXT | MIS_SUBMENU);
    EXPECT_FALSE(WinSendMsg(bar.hwnd, MM_QUERYITEM, MPFROM2SHORT(600, TRUE), &file));
}

}  // namespace
}  // namespace pevrold::gui::testing

namespace pevrold::gui::testing {
namespace {

// A dialog and one of its buttons with pointers of their own: the wait pointer for the dialog,
// the text pointer for the button.
class GuiPointers : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        arrow_ = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
        // TRUE asks for a copy of the system pointer, so these two handles are the test's own and
        // differ from the pointer the platform shows by itself. The arrow is the shared one and
        // serves as the neutral starting pointer.
        dialogPointer_ = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, TRUE);
        buttonPointer_ = WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, TRUE);
        dialogImage_ = GuiImage::FromHandle(ImageSystemPointer, dialogPointer_);
        buttonImage_ = GuiImage::FromHandle(ImageSystemPointer, buttonPointer_);
        ASSERT_TRUE(LoadDialog());
        BindChild(&dialog_, &apply_, kApply, "Push Button");
    }
    // The order matters: the base fixture is taken down first, then the test's own uses end by
    // assigning empty images, and only then are the two handles released from the image cache.
    void TearDown() override {
        GuiTest::TearDown();
        dialogImage_ = GuiImage();
        buttonImage_ = GuiImage();
        ReleaseCachedImage(dialogPointer_);
        ReleaseCachedImage(buttonPointer_);
    }

    // The mouse at a point of a window (its middle by default), which is then sent the move as
    // the input path would; answers the pointer shown afterwards.
    HPOINTER MoveOver(HWND hwnd, LONG x = -1, LONG y = -1) {
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        POINTL at{x < 0 ? swp.cx / 2 : x, y < 0 ? swp.cy / 2 : y};
        const MPARAM mp1 = MPFROM2SHORT(static_cast<USHORT>(at.x), static_cast<USHORT>(at.y));
        WinMapWindowPoints(hwnd, HWND_DESKTOP, &at, 1);
        WinSetPointerPos(HWND_DESKTOP, at.x, at.y);
        // Starting from the arrow makes the answer depend on this one message and not on a pointer
        // left over from an earlier move.
        WinSetPointer(HWND_DESKTOP, arrow_);
        WinSendMsg(hwnd, WM_MOUSEMOVE, mp1, nullptr);
        return WinQueryPointer(HWND_DESKTOP);
    }
    LONG Uses(const GuiImage& image) const { return image.Entry()->cRef; }

    HPOINTER arrow_ = 0;
    HPOINTER dialogPointer_ = 0;
    HPOINTER buttonPointer_ = 0;
    GuiImage dialogImage_;
    GuiImage buttonImage_;
    GuiControl apply_;
};

TEST_F(GuiPointers, TheDialogsPointerCoversItsControls) {
    apply_.SetLong(GUIP_POINTER, &buttonImage_);
    // The dialog has no pointer yet, so the button's own is shown. Once the dialog has one,
    // OnMouseMove finds it at the parent first and the button's is only stored.
    EXPECT_EQ(MoveOver(apply_.hwnd), buttonPointer_);
    dialog_.SetLong(GUIP_POINTER, &dialogImage_);
    EXPECT_EQ(apply_.GetPointer(GUIP_POINTER), buttonImage_);
    EXPECT_EQ(dialog_.GetPointer(GUIP_POINTER), dialogImage_);
    EXPECT_EQ(MoveOver(apply_.hwnd), dialogPointer_);
    EXPECT_EQ(MoveOver(dialog_.hwnd), dialogPointer_);
    EXPECT_NE(MoveOver(dialog_.hwnd, 1, 1), dialogPointer_);  // the border: the platform's

    // A disabled control shows its parent's pointer, never its own.
    apply_.SetProperty(GUIP_ENABLED, FALSE);
    EXPECT_EQ(MoveOver(apply_.hwnd), dialogPointer_);
    dialog_.SetLong(GUIP_POINTER, nullptr);
    EXPECT_EQ(dialog_.GetPointer(GUIP_POINTER), GuiImage::Empty());
    // Without the dialog's pointer nothing of the framework applies to a disabled button, and the
    // default procedure decides. Enabling it again brings back the pointer it kept all along.
    EXPECT_NE(MoveOver(apply_.hwnd), buttonPointer_);
    apply_.SetProperty(GUIP_ENABLED, TRUE);
    EXPECT_EQ(MoveOver(apply_.hwnd), buttonPointer_);
}

TEST_F(GuiPointers, ControlsAskTheirDialogWhichPointerToShow) {
    apply_.SetLong(GUIP_POINTER, &buttonImage_);
    // The pointer the system proposes travels in the second parameter; getting the arrow back
    // means that neither the dialog nor the control had a pointer to offer.
    const MPARAM proposed = MPFROMLONG(arrow_);
    auto ask = [&](USHORT id) {
        return static_cast<HPOINTER>(
            LONGFROMMR(WinSendMsg(dialog_.hwnd, WM_CONTROLPOINTER, MPFROMSHORT(id), proposed)));
    };
    EXPECT_EQ(ask(kApply), buttonPointer_);
    EXPECT_EQ(ask(kOk), arrow_);  // no pointer of its own
    dialog_.SetLong(GUIP_POINTER, &dialogImage_);
    struct {
        USHORT id;
        HPOINTER expected;
    } const cases[] = {
        {kApply, dialogPointer_}, {kOk, dialogPointer_}, {FID_TITLEBAR, arrow_},
        {FID_SYSMENU, arrow_},    {FID_MINMAX, arrow_},  {static_cast<USHORT>(kDialogId), arrow_},
    };
    // The dialog's pointer covers its controls but not the parts of the frame: GuiFrameWndProc
    // returns the proposal for the title bar, system menu, minimize and maximize buttons and the
    // dialog's own identifier before the dialog's pointer is looked at.
    for (const auto& c : cases) {
        EXPECT_EQ(ask(c.id), c.expected) << c.id;
    }
    dialog_.SetLong(GUIP_POINTER, nullptr);
    apply_.SetProperty(GUIP_ENABLED, FALSE);
    EXPECT_EQ(ask(kApply), arrow_);
}

TEST_F(GuiPointers, ANewPointerShowsAtOnceWhenTheMouseIsOver) {
    // Sets the arrow, changes the property and reads the pointer shown, without a mouse move in
    // between. A changed pointer can thus only come from the property itself.
    auto pointerAfter = [&](GuiWindow& record, const GuiImage* image) {
        WinSetPointer(HWND_DESKTOP, arrow_);
        record.SetLong(GUIP_POINTER, image);
        return WinQueryPointer(HWND_DESKTOP);
    };
    POINTL inside{2, 2};
    WinMapWindowPoints(apply_.hwnd, HWND_DESKTOP, &inside, 1);
    WinSetPointerPos(HWND_DESKTOP, 0, 0);
    EXPECT_EQ(pointerAfter(apply_, &buttonImage_), arrow_);
    EXPECT_EQ(pointerAfter(dialog_, &dialogImage_), arrow_);
    WinSetPointerPos(HWND_DESKTOP, inside.x, inside.y);
    EXPECT_EQ(pointerAfter(apply_, &buttonImage_), buttonPointer_);
    EXPECT_EQ(pointerAfter(dialog_, &dialogImage_), dialogPointer_);
    // A disabled control keeps its pointer to itself; a disabled dialog does not.
    apply_.SetProperty(GUIP_ENABLED, FALSE);
    // SetProperty checks that a control is enabled before it shows the new pointer;
    // SetFramePointer makes no such check for the dialog.
    WinEnableWindow(dialog_.hwnd, FALSE);
    EXPECT_EQ(pointerAfter(apply_, &buttonImage_), arrow_);
    EXPECT_EQ(pointerAfter(dialog_, &dialogImage_), dialogPointer_);
}

TEST_F(GuiPointers, AWindowHoldsOneUseOfItsPointerUntilReplacedOrGone) {
    EXPECT_EQ(Uses(buttonImage_), 2);  // the cache's and ours
    apply_.SetLong(GUIP_POINTER, &buttonImage_);
    // Setting the same image twice must not count twice: the first copy is deleted when the second
    // is made, which leaves the cache's use, the test's and the window's, 3 in all.
    apply_.SetLong(GUIP_POINTER, &buttonImage_);
    EXPECT_EQ(Uses(buttonImage_), 3);
    apply_.SetLong(GUIP_POINTER, &dialogImage_);
    EXPECT_EQ(Uses(buttonImage_), 2);
    EXPECT_EQ(Uses(dialogImage_), 3);
    dialog_.SetLong(GUIP_POINTER, &dialogImage_);
    EXPECT_EQ(Uses(dialogImage_), 4);

    // A window outside the framework stores nothing.
    const HWND plain = WinCreateWindow(dialog_.hwnd, WC_STATIC, "", 0, 0, 0, 5, 5, 0, HWND_TOP, 0,
                                       nullptr, nullptr);
    // GuiFrameworkProc is called directly, as the standard class would ignore the message. The
    // window reports no data area, so no copy is made and the count stays at 2.
    GuiFrameworkProc(WinDefWindowProc, plain, WM_GUISETPROPERTY, MPFROM2SHORT(0, GUIP_POINTER),
                     &buttonImage_);
    EXPECT_EQ(Uses(buttonImage_), 2);
    EXPECT_EQ(GuiFrameworkProc(WinDefWindowProc, plain, WM_GUIGETPROPERTY,
                               MPFROM2SHORT(0, GUIP_POINTER), nullptr),
              nullptr);

    Destroy(&dialog_);  // the dialog's and the button's uses go with them
    // Of the 4 uses, the button's slot and the dialog's frame data held one each. What remains is
    // the cache's use and the test's own.
    EXPECT_EQ(Uses(dialogImage_), 2);
}

}  // namespace
}  // namespace pevrold::gui::testing
