// Control handles: the property operations of GuiControl and its list-box operations.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/app/application.h"
#include "gui/app/framework.h"
#include "gui/app/image.h"
#include "gui/app/window_descriptor.h"
#include "gui/app/window_record.h"
#include "gui/controls/control_classes.h"
#include "tests/support/test_dialogs.h"
#include "text/gui_string.h"

namespace pevrold::gui::testing {
namespace {

using GuiHandles = GuiTest;

// A window that records the property messages it gets and answers with a reply of the test's
// choice; a get with a buffer finds 1.25 stored there when storeDouble is set.
struct Echo {
    // The low word holds the control's identifier and the high word the property, so 0x000F0123 is
    // property 15 of control 0x0123.
    MPARAM mp1 = nullptr;
    MPARAM mp2 = nullptr;
    double sent = 0.0;  // what a set's second parameter pointed to, read during the call
    std::string text;   // the same for a text
    MRESULT reply = nullptr;
    bool storeDouble = false;
};
// Shared between the window procedure and the tests: a test sets the reply before calling a handle
// and reads the recorded parameters after it. SetUp resets it, so no reply carries over.
Echo gEcho;

// Answers the two property messages itself and passes the rest to the framework, with the default
// window procedure in the place of a standard control's.
MRESULT EchoProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_GUIGETPROPERTY || msg == WM_GUISETPROPERTY) {
        gEcho.mp1 = mp1;
        gEcho.mp2 = mp2;
        // The second parameter is followed as a pointer only for the properties the tests use that
        // way. For GUIP_VALUE it is a plain number such as 65535, and reading through that would
        // be an invalid access.
        if (msg == WM_GUISETPROPERTY && SHORT2FROMMP(mp1) == 18 && mp2 != nullptr) {
            gEcho.sent = *static_cast<const double*>(PVOIDFROMMP(mp2));
        }
        if (msg == WM_GUISETPROPERTY && SHORT2FROMMP(mp1) == GUIP_TEXT && mp2 != nullptr) {
            gEcho.text = static_cast<const char*>(PVOIDFROMMP(mp2));
        }
        // Only some gets supply a buffer; GetProperty passes null, so the pointer is checked
        // before anything is stored.
        if (msg == WM_GUIGETPROPERTY && gEcho.storeDouble && mp2 != nullptr) {
            *static_cast<double*>(PVOIDFROMMP(mp2)) = 1.25;
        }
        return gEcho.reply;
    }
    return GuiFrameworkProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
}

class GuiEchoHandles : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        gEcho = Echo{};
        ASSERT_TRUE(WinRegisterClass(GetApplication().hab, "GuiTestEcho", EchoProc, 0, 0));
        ASSERT_TRUE(LoadFrame());
        echo_ = WinCreateWindow(frame_.hwndClient, "GuiTestEcho", "", 0, 0, 0, 5, 5,
                                frame_.hwndClient, HWND_TOP, 0x0123, nullptr, nullptr);
        ASSERT_NE(BindChild(&frame_, &handle_, 0x0123, "Echo"), nullptr);
        // Makes sure the handle leads to the echo window; otherwise the tests would examine
        // parameters that were never recorded.
        ASSERT_EQ(handle_.hwnd, echo_);
    }
    HWND echo_ = 0;
    GuiControl handle_;
};

TEST_F(GuiEchoHandles, PropertyMessagesCarryTheIdentifierAndTheNumber) {
    // The value is a SHORT that travels as an unsigned word: -1 becomes 0xFFFF, which is 65535 and
    // not 0xFFFFFFFF.
    handle_.SetProperty(GUIP_VALUE, -1);
    EXPECT_EQ(LONGFROMMP(gEcho.mp1), 0x000F0123u);
    EXPECT_EQ(LONGFROMMP(gEcho.mp2), 65535u);  // zero-extended
    handle_.SetLong(GUIP_VALUE2, 0xFFFFFFFEu);
    EXPECT_EQ(LONGFROMMP(gEcho.mp1), 0x00100123u);
    EXPECT_EQ(LONGFROMMP(gEcho.mp2), 0xFFFFFFFEu);
    int object = 0;
    // The address goes through unchanged, and the receiver gets the caller's own object, so that
    // must live as long as the receiver uses it.
    handle_.SetLong(GUIP_VALUE3, &object);
    EXPECT_EQ(gEcho.mp2, &object);
    handle_.SetDouble(18, 2.5);
    EXPECT_EQ(gEcho.sent, 2.5);
    handle_.SetText(GUIP_TEXT, GuiString("abc"));
    EXPECT_EQ(gEcho.text, "abc");
    // A null string is sent as a null pointer, which lets the receiver tell it from an empty text.
    handle_.SetText(GUIP_TEXT, GuiString());
    EXPECT_EQ(gEcho.mp2, nullptr);
}

TEST_F(GuiEchoHandles, AnswersAreReadAsEachOperationSays) {
    // The two halves differ so that the readings can be told apart: GetProperty takes the low word
    // 0xFFFF as -1, while GetLong returns the whole 0x1234FFFF.
    gEcho.reply = MRFROMLONG(0x1234FFFF);
    EXPECT_EQ(handle_.GetProperty(GUIP_VALUE), -1);  // the low word with its sign
    EXPECT_EQ(LONGFROMMP(gEcho.mp1), 0x000F0123u);
    EXPECT_EQ(gEcho.mp2, nullptr);
    EXPECT_EQ(handle_.GetLong(GUIP_VALUE), 0x1234FFFFu);
    // The low word is 0x7FFF, the largest positive SHORT, and the 1 in the high word must be
    // dropped.
    gEcho.reply = MRFROMLONG(0x00017FFF);
    EXPECT_EQ(handle_.GetProperty(GUIP_VALUE), 0x7FFF);

    gEcho.reply = nullptr;
    EXPECT_EQ(handle_.GetDouble(19), 0.0);  // nothing stored: the preset 0.0
    ASSERT_NE(gEcho.mp2, nullptr);
    gEcho.storeDouble = true;
    EXPECT_EQ(handle_.GetDouble(19), 1.25);

    EXPECT_TRUE(handle_.GetText(GUIP_TEXT).IsNull());  // no answer: the null string
    EXPECT_EQ(handle_.GetPointer(GUIP_POINTER), GuiImage::Empty());
    const HPOINTER hptr = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, TRUE);
    {
        // The block ends the lives of kept and got before ReleaseCachedImage is called below.
        GuiImage kept = GuiImage::FromHandle(ImageSystemPointer, hptr);
        // The reply is the address of a GuiImage object, from which GetPointer makes its own
        // reference, so kept has to exist during the call.
        gEcho.reply = MRFROMP(&kept);
        const GuiImage got = handle_.GetPointer(GUIP_POINTER);
        EXPECT_EQ(got.Entry(), kept.Entry());  // a new reference to the same image
        // kept and got hold two of the three references.
        EXPECT_EQ(kept.Entry()->cRef, 3);
        // kept is about to be destroyed, so its address must not remain as the reply to a later
        // message.
        gEcho.reply = nullptr;
    }
    EXPECT_TRUE(ReleaseCachedImage(hptr));
    EXPECT_TRUE(display_.MessageBoxes().empty());
}

TEST_F(GuiHandles, AnUnboundHandleReportsEveryOperationAndAnswersNeutrally) {
    ASSERT_TRUE(LoadFrame());
    GuiControl missing;
    // Binding to an identifier that no child has still returns the handle, only with window 0; a
    // caller has to look at hwnd to notice.
    ASSERT_NE(BindChild(&frame_, &missing, 4999, "Entry Field"), nullptr);
    ASSERT_EQ(missing.hwnd, 0u);
    const GuiImage image;
    // Each entry runs one operation and returns whether its answer was neutral. SetText appears
    // twice to show that the report is repeated and not given just once per handle.
    const std::vector<std::pair<const char*, std::function<bool()>>> operations = {
        {"SetText", [&] { return missing.SetText(GUIP_TEXT, GuiString("x")) == 0; }},
        {"SetText again", [&] { return missing.SetText(GUIP_TEXT, GuiString("x")) == 0; }},
        {"GetText", [&] { return missing.GetText(GUIP_TEXT).IsNull(); }},
        {"SetProperty", [&] { return missing.SetProperty(GUIP_VALUE, 1) == 0; }},
        {"GetProperty", [&] { return missing.GetProperty(GUIP_VALUE) == 0; }},
        {"SetLong", [&] { return missing.SetLong(GUIP_VALUE, 5u) == 0; }},
        {"SetLong with an address",
         [&] {
             // This overload's result is not examined, so the entry counts as passed and only the
             // message box is checked.
             missing.SetLong(GUIP_POINTER, &image);
             return true;
         }},
        {"GetLong", [&] { return missing.GetLong(GUIP_VALUE) == 0; }},
        {"SetDouble", [&] { return missing.SetDouble(GUIP_VALUE, 1.5) == 0; }},
        {"GetDouble", [&] { return missing.GetDouble(GUIP_VALUE) == 0.0; }},
        {"GetPointer", [&] { return missing.GetPointer(GUIP_POINTER) == GuiImage::Empty(); }},
    };
    // Every operation opens a box that waits for an answer, so as many answers as operations are
    // arranged beforehand.
    AnswerBoxes(static_cast<int>(operations.size()));
    for (std::size_t i = 0; i < operations.size(); ++i) {
        EXPECT_TRUE(operations[i].second()) << operations[i].first;
        // Counting after each step ties a box to its operation; a total at the end would hide one
        // operation reporting twice and another not at all.
        EXPECT_EQ(BoxTexts().size(), i + 1) << operations[i].first;
        EXPECT_EQ(BoxTexts().back(), kNotCreatedBox) << operations[i].first;
    }
    // The list-box operations send to window 0 as they are: no report, answers 0.
    EXPECT_EQ(missing.InsertItem(LIT_END, GuiString("x")), 0);
    EXPECT_EQ(missing.QueryItemHandle(0), 0u);
    EXPECT_TRUE(missing.QueryItemText(0).IsNull());
    EXPECT_EQ(BoxTexts().size(), operations.size());
}

TEST_F(GuiHandles, AStaleHandleAnswersNeutrallyWithoutReport) {
    ASSERT_TRUE(LoadFrame());
    GuiControl name;
    BindChild(&frame_, &name, kName, "Entry Field");
    name.SetText(GUIP_TEXT, GuiString("text"));
    WinDestroyWindow(name.hwnd);
    // Destroying the window does not reset the handle. The missing-window report depends on hwnd
    // being 0, so a stale handle gives the same neutral answers but opens no box.
    EXPECT_NE(name.hwnd, 0u);
    EXPECT_TRUE(name.GetText(GUIP_TEXT).IsNull());
    EXPECT_EQ(name.GetProperty(GUIP_X), 0);
    EXPECT_EQ(name.GetLong(GUIP_ID), 0u);
    EXPECT_EQ(name.GetDouble(GUIP_VALUE), 0.0);
    EXPECT_EQ(name.SetText(GUIP_TEXT, GuiString("again")), 0u);
    EXPECT_EQ(name.GetPointer(GUIP_POINTER), GuiImage::Empty());
    EXPECT_TRUE(display_.MessageBoxes().empty());
}

TEST_F(GuiHandles, TextsOfEntryFieldsAndButtons) {
    ASSERT_TRUE(LoadFrame());
    GuiControl name;
    BindChild(&frame_, &name, kName, "Entry Field");
    const GuiString empty = name.GetText(GUIP_TEXT);
    EXPECT_FALSE(empty.IsNull());  // an empty field: the empty text, not the null string
    EXPECT_EQ(empty.Length(), 0);
    name.SetText(GUIP_TEXT, GuiString("12.5"));
    EXPECT_EQ(name.GetText(GUIP_TEXT), GuiString("12.5"));

    // Binding again makes the handle another window's.
    BindChild(&frame_, &name, kApply, "Push Button");
    EXPECT_EQ(name.GetText(GUIP_TEXT), GuiString("~Apply"));
    EXPECT_EQ(name.lId, static_cast<LONG>(kApply));
    EXPECT_STREQ(name.szType, "Push Button");
}

TEST_F(GuiHandles, ListOperations) {
    ASSERT_TRUE(LoadFrame());
    for (ULONG id : {kList, kCombo}) {
        GuiControl list;
        // A combo box answers the same list messages as a list box, so one sequence serves for
        // both, whatever type name the handle carries.
        BindChild(&frame_, &list, static_cast<LONG>(id), "Listbox");
        EXPECT_EQ(list.InsertItem(LIT_END, GuiString("beta")), 0) << id;
        // Sorted insertion puts "alpha" before "beta" and returns 0. The empty item then goes to
        // the end at 2, and "between" at 1 moves the rest down, giving alpha, between, beta and
        // the empty item at 3.
        EXPECT_EQ(list.InsertItem(LIT_SORTASCENDING, GuiString("alpha")), 0) << id;
        EXPECT_EQ(list.InsertItem(LIT_END, GuiString("")), 2) << id;
        EXPECT_EQ(list.InsertItem(1, GuiString("between")), 1) << id;
        EXPECT_EQ(list.QueryItemText(0), GuiString("alpha")) << id;
        EXPECT_EQ(list.QueryItemText(1), GuiString("between")) << id;
        EXPECT_TRUE(list.QueryItemText(3).IsNull()) << id;  // an empty item
        EXPECT_TRUE(list.QueryItemText(9).IsNull()) << id;  // no such item
        EXPECT_EQ(list.QuerySelection(LIT_FIRST), LIT_NONE) << id;
        list.SelectItem(2, TRUE);
        EXPECT_EQ(list.QuerySelection(LIT_FIRST), 2) << id;
        // The item handle is a full 32-bit value kept beside the text; its high bit is set here to
        // show that nothing is cut off or sign-changed.
        EXPECT_TRUE(list.SetItemHandle(2, 0xCAFEF00Du)) << id;
        EXPECT_EQ(list.QueryItemHandle(2), 0xCAFEF00Du) << id;
        EXPECT_TRUE(list.SetItemText(2, GuiString("gamma"))) << id;
        EXPECT_EQ(list.QueryItemText(2), GuiString("gamma")) << id;
        // The result is a count and not an index: four items less one leaves 3, and the items
        // after the deleted one move up.
        EXPECT_EQ(list.DeleteItem(0), 3u) << id;  // the items left
        EXPECT_EQ(list.QueryItemText(0), GuiString("between")) << id;
        EXPECT_TRUE(list.DeleteAll()) << id;
        EXPECT_EQ(list.GetProperty(GUIP_VALUE), 0) << id;
    }
    EXPECT_TRUE(display_.MessageBoxes().empty());
}

}  // namespace
}  // namespace pevrold::gui::testing
