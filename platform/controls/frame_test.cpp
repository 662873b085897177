// Frames maximized, minimized and restored by the pointer and the keyboard, moved and sized from
// the system menu, the system menu's commands enabled as they apply, and the frame's buttons at
// every display scale.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/gpi/image_builder.h"
#include "platform/pm.h"
#include "platform/wm/display_scale.h"
#include "platform/wm/input.h"
#include "platform/wm/work_area.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::platform;

constexpr ULONG kFrame = 720;
constexpr ULONG kSizableFrame = 721;  // the same with a sizing border

class Frames : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        MessageQueueTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, "PlainClient", WinDefWindowProc, 0, 0));
        Register(kFrame, FCF_DLGBORDER, FS_DLGBORDER);
        Register(kSizableFrame, FCF_SIZEBORDER, FS_SIZEBORDER);
    }
    static void Register(ULONG id, ULONG border, ULONG style) {
        const FRAMECDATA data{sizeof(FRAMECDATA),
                              FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_MAXBUTTON | border,
                              0, 0};
        DialogItem frame{.className = WC_FRAME,
                         .id = id,
                         .text = "Frame",
                         .style = style | FS_SCREENALIGN,
                         .x = 60,
                         .y = 80,
                         .cx = 160,
                         .cy = 80};
        frame.controlData = ControlDataOf(data);
        frame.children.push_back(DialogItem{.className = "PlainClient",
                                            .id = FID_CLIENT,
                                            .style = WS_VISIBLE,
                                            .cx = 160,
                                            .cy = 80});
        RegisterDialogTemplate(0, id, frame);
    }
    void TearDown() override {
        WinSetFocus(HWND_DESKTOP, 0);
        if (WinIsWindow(0, frame_)) {
            WinDestroyWindow(frame_);
        }
        wm::SetWorkArea(RECTL{0, 0, 0, 0});
        wm::ApplyDisplayScale(1.0);
        MessageQueueTest::TearDown();
    }

    HWND Load(ULONG id = kFrame) {
        frame_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, 0, id, nullptr);
        return frame_;
    }
    // Loaded, shown and active, with the keyboard in the client.
    void Show(ULONG id) {
        ASSERT_NE(Load(id), 0u);
        WinShowWindow(frame_, TRUE);
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(frame_, FID_CLIENT));
    }
    SWP Position() const {
        SWP swp{};
        WinQueryWindowPos(frame_, &swp);
        return swp;
    }
    HWND MinMax() const { return WinWindowFromID(frame_, FID_MINMAX); }
    bool HasItem(USHORT id) const {
        MENUITEM item{};
        return WinSendMsg(MinMax(), MM_QUERYITEM, MPFROM2SHORT(id, FALSE), &item) != nullptr;
    }
    void Run() {
        display_.Do([] { WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, nullptr, nullptr); });
        RunUntilQuit();
    }

    std::vector<LONG> Place() const {
        const SWP swp = Position();
        return {swp.x, swp.y, swp.cx, swp.cy};
    }

    // The system menu opened as Alt+Space opens it: which of its window commands are enabled, in
    // the order of kCommands, and which is selected first.
    struct MenuShown {
        std::vector<bool> enabled;
        USHORT selected;
    };
    static constexpr USHORT kCommands[] = {SC_RESTORE,  SC_MOVE,     SC_SIZE,
                                           SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE};
    MenuShown OpenSystemMenu() const {
        const HWND sysMenu = WinWindowFromID(frame_, FID_SYSMENU);
        WinSendMsg(sysMenu, MM_STARTMENUMODE, MPFROM2SHORT(TRUE, FALSE), nullptr);
        const HWND popup = WinQueryCapture(HWND_DESKTOP);
        MenuShown shown{
            {}, SHORT1FROMMR(WinSendMsg(sysMenu, MM_QUERYSELITEMID, MPFROMSHORT(TRUE), nullptr))};
        for (USHORT id : kCommands) {
            shown.enabled.push_back(WinSendMsg(popup, MM_QUERYITEMATTR, MPFROM2SHORT(id, FALSE),
                                               MPFROMSHORT(MIA_DISABLED)) == nullptr);
        }
        WinSendMsg(sysMenu, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);
        return shown;
    }

    HWND frame_ = 0;
    HeadlessDisplay display_;
};

constexpr POINTL kPointer{700, 600};  // where the pointer rests while a frame is tracked

// Maximized, the frame fills the work area (here the screen less a panel along its bottom) and
// its maximise button becomes a restore button; minimized and restored it is maximized again;
// restored, it is back where it was.
// The icon a frame loads itself (FCF_ICON) is the frame's: destroyed when a program's icon
// replaces it and when the frame goes; a program's icon stays the program's. So are the frame's
// accelerator table (FCF_ACCELTABLE) and one a program sets for it: they go with the window,
// unless another window shares the table.
TEST_F(Frames, WhatAFrameLoadsGoesWithIt) {
    gpi::ImageLayout icon;
    icon.type = 0x4349;  // "IC": a monochrome icon, its mask and image one above the other
    icon.cx = 32;
    icon.cy = 64;
    icon.bitCount = 1;
    icon.bits.assign(4 * 64, 0xAA);
    RegisterPointerResource(0, kFrame, gpi::ImageFile(icon));
    const FRAMECDATA data{sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_ICON, 0, 0};
    auto frame = [&] {
        return WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Frame", 0, 0, 0, 100, 50, 0, HWND_TOP,
                               kFrame, const_cast<FRAMECDATA*>(&data), nullptr);
    };
    const HWND replaced = frame();
    const auto own = static_cast<HPOINTER>(LONGFROMMR(WinSendMsg(replaced, WM_QUERYICON, 0, 0)));
    ASSERT_NE(own, 0u) << "the frame loaded no icon";
    const HPOINTER program = WinLoadPointer(HWND_DESKTOP, 0, kFrame);
    WinSendMsg(replaced, WM_SETICON, MPFROMLONG(program), nullptr);
    EXPECT_FALSE(WinDestroyPointer(own)) << "the frame's own icon outlived its replacement";
    WinDestroyWindow(replaced);
    EXPECT_TRUE(WinDestroyPointer(program)) << "the program's icon went with the frame";

    const HWND kept = frame();
    const auto second = static_cast<HPOINTER>(LONGFROMMR(WinSendMsg(kept, WM_QUERYICON, 0, 0)));
    ACCELTABLE table{};
    table.cAccel = 1;
    table.aaccel[0] = ACCEL{AF_VIRTUALKEY, VK_F2, 1};
    const HACCEL alone = WinCreateAccelTable(hab_, &table);
    const HACCEL shared = WinCreateAccelTable(hab_, &table);
    const HWND sharing = frame();
    ASSERT_TRUE(WinSetAccelTable(hab_, alone, kept));
    ASSERT_TRUE(WinSetAccelTable(hab_, shared, sharing));
    WinDestroyWindow(kept);
    EXPECT_FALSE(WinDestroyPointer(second)) << "the frame's own icon outlived it";
    EXPECT_FALSE(WinDestroyAccelTable(alone)) << "the window's table outlived it";
    ASSERT_TRUE(WinSetAccelTable(hab_, shared, frame_ = frame()));
    WinDestroyWindow(sharing);
    EXPECT_EQ(WinQueryAccelTable(hab_, frame_), shared) << "a shared table went with one user";
}

// Maximized, the frame fills the work area (here the screen less a panel along its bottom) and
// its maximise button becomes a restore button; minimized and restored it is maximized again;
// restored, it is back where it was.
TEST_F(Frames, MaximizeFillsTheWorkAreaAndRestoreGoesBack) {
    // The y axis runs up from the bottom, so the panel takes y 0 to 39 and the height left is 768
    // - 40 = 728.
    const RECTL work{0, 40, 1024, 768};
    wm::SetWorkArea(work);
    ASSERT_NE(Load(), 0u);
    WinShowWindow(frame_, TRUE);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(frame_, FID_CLIENT));
    // The expected place is read from the loaded frame, not taken from the template's numbers.
    const SWP before = Position();
    auto expectMaximized = [&](const char* how) {
        const SWP now = Position();
        EXPECT_TRUE(now.fl & SWP_MAXIMIZE) << how;
        EXPECT_EQ((std::vector<LONG>{now.x, now.y, now.cx, now.cy}),
                  (std::vector<LONG>{0, 40, 1024, 728}))
            << how;
        EXPECT_TRUE(HasItem(SC_RESTORE)) << how;
        EXPECT_FALSE(HasItem(SC_MAXIMIZE)) << how;
        SWP client{};
        WinQueryWindowPos(WinWindowFromID(frame_, FID_CLIENT), &client);
        // The client is 1024 wide less a border on each side, so the check leaves room for borders
        // of up to 11.
        EXPECT_GT(client.cx, 1000) << how;  // the client grew with the frame
    };
    // The maximise button, pressed with the pointer.
    POINTL centre{};
    display_.Do([&] {
        RECTL button{};
        ASSERT_TRUE(
            WinSendMsg(MinMax(), MM_QUERYITEMRECT, MPFROM2SHORT(SC_MAXIMIZE, FALSE), &button));
        // The item's rectangle is relative to the min/max menu, so its centre is mapped to the
        // desktop before the pointer is sent there.
        centre = POINTL{(button.xLeft + button.xRight) / 2, (button.yBottom + button.yTop) / 2};
        WinMapWindowPoints(MinMax(), HWND_DESKTOP, &centre, 1);
        PostButton(1, true, centre.x, centre.y, 0);
    });
    display_.Do([&] { PostButton(1, false, centre.x, centre.y, 0); });
    display_.Do([&] {
        expectMaximized("by its button");
        WinPostMsg(frame_, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), nullptr);
    });
    display_.Do([&] {
        EXPECT_TRUE(Position().fl & SWP_MINIMIZE);
        // The frame was maximized when it was minimized, so AdjustPosition turns this SWP_RESTORE
        // into SWP_MAXIMIZE.
        WinPostMsg(frame_, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), nullptr);
    });
    display_.Do([&] { expectMaximized("restored from minimized"); });
    // Restored from the keyboard: Alt+Space and the system menu's "~Restore".
    display_.Key(VK_SPACE, KC_ALT);
    // The letter after the tilde in "~Restore" picks the item, which needs the submenu that
    // Alt+Space has just opened.
    display_.Type("r");
    Run();
    const SWP after = Position();
    EXPECT_FALSE(after.fl & (SWP_MAXIMIZE | SWP_MINIMIZE));
    // The second maximize came from the minimized state, which leaves the saved place alone, so
    // the frame returns to where it first stood.
    EXPECT_EQ((std::vector<LONG>{after.x, after.y, after.cx, after.cy}),
              (std::vector<LONG>{before.x, before.y, before.cx, before.cy}));
    EXPECT_TRUE(HasItem(SC_MAXIMIZE));
}

// The minimise and maximise buttons lie whole inside the frame's border, side by side, at every
// scale of the display.
TEST_F(Frames, MinMaxButtonsLieWholeInsideTheBorderAtEveryScale) {
    for (double scale : {1.0, 1.5, 2.0}) {
        // The scale comes before Load so that the frame is created and laid out with the system
        // values of that scale.
        wm::ApplyDisplayScale(scale);
        ASSERT_NE(Load(), 0u);
        const SWP frame = Position();
        SWP row{};
        WinQueryWindowPos(MinMax(), &row);
        // This is the width BorderWidth uses for a frame with FS_DLGBORDER, read again because it
        // is compared at each scale.
        const LONG border = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
        EXPECT_LE(row.x + row.cx, frame.cx - border) << scale;
        EXPECT_LE(row.y + row.cy, frame.cy - border) << scale;
        RECTL minimize{};
        RECTL maximize{};
        ASSERT_TRUE(
            WinSendMsg(MinMax(), MM_QUERYITEMRECT, MPFROM2SHORT(SC_MINIMIZE, FALSE), &minimize));
        ASSERT_TRUE(
            WinSendMsg(MinMax(), MM_QUERYITEMRECT, MPFROM2SHORT(SC_MAXIMIZE, FALSE), &maximize));
        // Item rectangles are in the menu's own coordinates, so the two must follow each other
        // between 0 and row.cx.
        EXPECT_GE(minimize.xLeft, 0) << scale;
        EXPECT_LE(minimize.xRight, maximize.xLeft) << scale;
        EXPECT_LE(maximize.xRight, row.cx) << scale;
        EXPECT_GT(maximize.xRight - maximize.xLeft, 0) << scale;
        EXPECT_LE(maximize.yTop, row.cy) << scale;
        WinDestroyWindow(frame_);
    }
}

// Each time the system menu opens, what would do nothing to the frame as it is now is greyed,
// and the first command that applies is selected: the frame goes through its states in turn.
TEST_F(Frames, TheSystemMenuEnablesWhatAppliesEachTimeItOpens) {
    struct Step {
        const char* state;
        ULONG change;               // given to WinSetWindowPos before the menu opens
        std::vector<bool> enabled;  // Restore, Move, Size, Minimize, Maximize, Close
        USHORT selected;
    };
    const std::vector<bool> normal{false, true, true, true, true, true};
    const std::vector<bool> maximized{true, false, false, true, false, true};
    const std::vector<bool> minimized{true, false, false, false, true, true};
    const std::vector<std::pair<ULONG, std::vector<Step>>> frames{
        {kSizableFrame,
         {{"normal", 0, normal, SC_MOVE},
          {"minimized", SWP_MINIMIZE, minimized, SC_RESTORE},
          {"restored from minimized", SWP_RESTORE, normal, SC_MOVE},
          {"maximized", SWP_MAXIMIZE, maximized, SC_RESTORE},
          {"restored from maximized", SWP_RESTORE, normal, SC_MOVE}}},
        // Without a sizing border the frame is never sized.
        {kFrame,
         {{"normal, no sizing border", 0, {false, true, false, true, true, true}, SC_MOVE},
          {"maximized, no sizing border", SWP_MAXIMIZE, maximized, SC_RESTORE}}}};
    for (const auto& [id, steps] : frames) {
        Show(id);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.state);
            if (step.change != 0) {
                WinSetWindowPos(frame_, 0, 0, 0, 0, 0, step.change);
            }
            const MenuShown shown = OpenSystemMenu();
            EXPECT_EQ(shown.enabled, step.enabled);
            EXPECT_EQ(shown.selected, step.selected);
        }
        WinDestroyWindow(frame_);
    }
}

// A display whose host decides where windows go, over the one installed before it.
class PlacingHost : public DisplayHost {
  public:
    PlacingHost() : previous_(InstallDisplayHost(this)) {}
    ~PlacingHost() override { InstallDisplayHost(previous_); }
    PlacingHost(const PlacingHost&) = delete;
    PlacingHost& operator=(const PlacingHost&) = delete;
    bool WaitForInput(long timeoutMs) override { return previous_->WaitForInput(timeoutMs); }
    bool HostPlacesWindows() const override { return true; }

  private:
    DisplayHost* previous_;
};

TEST_F(Frames, WhereTheHostPlacesWindowsMoveAndSizeAreGreyedAndNothingIsTracked) {
    Show(kSizableFrame);
    const PlacingHost host;
    EXPECT_EQ(OpenSystemMenu().enabled, (std::vector<bool>{false, false, false, true, true, true}));
    const std::vector<LONG> before = Place();
    EXPECT_EQ(WinSendMsg(frame_, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), nullptr), nullptr);
    EXPECT_EQ(Place(), before);
}

// Moved and sized from the keyboard through the system menu, as on the old system: the frame
// follows each arrow key by 8 pels at once, Enter or a click keeps the new place, Escape puts
// it back; a maximized frame is neither moved nor sized.
struct KeyedTrack {
    const char* name;
    ULONG frame;
    bool maximized;                              // maximized before the keys
    std::function<void(HeadlessDisplay&)> keys;  // after Alt+Space
    std::function<void(HeadlessDisplay&)> last;
    std::vector<LONG> shown;  // the change of x, y, cx and cy before the last key
    std::vector<LONG> kept;   // and after it
};

void PrintTo(const KeyedTrack& c, std::ostream* os) {
    *os << c.name;
}

class KeyedTracks : public Frames, public ::testing::WithParamInterface<KeyedTrack> {};

TEST_P(KeyedTracks, TheFrameFollowsTheKeys) {
    const KeyedTrack& c = GetParam();
    Show(c.frame);
    if (c.maximized) {
        WinSetWindowPos(frame_, 0, 0, 0, 0, 0, SWP_MAXIMIZE);
    }
    WinSetPointerPos(HWND_DESKTOP, kPointer.x, kPointer.y);
    const std::vector<LONG> start = Place();
    auto change = [this, start] {
        const std::vector<LONG> now = Place();
        return std::vector<LONG>{now[0] - start[0], now[1] - start[1], now[2] - start[2],
                                 now[3] - start[3]};
    };
    display_.Key(VK_SPACE, KC_ALT);
    c.keys(display_);
    display_.Do([&] { EXPECT_EQ(change(), c.shown) << "before the last key"; });
    c.last(display_);
    Run();
    EXPECT_EQ(change(), c.kept);
    EXPECT_EQ((Position().fl & SWP_MAXIMIZE) != 0, c.maximized);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(frame_, FID_CLIENT));
}

auto Keys(std::string mnemonic, std::vector<USHORT> keys) {
    return [mnemonic, keys](HeadlessDisplay& d) {
        d.Type(mnemonic);
        for (USHORT vk : keys) {
            d.Key(vk);
        }
    };
}

auto Key(USHORT vk) {
    return [vk](HeadlessDisplay& d) { d.Key(vk); };
}

INSTANTIATE_TEST_SUITE_P(
    Frames, KeyedTracks,
    ::testing::Values(KeyedTrack{"MoveByTheArrowsAndEnter",
                                 kFrame,
                                 false,
                                 Keys("m", {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_UP, VK_UP}),
                                 Key(VK_ENTER),
                                 {24, 16, 0, 0},
                                 {24, 16, 0, 0}},
                      KeyedTrack{"EscapePutsAMovedFrameBack",
                                 kFrame,
                                 false,
                                 Keys("m", {VK_LEFT, VK_DOWN}),
                                 Key(VK_ESC),
                                 {-8, -8, 0, 0},
                                 {0, 0, 0, 0}},
                      KeyedTrack{"AClickEndsTheMove",
                                 kFrame,
                                 false,
                                 Keys("m", {VK_RIGHT}),
                                 [](HeadlessDisplay& d) { d.Click(kPointer.x, kPointer.y); },
                                 {8, 0, 0, 0},
                                 {8, 0, 0, 0}},
                      // The first arrow picks the right edge, the fourth the bottom one.
                      KeyedTrack{"SizeByTheEdgesTheArrowsPick",
                                 kSizableFrame,
                                 false,
                                 Keys("s", {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_DOWN}),
                                 Key(VK_NEWLINE),
                                 {0, -8, 16, 8},
                                 {0, -8, 16, 8}},
                      KeyedTrack{"EscapePutsASizedFrameBack",
                                 kSizableFrame,
                                 false,
                                 Keys("s", {VK_LEFT, VK_LEFT, VK_UP, VK_UP}),
                                 Key(VK_ESC),
                                 {-8, 0, 8, 8},
                                 {0, 0, 0, 0}},
                      // Move and Size are greyed: their mnemonics only sound the alarm.
                      KeyedTrack{"AMaximizedFrameIsNeitherMovedNorSized",
                                 kSizableFrame,
                                 true,
                                 Keys("ms", {VK_RIGHT, VK_UP}),
                                 Key(VK_ESC),
                                 {0, 0, 0, 0},
                                 {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<KeyedTrack>& info) { return std::string(info.param.name); });

// What a frame answers to WM_QUERYTRACKINFO holds while it is sized: by default its title row
// keeps the system menu, a piece of title bar and the buttons side by side; a program's subclass
// may set limits of its own.
PFNWP gFrameProc = nullptr;

MRESULT LimitedFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const MRESULT result = gFrameProc(hwnd, msg, mp1, mp2);
    if (auto* info = static_cast<TRACKINFO*>(PVOIDFROMMP(mp2)); msg == WM_QUERYTRACKINFO) {
        info->ptlMinTrackSize = POINTL{120, 70};
        info->ptlMaxTrackSize = POINTL{300, 200};
    }
    return result;
}

TEST_F(Frames, SizingStopsAtTheFramesLimits) {
    // The left edge far right and the bottom edge far up.
    auto shrink = [this] {
        display_.Key(VK_SPACE, KC_ALT);
        display_.Type("s");
        for (int i = 0; i < 60; ++i) {
            display_.Key(i == 0 ? VK_LEFT : VK_RIGHT);
        }
        for (int i = 0; i < 60; ++i) {
            display_.Key(i == 0 ? VK_DOWN : VK_UP);
        }
        display_.Key(VK_ENTER);
        Run();
    };
    Show(kSizableFrame);
    const SWP before = Position();
    shrink();
    auto placeOf = [this](USHORT id) {
        SWP swp{};
        WinQueryWindowPos(WinWindowFromID(frame_, id), &swp);
        return swp;
    };
    const SWP sysMenu = placeOf(FID_SYSMENU);
    const SWP title = placeOf(FID_TITLEBAR);
    const SWP buttons = placeOf(FID_MINMAX);
    const SWP after = Position();
    EXPECT_EQ(after.x + after.cx, before.x + before.cx);  // the right edge stayed
    EXPECT_EQ(after.y + after.cy, before.y + before.cy);  // and the top one
    EXPECT_LT(after.cx, before.cx);
    EXPECT_GT(title.cx, 0);
    EXPECT_EQ(sysMenu.x + sysMenu.cx, title.x);
    EXPECT_EQ(title.x + title.cx, buttons.x);
    EXPECT_LE(buttons.x + buttons.cx, after.cx - WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER));
    EXPECT_GE(title.y, 0);
    WinDestroyWindow(frame_);

    Show(kSizableFrame);
    gFrameProc = WinSubclassWindow(frame_, LimitedFrameProc);
    const SWP start = Position();
    shrink();
    const SWP limited = Position();
    EXPECT_EQ(
        (std::vector<LONG>{limited.x + limited.cx, limited.y + limited.cy, limited.cx, limited.cy}),
        (std::vector<LONG>{start.x + start.cx, start.y + start.cy, 120, 70}));
    // And grown: the right edge far right, the top one far up.
    display_.Key(VK_SPACE, KC_ALT);
    display_.Type("s");
    for (int i = 0; i < 60; ++i) {
        display_.Key(VK_RIGHT);
        display_.Key(VK_UP);
    }
    display_.Key(VK_ENTER);
    Run();
    const SWP grown = Position();
    EXPECT_EQ((std::vector<LONG>{grown.x, grown.y, grown.cx, grown.cy}),
              (std::vector<LONG>{limited.x, limited.y, 300, 200}));
}

}  // namespace
