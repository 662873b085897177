// Menus through the MM_* messages the framework's menu handles send.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/pm.h"
#include "platform/wm/popup.h"
#include "tests/support/message_log.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::platform;
using pevrold::platform::testing::MessageLog;

// A window procedure is a plain function with no fixture to reach, so its log lives at file scope
// and outlasts each test. SetUp clears it last, after the windows are made.
MessageLog gCommands;

// Records the three messages that choosing an item can turn into and answers 0, so the default
// procedure never acts on a command. Every other message, creation included, takes the default
// path.
MRESULT MenuOwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND || msg == WM_HELP || msg == WM_SYSCOMMAND) {
        gCommands.Add(hwnd, msg, mp1, mp2);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Drives a menu purely by messages, under a plain owner window instead of a frame. The tests count
// on this layout: File (1) at position 0 holding Open (10) and Exit (11), and Help (20) at
// position 1 with MIS_HELP. A changed identifier, text or order here changes the numbers they
// expect.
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
        // WinLoadMenu below finds the menu by the same pair, module 0 and identifier 700, so the
        // registration has to come first.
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
    // Dispatches what is queued and returns once the queue is empty, without waiting for more. A
    // command that was posted reaches MenuOwnerProc only through this loop, so call it before
    // reading gCommands.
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
    // The second half of mp1 says whether to search submenus. Item 11 lies in File's submenu, so
    // the bar alone does not have it. When it is found, iPosition counts within its own list: Open
    // is 0, Exit is 1.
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
    // No item is called 12 yet, so the identifier cannot tell the menu where to write. The item
    // goes back to the place the last MM_QUERYITEM found, which is why 11 is queried again just
    // before: the query for item 1 in between had moved that place to the bar.
    ASSERT_TRUE(Send(MM_SETITEM, MPFROM2SHORT(0, TRUE), &item));
    EXPECT_FALSE(Send(MM_QUERYITEM, MPFROM2SHORT(11, TRUE), &item));
    EXPECT_TRUE(Send(MM_QUERYITEM, MPFROM2SHORT(12, TRUE), &item));
    // SHORT1FROMMR yields an unsigned half, while MIT_NONE is negative; without the cast to SHORT
    // the two would not compare equal.
    EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(Send(MM_ITEMPOSITIONFROMID, MPFROM2SHORT(99, TRUE)))),
              MIT_NONE);
}

TEST_F(Menus, TextsAndAttributes) {
    // Lengths include the mnemonic's tilde but no terminator: "E~xit" is 5. With a buffer of 4
    // bytes the text is cut to 3 characters plus the terminator, and the answer is the 3 that were
    // copied.
    EXPECT_EQ(SHORT1FROMMR(Send(MM_QUERYITEMTEXTLENGTH, MPFROMSHORT(11))), 5);
    char text[4];
    EXPECT_EQ(SHORT1FROMMR(Send(MM_QUERYITEMTEXT, MPFROM2SHORT(11, sizeof text), text)), 3);
    EXPECT_STREQ(text, "E~x");
    ASSERT_TRUE(Send(MM_SETITEMTEXT, MPFROMSHORT(10), const_cast<char*>("~Load")));
    EXPECT_EQ(SHORT1FROMMR(Send(MM_QUERYITEMTEXTLENGTH, MPFROMSHORT(10))), 5);
    EXPECT_FALSE(Send(MM_SETITEMTEXT, MPFROMSHORT(99), const_cast<char*>("x")));

    // The two halves of mp2 are a mask and the new value of the masked bits. (MIA_CHECKED,
    // MIA_CHECKED) sets the check mark and (MIA_CHECKED, 0) further down clears it. A query gives
    // back only the bits in its mask, hence 0 for MIA_DISABLED on an item that is merely checked.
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

// Four selections are made but only two may be heard, in the order they were made. Item 20 arrives
// as WM_HELP instead of WM_COMMAND because its template carries MIS_HELP.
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
    // Only the low half of mp2 names the source of the command; the high half tells whether the
    // pointer was used, so it is masked off.
    EXPECT_EQ(gCommands.Entries()[0].mp2 & 0xFFFF, CMDSRC_MENU);
    EXPECT_EQ(gCommands.Entries()[1].msg, WM_HELP);
    // The mnemonic is matched without regard to case: 'h' finds "~Help". No item of the bar marks
    // a q.
    EXPECT_TRUE(Send(WM_MATCHMNEMONIC, MPFROMSHORT('h')));
    EXPECT_FALSE(Send(WM_MATCHMNEMONIC, MPFROMSHORT('q')));
}

TEST_F(Menus, InsertAndDelete) {
    // The fields are position, style, attribute, identifier, submenu window and handle. MIT_END
    // appends: with File at 0 and Help at 1, the new item lands at 2, and the message answers that
    // position.
    MENUITEM item{MIT_END, MIS_TEXT, 0, 30, 0, 0};
    EXPECT_EQ(SHORT1FROMMR(Send(MM_INSERTITEM, &item, const_cast<char*>("~Window"))), 2);
    item.iPosition = 0;
    item.id = 31;
    // Inserting at 0 moves the others up, giving Edit, File, Help, Window.
    EXPECT_EQ(SHORT1FROMMR(Send(MM_INSERTITEM, &item, const_cast<char*>("~Edit"))), 0);
    EXPECT_EQ(SHORT1FROMMR(Send(MM_ITEMIDFROMPOSITION, MPFROMSHORT(0))), 31);
    // A deletion answers how many items are left: 4 less 1 is 3.
    EXPECT_EQ(SHORT1FROMMR(Send(MM_DELETEITEM, MPFROM2SHORT(31, FALSE))), 3);
    // The answer counts the bar's items even when the item deleted was in a submenu: File's list
    // shrinks to one item, yet the result stays 3.
    EXPECT_EQ(SHORT1FROMMR(Send(MM_DELETEITEM, MPFROM2SHORT(10, TRUE))), 3);  // in the submenu
    MENUITEM found{};
    EXPECT_FALSE(Send(MM_QUERYITEM, MPFROM2SHORT(10, TRUE), &found));
    EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(Send(MM_ITEMIDFROMPOSITION, MPFROMSHORT(9)))),
              MIT_ERROR);
}

// Menus used from the keyboard, on a frame with a system menu, a menu bar and a client that
// holds a field with the focus. The client logs what the menus tell their owner (the frame
// passes it on) and the commands.
using pevrold::platform::testing::ExpectedMessage;
using pevrold::platform::testing::kAny;
using pevrold::platform::testing::SequenceIs;

MessageLog gClientLog;

// Logs the menu notices and commands and stops them here. As WM_CLOSE is answered without default
// handling, choosing Close leaves the frame and its field in place, and the tests can still check
// the focus and the text afterwards.
MRESULT LoggingClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITMENU:
        case WM_MENUSELECT:
        case WM_MENUEND:
        case WM_COMMAND:
        case WM_CLOSE:
            gClientLog.Add(hwnd, msg, mp1, mp2);
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// One number serves as the menu resource's identifier, the dialog template's and the frame
// window's own.
constexpr ULONG kMenuFrame = 710;
constexpr ULONG kField = 50;

// Input is scripted, not sent: a test calls Open, queues keys, clicks and Do steps on display_,
// then calls Run, and only then do they happen. State that exists only while a menu is open must
// therefore be read inside a Do step; code after Run sees the menus as the script left them.
class MenuKeyboard : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        MessageQueueTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, "LoggingClient", LoggingClientProc, 0, 0));
        gClientLog.Clear();
    }
    void TearDown() override {
        WinSetFocus(HWND_DESKTOP, 0);
        // A test may have destroyed the frame itself, or Open may have failed and left frame_ at
        // 0. A frame that still exists has to go before the base class takes down what it set up.
        if (WinIsWindow(0, frame_)) {
            WinDestroyWindow(frame_);
        }
        MessageQueueTest::TearDown();
    }

    // The frame with a system menu, and with withBar a menu bar: "~File" (~Open, E~xit) and
    // "~Help"; shown, active, with the focus in the client's field.
    void Open(bool withBar) {
        MenuTemplate bar;
        bar.items.push_back(
            MenuItemTemplate{.text = "~File",
                             .id = 1,
                             .submenu = {MenuItemTemplate{.text = "~Open", .id = 10},
                                         MenuItemTemplate{.text = "E~xit", .id = 11}}});
        // Unlike the Help item of the Menus fixture, this one has no MIS_HELP, so choosing it
        // gives an ordinary WM_COMMAND with 20.
        bar.items.push_back(MenuItemTemplate{.text = "~Help", .id = 20});
        Open(withBar, bar);
    }
    // The same with a bar of its own.
    void Open(bool withBar, const MenuTemplate& bar) {
        // The menu is registered even when withBar is false; what keeps the bar away is the
        // absence of FCF_MENU below. Menu and dialog template must both be registered before
        // WinLoadDlg builds the frame from them.
        RegisterMenuResource(0, kMenuFrame, bar);
        const ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_MAXBUTTON |
                            FCF_DLGBORDER | (withBar ? FCF_MENU : 0);
        const FRAMECDATA data{sizeof(FRAMECDATA), flags, 0, 0};
        DialogItem frame{.className = WC_FRAME,
                         .id = kMenuFrame,
                         .text = "Menus",
                         .style = FS_DLGBORDER,
                         .x = 20,
                         .y = 20,
                         .cx = 200,
                         .cy = 100};
        frame.controlData = ControlDataOf(data);
        DialogItem client{.className = "LoggingClient",
                          .id = FID_CLIENT,
                          .style = WS_VISIBLE,
                          .cx = 200,
                          .cy = 100};
        client.children.push_back(
            TemplateControl(WC_ENTRYFIELD, kField, "", ES_MARGIN | WS_TABSTOP, 10, 10, 60, 8));
        frame.children.push_back(client);
        RegisterDialogTemplate(0, kMenuFrame, frame);
        frame_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, 0, kMenuFrame, nullptr);
        ASSERT_NE(frame_, 0u);
        client_ = WinWindowFromID(frame_, FID_CLIENT);
        field_ = WinWindowFromID(client_, kField);
        sysMenu_ = WinWindowFromID(frame_, FID_SYSMENU);
        bar_ = WinWindowFromID(frame_, FID_MENU);
        WinShowWindow(frame_, TRUE);
        WinSetFocus(HWND_DESKTOP, field_);
        // Drops whatever creating, showing and focusing the windows logged, so that the first
        // entry a test sees comes from its own script.
        gClientLog.Clear();
    }

    // Runs the script given so far, then the loop until it has nothing left.
    void Run() {
        // WM_QUIT is posted as the script's last step, not at once. Posted directly, it could be
        // in the queue ahead of the scripted input and end the loop before the keys were handled.
        display_.Do([] { WinPostQueueMsg(HMQ_CURRENT, WM_QUIT, nullptr, nullptr); });
        RunUntilQuit();
    }

    // The identifiers of the logged messages of one kind, in order of arrival. The identifier is
    // the low half of mp1.
    std::vector<ULONG> Commands(ULONG msg) const {
        std::vector<ULONG> ids;
        for (const auto& entry : gClientLog.Only({msg})) {
            ids.push_back(entry.mp1 & 0xFFFF);
        }
        return ids;
    }

    std::string FieldText() const {
        char text[32] = {};
        WinQueryWindowText(field_, sizeof text, text);
        return text;
    }

    HWND frame_ = 0;
    HWND client_ = 0;
    HWND field_ = 0;
    HWND sysMenu_ = 0;
    HWND bar_ = 0;
    HeadlessDisplay display_;
};

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// made of letters and digits. The keys are a function because a row may mix plain keys, keys with
// Alt and typed characters.
struct KeyedChoice {
    const char* name;
    bool withBar;
    std::function<void(HeadlessDisplay&)> keys;
    std::vector<ULONG> commands;  // WM_COMMAND identifiers the client got
    bool closed;                  // the system menu's Close reached the client
};

class KeyedChoices : public MenuKeyboard, public ::testing::WithParamInterface<KeyedChoice> {};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KeyedChoice. A failure then shows the row's name instead of the bytes of the structure.
void PrintTo(const KeyedChoice& choice, std::ostream* os) {
    *os << choice.name;
}

// Each way into a menu and out of it. Whatever was chosen, the keyboard is back in the field
// afterwards: the "x" typed last lands there.
TEST_P(KeyedChoices, ChooseOrLeaveAndGiveTheKeyboardBack) {
    const KeyedChoice& c = GetParam();
    Open(c.withBar);
    c.keys(display_);
    display_.Type("x");
    Run();
    EXPECT_EQ(Commands(WM_COMMAND), c.commands);
    EXPECT_EQ(!gClientLog.Only({WM_CLOSE}).empty(), c.closed);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), field_);
    // An exact match checks two things: the focus came back before the last key, and no key meant
    // for the menu slipped through into the field.
    EXPECT_EQ(FieldText(), "x");
    EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(
                  WinSendMsg(sysMenu_, MM_QUERYSELITEMID, MPFROMSHORT(TRUE), nullptr))),
              MIT_NONE);
    // An open popup holds the capture, so 0 here shows that none kept it after the menu was left.
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Menus, KeyedChoices,
    ::testing::Values(KeyedChoice{"F10OpensTheSystemMenuWithoutABar",
                                  false,
                                  [](HeadlessDisplay& d) {
                                      d.Key(VK_F10);
                                      // Opens with Move selected: Restore and Size do nothing
                                      // to a normal frame without a sizing border.
                                      d.Key(VK_ENTER);
                                      // Three steps from Move end on Close only because Size is
                                      // passed over; if it took part in the selection, they would
                                      // end one item short.
                                      for (int i = 0; i < 3; ++i) {
                                          d.Key(VK_DOWN);
                                      }
                                      d.Key(VK_ENTER);  // Close
                                  },
                                  {},
                                  true},
                      KeyedChoice{"AltSpaceAndAMnemonic",
                                  false,
                                  [](HeadlessDisplay& d) {
                                      d.Key(VK_SPACE, KC_ALT);
                                      // Alt+Space has already opened the submenu, so the mnemonic
                                      // is looked up among its items and chooses Close at once,
                                      // with no Enter. The typed letter is lower case.
                                      d.Type("c");
                                  },
                                  {},
                                  true},
                      KeyedChoice{"UpWrapsToTheLastItem",
                                  false,
                                  [](HeadlessDisplay& d) {
                                      d.Key(VK_SPACE, KC_ALT);
                                      // The selection starts on Move, and Restore above it cannot
                                      // be selected, so a single Up goes round to the end, which
                                      // is Close.
                                      d.Key(VK_UP);
                                      d.Key(VK_NEWLINE);
                                  },
                                  {},
                                  true},
                      KeyedChoice{"EscapeClosesWhatAltSpaceOpened",
                                  false,
                                  [](HeadlessDisplay& d) {
                                      d.Key(VK_SPACE, KC_ALT);
                                      // One Esc ends the whole mode here, because the popup was
                                      // opened directly. Where the user went through the bar
                                      // first, as in the next row, the first Esc only closes the
                                      // popup and a second is needed.
                                      d.Key(VK_ESC);
                                  },
                                  {},
                                  false},
                      KeyedChoice{"EscapeStepsBackOutOfTheBar",
                                  true,
                                  [](HeadlessDisplay& d) {
                                      d.Key(VK_ALT);  // Alt pressed and released alone
                                      d.Key(VK_DOWN);
                                      d.Key(VK_ESC);  // the popup closes, File stays selected
                                      d.Key(VK_ESC);  // the bar leaves menu mode
                                  },
                                  {},
                                  false},
                      KeyedChoice{"F10AgainLeavesTheMenu",
                                  true,
                                  [](HeadlessDisplay& d) {
                                      d.Key(VK_F10);
                                      d.Key(VK_F10);
                                  },
                                  {},
                                  false},
                      KeyedChoice{"ArrowsAlongTheBarAndDown",
                                  true,
                                  [](HeadlessDisplay& d) {
                                      d.Key(VK_F10);
                                      d.Key(VK_RIGHT);  // Help
                                      d.Key(VK_RIGHT);  // round to File
                                      d.Key(VK_DOWN);   // opens it: Open selected
                                      d.Key(VK_DOWN);   // Exit
                                      d.Key(VK_ENTER);
                                  },
                                  {11},
                                  false},
                      KeyedChoice{"MnemonicsOnTheBarAndInThePopup",
                                  true,
                                  [](HeadlessDisplay& d) {
                                      d.Key(VK_F10);
                                      // On the bar a mnemonic opens the item's submenu; the next
                                      // letter is then looked up in the popup, where "o" chooses
                                      // Open.
                                      d.Type("f");
                                      d.Type("o");
                                  },
                                  {10},
                                  false},
                      KeyedChoice{
                          "RightFromAPopupMovesAlongTheBar",
                          true,
                          [](HeadlessDisplay& d) {
                              d.Key(VK_F10);
                              d.Key(VK_DOWN);
                              d.Key(VK_RIGHT);  // Help has no submenu: selected, nothing opens
                              d.Key(VK_ENTER);
                          },
                          {20},
                          false}),
    [](const ::testing::TestParamInfo<KeyedChoice>& info) { return std::string(info.param.name); });

// What the owner hears, in order, when an item of the system menu is chosen by keyboard.
TEST_F(MenuKeyboard, TheOwnerHearsEveryStep) {
    Open(false);
    // A null mp1 is position 0, the system menu's button. Its identifier is what the notices about
    // the submenu carry.
    const auto submenu =
        SHORT1FROMMR(WinSendMsg(sysMenu_, MM_ITEMIDFROMPOSITION, nullptr, nullptr));
    HWND popup = 0;
    display_.Key(VK_F10);
    display_.Key(VK_DOWN);
    // The popup has its own window, which exists only while it is open. As it holds the capture,
    // its handle can be picked up between two keys.
    display_.Do([&] { popup = WinQueryCapture(HWND_DESKTOP); });
    display_.Type("n");  // Mi~nimize
    Run();
    // Each opening is matched by an end, the popup's before the bar's. SC_MINIMIZE is reported
    // twice: first as the selection moves to it by the mnemonic, then with 1 in the high half of
    // mp1 because it is being chosen. kAny stands where the handle is the popup's.
    EXPECT_TRUE(SequenceIs(gClientLog.Entries(),
                           {
                               {client_, WM_INITMENU, FID_SYSMENU, sysMenu_},
                               {client_, WM_MENUSELECT, submenu, sysMenu_},
                               {client_, WM_INITMENU, submenu, sysMenu_},
                               {client_, WM_MENUSELECT, SC_MOVE, kAny},
                               {client_, WM_MENUSELECT, SC_MINIMIZE, kAny},
                               {client_, WM_MENUSELECT, (1u << 16) | SC_MINIMIZE, kAny},
                               {client_, WM_MENUEND, submenu, kAny},
                               {client_, WM_MENUEND, FID_SYSMENU, sysMenu_},
                           },
                           {{client_, "client"}, {sysMenu_, "system menu"}}));
    // Without this check a popup that never opened would pass the next line, since 0 is no window
    // either.
    ASSERT_NE(popup, 0u);
    EXPECT_FALSE(WinIsWindow(0, popup));
    EXPECT_TRUE(WinQueryWindowULong(frame_, QWL_STYLE) & WS_MINIMIZED);
}

// A program adds an item to the system menu as on the old system: through the submenu's own
// window, which MM_QUERYITEM gives; chosen by its mnemonic, it commands the client, and the
// submenu's window goes with the frame.
TEST_F(MenuKeyboard, ProgramsAddItemsToTheSystemMenuThroughItsSubmenuWindow) {
    Open(false);
    MENUITEM item{};
    ASSERT_TRUE(WinSendMsg(sysMenu_, MM_QUERYITEM, MPFROM2SHORT(SC_SYSMENU, FALSE), &item));
    const HWND submenu = item.hwndSubMenu;
    ASSERT_NE(submenu, 0u);
    // Asked again, the same window.
    MENUITEM again{};
    WinSendMsg(sysMenu_, MM_QUERYITEM, MPFROM2SHORT(SC_SYSMENU, FALSE), &again);
    EXPECT_EQ(again.hwndSubMenu, submenu);
    // Asks the submenu's window each time, so the count follows the insertions: 6 at first, then
    // the separator at position 6 and Extra at 7 make 8.
    const auto count = [&] {
        return SHORT1FROMMR(WinSendMsg(submenu, MM_QUERYITEMCOUNT, nullptr, nullptr));
    };
    EXPECT_EQ(count(), 6);
    MENUITEM separator{MIT_END, MIS_SEPARATOR, 0, 0, 0, 0};
    WinSendMsg(submenu, MM_INSERTITEM, &separator, nullptr);
    MENUITEM extra{MIT_END, MIS_TEXT, 0, 77, 0, 0};
    char text[] = "~Extra...";
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(submenu, MM_INSERTITEM, &extra, text)), 7);
    EXPECT_EQ(count(), 8);
    // The system menu finds it among its submenu's items.
    MENUITEM found{};
    // The item was inserted through the submenu's window but is looked up through the system menu.
    // Finding it there at the same position shows that both work on one list, not on a copy.
    EXPECT_TRUE(WinSendMsg(sysMenu_, MM_QUERYITEM, MPFROM2SHORT(77, TRUE), &found));
    EXPECT_EQ(found.iPosition, 7);
    display_.Key(VK_SPACE, KC_ALT);
    display_.Type("e");
    Run();
    EXPECT_EQ(Commands(WM_COMMAND), std::vector<ULONG>{77});
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), field_);
    // Destroyed here and not in TearDown, so that the submenu's window can be checked afterwards.
    WinDestroyWindow(frame_);
    EXPECT_FALSE(WinIsWindow(0, submenu));
}

// A click opens the system menu in menu mode: the keyboard works in it, and a click outside
// closes it with the focus back where it was.
TEST_F(MenuKeyboard, AMenuOpenedByAClickTakesKeysAndClosesOnAClickOutside) {
    Open(false);
    SWP swp{};
    WinQueryWindowPos(sysMenu_, &swp);
    POINTL centre{swp.cx / 2, swp.cy / 2};
    // The script's clicks are in screen coordinates, while the centre was worked out within the
    // button's own window.
    WinMapWindowPoints(sysMenu_, HWND_DESKTOP, &centre, 1);
    display_.Click(centre.x, centre.y);
    display_.Key(VK_DOWN);
    // These have to be asked in mid-script: after the click outside, the mode is over, the
    // selection is gone and the focus is back in the field.
    display_.Do([&] {
        EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sysMenu_, MM_QUERYSELITEMID, MPFROMSHORT(TRUE), nullptr)),
                  SC_MOVE);  // nothing was selected in the popup the click opened
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), sysMenu_);
    });
    display_.Click(600, 600);  // far outside
    display_.Type("y");
    Run();
    EXPECT_EQ(Commands(WM_COMMAND), std::vector<ULONG>{});
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), field_);
    EXPECT_EQ(FieldText(), "y");
}

// Each popup is opened against the item it shows the submenu of, which a host placing its own
// windows reads: a bar's (the system menu's button among them) below the item in the frame
// around the bar, a popup's beside the item in that popup. Every one takes the pointer and the
// keyboard.
enum class OpenedFrom { SystemMenu, Bar, Popup };

// The keys must stop while the popup in question is open and newest, for the test takes the window
// holding the capture at that moment as the one to examine.
struct OpenedPopup {
    const char* name;
    OpenedFrom from;
    std::function<void(HeadlessDisplay&)> keys;
    USHORT item;  // the item whose submenu the newest popup shows
};

class OpenedPopups : public MenuKeyboard, public ::testing::WithParamInterface<OpenedPopup> {};

void PrintTo(const OpenedPopup& opened, std::ostream* os) {
    *os << opened.name;
}

TEST_P(OpenedPopups, AreOpenedAgainstTheirItem) {
    const OpenedPopup& c = GetParam();
    MenuTemplate bar;
    bar.items.push_back(MenuItemTemplate{
        .text = "~File",
        .id = 1,
        .submenu = {MenuItemTemplate{.text = "~Open", .id = 10},
                    MenuItemTemplate{.text = "~Recent",
                                     .id = 12,
                                     .submenu = {MenuItemTemplate{.text = "~One", .id = 120},
                                                 MenuItemTemplate{.text = "~Two", .id = 121}}}}});
    Open(c.from != OpenedFrom::SystemMenu, bar);
    c.keys(display_);
    HWND popup = 0;
    std::optional<wm::PopupRequest> request;
    HWND owner = 0;
    RECTL anchor{};
    // The request is copied out while the popup is open, because it is gone once the popup closes,
    // as the last check confirms. The expected rectangle is measured at the same moment.
    display_.Do([&] {
        popup = WinQueryCapture(HWND_DESKTOP);
        request = wm::PopupRequestOf(popup);
        switch (c.from) {
            case OpenedFrom::SystemMenu: {
                // The button is the system menu's whole window, in the frame.
                SWP button{};
                WinQueryWindowPos(sysMenu_, &button);
                owner = frame_;
                // A window position gives an origin and a size, but the anchor is given by its
                // edges, so the size is added: x 4 with cx 20 makes the right edge 24.
                anchor = RECTL{button.x, button.y, button.x + button.cx, button.y + button.cy};
                break;
            }
            case OpenedFrom::Bar:
                owner = frame_;
                WinSendMsg(bar_, MM_QUERYITEMRECT, MPFROM2SHORT(c.item, FALSE), &anchor);
                // The rectangle is passed as two points, lower left and upper right, so a count of
                // 2 moves both corners from the bar's coordinates to the frame's.
                WinMapWindowPoints(bar_, frame_, reinterpret_cast<PPOINTL>(&anchor), 2);
                break;
            case OpenedFrom::Popup:
                // The submenu's popup was opened from File's, the top-level window that holds
                // Recent.
                owner = WinQueryWindow(popup, QW_OWNER);
                EXPECT_EQ(WinQueryWindow(owner, QW_PARENT), WinQueryDesktopWindow(hab_, 0));
                // The owner is itself the popup that holds the item, so the rectangle is already
                // in the owner's coordinates and needs no mapping.
                WinSendMsg(owner, MM_QUERYITEMRECT, MPFROM2SHORT(c.item, FALSE), &anchor);
                break;
        }
    });
    // Closes the newest popup, the only one checked afterwards. With a bar, the menu mode may
    // still be on when the script ends; TearDown then takes the focus away and destroys the frame.
    display_.Key(VK_ESC);
    Run();
    ASSERT_NE(popup, 0u);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->owner, owner);
    EXPECT_EQ(request->anchor.xLeft, anchor.xLeft);
    EXPECT_EQ(request->anchor.yBottom, anchor.yBottom);
    EXPECT_EQ(request->anchor.xRight, anchor.xRight);
    EXPECT_EQ(request->anchor.yTop, anchor.yTop);
    // Keeps the four comparisons above from passing on two empty rectangles.
    EXPECT_GT(anchor.xRight, anchor.xLeft);
    EXPECT_EQ(request->side,
              c.from == OpenedFrom::Popup ? wm::PopupSide::Right : wm::PopupSide::Below);
    EXPECT_TRUE(request->grab);
    EXPECT_FALSE(wm::PopupRequestOf(popup).has_value());  // closed
}

INSTANTIATE_TEST_SUITE_P(
    Menus, OpenedPopups,
    ::testing::Values(OpenedPopup{"TheSystemMenuFromTheKeyboard", OpenedFrom::SystemMenu,
                                  [](HeadlessDisplay& d) { d.Key(VK_SPACE, KC_ALT); }, SC_SYSMENU},
                      OpenedPopup{"ABarsSubmenu", OpenedFrom::Bar,
                                  [](HeadlessDisplay& d) {
                                      d.Key(VK_F10);
                                      d.Key(VK_DOWN);
                                  },
                                  1},
                      OpenedPopup{"APopupsSubmenu", OpenedFrom::Popup,
                                  [](HeadlessDisplay& d) {
                                      d.Key(VK_F10);
                                      d.Key(VK_DOWN);   // File opens, Open selected
                                      d.Key(VK_DOWN);   // Recent
                                      d.Key(VK_RIGHT);  // its submenu opens
                                  },
                                  12}),
    [](const ::testing::TestParamInfo<OpenedPopup>& info) { return std::string(info.param.name); });

// The frame stands near the bottom of the screen, 40 pels under its system menu's button: the
// menu opens above the button instead of leaving the screen, at its left edge.
TEST_F(MenuKeyboard, TheSystemMenuOpensAboveItsButtonWhereThereIsNoRoomBelow) {
    Open(false);
    SWP button{};
    WinQueryWindowPos(sysMenu_, &button);
    POINTL corner{0, 0};
    WinMapWindowPoints(sysMenu_, HWND_DESKTOP, &corner, 1);
    SWP frame{};
    WinQueryWindowPos(frame_, &frame);
    // The frame moves by the distance that brings the button's lower edge to 40, with y counted
    // upwards from the bottom of the screen. If that edge is at 95, the frame goes down by 55. The
    // zero size is ignored, as only SWP_MOVE is given.
    WinSetWindowPos(frame_, 0, frame.x, frame.y + 40 - corner.y, 0, 0, SWP_MOVE);  // 40 below
    // The button's upper left corner, mapped only after the move. A popup opening upwards should
    // have its lower left corner exactly here.
    corner = POINTL{0, button.cy};
    WinMapWindowPoints(sysMenu_, HWND_DESKTOP, &corner, 1);
    SWP shown{};
    display_.Key(VK_SPACE, KC_ALT);
    display_.Do([&] { WinQueryWindowPos(WinQueryCapture(HWND_DESKTOP), &shown); });
    display_.Key(VK_ESC);
    Run();
    // The corner less the button's height is the 40 pels below. A menu that fitted into them would
    // have no reason to open upwards, and the test would show nothing.
    ASSERT_GT(shown.cy, corner.y - button.cy);  // more than the room below
    EXPECT_EQ(shown.x, corner.x);
    EXPECT_EQ(shown.y, corner.y);
}

}  // namespace
