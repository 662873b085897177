// The name a desktop display gives a top-level window's host window: what the desktop's window
// lists and task bars show.
#include "platform/display/common/top_level.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/pm.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::platform;

// A dialog item holds its control data as bytes, so the structure is copied whole; the vector owns
// the copy after data is gone.
std::vector<BYTE> FrameData(ULONG flags) {
    FRAMECDATA data{sizeof(FRAMECDATA), flags, 0, 0};
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&data);
    return std::vector<BYTE>(bytes, bytes + sizeof data);
}

// A dialog without a title bar or title, as the About box: its words are in its labels.
DialogItem TitlelessDialog() {
    DialogItem frame{
        .className = WC_FRAME, .id = 700, .text = "", .style = FS_DLGBORDER, .cx = 120, .cy = 60};
    frame.controlData = FrameData(FCF_DLGBORDER);
    // The items share their x and size and differ in the rest; WS_VISIBLE is added for all of
    // them.
    auto item = [](const char* cls, ULONG id, const char* text, ULONG style, LONG y) {
        return DialogItem{.className = cls,
                          .id = id,
                          .text = text,
                          .style = style | WS_VISIBLE,
                          .x = 4,
                          .y = y,
                          .cx = 100,
                          .cy = 10};
    };
    // Order matters: "Pevrold" comes first, and the test expects that label, not the version or
    // the button, as the dialog's name.
    frame.children = {
        item(WC_STATIC, 701, "Pevrold", SS_TEXT, 44),
        item(WC_STATIC, 702, "Version 1.0", SS_TEXT, 30),
        item(WC_BUTTON, DID_OK, "OK", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP, 4),
    };
    return frame;
}

// The owner window is created after the base class has set up and destroyed before it tears down,
// so it never outlives what the base provides. The display is a member and so exists before SetUp
// and until after TearDown.
class HostWindowNames : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        MessageQueueTest::SetUp();
        owner_ = Frame("Owner", FCF_TITLEBAR | FCF_SYSMENU);
    }
    void TearDown() override {
        WinDestroyWindow(owner_);
        MessageQueueTest::TearDown();
    }

    // Creates a frame on the desktop with the given creation flags and, optionally, an owner. The
    // style is 0, without WS_VISIBLE, and the caller destroys the window.
    HWND Frame(const char* title, ULONG flags, HWND owner = 0) {
        const FRAMECDATA data{sizeof(FRAMECDATA), flags, 0, 0};
        return WinCreateWindow(HWND_DESKTOP, WC_FRAME, title, 0, 10, 10, 200, 100, owner, HWND_TOP,
                               0, const_cast<FRAMECDATA*>(&data), nullptr);
    }

    HeadlessDisplay display_;
    HWND owner_ = 0;
};

// The window list's title, else the window's own text in UTF-8, else what a screen reader calls
// it: a titleless dialog its first label.
TEST_F(HostWindowNames, ComeFromTheWindowListTheTitleOrTheAccessibleName) {
    const HWND titled = Frame("Distribution", FCF_TITLEBAR | FCF_SYSMENU, owner_);
    // Byte 0x89 is e with diaeresis in code page 850, so the name must come back as U+00EB in
    // UTF-8, not as the raw byte.
    const HWND accented = Frame("Zo\x89", FCF_TITLEBAR, owner_);
    // Its text differs from its window list entry, so the case passes only if the list is asked
    // first.
    const HWND listed = Frame("Its own text", FCF_TITLEBAR);
    SWCNTRL entry{};
    std::strcpy(entry.szSwtitle, "Listed");
    entry.hwnd = listed;
    ASSERT_NE(WinAddSwitchEntry(&entry), 0u);
    RegisterDialogTemplate(0, 700, TitlelessDialog());
    const HWND about = WinLoadDlg(HWND_DESKTOP, owner_, WinDefDlgProc, 0, 700, nullptr);
    ASSERT_NE(about, 0u);
    // With no title, no list entry and no children, this frame falls through every source in
    // TitleOf and ends with an empty name.
    const HWND bare = Frame("", 0, owner_);
    const struct {
        const char* what;
        HWND window;
        const char* name;
    } cases[] = {
        {"a frame's title", titled, "Distribution"},
        {"a title in code page 850", accented, "Zo\u00eb"},
        {"the window list's title first", listed, "Listed"},
        {"a titleless dialog by its first label", about, "Pevrold"},
        {"a titleless frame with nothing to say", bare, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(display::TitleOf(c.window), c.name) << c.what;
    }
    // These go before TearDown destroys owner_, which owns all of them but listed.
    for (const HWND hwnd : {titled, accented, listed, about, bare}) {
        WinDestroyWindow(hwnd);
    }
}

}  // namespace
