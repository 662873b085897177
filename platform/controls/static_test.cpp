/*
 * Checks static controls by sending them window messages: which letters match a mnemonic, which
 * image is loaded from the text and how automatic sizing behaves. The tests create controls on the
 * desktop through the fixture's helper and read back replies or window positions. The bitmap
 * resource has to be registered before the control that names it by number is created.
 */
#include <gtest/gtest.h>

#include "platform/gpi/image_builder.h"
#include "platform/pm.h"
#include "platform/wm/dialog_units.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::platform;

class Statics : public pevrold::platform::testing::MessageQueueTest {
  protected:
    HWND Static(ULONG style, PCSZ text, LONG cx = 30, LONG cy = 10) {
        return WinCreateWindow(HWND_DESKTOP, WC_STATIC, text, style | WS_VISIBLE, 0, 0, cx, cy, 0,
                               HWND_TOP, 5, nullptr, nullptr);
    }
};

TEST_F(Statics, MnemonicsOnlyWithDtMnemonic) {
    struct {
        ULONG style;
        char ch;
        bool matches;
    } const cases[] = {
        {SS_TEXT | DT_MNEMONIC, 'v', true},     {SS_TEXT | DT_MNEMONIC, 'V', true},
        {SS_TEXT | DT_MNEMONIC, 'a', false},    {SS_TEXT, 'v', false},
        {SS_GROUPBOX | DT_MNEMONIC, 'v', true}, {SS_BKGNDRECT | DT_MNEMONIC, 'v', false},
    };
    for (const auto& c : cases) {
        // The tilde marks the V, so 'v' and 'V' match but 'a', the second letter, does not.
        const HWND hwnd = Static(c.style, "~Value");
        EXPECT_EQ(WinSendMsg(hwnd, WM_MATCHMNEMONIC, MPFROMSHORT(c.ch), nullptr) != nullptr,
                  c.matches)
            << c.style << " " << c.ch;
        EXPECT_EQ(LONGFROMMR(WinSendMsg(hwnd, WM_QUERYDLGCODE, nullptr, nullptr)), DLGC_STATIC);
        WinDestroyWindow(hwnd);
    }
}

TEST_F(Statics, ImagesFromTheirTextAndAutoSize) {
    pevrold::platform::testing::ImageLayout bitmap;
    bitmap.cx = 9;
    bitmap.cy = 5;
    bitmap.bitCount = 24;
    // Bitmap rows are padded to four bytes: 9 pixels of 24 bits take 27 bytes, so 28 per row, for
    // 5 rows.
    bitmap.bits.assign(28 * 5, 0x80);
    RegisterBitmapResource(0, 1001, pevrold::platform::testing::ImageFile(bitmap));

    // Created at 1 by 1, so a size of 9 by 5 can only come from the image.
    const HWND picture = Static(SS_BITMAP | SS_AUTOSIZE, "#1001", 1, 1);
    const HBITMAP hbm = LONGFROMMR(WinSendMsg(picture, SM_QUERYHANDLE, nullptr, nullptr));
    ASSERT_NE(hbm, 0u);
    SWP swp{};
    WinQueryWindowPos(picture, &swp);
    EXPECT_EQ(swp.cx, 9);
    EXPECT_EQ(swp.cy, 5);

    // A text without a number, or a missing resource: no image, and the text stays.
    const HWND none = Static(SS_BITMAP, "#abc");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(none, SM_QUERYHANDLE, nullptr, nullptr)), 0u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(Static(SS_BITMAP, "#999"), SM_QUERYHANDLE, nullptr, nullptr)),
              0u);
    ASSERT_TRUE(WinSendMsg(none, SM_SETHANDLE, MPFROMLONG(hbm), nullptr));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(none, SM_QUERYHANDLE, nullptr, nullptr)), hbm);

    // An automatically sized text follows its text as drawn: the tilde takes no room.
    const HWND label = Static(SS_TEXT | SS_AUTOSIZE | DT_MNEMONIC, "~Type", 1, 1);
    WinQueryWindowPos(label, &swp);
    SWP plain{};
    WinQueryWindowPos(Static(SS_TEXT | SS_AUTOSIZE, "Type", 1, 1), &plain);
    EXPECT_EQ(swp.cx, plain.cx);
    // Equal widths alone would also hold if both labels had stayed 1 wide; this rules that out.
    EXPECT_GT(swp.cx, 10);
    // Kept apart because swp is overwritten by the query after the text changes.
    const LONG shortWidth = swp.cx;
    WinSetWindowText(label, "Type I Error");
    WinQueryWindowPos(label, &swp);
    EXPECT_GT(swp.cx, 2 * shortWidth);
    EXPECT_GE(swp.cy, DialogUnitsToPelsY(8));
    WinDestroyWindow(picture);
    GpiDeleteBitmap(hbm);
}

}  // namespace
