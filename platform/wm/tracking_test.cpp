// WinTrackRect driven by scripted keys and pointer moves on the headless display.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/pm.h"
#include "tests/support/message_queue_test.h"

namespace {

using pevrold::platform::HeadlessDisplay;
using pevrold::platform::Image;

// A white area the rectangle is tracked in.
MRESULT AreaProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        RECTL rect{};
        // WinEndPaint makes the invalid area valid again. Without this pair the window would be
        // handed WM_PAINT again and again, and the loop in SetUp that empties the queue would not
        // end.
        const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        WinQueryWindowRect(hwnd, &rect);
        WinFillRect(hps, &rect, CLR_WHITE);
        WinEndPaint(hps);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// 50 pels wide and 30 high. The expected rectangles below are counted from here: a move keeps both
// differences, a sizing changes them.
constexpr RECTL kStart{10, 10, 60, 40};
// The area's lower left corner is at (100, 100), so this is (50, 50) in the area's own
// coordinates. The pointer cases count as differences from this place.
constexpr POINTL kPointer{150, 150};  // on the desktop, inside the area

class TrackRect : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        MessageQueueTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, "TrackArea", AreaProc, 0, 0));
        area_ = WinCreateWindow(HWND_DESKTOP, "TrackArea", "", WS_VISIBLE, 100, 100, 200, 100, 0,
                                HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(area_, 0u);
        WinSetFocus(HWND_DESKTOP, area_);
        WinSetPointerPos(HWND_DESKTOP, kPointer.x, kPointer.y);
        // Painted before the tracking begins, as a program's window is when it starts one.
        QMSG qmsg;
        // Peeking ends the loop once nothing is left, where WinGetMsg would wait for another
        // message.
        while (WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE)) {
            WinDispatchMsg(hab_, &qmsg);
        }
    }
    void TearDown() override {
        WinSetFocus(HWND_DESKTOP, 0);
        WinDestroyWindow(area_);
        MessageQueueTest::TearDown();
    }

    // Steps of 5 pels across and 3 up, sizes from 20 by 20 to the area's, the area the boundary.
    static TRACKINFO Info(ULONG fs) {
        // The values go by TRACKINFO's member order. The boundary counts only with
        // TF_ALLINBOUNDARY or TF_PARTINBOUNDARY in fs, which is why the maximum size case, with fs
        // 0, may end with its top at 110, above the boundary's 100.
        return TRACKINFO{
            2, 2, 0, 0, 5, 3, kStart, RECTL{0, 0, 200, 100}, POINTL{20, 20}, POINTL{200, 100}, fs};
    }

    HWND area_ = 0;
    HeadlessDisplay display_;
};

// One script and its outcome: input queues the events, expected is the rectangle left in rclTrack,
// and kept is what WinTrackRect returns.
struct Case {
    const char* name;
    ULONG fs;
    std::function<void(HeadlessDisplay&)> input;
    RECTL expected;
    BOOL kept;
};

// GoogleTest finds this by its name and prints the case's name in messages instead of the bytes of
// the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class TrackRectCases : public TrackRect, public ::testing::WithParamInterface<Case> {};

// The key n times, then the keys after.
std::vector<USHORT> Times(USHORT vk, int n, std::vector<USHORT> after) {
    // Parentheses choose the constructor taking a count and a value. Calls nest: Times(L, 1,
    // Times(R, 10, {VK_ENTER})) is one left, ten rights, then Enter.
    std::vector<USHORT> keys(static_cast<std::size_t>(n), vk);
    keys.insert(keys.end(), after.begin(), after.end());
    return keys;
}

auto Keys(std::vector<USHORT> keys) {
    // The keys are captured by value because the function runs later, when the argument is gone.
    return [keys](HeadlessDisplay& d) {
        for (USHORT vk : keys) {
            d.Key(vk);
        }
    };
}

TEST_P(TrackRectCases, EndsWithTheRectangleExpected) {
    const Case& c = GetParam();
    TRACKINFO info = Info(c.fs);
    // The input is scripted before the call, since WinTrackRect returns only when a key or a click
    // ends it. Each script therefore finishes with one.
    c.input(display_);
    EXPECT_EQ(WinTrackRect(area_, WinGetPS(area_), &info), c.kept);
    EXPECT_EQ((std::vector<LONG>{info.rclTrack.xLeft, info.rclTrack.yBottom, info.rclTrack.xRight,
                                 info.rclTrack.yTop}),
              (std::vector<LONG>{c.expected.xLeft, c.expected.yBottom, c.expected.xRight,
                                 c.expected.yTop}));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
}

constexpr USHORT L = VK_LEFT;
constexpr USHORT R = VK_RIGHT;
constexpr USHORT U = VK_UP;
constexpr USHORT D = VK_DOWN;

// Four lefts would put the left edge at 10 - 20 = -10, so the boundary stops it at 0; twenty would
// give -90, but the right edge stays at 1, one pel inside. In sizing, the first arrow only picks
// an edge: three rights move the right edge twice, from 60 to 70. Ten rights on the left edge stop
// at 40, where the width is 20. Thirty ups would take the top to 40 + 29 * 3 = 127, but the height
// of 100 stops it at 110.
INSTANTIATE_TEST_SUITE_P(
    Tracking, TrackRectCases,
    ::testing::Values(
        Case{"ArrowsMoveByTheKeyboardStep",
             TF_MOVE,
             Keys({R, R, U, VK_ENTER}),
             {20, 13, 70, 43},
             TRUE},
        Case{"EscapePutsItBack", TF_MOVE, Keys({R, U, VK_ESC}), kStart, FALSE},
        Case{"TheBoundaryStopsAMove",
             TF_MOVE | TF_ALLINBOUNDARY,
             Keys({L, L, L, L, VK_NEWLINE}),
             {0, 10, 50, 40},
             TRUE},
        Case{"PartInTheBoundaryKeepsAPelInside",
             TF_MOVE | TF_PARTINBOUNDARY,
             Keys(Times(L, 20, {VK_ENTER})),
             {-49, 10, 1, 40},
             TRUE},
        Case{"TheFirstArrowPicksTheEdgeTheNextMoveIt",
             0,
             Keys({R, R, R, D, D, VK_ENTER}),
             {10, 7, 70, 40},
             TRUE},
        Case{"TheMinimumSizeHolds",
             0,
             Keys(Times(L, 1, Times(R, 10, {VK_ENTER}))),
             {40, 10, 60, 40},
             TRUE},
        Case{"TheMaximumSizeHolds", 0, Keys(Times(U, 30, {VK_ENTER})), {10, 10, 60, 110}, TRUE},
        Case{"ThePointerMovesItAndAClickKeepsIt",
             TF_MOVE,
             [](HeadlessDisplay& d) {
                 d.MoveTo(kPointer.x + 7, kPointer.y - 4);
                 d.Click(kPointer.x + 7, kPointer.y - 4);
             },
             {17, 6, 67, 36},
             TRUE},
        Case{"AReleaseWithoutAPressGoesOn",
             TF_MOVE,
             [](HeadlessDisplay& d) {
                 // Had the release ended the tracking, the rectangle would still be at kStart; the
                 // arrow after it proves that the loop goes on.
                 d.Release(kPointer.x, kPointer.y);
                 d.Key(R);
                 d.Key(VK_ENTER);
             },
             {15, 10, 65, 40},
             TRUE}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The rectangle shows inverted at each place, and when the tracking ends nothing of it is left.
TEST_F(TrackRect, TheRectangleShowsInvertedAndLeavesNoTrace) {
    TRACKINFO info = Info(TF_MOVE);
    const Image before = display_.Capture(area_);
    Image during;
    display_.Key(VK_RIGHT);
    // Queued between the two keys, so the picture is taken after the step to the right and before
    // Escape.
    display_.Do([&] { during = display_.Capture(area_); });
    display_.Key(VK_ESC);
    EXPECT_FALSE(WinTrackRect(area_, WinGetPS(area_), &info));
    const Image after = display_.Capture(area_);
    ASSERT_EQ(before.width, 200);
    ASSERT_EQ(before.height, 100);
    auto pel = [](const Image& image, LONG x, LONG y) {
        // Rows are stored from the top while y counts from the bottom: in an image 100 high, y =
        // 10 is row 89.
        return image.pixels[static_cast<std::size_t>((image.height - 1 - y) * image.width + x)];
    };
    // Moved one step right: its outline from (15, 10) to (65, 40), two pels wide.
    EXPECT_EQ(pel(before, 15, 10), 0xFFFFFFu);
    for (const POINTL p :
         {POINTL{15, 10}, POINTL{16, 11}, POINTL{64, 39}, POINTL{40, 38}, POINTL{15, 25}}) {
        EXPECT_EQ(pel(during, p.x, p.y), 0x000000u) << p.x << "," << p.y;
    }
    // Just inside the outline, in the middle, at the corner of the starting place, which must be
    // restored, and just outside, because the right and top edges are exclusive.
    for (const POINTL p : {POINTL{17, 12}, POINTL{40, 25}, POINTL{10, 10}, POINTL{65, 40}}) {
        EXPECT_EQ(pel(during, p.x, p.y), 0xFFFFFFu) << p.x << "," << p.y;
    }
    EXPECT_TRUE(after == before);
}

}  // namespace
