// Popups opened against an anchor: where they go within the work area, or unclamped where the
// host places windows, and the request kept with the window.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/base/display_host.h"
#include "platform/pm.h"
#include "platform/wm/popup.h"
#include "platform/wm/work_area.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::platform;
using wm::PopupRequest;
using wm::PopupSide;

// The owner's lower left corner on the desktop, and the work area, which does not start at the
// screen's corner.
constexpr POINTL kOwnerAt{40, 20};
constexpr RECTL kWorkArea{10, 10, 410, 310};

// A display whose host decides where windows go.
class PlacingHost : public DisplayHost {
  public:
    PlacingHost() : previous_(InstallDisplayHost(this)) {}
    ~PlacingHost() override { InstallDisplayHost(previous_); }
    PlacingHost(const PlacingHost&) = delete;
    PlacingHost& operator=(const PlacingHost&) = delete;
    bool WaitForInput(long) override { return false; }
    bool HostPlacesWindows() const override { return true; }

  private:
    DisplayHost* previous_;
};

class Popups : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        MessageQueueTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, "PopupTestWindow", WinDefWindowProc, 0, 0));
        wm::SetWorkArea(kWorkArea);
        owner_ = Create(HWND_DESKTOP, WS_VISIBLE, kOwnerAt.x, kOwnerAt.y);
        popup_ = Create(HWND_DESKTOP, 0, 0, 0);
    }
    void TearDown() override {
        for (HWND hwnd : {popup_, owner_}) {
            if (WinIsWindow(0, hwnd)) {
                WinDestroyWindow(hwnd);
            }
        }
        wm::SetWorkArea(RECTL{0, 0, 0, 0});
        MessageQueueTest::TearDown();
    }

    HWND Create(HWND parent, ULONG style, LONG x, LONG y) {
        const HWND hwnd = WinCreateWindow(parent, "PopupTestWindow", "", style, x, y, 300, 200, 0,
                                          HWND_TOP, 0, nullptr, nullptr);
        EXPECT_NE(hwnd, 0u);
        return hwnd;
    }
    // A request against `anchor` given on the desktop, which the owner's coordinates are offset
    // from.
    PopupRequest Against(RECTL anchor, PopupSide side) const {
        return PopupRequest{.owner = owner_,
                            .anchor = RECTL{anchor.xLeft - kOwnerAt.x, anchor.yBottom - kOwnerAt.y,
                                            anchor.xRight - kOwnerAt.x, anchor.yTop - kOwnerAt.y},
                            .side = side};
    }
    SWP Position() const {
        SWP swp{};
        WinQueryWindowPos(popup_, &swp);
        return swp;
    }

    HWND owner_ = 0;
    HWND popup_ = 0;
};

struct Placement {
    const char* name;
    PopupSide side;
    RECTL anchor;  // on the desktop
    SIZEL size;
    bool flip;
    bool slide;
    bool hostPlaces;
    POINTL origin;  // where the popup's lower left corner goes, on the desktop
};

void PrintTo(const Placement& p, std::ostream* os) {
    *os << p.name;
}

class PopupPlacements : public Popups, public ::testing::WithParamInterface<Placement> {};

TEST_P(PopupPlacements, GoWhereThereIsRoom) {
    const Placement& p = GetParam();
    std::optional<PlacingHost> host;
    if (p.hostPlaces) {
        host.emplace();
    }
    PopupRequest request = Against(p.anchor, p.side);
    request.flip = p.flip;
    request.slide = p.slide;
    ASSERT_TRUE(wm::OpenPopup(popup_, request, p.size.cx, p.size.cy));
    const SWP swp = Position();
    EXPECT_EQ(swp.x, p.origin.x);
    EXPECT_EQ(swp.y, p.origin.y);
    EXPECT_EQ(swp.cx, p.size.cx);
    EXPECT_EQ(swp.cy, p.size.cy);
    EXPECT_TRUE(WinIsWindowVisible(popup_));
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), popup_);
}

INSTANTIATE_TEST_SUITE_P(
    Popups, PopupPlacements,
    ::testing::Values(
        // Where it fits, just under the item with the left edges aligned, or beside it with the
        // top edges aligned.
        Placement{"FitsBelow",
                  PopupSide::Below,
                  {50, 170, 100, 190},
                  {80, 60},
                  true,
                  true,
                  false,
                  {50, 110}},
        Placement{"FitsRight",
                  PopupSide::Right,
                  {50, 170, 100, 190},
                  {80, 60},
                  true,
                  true,
                  false,
                  {100, 130}},
        // No room on its own side: the other side.
        Placement{"NoRoomBelowFlipsAbove",
                  PopupSide::Below,
                  {50, 25, 100, 45},
                  {80, 60},
                  true,
                  true,
                  false,
                  {50, 45}},
        Placement{"NoRoomToTheRightFlipsLeft",
                  PopupSide::Right,
                  {300, 200, 380, 220},
                  {80, 60},
                  true,
                  true,
                  false,
                  {220, 160}},
        // Along the anchor it slides in from an edge it would cross.
        Placement{"SlidesLeftFromTheRightEdge",
                  PopupSide::Below,
                  {370, 170, 400, 190},
                  {80, 60},
                  true,
                  true,
                  false,
                  {330, 110}},
        Placement{"SlidesUpFromTheBottom",
                  PopupSide::Right,
                  {50, 20, 100, 40},
                  {80, 60},
                  true,
                  true,
                  false,
                  {100, 10}},
        // Room on neither side, or no flipping: it slides over the anchor, and one taller than
        // the area keeps its top inside.
        Placement{"NoRoomEitherSideSlidesOverTheAnchor",
                  PopupSide::Below,
                  {50, 170, 100, 190},
                  {80, 280},
                  true,
                  true,
                  false,
                  {50, 10}},
        Placement{"TallerThanTheAreaKeepsItsTop",
                  PopupSide::Below,
                  {50, 170, 100, 190},
                  {80, 400},
                  true,
                  true,
                  false,
                  {50, -90}},
        Placement{"WithoutFlipSlides",
                  PopupSide::Below,
                  {50, 25, 100, 45},
                  {80, 60},
                  false,
                  true,
                  false,
                  {50, 10}},
        Placement{"WithoutFlipOrSlideStaysOutside",
                  PopupSide::Right,
                  {300, 200, 380, 220},
                  {80, 60},
                  false,
                  false,
                  false,
                  {380, 160}},
        Placement{"WithoutSlideStaysOverTheEdge",
                  PopupSide::Below,
                  {370, 170, 400, 190},
                  {80, 60},
                  true,
                  false,
                  false,
                  {370, 110}},
        // The host places windows: asked where the anchor says, nothing clamped.
        Placement{"HostPlacesBelowUnclamped",
                  PopupSide::Below,
                  {50, 25, 100, 45},
                  {80, 60},
                  true,
                  true,
                  true,
                  {50, -35}},
        Placement{"HostPlacesRightUnclamped",
                  PopupSide::Right,
                  {370, 200, 400, 220},
                  {80, 60},
                  true,
                  true,
                  true,
                  {400, 160}}),
    [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

// Without a work area set, the screen is the area.
TEST_F(Popups, WithoutAWorkAreaTheScreenBoundsIt) {
    wm::SetWorkArea(RECTL{0, 0, 0, 0});
    const LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    ASSERT_TRUE(
        wm::OpenPopup(popup_, Against(RECTL{50, cy + 10, 100, cy + 30}, PopupSide::Right), 80, 60));
    EXPECT_EQ(Position().y, cy - 60);
    ASSERT_TRUE(wm::OpenPopup(popup_, Against(RECTL{50, 0, 100, 20}, PopupSide::Right), 80, 60));
    EXPECT_EQ(Position().y, 0);
}

TEST_F(Popups, OnlyTopLevelWindowsOpenFromTopLevelOwners) {
    const HWND child = Create(owner_, 0, 0, 0);
    const PopupRequest request = Against(RECTL{50, 170, 100, 190}, PopupSide::Below);
    EXPECT_FALSE(wm::OpenPopup(child, request, 80, 60));
    EXPECT_FALSE(wm::OpenPopup(HWND_DESKTOP, request, 80, 60));
    EXPECT_FALSE(WinIsWindowVisible(child));
    EXPECT_FALSE(wm::PopupRequestOf(child).has_value());

    PopupRequest fromChild = request;
    fromChild.owner = child;
    EXPECT_FALSE(wm::OpenPopup(popup_, fromChild, 80, 60));
    EXPECT_FALSE(WinIsWindowVisible(popup_));
    EXPECT_FALSE(wm::PopupRequestOf(popup_).has_value());
}

TEST_F(Popups, TheRequestStaysWithThePopupUntilItIsDestroyed) {
    PopupRequest request = Against(RECTL{50, 170, 100, 190}, PopupSide::Right);
    request.flip = false;
    request.grab = false;
    ASSERT_TRUE(wm::OpenPopup(popup_, request, 80, 60));
    const std::optional<PopupRequest> kept = wm::PopupRequestOf(popup_);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->owner, owner_);
    EXPECT_EQ(kept->anchor.xLeft, 10);
    EXPECT_EQ(kept->anchor.yBottom, 150);
    EXPECT_EQ(kept->anchor.xRight, 60);
    EXPECT_EQ(kept->anchor.yTop, 170);
    EXPECT_EQ(kept->side, PopupSide::Right);
    EXPECT_FALSE(kept->flip);
    EXPECT_TRUE(kept->slide);
    EXPECT_FALSE(kept->grab);
    EXPECT_FALSE(wm::PopupRequestOf(owner_).has_value());

    WinDestroyWindow(popup_);
    EXPECT_FALSE(wm::PopupRequestOf(popup_).has_value());
}

// The host reports where it showed the popup: it moves there, in the owner's coordinates, with
// its size and its place behind a window opened since kept.
TEST_F(Popups, ShownElsewhereMovesWithoutResizingOrRestacking) {
    const PlacingHost host;
    ASSERT_TRUE(wm::OpenPopup(popup_, Against(RECTL{50, 25, 100, 45}, PopupSide::Below), 80, 60));
    const HWND front = Create(HWND_DESKTOP, WS_VISIBLE, 500, 500);
    WinSetWindowPos(front, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);

    wm::PopupShownAt(popup_, POINTL{10, 5});
    const SWP swp = Position();
    EXPECT_EQ(swp.x, kOwnerAt.x + 10);
    EXPECT_EQ(swp.y, kOwnerAt.y + 5);
    EXPECT_EQ(swp.cx, 80);
    EXPECT_EQ(swp.cy, 60);
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), front);
    EXPECT_EQ(WinQueryWindow(front, QW_NEXT), popup_);
    EXPECT_EQ(wm::PopupRequestOf(popup_)->anchor.yBottom, 5);  // the request as it was

    // A window opened without a request stays where it is.
    wm::PopupShownAt(front, POINTL{0, 0});
    SWP still{};
    WinQueryWindowPos(front, &still);
    EXPECT_EQ(still.x, 500);
    EXPECT_EQ(still.y, 500);
    WinDestroyWindow(front);
}

}  // namespace
