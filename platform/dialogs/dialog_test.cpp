// Dialog templates, the modal loop and keyboard navigation, driven through the headless display.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/pm.h"
#include "platform/wm/dialog_units.h"
#include "tests/support/message_log.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::platform;
using pevrold::platform::testing::MessageLog;

MessageLog gLog;

// Stand-ins for the standard controls: they answer the dialog manager's questions the way push
// buttons, radio buttons and labels do, and log clicks.
bool HasMnemonic(HWND hwnd, USHORT ch) {
    char text[64];
    WinQueryWindowText(hwnd, sizeof text, text);
    const char* tilde = std::strchr(text, '~');
    return tilde != nullptr &&
           std::tolower(static_cast<unsigned char>(tilde[1])) == std::tolower(ch);
}

// The one procedure behind all three classes. The code passed in is both the answer to
// WM_QUERYDLGCODE and what decides whether a click leads to a command.
MRESULT ItemProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG code) {
    switch (msg) {
        case WM_QUERYDLGCODE:
            // The default mark is read from the window style at each query, so the template's
            // kDefault bit is what makes OK the button that Enter finds.
            return MRFROMLONG(code |
                              ((WinQueryWindowULong(hwnd, QWL_STYLE) & 0x0400) ? DLGC_DEFAULT : 0));
        case WM_MATCHMNEMONIC:
            return reinterpret_cast<MRESULT>(HasMnemonic(hwnd, SHORT1FROMMP(mp1)) ? TRUE : FALSE);
        case BM_CLICK:
            gLog.Add(hwnd, msg, mp1, mp2);
            // A radio button's click is logged and goes no further. A push button also tells its
            // owner, the dialog, by a posted WM_COMMAND, which is handled after the click has
            // returned.
            if (code & DLGC_PUSHBUTTON) {
                WinPostMsg(WinQueryWindow(hwnd, QW_OWNER), WM_COMMAND,
                           MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
                           MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
            }
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
MRESULT PushProc(HWND h, ULONG m, MPARAM a, MPARAM b) {
    return ItemProc(h, m, a, b, DLGC_PUSHBUTTON | DLGC_BUTTON);
}
MRESULT RadioProc(HWND h, ULONG m, MPARAM a, MPARAM b) {
    return ItemProc(h, m, a, b, DLGC_RADIOBUTTON | DLGC_BUTTON);
}
MRESULT LabelProc(HWND h, ULONG m, MPARAM a, MPARAM b) {
    return ItemProc(h, m, a, b, DLGC_STATIC);
}

// Holds the focus candidate and the creation parameter of the latest WM_INITDLG. It is assigned as
// a whole, so an earlier load leaves nothing behind.
std::vector<ULONG> gInitDlg;
// The focus at the moment a WM_COMMAND is handled, which a test could no longer ask for once the
// loop has ended. SetUp does not reset it.
HWND gFocusAtCommand = 0;

// Only takes notes: every message still goes on to WinDefDlgProc, so the tests see the default
// behaviour, including a command ending the dialog with its identifier.
MRESULT TestDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        gInitDlg = {HWNDFROMMP(mp1), LONGFROMMP(mp2)};
    }
    if (msg == WM_COMMAND) {
        gFocusAtCommand = WinQueryFocus(HWND_DESKTOP);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Must stay the same bit that ItemProc tests in the window style.
constexpr ULONG kDefault = 0x0400;

// Copies the structure's bytes into a vector, so the template keeps its own copy after the local
// structure is gone.
std::vector<BYTE> FrameData(ULONG flags) {
    FRAMECDATA data{sizeof(FRAMECDATA), flags, 0, 0};
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&data);
    return std::vector<BYTE>(bytes, bytes + sizeof data);
}

// A dialog: a label, three radio buttons in a group, an entry-like push button "~Apply", and the
// default "OK" and "Cancel" buttons.
DialogItem TestTemplate() {
    DialogItem frame{.className = WC_FRAME,
                     .id = 500,
                     .text = "Test",
                     .style = FS_DLGBORDER,
                     .x = 10,
                     .y = 20,
                     .cx = 200,
                     .cy = 100};
    frame.controlData = FrameData(FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER);
    // Items share a row and a size and differ in x alone, which lets a test tell from the position
    // which item it has.
    auto item = [](const char* cls, ULONG id, const char* text, ULONG style, LONG x) {
        return DialogItem{.className = cls,
                          .id = id,
                          .text = text,
                          .style = style | WS_VISIBLE,
                          .x = x,
                          .y = 8,
                          .cx = 20,
                          .cy = 10};
    };
    // The order is also the keyboard order. A group runs from one WS_GROUP item to just before the
    // next, which gives {10}, {11, 12, 13} and {14, OK, Cancel}. Of the radio buttons only 11 is a
    // tab stop, so the arrows are what reach 12 and 13.
    frame.children = {
        item("TestLabel", 10, "~Choice", WS_GROUP, 0),
        item("TestRadio", 11, "One", WS_GROUP | WS_TABSTOP, 20),
        item("TestRadio", 12, "Two", 0, 40),
        item("TestRadio", 13, "Three", 0, 60),
        item("TestPush", 14, "~Apply", WS_GROUP | WS_TABSTOP, 80),
        item("TestPush", DID_OK, "OK", WS_TABSTOP | kDefault, 100),
        item("TestPush", DID_CANCEL, "Cancel", WS_TABSTOP, 120),
    };
    // Child 1 is radio button 11. The font is set on that item itself, so it can be read back
    // without inheritance.
    frame.children[1].presParams.push_back(PresParamValue::Text(PP_FONTNAMESIZE, "8.Helv"));
    return frame;
}

// Gives each test the registered classes, template 500 and a visible owner window. A test loads
// its dialogs itself and destroys them itself.
class Dialogs : public pevrold::platform::testing::MessageQueueTest {
  protected:
    // The base class goes first because the registrations use its hab_. The classes must exist
    // before a template naming them is loaded.
    void SetUp() override {
        MessageQueueTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, "TestPush", PushProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab_, "TestRadio", RadioProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab_, "TestLabel", LabelProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab_, "TestOwner", WinDefWindowProc, 0, 0));
        RegisterDialogTemplate(0, 500, TestTemplate());
        owner_ = WinCreateWindow(HWND_DESKTOP, "TestOwner", "", WS_VISIBLE, 0, 0, 50, 50, 0,
                                 HWND_TOP, 0, nullptr, nullptr);
        // The log and the WM_INITDLG record are globals that outlive a test, so what an earlier
        // one left is dropped here.
        gLog.Clear();
        gInitDlg.clear();
    }
    void TearDown() override {
        // Takes the keyboard away from any window before the base class tears down the queue.
        WinSetFocus(HWND_DESKTOP, 0);
        MessageQueueTest::TearDown();
    }

    // The 77 is just a recognisable creation parameter. TestDlgProc records it as a number and
    // does not follow it as a pointer.
    HWND Load() {
        return WinLoadDlg(HWND_DESKTOP, owner_, TestDlgProc, 0, 500, reinterpret_cast<PVOID>(77));
    }
    HWND Item(HWND dlg, ULONG id) { return WinWindowFromID(dlg, id); }

    HWND owner_ = 0;
    HeadlessDisplay display_;
};

TEST_F(Dialogs, LoadBuildsTheTemplateInvisibly) {
    const HWND dlg = Load();
    ASSERT_NE(dlg, 0u);
    EXPECT_FALSE(WinIsWindowVisible(dlg));
    EXPECT_EQ(WinQueryWindow(dlg, QW_OWNER), owner_);
    EXPECT_NE(Item(dlg, FID_TITLEBAR), 0u);
    EXPECT_NE(Item(dlg, FID_SYSMENU), 0u);
    // The template's creation flags ask for a title bar and a system menu but no minimise or
    // maximise button, so this control must be absent.
    EXPECT_EQ(Item(dlg, FID_MINMAX), 0u);

    // The items in template order, owned by the dialog, placed in dialog units.
    std::vector<ULONG> ids;
    const HENUM henum = WinBeginEnumWindows(dlg);
    for (HWND h = WinGetNextWindow(henum); h != 0; h = WinGetNextWindow(henum)) {
        // The enumeration also returns the frame controls, whose identifiers start at 0x8000.
        // Leaving them out keeps the template's own items.
        if (WinQueryWindowUShort(h, QWS_ID) < 0x8000) {
            ids.push_back(WinQueryWindowUShort(h, QWS_ID));
            EXPECT_EQ(WinQueryWindow(h, QW_OWNER), dlg);
        }
    }
    WinEndEnumWindows(henum);
    EXPECT_EQ(ids, (std::vector<ULONG>{10, 11, 12, 13, 14, DID_OK, DID_CANCEL}));
    SWP swp{};
    WinQueryWindowPos(Item(dlg, 12), &swp);
    // With the initial cell of 6 by 12 pels, 40 units across are 40 * 6 / 4 = 60 pels and 10 units
    // up are 10 * 12 / 8 = 15.
    EXPECT_EQ(swp.x, DialogUnitsToPelsX(40));
    EXPECT_EQ(swp.cy, DialogUnitsToPelsY(10));
    char font[16] = {};
    // The length returned counts the terminating zero: six characters of "8.Helv" and one more
    // make 7.
    EXPECT_EQ(WinQueryPresParam(Item(dlg, 11), PP_FONTNAMESIZE, 0, nullptr, sizeof font, font,
                                QPF_NOINHERIT),
              7u);
    EXPECT_STREQ(font, "8.Helv");

    // WM_INITDLG came with the first tab item and the creation parameter.
    EXPECT_EQ(gInitDlg, (std::vector<ULONG>{Item(dlg, 11), 77}));
    // The same item is kept as the frame's saved focus. The label comes first in the template but
    // is no tab stop, so radio button 11 is chosen.
    EXPECT_EQ(WinQueryWindowULong(dlg, QWL_HWNDFOCUSSAVE), Item(dlg, 11));
    WinDestroyWindow(dlg);
}

TEST_F(Dialogs, BadTemplatesFailCleanly) {
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, owner_, nullptr, 0, 501, nullptr), 0u);
    DialogItem broken = TestTemplate();
    // Child 3 fails after the label and two radio buttons ahead of it, so the loader has windows
    // to take back, not just an error to return.
    broken.children[3].className = "NoSuchClass";
    RegisterDialogTemplate(0, 502, broken);
    const HENUM before = WinBeginEnumWindows(HWND_DESKTOP);
    int windowsBefore = 0;
    while (WinGetNextWindow(before) != 0) {
        ++windowsBefore;
    }
    WinEndEnumWindows(before);
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, owner_, nullptr, 0, 502, nullptr), 0u);
    const HENUM after = WinBeginEnumWindows(HWND_DESKTOP);
    int windowsAfter = 0;
    while (WinGetNextWindow(after) != 0) {
        ++windowsAfter;
    }
    WinEndEnumWindows(after);
    EXPECT_EQ(windowsAfter, windowsBefore);  // nothing half-made is left

    // An identifier used twice loads; a look-up finds the first of the two.
    DialogItem twice = TestTemplate();
    // Child 2 is the button "Two", which now shares identifier 11 with "One" before it.
    twice.children[2].id = 11;
    RegisterDialogTemplate(0, 503, twice);
    const HWND dlg = WinLoadDlg(HWND_DESKTOP, owner_, nullptr, 0, 503, nullptr);
    ASSERT_NE(dlg, 0u);
    char text[8];
    WinQueryWindowText(WinWindowFromID(dlg, 11), sizeof text, text);
    EXPECT_STREQ(text, "One");
    WinDestroyWindow(dlg);
}

TEST_F(Dialogs, ModalLoopRunsUntilDismissed) {
    const HWND dlg = Load();
    bool ownerDisabledMeanwhile = false;
    // Queued before the loop starts and run from within it. This is the one moment at which the
    // owner can be seen disabled.
    display_.Do([&] {
        ownerDisabledMeanwhile = !WinIsWindowEnabled(owner_);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, 11));
        WinDismissDlg(dlg, 42);
    });
    EXPECT_EQ(WinProcessDlg(dlg), 42u);
    EXPECT_TRUE(ownerDisabledMeanwhile);
    EXPECT_TRUE(WinIsWindowEnabled(owner_));
    EXPECT_FALSE(WinIsWindowVisible(dlg));
    EXPECT_TRUE(WinQueryWindowUShort(dlg, QWS_FLAGS) & FF_DLGDISMISSED);
    // Dismissing must end this loop alone. A quit posted for the purpose would also end the loops
    // around it.
    EXPECT_EQ(display_.QuitsPosted(), 0);

    // Run again once the flag is cleared.
    WinSetWindowUShort(dlg, QWS_FLAGS, WinQueryWindowUShort(dlg, QWS_FLAGS) & ~FF_DLGDISMISSED);
    // The dismissed dialog is hidden but still exists, so the same window can run a second time,
    // and Escape then answers DID_CANCEL.
    display_.Key(VK_ESC);
    EXPECT_EQ(WinProcessDlg(dlg), DID_CANCEL);
    WinDestroyWindow(dlg);
}

TEST_F(Dialogs, QuitEndsTheLoopAndReachesTheLoopsAround) {
    const HWND dlg = Load();
    display_.Do([] { WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, nullptr, nullptr); });
    EXPECT_EQ(WinProcessDlg(dlg), DID_ERROR);
    QMSG qmsg{};
    // Filtering on WM_QUIT alone finds the message whatever else is queued, and removing it keeps
    // it from ending a later loop on this queue.
    ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));  // posted again
    EXPECT_TRUE(WinIsWindowEnabled(owner_));
    WinDestroyWindow(dlg);
}

// Both a count and a latch: once it is 1 the hook lets further quits through, so it has to be zero
// before the loop starts.
int gQuitsSwallowed = 0;
// Returning TRUE tells the modal loop that the message is dealt with, so it neither dispatches it
// nor acts on it.
BOOL SwallowQuit(HAB, PQMSG qmsg, ULONG) {
    if (qmsg->msg == WM_QUIT && gQuitsSwallowed == 0) {
        ++gQuitsSwallowed;
        return TRUE;
    }
    return FALSE;
}

TEST_F(Dialogs, AQuitTheHookSwallowsDoesNotEndTheLoop) {
    const HWND dlg = Load();
    ASSERT_TRUE(WinSetHook(hab_, HMQ_CURRENT, HK_MSGFILTER, reinterpret_cast<PFN>(SwallowQuit), 0));
    gQuitsSwallowed = 0;
    display_.Do([] { WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, nullptr, nullptr); });
    // Reached only if the loop outlived the quit. The result 7 then tells this ending from the
    // DID_ERROR that a quit gives.
    display_.Do([dlg] { WinDismissDlg(dlg, 7); });
    EXPECT_EQ(WinProcessDlg(dlg), 7u);
    EXPECT_EQ(gQuitsSwallowed, 1);
    // The hook belongs to the queue and not to the dialog, so it is taken off explicitly.
    WinReleaseHook(hab_, HMQ_CURRENT, HK_MSGFILTER, reinterpret_cast<PFN>(SwallowQuit), 0);
    WinDestroyWindow(dlg);
}

TEST_F(Dialogs, KeyboardNavigation) {
    const HWND dlg = Load();
    std::vector<HWND> focus;
    // Queues a look at the focus behind the key just queued, so each entry shows the state after
    // that key and before the next one.
    auto note = [&] { display_.Do([&] { focus.push_back(WinQueryFocus(HWND_DESKTOP)); }); };
    // The loop starts with the focus on radio button 11. Tab passes over 12 and 13, which are no
    // tab stops.
    display_.Key(VK_TAB);  // to ~Apply
    note();
    display_.Key(VK_TAB);  // to OK
    note();
    display_.Key(VK_TAB, KC_SHIFT);  // back to ~Apply
    note();
    display_.Key(VK_BACKTAB);  // back to the first radio button
    note();
    display_.Key(VK_DOWN);  // within the group, checking as it goes
    note();
    display_.Key(VK_UP);
    note();
    display_.Key(VK_UP);  // wraps to the group's last
    note();
    display_.Type("c");  // the label's mnemonic leads to the item after it
    note();
    display_.Key(VK_ENTER);  // the default button, OK
    EXPECT_EQ(WinProcessDlg(dlg), DID_OK);
    EXPECT_EQ(focus,
              (std::vector<HWND>{Item(dlg, 14), Item(dlg, DID_OK), Item(dlg, 14), Item(dlg, 11),
                                 Item(dlg, 12), Item(dlg, 11), Item(dlg, 13), Item(dlg, 11)}));
    const auto clicks = gLog.Only({BM_CLICK});
    std::vector<HWND> clicked;
    for (const auto& c : clicks) {
        clicked.push_back(c.hwnd);
    }
    // Arriving on a radio button by key clicks it, while arriving on a push button does not. The
    // eight stops therefore give five clicks, for 11, 12, 11, 13 and 11, and Enter adds the one on
    // OK. The initial focus on 11 adds none.
    EXPECT_EQ(clicked, (std::vector<HWND>{Item(dlg, 11), Item(dlg, 12), Item(dlg, 11),
                                          Item(dlg, 13), Item(dlg, 11), Item(dlg, DID_OK)}));
    WinDestroyWindow(dlg);
}

TEST_F(Dialogs, MnemonicsClickButtons) {
    const HWND dlg = Load();
    display_.Type("a", KC_CTRL);  // Ctrl+A is a command, not the mnemonic
    bool stillRunning = false;
    // Had Ctrl+A been taken as the mnemonic, the focus would already be on ~Apply here.
    display_.Do([&] { stillRunning = WinQueryFocus(HWND_DESKTOP) != Item(dlg, 14); });
    display_.Type("a");  // ~Apply: focus and click, which commands 14
    EXPECT_EQ(WinProcessDlg(dlg), 14u);
    EXPECT_TRUE(stillRunning);
    // Shows the order within a mnemonic: the focus has moved to the button by the time its command
    // is handled.
    EXPECT_EQ(gFocusAtCommand, Item(dlg, 14));
    WinDestroyWindow(dlg);
}

TEST_F(Dialogs, EnumDlgItemSkipsWhatCannotTakeTheFocus) {
    const HWND dlg = Load();
    WinEnableWindow(Item(dlg, 12), FALSE);
    WinShowWindow(dlg, TRUE);
    // Each row gives the item to start from, the EDI code and the item expected, with 0 for no
    // item. A start of 0 serves the codes that search the whole dialog.
    struct {
        HWND from;
        ULONG code;
        HWND expected;
    } const cases[] = {
        {0, EDI_FIRSTTABITEM, Item(dlg, 11)},
        {0, EDI_LASTTABITEM, Item(dlg, DID_CANCEL)},
        {Item(dlg, DID_CANCEL), EDI_NEXTTABITEM, Item(dlg, 11)},  // wraps
        {Item(dlg, 11), EDI_PREVTABITEM, Item(dlg, DID_CANCEL)},
        {Item(dlg, 11), EDI_NEXTGROUPITEM, Item(dlg, 13)},  // 12 is disabled
        {Item(dlg, 13), EDI_FIRSTGROUPITEM, Item(dlg, 11)},
        {Item(dlg, 11), EDI_LASTGROUPITEM, Item(dlg, 13)},
        {Item(dlg, 10), EDI_NEXTGROUPITEM, 0},  // a group of one label: nothing takes the focus
        {Item(dlg, 11), 99, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WinEnumDlgItem(dlg, c.from, c.code), c.expected) << c.code;
    }
    // A handle that names no window is answered with 0, like a search that finds nothing.
    EXPECT_EQ(WinEnumDlgItem(0x12345678, 0, EDI_FIRSTTABITEM), 0u);
    WinDestroyWindow(dlg);
}

// A top-level dialog's template position counts from its owner's corner (from the screen's with
// FS_SCREENALIGN); at the origin, or where it would not show whole, it opens centred on a
// visible owner; and it never reaches out of the screen.
TEST_F(Dialogs, TopLevelDialogsArePlacedOnTheScreen) {
    // The two owners have the same place and size and differ only in visibility, so a different
    // result can come from nothing else.
    const HWND owner = WinCreateWindow(HWND_DESKTOP, "TestOwner", "", WS_VISIBLE, 300, 200, 200,
                                       100, 0, HWND_TOP, 0, nullptr, nullptr);
    const HWND hidden = WinCreateWindow(HWND_DESKTOP, "TestOwner", "", 0, 300, 200, 200, 100, 0,
                                        HWND_TOP, 0, nullptr, nullptr);
    enum Where { kFromOwner, kFromScreen, kCentredOnOwner, kRightEdge };
    // In the initial 6 by 12 cell, x values of 900 and 2000 units are 1350 and 3000 pels, both
    // beyond a screen 1024 wide.
    struct {
        const char* name;
        LONG x;
        LONG y;
        ULONG style;
        HWND owner;
        Where expected;
    } const cases[] = {
        {"from the owner's corner", 10, 20, 0, owner, kFromOwner},
        {"from the screen's corner", 10, 20, FS_SCREENALIGN, owner, kFromScreen},
        {"at the origin: centred", 0, 0, 0, owner, kCentredOnOwner},
        {"off the screen: centred", 900, 20, 0, owner, kCentredOnOwner},
        {"a hidden owner: from the screen", 10, 20, 0, hidden, kFromScreen},
        {"off the screen, no owner: moved in", 2000, 20, 0, HWND_DESKTOP, kRightEdge},
    };
    for (const auto& c : cases) {
        DialogItem item = TestTemplate();
        item.x = c.x;
        item.y = c.y;
        item.style |= c.style;
        // The number is used again for each row, so the loop relies on a new registration
        // replacing the one before.
        RegisterDialogTemplate(0, 520, item);
        const HWND dlg = WinLoadDlg(HWND_DESKTOP, c.owner, nullptr, 0, 520, nullptr);
        ASSERT_NE(dlg, 0u) << c.name;
        SWP swp{};
        WinQueryWindowPos(dlg, &swp);
        POINTL expected{};
        switch (c.expected) {
            case kFromOwner:
                // For 10 and 20 units in the initial cell this is 300 + 15 = 315 and 200 + 30 =
                // 230.
                expected = POINTL{300 + DialogUnitsToPelsX(c.x), 200 + DialogUnitsToPelsY(c.y)};
                break;
            case kFromScreen:
                expected = POINTL{DialogUnitsToPelsX(c.x), DialogUnitsToPelsY(c.y)};
                break;
            case kCentredOnOwner:
                // The offset turns negative when the dialog is larger than its owner: a width of
                // 300 gives 300 + (200 - 300) / 2 = 250.
                expected = POINTL{300 + (200 - swp.cx) / 2, 200 + (100 - swp.cy) / 2};
                break;
            case kRightEdge:
                // Without an owner to centre on, the dialog is pushed left until its right edge
                // meets the screen's. Its y already fits and stays as the template gave it.
                expected = POINTL{1024 - swp.cx, DialogUnitsToPelsY(c.y)};
                break;
        }
        EXPECT_EQ((std::vector<LONG>{swp.x, swp.y}), (std::vector<LONG>{expected.x, expected.y}))
            << c.name;
        WinDestroyWindow(dlg);
    }
    WinDestroyWindow(owner);
    WinDestroyWindow(hidden);
}

TEST_F(Dialogs, FramesLayOutTheirClient) {
    ASSERT_TRUE(WinRegisterClass(hab_, "TestClient", WinDefWindowProc, 0, 0));
    DialogItem frame{.className = WC_FRAME, .id = 600, .text = "Main", .cx = 200, .cy = 100};
    frame.controlData = FrameData(FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_DLGBORDER);
    // The client asks for the frame's full size, so it can only match the calculated rectangle if
    // the frame lays it out anew.
    frame.children.push_back(DialogItem{
        .className = "TestClient", .id = FID_CLIENT, .style = WS_VISIBLE, .cx = 200, .cy = 100});
    RegisterDialogTemplate(0, 600, frame);
    const HWND hwnd = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, 0, 600, nullptr);
    ASSERT_NE(hwnd, 0u);
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    RECTL client = rect;
    // The rectangle is converted in place: TRUE turns the frame's into the client's, and FALSE
    // further down turns it back.
    ASSERT_TRUE(WinCalcFrameRect(hwnd, &client, TRUE));
    SWP swp{};
    WinQueryWindowPos(WinWindowFromID(hwnd, FID_CLIENT), &swp);
    EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy}),
              (std::vector<LONG>{client.xLeft, client.yBottom, client.xRight, client.yTop}));
    // Greater than the height less one means at least the title bar's height. The y axis points
    // up, so the bar comes off yTop.
    EXPECT_GT(rect.yTop - client.yTop, WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) - 1);
    ASSERT_TRUE(WinCalcFrameRect(hwnd, &client, FALSE));  // and back
    EXPECT_EQ(client.yTop, rect.yTop);
    // The four are the title bar, the system menu, the minimise button and the client.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(hwnd, WM_QUERYFRAMECTLCOUNT, nullptr, nullptr)), 4u);
    char title[16];
    WinQueryWindowText(WinWindowFromID(hwnd, FID_TITLEBAR), sizeof title, title);
    EXPECT_STREQ(title, "Main");
    // Text set on the frame has to show in the title bar control, which is a window of its own.
    WinSetWindowText(hwnd, "Pevrold");
    WinQueryWindowText(WinWindowFromID(hwnd, FID_TITLEBAR), sizeof title, title);
    EXPECT_STREQ(title, "Pevrold");
    WinDestroyWindow(hwnd);
}

std::vector<ULONG> gClientMessages;

// Keeps WM_CLOSE from the default procedure, so the frame stays alive for the minimise check that
// follows.
MRESULT ClosingClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CLOSE) {
        gClientMessages.push_back(msg);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Dialogs, SystemMenuCloseReachesTheClient) {
    ASSERT_TRUE(WinRegisterClass(hab_, "ClosingClient", ClosingClientProc, 0, 0));
    DialogItem frame{.className = WC_FRAME, .id = 610, .text = "Main", .cx = 200, .cy = 100};
    frame.controlData = FrameData(FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON);
    frame.children.push_back(DialogItem{
        .className = "ClosingClient", .id = FID_CLIENT, .style = WS_VISIBLE, .cx = 200, .cy = 100});
    RegisterDialogTemplate(0, 610, frame);
    const HWND hwnd = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, 0, 610, nullptr);
    ASSERT_NE(hwnd, 0u);
    gClientMessages.clear();
    const HWND sysMenu = WinWindowFromID(hwnd, FID_SYSMENU);
    MENUITEM close{};
    // Makes sure the menu has a Close item before it is selected, so a missing item fails here and
    // not as a lost message.
    ASSERT_TRUE(WinSendMsg(sysMenu, MM_QUERYITEM, MPFROM2SHORT(SC_CLOSE, TRUE), &close));
    WinSendMsg(sysMenu, MM_SELECTITEM, MPFROM2SHORT(SC_CLOSE, TRUE), MPFROM2SHORT(0, TRUE));
    QMSG qmsg;
    // Selecting an item may only post its command, so the queue is emptied before the result is
    // looked at.
    while (WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE)) {
        WinDispatchMsg(hab_, &qmsg);
    }
    // Exactly one entry: the close arrives at the client, and arrives once.
    EXPECT_EQ(gClientMessages, (std::vector<ULONG>{WM_CLOSE}));

    // The minimise button minimises the frame.
    WinSendMsg(WinWindowFromID(hwnd, FID_MINMAX), MM_SELECTITEM, MPFROM2SHORT(SC_MINIMIZE, FALSE),
               MPFROM2SHORT(0, TRUE));
    while (WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE)) {
        WinDispatchMsg(hab_, &qmsg);
    }
    EXPECT_TRUE(WinQueryWindowULong(hwnd, QWL_STYLE) & WS_MINIMIZED);
    WinDestroyWindow(hwnd);
}

}  // namespace
