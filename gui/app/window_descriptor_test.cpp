#include "gui/app/window_descriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui/app/application.h"
#include "gui/app/frame_window.h"
#include "gui/app/framework.h"
#include "gui/app/image.h"
#include "tests/support/test_dialogs.h"

namespace pevrold::gui::testing {
namespace {

constexpr char kLoadFailedStart[] = "ErrCode: 00000003\nSubCode: ";
constexpr char kLoadFailedEnd[] = "\nCause: Window load failed.";

GuiFrameData* FrameDataOf(HWND hwnd) {
    return static_cast<GuiFrameData*>(WinQueryWindowPtr(hwnd, QWL_USER));
}

PFNWP ProcOf(HWND hwnd) {
    return reinterpret_cast<PFNWP>(WinQueryWindowPtr(hwnd, QWP_PFNWP));
}

PFNWP StandardProc(PCSZ cls) {
    CLASSINFO info{};
    WinQueryClassInfo(GetApplication().hab, cls, &info);
    return info.pfnWindowProc;
}

std::vector<HWND> ChildrenOf(HWND hwnd) {
    std::vector<HWND> children;
    const HENUM henum = WinBeginEnumWindows(hwnd);
    for (HWND child = WinGetNextWindow(henum); child != 0; child = WinGetNextWindow(henum)) {
        children.push_back(child);
    }
    WinEndEnumWindows(henum);
    return children;
}

using GuiDescriptors = GuiTest;

TEST_F(GuiDescriptors, DefineKeepsTheWindowFieldsOfAFreshRecord) {
    GuiWindow record;
    Define(&record, 3000, "Frame", TestDialogProc, 7);
    EXPECT_STREQ(record.szType, "Frame");
    EXPECT_EQ(record.lId, 3000);
    EXPECT_EQ(record.hmod, 7u);
    EXPECT_EQ(record.pfnWndProc, TestDialogProc);
    EXPECT_EQ(record.hwndParent, GuiDesktop().hwnd);
    EXPECT_EQ(record.hwnd, 0u);
    EXPECT_EQ(record.hwndClient, 0u);
}

TEST_F(GuiDescriptors, LoadPreparesAFrameWithItsClient) {
    ASSERT_TRUE(LoadFrame());
    const HWND frame = frame_.hwnd;
    char cls[10] = {};
    WinQueryClassName(frame, sizeof cls, cls);
    EXPECT_STREQ(cls, WC_FRAME);
    EXPECT_EQ(WinQueryWindowUShort(frame, QWS_ID), kFrameId);
    EXPECT_EQ(frame_.hwndClient, WinWindowFromID(frame, FID_CLIENT));
    ASSERT_NE(frame_.hwndClient, 0u);

    // The frame data in the first user word, and the subclass in front of the frame's procedure.
    const GuiFrameData* data = FrameDataOf(frame);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->pfnOldProc, StandardProc(WC_FRAME));
    EXPECT_EQ(data->lFrameId, static_cast<LONG>(kFrameId));
    EXPECT_EQ(data->pPointer, nullptr);
    EXPECT_EQ(ProcOf(frame), GuiFrameWndProc);

    // The client owns every control, so that their notifications reach its procedure.
    const std::vector<HWND> controls = ChildrenOf(frame_.hwndClient);
    EXPECT_EQ(controls.size(), 15u);
    for (HWND control : controls) {
        EXPECT_EQ(WinQueryWindow(control, QW_OWNER), frame_.hwndClient)
            << WinQueryWindowUShort(control, QWS_ID);
    }

    // The menu bar answers through the subclass and still works as a menu.
    const HWND menu = WinWindowFromID(frame, FID_MENU);
    ASSERT_NE(menu, 0u);
    EXPECT_EQ(ProcOf(menu), MenuSubclassProc);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(menu, WM_GUIDATAINDEX, nullptr, nullptr)), 0x1FFFFu);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, nullptr, nullptr)), 2);

    // The accelerator table of the same identifier, set for the frame.
    const HACCEL accel = WinQueryAccelTable(GetApplication().hab, frame);
    ASSERT_NE(accel, 0u);
    struct {
        ACCELTABLE table;
        ACCEL more[3];
    } keys{};
    ASSERT_NE(WinCopyAccelTable(accel, &keys.table, sizeof keys), 0u);
    ASSERT_EQ(keys.table.cAccel, 1);
    EXPECT_EQ(keys.table.aaccel[0].key, kAccelKey);
    EXPECT_EQ(keys.table.aaccel[0].cmd, kMenuOpen);

    // The icon of the same identifier.
    const auto icon = static_cast<HPOINTER>(LONGFROMMR(WinSendMsg(frame, WM_QUERYICON, 0, 0)));
    EXPECT_NE(icon, 0u);

    // The first tab item waits in the saved-focus word for Run.
    EXPECT_EQ(WinQueryWindowULong(frame, QWL_HWNDFOCUSSAVE), FrameChild(kName));

    // The client heard of the load once, when the record already named the window.
    EXPECT_EQ(ClientEvents().loaded, 1);
    EXPECT_EQ(ClientEvents().loadedRecordHwnd, frame);
    EXPECT_EQ(DialogEvents().loaded, 0);

    EXPECT_EQ(Destroy(&frame_), 1);
    EXPECT_FALSE(WinIsWindow(0, frame));
    EXPECT_EQ(frame_.hwnd, 0u);
    EXPECT_EQ(frame_.hwndClient, 0u);
    EXPECT_STREQ(frame_.szType, "Frame");
    EXPECT_EQ(frame_.lId, static_cast<LONG>(kFrameId));
    EXPECT_EQ(frame_.hmod, kModule);
    // The icon and the accelerator table loaded for the window went with it.
    EXPECT_FALSE(WinDestroyPointer(icon));
    EXPECT_FALSE(WinDestroyAccelTable(accel));

    // Destroyed, the record loads again.
    ASSERT_TRUE(LoadFrame());
    EXPECT_NE(frame_.hwnd, frame);
    EXPECT_EQ(ClientEvents().loaded, 2);
}

TEST_F(GuiDescriptors, LoadPreparesADialogAsItsOwnClient) {
    ASSERT_TRUE(LoadDialog());
    const HWND dialog = dialog_.hwnd;
    EXPECT_EQ(dialog_.hwndClient, dialog);
    const GuiFrameData* data = FrameDataOf(dialog);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->pfnOldProc, TestDialogProc);
    EXPECT_EQ(data->lFrameId, static_cast<LONG>(kDialogId));
    EXPECT_EQ(ProcOf(dialog), GuiFrameWndProc);
    EXPECT_EQ(WinWindowFromID(dialog, FID_MENU), 0u);  // no menu resource: nothing to subclass
    EXPECT_EQ(WinQueryAccelTable(GetApplication().hab, dialog), 0u);
    EXPECT_EQ(WinQueryWindowULong(dialog, QWL_HWNDFOCUSSAVE), DialogChild(kName));
    EXPECT_EQ(DialogEvents().loaded, 1);
    EXPECT_EQ(DialogEvents().loadedRecordHwnd, dialog);
    EXPECT_EQ(ClientEvents().loaded, 0);
}

TEST_F(GuiDescriptors, ALoadThatFailsReportsItButAWaitingQuitDoesNot) {
    GuiWindow missing;
    Define(&missing, 4999, "Dialog", TestDialogProc, kModule);
    AnswerBoxes(1);
    EXPECT_EQ(Load(&missing, &GuiDesktop()), 0);
    EXPECT_EQ(missing.hwnd, 0u);
    ASSERT_EQ(BoxTexts().size(), 1u);
    const std::string text = BoxTexts()[0];
    EXPECT_EQ(text.rfind(kLoadFailedStart, 0), 0u) << text;
    EXPECT_NE(text.find(kLoadFailedEnd), std::string::npos) << text;
    AnswerBoxes(1);
    EXPECT_EQ(RunModal(&missing, &GuiDesktop()), -1);
    EXPECT_EQ(BoxTexts().size(), 2u);

    // A quit already queued: no window, no box, and the quit stays for the loop that wants it.
    ASSERT_TRUE(WinPostQueueMsg(GetApplication().hmq, WM_QUIT, nullptr, nullptr));
    EXPECT_EQ(Load(&frame_, &GuiDesktop()), 0);
    EXPECT_EQ(frame_.hwnd, 0u);
    EXPECT_EQ(RunModal(&dialog_, &GuiDesktop()), -1);
    EXPECT_EQ(dialog_.hwnd, 0u);
    EXPECT_EQ(BoxTexts().size(), 2u);
    EXPECT_EQ(ClientEvents().loaded + DialogEvents().loaded, 0);
    QMSG quit{};
    EXPECT_TRUE(WinPeekMsg(GetApplication().hab, &quit, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// Loading a record whose window is alive reports it and leaves that window as it was: a second
// About box once replaced the first in its record, which was then never destroyed.
TEST_F(GuiDescriptors, LoadingARecordWithALiveWindowReportsAndKeepsIt) {
    ASSERT_TRUE(LoadDialog());
    const GuiWindow loaded = dialog_;
    const int loads = DialogEvents().loaded;
    AnswerBoxes(2);
    EXPECT_EQ(Load(&dialog_, &GuiDesktop()), 0);
    EXPECT_EQ(RunModal(&dialog_, &GuiDesktop()), -1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>(
                              2,
                              "ErrCode: 00000003\nSubCode: 00000000 (Window already loaded)\n"
                              "Cause: Window load failed."));
    EXPECT_EQ(dialog_.hwnd, loaded.hwnd);
    EXPECT_EQ(dialog_.hwndClient, loaded.hwndClient);
    EXPECT_TRUE(WinIsWindow(0, dialog_.hwnd));
    EXPECT_EQ(DialogEvents().loaded, loads);
    HENUM windows = WinBeginEnumWindows(HWND_DESKTOP);
    int dialogs = 0;
    for (HWND hwnd = WinGetNextWindow(windows); hwnd != 0; hwnd = WinGetNextWindow(windows)) {
        dialogs += WinQueryWindowUShort(hwnd, QWS_ID) == kDialogId ? 1 : 0;
    }
    WinEndEnumWindows(windows);
    EXPECT_EQ(dialogs, 1);

    // Once the window is gone the record loads again.
    EXPECT_EQ(Destroy(&dialog_), 1);
    EXPECT_TRUE(LoadDialog());
}

// A missing template: the box names the error WinLoadDlg left (PMERR_RESOURCE_NOT_FOUND), not
// one an earlier call left.
TEST_F(GuiDescriptors, TheLoadFailedBoxNamesThePlatformsError) {
    GuiWindow missing;
    Define(&missing, 4999, "Dialog", TestDialogProc, kModule);
    WinQueryWindowULong(0, QWL_STYLE);  // leaves an error of its own
    AnswerBoxes(1);
    EXPECT_EQ(Load(&missing, &GuiDesktop()), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "ErrCode: 00000003\nSubCode: 0000100A \nCause: Window load failed."});
}

TEST_F(GuiDescriptors, RunStartsWithTheFocusOnTheFirstTabItem) {
    ASSERT_TRUE(LoadFrame());
    HWND focus = 0;
    display_.Do([&] {
        focus = WinQueryFocus(HWND_DESKTOP);
        Dismiss(&frame_, 1);
    });
    EXPECT_EQ(::Run(&frame_), 1);
    EXPECT_EQ(focus, FrameChild(kName));
}

TEST_F(GuiDescriptors, RunModalRunsScriptedInputToDismissAndDestroys) {
    // Run makes the window visible and active, and the script's input reaches its controls.
    HWND dialog = 0;
    std::string typed;
    bool visible = false;
    HWND active = 0;
    display_.Do([&] {
        dialog = dialog_.hwnd;
        visible = WinIsWindowVisible(dialog) != FALSE;
        active = WinQueryActiveWindow(HWND_DESKTOP);
        // As a user would: click into the field first.
        const HWND name = DialogChild(kName);
        POINTL centre{4, 4};
        WinMapWindowPoints(name, HWND_DESKTOP, &centre, 1);
        display_.Click(centre.x, centre.y);
        display_.Type("Ada");
        display_.Do([&] {
            char text[16] = {};
            WinQueryWindowText(DialogChild(kName), sizeof text, text);
            typed = text;
            Dismiss(&dialog_, 1234);
        });
    });
    EXPECT_EQ(RunModal(&dialog_, &GuiDesktop()), 1234);
    EXPECT_TRUE(visible);
    EXPECT_EQ(active, dialog);
    EXPECT_EQ(typed, "Ada");
    EXPECT_FALSE(WinIsWindow(0, dialog));
    EXPECT_EQ(dialog_.hwnd, 0u);
    EXPECT_EQ(display_.QuitsPosted(), 0);
    EXPECT_TRUE(display_.MessageBoxes().empty());
}

TEST_F(GuiDescriptors, ADismissedWindowRunsAgain) {
    ASSERT_TRUE(LoadFrame());
    display_.Do([&] { Dismiss(&frame_, -2); });
    EXPECT_EQ(::Run(&frame_), -2);  // the result comes back with its sign
    EXPECT_FALSE(WinIsWindowVisible(frame_.hwnd));
    EXPECT_NE(WinQueryWindowUShort(frame_.hwnd, QWS_FLAGS) & FF_DLGDISMISSED, 0);

    bool visibleAgain = false;
    display_.Do([&] {
        visibleAgain = WinIsWindowVisible(frame_.hwnd) != FALSE;
        Dismiss(&frame_, 2);
    });
    EXPECT_EQ(::Run(&frame_), 2);
    EXPECT_TRUE(visibleAgain);
    EXPECT_EQ(display_.QuitsPosted(), 0);
}

TEST_F(GuiDescriptors, AQuitEndsRun) {
    ASSERT_TRUE(LoadFrame());
    GetApplication().hwndMain = frame_.hwnd;  // its client's GuiDefWindowProc lets the quit through
    display_.Do([] { Quit(0); });
    EXPECT_EQ(::Run(&frame_), -1);  // no result was given
    EXPECT_EQ(display_.QuitsPosted(), 0);
    GetApplication().hwndMain = 0;
    QMSG quit{};
    WinPeekMsg(GetApplication().hab, &quit, 0, WM_QUIT, WM_QUIT, PM_REMOVE);
}

TEST_F(GuiDescriptors, BindChildFindsTheChildByIdentifierAndType) {
    ASSERT_TRUE(LoadFrame());
    const HWND menu = WinWindowFromID(frame_.hwnd, FID_MENU);
    struct {
        LONG id;
        const char* type;
        HWND expected;
    } const cases[] = {
        {kName, "Entry Field", FrameChild(kName)},
        {kOk, "Entry Field", FrameChild(kOk)},  // the type is not compared with the class
        {FID_MENU, "Menu Bar", menu},
        {0, "Menu Bar", menu},
        {kMenuOpen, "Menu Item", frame_.hwnd},
        {kMenuView, "Sub Menu", frame_.hwnd},
        {4999, "Push Button", 0},
    };
    for (const auto& c : cases) {
        GuiControl child;
        child.pfnWndProc = TestClientProc;
        EXPECT_EQ(BindChild(&frame_, &child, c.id, c.type), &child);
        EXPECT_EQ(child.hwnd, c.expected) << c.type << " " << c.id;
        EXPECT_EQ(child.hwndClient, c.expected) << c.type << " " << c.id;
        EXPECT_EQ(child.lId, c.id);
        EXPECT_STREQ(child.szType, c.type);
        EXPECT_EQ(child.hwndParent, frame_.hwnd);
        EXPECT_EQ(child.hmod, kModule);
        EXPECT_EQ(child.pfnWndProc, nullptr);
    }
    // Through a bound menu bar, items are addressed by the menu window.
    GuiControl bar;
    GuiControl item;
    BindChild(&frame_, &bar, FID_MENU, "Menu Bar");
    EXPECT_EQ(BindChild(&bar, &item, kMenuGrid, "Menu Item")->hwnd, menu);
    EXPECT_TRUE(display_.MessageBoxes().empty());
}

TEST_F(GuiDescriptors, BindChildOnAParentWithoutWindowReports) {
    GuiControl child;
    child.hwnd = child.hwndClient = 0x1234;
    AnswerBoxes(1);
    EXPECT_EQ(BindChild(&frame_, &child, kName, "Entry Field"), nullptr);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kNotCreatedBox});
    EXPECT_EQ(child.hwnd, 0u);
    EXPECT_EQ(child.hwndClient, 0u);
    EXPECT_EQ(child.lId, static_cast<LONG>(kName));
    EXPECT_STREQ(child.szType, "Entry Field");
    EXPECT_EQ(child.hmod, kModule);
}

TEST_F(GuiDescriptors, OperationsOnARecordWithoutWindowReportEveryTime) {
    LONG x = 11;
    LONG y = 12;
    LONG cx = 13;
    LONG cy = 14;
    const std::vector<std::function<LONG()>> operations = {
        [&] { return LONG{::Run(&frame_)}; },
        [&] { return LONG(Dismiss(&frame_, 1)); },
        [&] { return Destroy(&frame_); },
        [&] { return LONG(Restore(&frame_)); },
        [&] { return LONG(Minimize(&frame_)); },
        [&] { return LONG(Maximize(&frame_)); },
        [&] { return LONG(TakeFocus(&frame_)); },
        [&] { return LONG(Activate(&frame_)); },
        [&] { return LONG(QueryClientRect(&frame_, x, y, cx, cy)); },
    };
    AnswerBoxes(static_cast<int>(operations.size()));
    for (std::size_t i = 0; i < operations.size(); ++i) {
        EXPECT_EQ(operations[i](), 0) << i;
        EXPECT_EQ(BoxTexts().size(), i + 1) << i;
    }
    for (const std::string& text : BoxTexts()) {
        EXPECT_EQ(text, kNotCreatedBox);
    }
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 12);
    EXPECT_EQ(cx, 13);
    EXPECT_EQ(cy, 14);
    EXPECT_EQ(CaptureMouse(nullptr), 0u);  // no record: nothing, and no report
    EXPECT_EQ(BoxTexts().size(), operations.size());
}

// Records the positions a window is given.
std::vector<SWP> gPositions;
PFNWP gPositionsNext = nullptr;
MRESULT PositionSpy(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_WINDOWPOSCHANGED) {
        gPositions.push_back(*static_cast<const SWP*>(PVOIDFROMMP(mp1)));
    }
    return gPositionsNext(hwnd, msg, mp1, mp2);
}

TEST_F(GuiDescriptors, WindowOperationsOnALoadedRecord) {
    ASSERT_TRUE(LoadFrame());
    const HWND frame = frame_.hwnd;
    SWP before{};
    WinQueryWindowPos(frame, &before);
    gPositions.clear();
    gPositionsNext = WinSubclassWindow(frame, PositionSpy);

    EXPECT_TRUE(Minimize(&frame_));
    ASSERT_EQ(gPositions.size(), 1u);
    EXPECT_EQ(gPositions[0].fl & (SWP_MINIMIZE | SWP_MOVE | SWP_SIZE),
              SWP_MINIMIZE | SWP_MOVE | SWP_SIZE);
    EXPECT_EQ(gPositions[0].x, before.x);  // the call keeps the place and the size
    EXPECT_EQ(gPositions[0].y, before.y);
    EXPECT_EQ(gPositions[0].cx, before.cx);
    EXPECT_EQ(gPositions[0].cy, before.cy);
    EXPECT_NE(WinQueryWindowULong(frame, QWL_STYLE) & WS_MINIMIZED, 0u);
    EXPECT_TRUE(Maximize(&frame_));
    EXPECT_NE(WinQueryWindowULong(frame, QWL_STYLE) & WS_MAXIMIZED, 0u);
    EXPECT_TRUE(Restore(&frame_));
    EXPECT_EQ(WinQueryWindowULong(frame, QWL_STYLE) & (WS_MINIMIZED | WS_MAXIMIZED), 0u);
    WinSubclassWindow(frame, gPositionsNext);

    EXPECT_FALSE(WinIsWindowVisible(frame));
    EXPECT_TRUE(Activate(&frame_));
    EXPECT_TRUE(WinIsWindowVisible(frame));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);
    EXPECT_TRUE(TakeFocus(&frame_));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), frame);

    EXPECT_TRUE(CaptureMouse(&frame_));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), frame_.hwndClient);
    WinSetCapture(HWND_DESKTOP, 0);

    // The client area, in the frame's own coordinates.
    LONG x = 0;
    LONG y = 0;
    LONG cx = 0;
    LONG cy = 0;
    EXPECT_TRUE(QueryClientRect(&frame_, x, y, cx, cy));
    SWP client{};
    WinQueryWindowPos(frame_.hwndClient, &client);
    EXPECT_EQ(x, client.x);
    EXPECT_EQ(y, client.y);
    EXPECT_EQ(cx, client.cx);
    EXPECT_EQ(cy, client.cy);
    EXPECT_GT(x, 0);
    EXPECT_TRUE(display_.MessageBoxes().empty());
}

TEST_F(GuiDescriptors, DestroyLeavesTopLevelWindowsOfOtherThreadsAlive) {
    ASSERT_TRUE(LoadFrame());
    auto topLevel = [](HWND owner) {
        return WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", 0, 0, 0, 10, 10, owner, HWND_TOP, 0,
                               nullptr, nullptr);
    };
    // Made by this thread: they go with the window that owns them.
    const HWND ownMine = topLevel(frame_.hwnd);
    const HWND clientsMine = topLevel(frame_.hwndClient);
    std::promise<std::vector<HWND>> made;
    std::promise<void> checked;
    std::thread other([&] {
        const HAB hab = WinInitialize(0);
        const HMQ hmq = WinCreateMsgQueue(hab, 0);
        const std::vector<HWND> windows = {topLevel(frame_.hwnd), topLevel(frame_.hwndClient)};
        made.set_value(windows);
        checked.get_future().wait();
        for (HWND hwnd : windows) {
            WinDestroyWindow(hwnd);
        }
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    });
    const std::vector<HWND> foreign = made.get_future().get();
    ASSERT_NE(foreign[0], 0u);
    ASSERT_NE(foreign[1], 0u);
    ASSERT_EQ(WinQueryWindow(foreign[1], QW_OWNER), frame_.hwndClient);

    EXPECT_EQ(Destroy(&frame_), 1);
    EXPECT_FALSE(WinIsWindow(0, ownMine));
    EXPECT_FALSE(WinIsWindow(0, clientsMine));
    for (HWND hwnd : foreign) {
        EXPECT_TRUE(WinIsWindow(0, hwnd));
        EXPECT_EQ(WinQueryWindow(hwnd, QW_OWNER), 0u);
    }
    checked.set_value();
    other.join();
}

TEST_F(GuiDescriptors, QueryColorTakesParametersThenSystemColoursThenIndexes) {
    ASSERT_TRUE(LoadFrame());
    const HWND label = FrameChild(kLabel);
    const HWND name = FrameChild(kName);
    const HWND list = FrameChild(kList);
    const ULONG rgb = 0x123456;
    WinSetPresParam(name, PP_BACKGROUNDCOLOR, sizeof rgb, const_cast<ULONG*>(&rgb));
    const LONG red = CLR_RED;
    WinSetPresParam(list, PP_BACKGROUNDCOLORINDEX, sizeof red, const_cast<LONG*>(&red));
    WinRemovePresParam(label, PP_BACKGROUNDCOLORINDEX);
    const LONG dialogBackground = WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0);
    struct {
        HWND hwnd;
        LONG defaultColor;
        LONG expected;
    } const cases[] = {
        {name, SYSCLR_DIALOGBACKGROUND, 0x123456},  // the parameter wins
        {list, SYSCLR_DIALOGBACKGROUND, 0xFF0000},  // an index parameter in RGB
        {label, SYSCLR_DIALOGBACKGROUND, dialogBackground},
        {label, -50, WinQuerySysColor(HWND_DESKTOP, -50, 0)},
        {label, -10, WinQuerySysColor(HWND_DESKTOP, -10, 0)},
        {label, CLR_RED, 0xFF0000},  // an index of the window's space
        {label, -51, -51},           // no such index: the default itself
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QueryColor(c.hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, c.defaultColor),
                  c.expected)
            << c.defaultColor;
    }
}

TEST_F(GuiDescriptors, PaintBackgroundFillsTheWindowWithItsBackground) {
    ASSERT_TRUE(LoadFrame());
    WinShowWindow(frame_.hwnd, TRUE);
    Pump();
    // A point of the client that no control covers, in the frame's picture (top row first).
    SWP frame{};
    SWP client{};
    WinQueryWindowPos(frame_.hwnd, &frame);
    WinQueryWindowPos(frame_.hwndClient, &client);
    const LONG column = client.x + client.cx - 3;
    const LONG row = frame.cy - 1 - (client.y + client.cy - 3);
    auto painted = [&] {
        const HPS hps = WinGetPS(frame_.hwndClient);
        EXPECT_TRUE(PaintBackground(frame_.hwndClient, hps));
        WinReleasePS(hps);
        const pevrold::platform::Image image = display_.Capture(frame_.hwnd);
        return static_cast<LONG>(
            image.pixels[static_cast<std::size_t>(row * image.width + column)]);
    };
    EXPECT_EQ(painted(), WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0));
    const ULONG colour = 0x123456;
    WinSetPresParam(frame_.hwndClient, PP_BACKGROUNDCOLOR, sizeof colour,
                    const_cast<ULONG*>(&colour));
    EXPECT_EQ(painted(), 0x123456);
}

}  // namespace
}  // namespace pevrold::gui::testing

namespace pevrold::gui::testing {
namespace {

// A program's own window keeps a pointer to its own data in its first user word, as programs on
// this window system do; the framework must take none of it for frame data.
struct ProgramData {
    int canary = 0x5EED;
    void* slots[4] = {};
};

MRESULT ProgramClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return GuiDefWindowProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
}

TEST_F(GuiDescriptors, AProgramsOwnUserWordIsNotFrameData) {
    ASSERT_TRUE(WinRegisterClass(GetApplication().hab, "ProgramClient", ProgramClientProc, 0, 8));
    const HWND hwnd = WinCreateWindow(HWND_DESKTOP, "ProgramClient", "", WS_VISIBLE, 0, 0, 40, 40,
                                      0, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(hwnd, 0u);
    auto data = std::make_unique<ProgramData>();
    for (void*& slot : data->slots) {
        slot = &data->canary;  // whatever a frame data's fields would be read as
    }
    ASSERT_TRUE(WinSetWindowPtr(hwnd, QWL_USER, data.get()));

    // Nothing to read a pointer from, so nothing is deleted by a new one either.
    ASSERT_EQ(GuiSendMsg(hwnd, WM_GUIGETPROPERTY, MPFROM2SHORT(0, GUIP_POINTER), nullptr), nullptr);
    GuiImage pointer = GuiImage::FromResource(ImageSystemPointer, SPTR_ARROW, 0);
    GuiSendMsg(hwnd, WM_GUISETPROPERTY, MPFROM2SHORT(0, GUIP_POINTER), &pointer);
    display_.MoveTo(10, 10);
    display_.Do([] {});
    Pump();
    EXPECT_EQ(WinQueryWindowPtr(hwnd, QWL_USER), data.get());
    EXPECT_EQ(data->canary, 0x5EED);
    for (void* slot : data->slots) {
        EXPECT_EQ(slot, &data->canary);
    }
    WinDestroyWindow(hwnd);
}

// The main window asked whether the program may quit: a loaded "Dialog" has no client, and its
// own procedure answers (and may say no); without an answer of its own the framework's is yes.
TEST_F(GuiDescriptors, ADialogMainWindowMayVetoAQuit) {
    ASSERT_TRUE(LoadDialog());
    const std::optional<ULONG> answers[] = {0u, 1u, std::nullopt};
    for (const std::optional<ULONG>& answer : answers) {
        DialogEvents().quitAnswer = answer;
        EXPECT_EQ(LONGFROMMR(WinSendMsg(dialog_.hwnd, WM_GUIQUERYQUIT, nullptr, nullptr)),
                  answer.value_or(1u));
    }
}

// A loaded frame's menu bar is shown with the frame, laid out under its title bar, and is what
// the pointer finds there.
TEST_F(GuiDescriptors, ALoadedFramesMenuBarIsShownAndLaidOut) {
    ASSERT_TRUE(LoadFrame());
    ASSERT_TRUE(Activate(&frame_));
    const HWND bar = WinWindowFromID(frame_.hwnd, FID_MENU);
    ASSERT_NE(bar, 0u);
    EXPECT_TRUE(WinIsWindowShowing(bar));
    SWP place{};
    WinQueryWindowPos(bar, &place);
    EXPECT_GT(place.cx, 0);
    EXPECT_GT(place.cy, 0);
    SWP title{};
    WinQueryWindowPos(WinWindowFromID(frame_.hwnd, FID_TITLEBAR), &title);
    EXPECT_EQ(place.y + place.cy, title.y);  // right under the title bar
    POINTL middle{place.x + place.cx / 2, place.y + place.cy / 2};
    WinMapWindowPoints(frame_.hwnd, HWND_DESKTOP, &middle, 1);
    EXPECT_EQ(WinWindowFromPoint(HWND_DESKTOP, &middle, TRUE), bar);
}

// Texts, positions and sizes of a loaded "Frame" are the frame's own, as a "Dialog"'s are.
TEST_F(GuiDescriptors, PropertiesOfALoadedFrameAreTheFrames) {
    ASSERT_TRUE(LoadFrame());
    ASSERT_NE(frame_.hwnd, frame_.hwndClient);
    frame_.SetText(GUIP_TEXT, GuiString("Renamed"));
    char title[32] = {};
    WinQueryWindowText(frame_.hwnd, sizeof title, title);
    EXPECT_STREQ(title, "Renamed");
    EXPECT_EQ(frame_.GetText(GUIP_TEXT), GuiString("Renamed"));
    SWP swp{};
    WinQueryWindowPos(frame_.hwnd, &swp);
    EXPECT_EQ(frame_.GetProperty(GUIP_CX), swp.cx);
    EXPECT_EQ(frame_.GetProperty(GUIP_Y), swp.y);
    frame_.SetProperty(GUIP_CY, static_cast<SHORT>(swp.cy + 20));
    WinQueryWindowPos(frame_.hwnd, &swp);
    EXPECT_EQ(frame_.GetProperty(GUIP_CY), swp.cy);
    EXPECT_TRUE(display_.MessageBoxes().empty());
}

}  // namespace
}  // namespace pevrold::gui::testing
