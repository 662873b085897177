// Menus through the MM_* messages the framework's menu handles send.
#include <gtest/gtest.h>

#include <string>

#include "platform/pm.h"
#include "platform/wm/message_log.h"
#include "platform/wm/queue_test.h"

namespace {

using namespace pevrold::platform;
using pevrold::platform::testing::MessageLog;

MessageLog gCommands;

MRESULT MenuOwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND || msg == WM_HELP || msg == WM_SYSCOMMAND) {
        gCommands.Add(hwnd, msg, mp1, mp2);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class Menus : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        MessageQueueTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, "MenuOwner", MenuOwnerProc, 0, 0));
        MenuTemplate menu;
        menu.items.push_back(
            MenuItemTemplate{.text = "~File",
                             .id = 1,
                             .submenu = {MenuItemTemplate{.text = "~Open", .id = 10},
                                         MenuItemTemplate{.text = "E~xit", .id = 11}}});
        menu.items.push_back(
            MenuItemTemplate{.text = "~Help", .id = 20, .style = MIS_TEXT | MIS_HELP});
        RegisterMenuResource(0, 700, menu);
        frame_ = WinCreateWindow(HWND_DESKTOP, "MenuOwner", "", 0, 0, 0, 200, 100, 0, HWND_TOP, 700,
                                 nullptr, nullptr);
        menu_ = WinLoadMenu(frame_, 0, 700);
        ASSERT_NE(menu_, 0u);
        gCommands.Clear();
    }
    MRESULT Send(ULONG msg, MPARAM mp1, MPARAM mp2 = nullptr) {
        return WinSendMsg(menu_, msg, mp1, mp2);
    }
    void Drain() {
        QMSG qmsg;
        while (WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE)) {
            WinDispatchMsg(hab_, &qmsg);
        }
    }

    HWND frame_ = 0;
    HWND menu_ = 0;
};

TEST_F(Menus, ItemsAreFoundWithOrWithoutSubmenus) {
    MENUITEM item{};
    EXPECT_FALSE(Send(MM_QUERYITEM, MPFROM2SHORT(11, FALSE), &item));
    ASSERT_TRUE(Send(MM_QUERYITEM, MPFROM2SHORT(11, TRUE), &item));
    EXPECT_EQ(item.id, 11);
    EXPECT_EQ(item.iPosition, 1);
    ASSERT_TRUE(Send(MM_QUERYITEM, MPFROM2SHORT(1, FALSE), &item));
    EXPECT_TRUE(item.afStyle & MIS_SUBMENU);
    EXPECT_EQ(SHORT1FROMMR(Send(MM_QUERYITEMCOUNT, nullptr)), 2);

    // The framework changes an identifier: query, change, write back.
    ASSERT_TRUE(Send(MM_QUERYITEM, MPFROM2SHORT(11, TRUE), &item));
    item.id = 12;
    ASSERT_TRUE(Send(MM_SETITEM, MPFROM2SHORT(0, TRUE), &item));
    EXPECT_FALSE(Send(MM_QUERYITEM, MPFROM2SHORT(11, TRUE), &item));
    EXPECT_TRUE(Send(MM_QUERYITEM, MPFROM2SHORT(12, TRUE), &item));
    EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(Send(MM_ITEMPOSITIONFROMID, MPFROM2SHORT(99, TRUE)))),
              MIT_NONE);
}

TEST_F(Menus, TextsAndAttributes) {
    EXPECT_EQ(SHORT1FROMMR(Send(MM_QUERYITEMTEXTLENGTH, MPFROMSHORT(11))), 5);
    char text[4];
    EXPECT_EQ(SHORT1FROMMR(Send(MM_QUERYITEMTEXT, MPFROM2SHORT(11, sizeof text), text)), 3);
    EXPECT_STREQ(text, "E~x");
    ASSERT_TRUE(Send(MM_SETITEMTEXT, MPFROMSHORT(10), const_cast<char*>("~Load")));
    EXPECT_EQ(SHORT1FROMMR(Send(MM_QUERYITEMTEXTLENGTH, MPFROMSHORT(10))), 5);
    EXPECT_FALSE(Send(MM_SETITEMTEXT, MPFROMSHORT(99), const_cast<char*>("x")));

    ASSERT_TRUE(
        Send(MM_SETITEMATTR, MPFROM2SHORT(10, TRUE), MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED)));
    EXPECT_EQ(
        SHORT1FROMMR(Send(MM_QUERYITEMATTR, MPFROM2SHORT(10, TRUE), MPFROMSHORT(MIA_CHECKED))),
        MIA_CHECKED);
    EXPECT_EQ(
        SHORT1FROMMR(Send(MM_QUERYITEMATTR, MPFROM2SHORT(10, TRUE), MPFROMSHORT(MIA_DISABLED))), 0);
    ASSERT_TRUE(Send(MM_SETITEMATTR, MPFROM2SHORT(10, TRUE), MPFROM2SHORT(MIA_CHECKED, 0)));
    EXPECT_EQ(
        SHORT1FROMMR(Send(MM_QUERYITEMATTR, MPFROM2SHORT(10, TRUE), MPFROMSHORT(MIA_CHECKED))), 0);
}

TEST_F(Menus, ChosenItemsCommandTheOwner) {
    Send(MM_SELECTITEM, MPFROM2SHORT(10, TRUE), MPFROM2SHORT(0, TRUE));
    Send(MM_SELECTITEM, MPFROM2SHORT(20, FALSE), MPFROM2SHORT(0, TRUE));
    Send(MM_SETITEMATTR, MPFROM2SHORT(11, TRUE), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
    EXPECT_FALSE(Send(MM_ISITEMVALID, MPFROM2SHORT(11, TRUE)));
    Send(MM_SELECTITEM, MPFROM2SHORT(11, TRUE), MPFROM2SHORT(0, TRUE));  // disabled: nothing
    Send(MM_SELECTITEM, MPFROM2SHORT(1, FALSE), MPFROM2SHORT(0, TRUE));  // a submenu: nothing
    Drain();
    ASSERT_EQ(gCommands.Entries().size(), 2u);
    EXPECT_EQ(gCommands.Entries()[0].msg, WM_COMMAND);
    EXPECT_EQ(gCommands.Entries()[0].mp1, 10u);
    EXPECT_EQ(gCommands.Entries()[0].mp2 & 0xFFFF, CMDSRC_MENU);
    EXPECT_EQ(gCommands.Entries()[1].msg, WM_HELP);
    EXPECT_TRUE(Send(WM_MATCHMNEMONIC, MPFROMSHORT('h')));
    EXPECT_FALSE(Send(WM_MATCHMNEMONIC, MPFROMSHORT('q')));
}

TEST_F(Menus, InsertAndDelete) {
    MENUITEM item{MIT_END, MIS_TEXT, 0, 30, 0, 0};
    EXPECT_EQ(SHORT1FROMMR(Send(MM_INSERTITEM, &item, const_cast<char*>("~Window"))), 2);
    item.iPosition = 0;
    item.id = 31;
    EXPECT_EQ(SHORT1FROMMR(Send(MM_INSERTITEM, &item, const_cast<char*>("~Edit"))), 0);
    EXPECT_EQ(SHORT1FROMMR(Send(MM_ITEMIDFROMPOSITION, MPFROMSHORT(0))), 31);
    EXPECT_EQ(SHORT1FROMMR(Send(MM_DELETEITEM, MPFROM2SHORT(31, FALSE))), 3);
    EXPECT_EQ(SHORT1FROMMR(Send(MM_DELETEITEM, MPFROM2SHORT(10, TRUE))), 3);  // in the submenu
    MENUITEM found{};
    EXPECT_FALSE(Send(MM_QUERYITEM, MPFROM2SHORT(10, TRUE), &found));
    EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(Send(MM_ITEMIDFROMPOSITION, MPFROMSHORT(9)))),
              MIT_ERROR);
}

}  // namespace
