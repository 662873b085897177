/*
 * Checks that resources registered at run time come back through the calls that look them up by
 * module and identifier. Each test registers its own strings, dialog template, accelerator table
 * or menu under module 0, then loads them by identifier and also asks for an identifier that was
 * not registered. The fixture supplies the program's module handle, with which the string and
 * dialog tests reach the entries of module 0. The accelerator and menu tests go on to attach the
 * loaded resource to a frame window.
 */
#include "platform/wm/resources.h"
#include "tests/support/message_queue_test.h"

#include <gtest/gtest.h>

#include "platform/pm.h"
#include "platform/wm/resource_lookup.h"
#include "platform/wm/state.h"

namespace {

using namespace pevrold::platform;

class Resources : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        MessageQueueTest::SetUp();
        PPIB pib = nullptr;
        DosGetInfoBlocks(nullptr, &pib);
        // The program's own module handle, read from the process information block.
        programModule_ = pib->pib_hmte;
    }
    HMODULE programModule_ = 0;
};

TEST_F(Resources, StringsAreCutAndTerminated) {
    RegisterStringResource(0, 10, "Pevrold");
    char buffer[258];
    EXPECT_EQ(WinLoadString(hab_, 0, 10, sizeof buffer, buffer), 7);
    EXPECT_STREQ(buffer, "Pevrold");
    // The program's module handle names the same resources as module 0.
    EXPECT_EQ(WinLoadString(hab_, programModule_, 10, 4, buffer), 3);
    // The limit of 4 counts the terminator, so 3 of the 7 characters fit, and the returned length
    // leaves the terminator out.
    EXPECT_STREQ(buffer, "Pev");
    // A missing string gives an empty, terminated text.
    EXPECT_EQ(WinLoadString(hab_, 0, 11, sizeof buffer, buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(WinLoadString(hab_, 7, 10, sizeof buffer, buffer), 0);  // another module
}

TEST_F(Resources, TemplatesAreFoundByModuleAndIdentifier) {
    DialogItem frame{.className = WC_FRAME, .id = 3000, .text = "Pevrold", .cx = 200, .cy = 100};
    frame.children.push_back(
        DialogItem{.className = "GUIBUTTON", .id = 3022, .text = "Exit", .cx = 40, .cy = 12});
    // Registration takes the template by value, so the tree has to be complete before that call.
    frame.children[0].presParams.push_back(PresParamValue::Text(PP_FONTNAMESIZE, "8.Helv"));
    RegisterDialogTemplate(0, 3000, frame);
    const DialogItem* found = FindDialogTemplate(programModule_, 3000);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->text, "Pevrold");
    ASSERT_EQ(found->children.size(), 1u);
    EXPECT_EQ(found->children[0].presParams[0].value.size(), 7u);  // "8.Helv" and its terminator
    EXPECT_EQ(FindDialogTemplate(0, 3001), nullptr);
}

TEST_F(Resources, AcceleratorTables) {
    RegisterAccelTableResource(0, 5,
                               {{AF_VIRTUALKEY, VK_F1, 100}, {AF_CHAR | AF_CONTROL, 'x', 101}});
    const HACCEL haccel = WinLoadAccelTable(hab_, 0, 5);
    ASSERT_NE(haccel, 0u);
    EXPECT_EQ(WinLoadAccelTable(hab_, 0, 6), 0u);

    // The first call only asks for the size: ACCELTABLE declares room for one key, and this table
    // holds two.
    const ULONG size = WinCopyAccelTable(haccel, nullptr, 0);
    std::vector<BYTE> bytes(size);
    auto* table = reinterpret_cast<ACCELTABLE*>(bytes.data());
    ASSERT_EQ(WinCopyAccelTable(haccel, table, size), size);
    ASSERT_EQ(table->cAccel, 2);
    EXPECT_EQ(table->aaccel[1].cmd, 101);

    const HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, 10, 10, 0, HWND_TOP, 0,
                                       nullptr, nullptr);
    EXPECT_TRUE(WinSetAccelTable(hab_, haccel, frame));
    EXPECT_EQ(WinQueryAccelTable(hab_, frame), haccel);
    // Window 0 stands for the queue's own table, which setting the frame's table leaves alone.
    EXPECT_EQ(WinQueryAccelTable(hab_, 0), 0u);
    EXPECT_TRUE(WinDestroyAccelTable(haccel));
    // Destroying the table also detaches it from the frame, which no longer reports the old
    // handle.
    EXPECT_EQ(WinQueryAccelTable(hab_, frame), 0u);
    EXPECT_FALSE(WinDestroyAccelTable(haccel));
    EXPECT_FALSE(WinSetAccelTable(hab_, haccel, frame));
}

// Set by MenuProc from the control data of WM_CREATE, for the test to read once WinLoadMenu has
// returned.
const MenuTemplate* gCreatedWith = nullptr;

MRESULT MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) {
        gCreatedWith = static_cast<const MenuTemplate*>(PVOIDFROMMP(mp1));
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Resources, MenusBecomeTheFramesMenuWindow) {
    CLASSINFO standard{};
    ASSERT_TRUE(WinQueryClassInfo(hab_, WC_MENU, &standard));
    // Only the procedure changes; class style and window data size stay those of the standard
    // class.
    pevrold::platform::wm::RegisterStandardClass(WC_MENU, MenuProc, standard.flClassStyle,
                                                 standard.cbWindowData);
    MenuTemplate menu;
    menu.items.push_back(MenuItemTemplate{.text = "~Exit", .id = 3022});
    RegisterMenuResource(0, 3000, menu);
    const HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, 100, 100, 0, HWND_TOP,
                                       3000, nullptr, nullptr);

    const HWND hwndMenu = WinLoadMenu(frame, 0, 3000);
    ASSERT_NE(hwndMenu, 0u);
    EXPECT_EQ(WinWindowFromID(frame, FID_MENU), hwndMenu);
    EXPECT_EQ(WinQueryWindow(hwndMenu, QW_OWNER), frame);
    ASSERT_NE(gCreatedWith, nullptr);
    EXPECT_EQ(gCreatedWith->items[0].text, "~Exit");
    EXPECT_EQ(WinLoadMenu(frame, 0, 3001), 0u);
    // Puts the saved procedure back, so that menu windows created later do not run MenuProc.
    pevrold::platform::wm::RegisterStandardClass(WC_MENU, standard.pfnWindowProc,
                                                 standard.flClassStyle, standard.cbWindowData);
}

}  // namespace
