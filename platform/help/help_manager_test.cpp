// Help instances: made from a library or refused, F1 along the owner chain to the instance, and
// the help window they show, closed with Escape.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/accessibility/accessible_tree.h"
#include "platform/display/headless.h"
#include "platform/pm.h"
#include "tests/support/message_queue_test.h"

namespace {

using namespace pevrold::platform;

// Drives help instances through their messages and through keys played on a headless display. The
// fixture builds a program frame with a client and two entry fields, whose identifiers are matched
// to the panels of a small library written to a temporary directory. Tests send HM_* messages and
// read back the active window's title and text, or queue keys and checks on the display and then
// run the message loop. The test client records WM_HELP in globals that SetUp resets.
constexpr ULONG kFrameId = 500;
constexpr ULONG kFieldWithPanel = 101;
// No panel has this identifier, so a lookup from this field has to climb to the frame's panel 500.
constexpr ULONG kFieldWithout = 102;

// The panels are out of numeric order on purpose of the checks: the general panel is the first in
// the file, and "The frame" stands before "The first field", so that contents and index give
// different lists.
const char kLibrary[] =
    "# the test's help\n"
    ":panel 1 General help\n"
    "About everything.\n"
    ":panel 500 The frame\n"
    "About the frame.\n"
    ":panel 101 The first field\n"
    "About the first field,\n"
    "in two lines.\n";

// What reached the test client: the WM_HELP messages and their parameters.
struct HelpSeen {
    HWND hwnd;
    ULONG mp1;
    ULONG mp2;
};
// Global because a window procedure has no access to the fixture.
std::vector<HelpSeen> gHelpSeen;
bool gClientAnswersHelp = false;

// Answering TRUE ends the message's way at the client; otherwise the default procedure passes it
// on along the owners.
MRESULT TestClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_HELP) {
        gHelpSeen.push_back({hwnd, LONGFROMMP(mp1), LONGFROMMP(mp2)});
        if (gClientAnswersHelp) {
            return MRFROMLONG(TRUE);
        }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::string TextOf(HWND hwnd) {
    // One more than the length, for the NUL that WinQueryWindowText writes; the resize below cuts
    // the string to the characters copied.
    std::string text(static_cast<std::size_t>(WinQueryWindowTextLength(hwnd)) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        WinQueryWindowText(hwnd, static_cast<LONG>(text.size()), text.data())));
    return text;
}

// The frame holds the client and the client holds the fields, each being both parent and owner of
// the next. WM_HELP travels by owner and the panel lookup by parent, so both climb the same
// windows here.
class HelpManager : public pevrold::platform::testing::MessageQueueTest {
  protected:
    void SetUp() override {
        MessageQueueTest::SetUp();
        gHelpSeen.clear();
        gClientAnswersHelp = false;
        // The process number keeps test processes running side by side out of each other's files.
        directory_ = std::filesystem::temp_directory_path() /
                     ("pevrold_help_manager_" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory_);
        library_ = Write("test.hlp", kLibrary);
        ASSERT_TRUE(WinRegisterClass(hab_, "HelpTestClient", TestClientProc, 0, 0));
        const FRAMECDATA data{sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 0, 0};
        frame_ = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Program", FS_DLGBORDER, 40, 40, 300, 200,
                                 0, HWND_TOP, kFrameId, const_cast<FRAMECDATA*>(&data), nullptr);
        client_ = WinCreateWindow(frame_, "HelpTestClient", "", WS_VISIBLE, 0, 0, 0, 0, frame_,
                                  HWND_TOP, FID_CLIENT, nullptr, nullptr);
        // The client was created with no size; this has the frame lay it out.
        WinSendMsg(frame_, WM_UPDATEFRAME, nullptr, nullptr);
        for (ULONG id : {kFieldWithPanel, kFieldWithout}) {
            // Field 101 stands at y = 10 + 30 * 1 = 40 and field 102 at 70; being 20 high, they do
            // not overlap.
            WinCreateWindow(client_, WC_ENTRYFIELD, "", WS_VISIBLE, 10, 10 + 30 * (id - 100), 100,
                            20, client_, HWND_TOP, id, nullptr, nullptr);
        }
        WinShowWindow(frame_, TRUE);
        // The frame has to be active before help is asked for, since the help window gives the
        // activation back to the window that had it.
        WinSetActiveWindow(HWND_DESKTOP, frame_);
    }
    void TearDown() override {
        // Tests that destroy the instance themselves set instance_ to 0, so that it is not
        // destroyed a second time here.
        if (instance_ != 0) {
            EXPECT_TRUE(WinDestroyHelpInstance(instance_));
        }
        WinDestroyWindow(frame_);
        std::filesystem::remove_all(directory_);
        MessageQueueTest::TearDown();
    }

    std::string Write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = directory_ / name;
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete when its path is handed out. Binary mode keeps the line ends as given.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    HWND CreateInstance(const std::string& library, ULONG* returnCode = nullptr,
                        const char* title = "Test Help") {
        HELPINIT init{};
        init.cb = sizeof init;
        // A value that is none of the HMERR_* codes, so a return code that was never written shows
        // up in the comparison.
        init.ulReturnCode = 0xDEAD;
        init.pszHelpWindowTitle = const_cast<PSZ>(title);
        init.pszHelpLibraryName = const_cast<PSZ>(library.c_str());
        const HWND instance = WinCreateHelpInstance(hab_, &init);
        if (returnCode != nullptr) {
            *returnCode = init.ulReturnCode;
        }
        return instance;
    }

    // The help window: the active window when it is not the program's frame.
    HWND HelpWindow() const {
        const HWND active = WinQueryActiveWindow(HWND_DESKTOP);
        return active != frame_ ? active : 0;
    }
    std::string HelpTitle() const { return TextOf(HelpWindow()); }
    std::string HelpText() const { return TextOf(WinWindowFromID(HelpWindow(), FID_CLIENT)); }

    void RunScript() { RunUntilQuit(); }

    std::filesystem::path directory_;
    std::string library_;
    HWND frame_ = 0;
    HWND client_ = 0;
    HWND instance_ = 0;
    HeadlessDisplay display_;
};

TEST_F(HelpManager, InstancesAreRefusedForMissingOrMalformedLibraries) {
    // The first name has a slash and is taken as a path; the second has none and is searched for
    // near the program. Panel 0 lies outside the permitted 1 to 65535, an empty file has no panel,
    // and an empty name is refused before any file is sought.
    struct Case {
        const char* name;
        std::string library;
        ULONG returnCode;
    } cases[] = {
        {"missing", (directory_ / "missing.hlp").string(), HMERR_OPEN_LIB},
        {"not beside the program", "pevrold_no_such_library.hlp", HMERR_OPEN_LIB},
        {"malformed", Write("bad.hlp", ":panel 0 Zero\n"), HMERR_INVALID_LIB},
        {"empty", Write("empty.hlp", ""), HMERR_INVALID_LIB},
        {"no name", "", HMERR_INVALID_PARAMETERS},
    };
    for (const Case& c : cases) {
        ULONG returnCode = 0;
        EXPECT_EQ(CreateInstance(c.library, &returnCode), 0u) << c.name;
        EXPECT_EQ(returnCode, c.returnCode) << c.name;
    }
    EXPECT_EQ(WinCreateHelpInstance(hab_, nullptr), 0u);
    EXPECT_FALSE(WinDestroyHelpInstance(frame_));  // not a help instance

    ULONG returnCode = 0xDEAD;
    instance_ = CreateInstance(library_, &returnCode);
    EXPECT_NE(instance_, 0u);
    EXPECT_EQ(returnCode, HMERR_NONE);
}

// HM_DISPLAY_HELP shows the panel asked for (0: the general one) in the help window; another
// panel reuses the window; Escape closes it and the program's frame is active again.
TEST_F(HelpManager, DisplayHelpShowsThePanelUntilEscape) {
    instance_ = CreateInstance(library_);
    ASSERT_NE(instance_, 0u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_DISPLAY_HELP, MPFROMLONG(42), nullptr)),
              HMERR_PANEL_NOT_FOUND);
    // The unknown panel was refused before a help window was made, so the program's frame is still
    // the active window.
    EXPECT_EQ(HelpWindow(), 0u);

    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_DISPLAY_HELP, MPFROMLONG(kFieldWithPanel),
                                    MPFROMLONG(HM_RESOURCEID))),
              HMERR_NONE);
    const HWND window = HelpWindow();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(HelpTitle(), "Test Help - The first field");
    EXPECT_EQ(HelpText(), "About the first field,\nin two lines.");
    EXPECT_TRUE(WinQueryWindowULong(WinWindowFromID(window, FID_CLIENT), QWL_STYLE) & MLS_READONLY);
    // The focus has to be in the text, not on the frame, for the keyboard to scroll it.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(window, FID_CLIENT));

    // A null first parameter is identifier 0, which stands for the general panel, here panel 1.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_DISPLAY_HELP, nullptr, nullptr)), HMERR_NONE);
    EXPECT_EQ(HelpWindow(), window);
    EXPECT_EQ(HelpTitle(), "Test Help - General help");
    EXPECT_EQ(HelpText(), "About everything.");

    // This key and the check after it are queued, and are played when RunScript runs the loop.
    display_.Key(VK_ESC);
    display_.Do([&] {
        // Escape only posts WM_CLOSE, so the window goes when the loop handles that message, not
        // within the key's own.
        EXPECT_FALSE(WinIsWindow(0, window));
        EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame_);
    });
    RunScript();
    // Shows that the loop got through the whole script; otherwise checks that never ran would pass
    // unnoticed.
    EXPECT_TRUE(display_.ScriptEnded());
}

// The help window is a frame of its own, titled with the help window's title and the panel's
// (the panel's alone when the instance has none), and so named to a screen reader: never taken
// for the program's window. A new help window title retitles the window shown at once.
TEST_F(HelpManager, TheHelpWindowIsAFrameOfItsOwnTitledWithTheHelpsTitleAndThePanels) {
    instance_ = CreateInstance(library_);
    ASSERT_NE(instance_, 0u);
    ASSERT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_DISPLAY_HELP, MPFROMLONG(500), nullptr)),
              HMERR_NONE);
    const HWND window = HelpWindow();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(WinQueryWindow(window, QW_OWNER), 0u);
    const auto described = accessibility::Describe({window});
    // Stops the test before the result is dereferenced below.
    ASSERT_TRUE(described);
    EXPECT_EQ(described->role, accessibility::Role::Frame);
    EXPECT_EQ(described->name, "Test Help - The frame");

    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_SET_HELP_WINDOW_TITLE,
                                    const_cast<char*>("Program Help"), nullptr)),
              HMERR_NONE);
    // No panel was asked for again: the new title is joined to the panel title the instance
    // remembers.
    EXPECT_EQ(HelpTitle(), "Program Help - The frame");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_SET_HELP_WINDOW_TITLE, nullptr, nullptr)),
              HMERR_INVALID_PARAMETERS);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_DISPLAY_HELP, nullptr, nullptr)), HMERR_NONE);
    // Also shows that the refused null title left the earlier one in place.
    EXPECT_EQ(HelpTitle(), "Program Help - General help");
    // Leaves 0 in instance_, so that TearDown does not destroy the instance again.
    ASSERT_TRUE(WinDestroyHelpInstance(std::exchange(instance_, 0)));

    // Null and an empty string both mean no help window title, so the " - " must be missing too.
    for (const char* none : {static_cast<const char*>(nullptr), ""}) {
        instance_ = CreateInstance(library_, nullptr, none);
        ASSERT_NE(instance_, 0u);
        ASSERT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_DISPLAY_HELP, MPFROMLONG(500), nullptr)),
                  HMERR_NONE);
        EXPECT_EQ(HelpTitle(), "The frame");
        ASSERT_TRUE(WinDestroyHelpInstance(std::exchange(instance_, 0)));
    }
}

// Closing the help window by the system (Alt+F4) closes it alone: the program's loop goes on.
TEST_F(HelpManager, ClosingTheHelpWindowLeavesTheProgramRunning) {
    instance_ = CreateInstance(library_);
    ASSERT_NE(instance_, 0u);
    ASSERT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_DISPLAY_HELP, nullptr, nullptr)), HMERR_NONE);
    const HWND window = HelpWindow();
    display_.Key(VK_F4, KC_ALT);
    display_.Do([&] {
        EXPECT_FALSE(WinIsWindow(0, window));
        EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame_);
        QMSG quit{};
        // PM_NOREMOVE leaves a WM_QUIT in the queue; taking it out would keep it from the loop
        // that RunScript is running.
        EXPECT_FALSE(WinPeekMsg(hab_, &quit, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    });
    RunScript();
    EXPECT_TRUE(display_.ScriptEnded());
}

TEST_F(HelpManager, ContentsIndexLibraryAndDestroy) {
    instance_ = CreateInstance(library_);
    ASSERT_NE(instance_, 0u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_HELP_CONTENTS, nullptr, nullptr)), HMERR_NONE);
    EXPECT_EQ(HelpTitle(), "Test Help - Contents");
    EXPECT_EQ(HelpText(), "General help\nThe frame\nThe first field");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_HELP_INDEX, nullptr, nullptr)), HMERR_NONE);
    EXPECT_EQ(HelpTitle(), "Test Help - Index");
    // The two titles part at their sixth letter, "The fi" against "The fr", so the index turns the
    // file's order round.
    EXPECT_EQ(HelpText(), "General help\nThe first field\nThe frame");

    // A library that cannot be read leaves the one in use; a good one replaces it.
    const std::string missing = (directory_ / "missing.hlp").string();
    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_SET_HELP_LIBRARY_NAME,
                                    const_cast<char*>(missing.c_str()), nullptr)),
              HMERR_OPEN_LIB);
    // Panel 500 exists in the first library alone, so finding it shows that the failed load
    // changed nothing.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_DISPLAY_HELP, MPFROMLONG(500), nullptr)),
              HMERR_NONE);
    // Two such lines with the LF between them make 3000 + 1 + 3000 = 6001 characters. The LF at
    // the end of the file does not belong to the text.
    const std::string longText(3000, 'x');
    const std::string other = Write(
        "other.hlp", ":panel 9 Nine\nnine\n:panel 10 Long\n" + longText + "\n" + longText + "\n");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_SET_HELP_LIBRARY_NAME,
                                    const_cast<char*>(other.c_str()), nullptr)),
              HMERR_NONE);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_DISPLAY_HELP, MPFROMLONG(500), nullptr)),
              HMERR_PANEL_NOT_FOUND);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_DISPLAY_HELP, nullptr, nullptr)), HMERR_NONE);
    // Identifier 0 follows the new library at once: its first panel is now panel 9.
    EXPECT_EQ(HelpTitle(), "Test Help - Nine");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_DISPLAY_HELP, MPFROMLONG(10), nullptr)),
              HMERR_NONE);
    EXPECT_EQ(HelpText(), longText + "\n" + longText);  // longer than a field holds at first

    // Destroying the instance takes its help window with it.
    const HWND window = HelpWindow();
    ASSERT_TRUE(WinDestroyHelpInstance(std::exchange(instance_, 0)));
    EXPECT_FALSE(WinIsWindow(0, window));
}

// F1 becomes WM_HELP for the focus window; what the field leaves reaches its owner (the
// client), then the frame, whose associated instance shows the field's panel, else the frame's.
struct F1Case {
    // Also used as the end of the test's name, so it may hold letters, digits and underscores
    // only.
    const char* name;
    ULONG focus;         // the field with the focus
    bool associate;      // the frame has the help instance
    bool clientAnswers;  // the client keeps WM_HELP to itself
    const char* title;   // of the help window shown; null: none
};

// GoogleTest finds this by its name and parameter type, and prints the case's name in messages
// instead of the struct's bytes.
void PrintTo(const F1Case& c, std::ostream* os) {
    *os << c.name;
}

class F1Routing : public HelpManager, public ::testing::WithParamInterface<F1Case> {};

TEST_P(F1Routing, ReachesTheInstanceAlongTheOwners) {
    const F1Case& c = GetParam();
    instance_ = CreateInstance(library_);
    ASSERT_NE(instance_, 0u);
    // Without the association no window on the owner chain leads to the instance, and F1 must show
    // nothing.
    if (c.associate) {
        ASSERT_TRUE(WinAssociateHelpInstance(instance_, frame_));
    }
    gClientAnswersHelp = c.clientAnswers;
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, WinWindowFromID(client_, c.focus)));
    display_.Key(VK_F1);
    display_.Do([&] {
        // An assertion that stops, because the next lines read the first element. It leaves this
        // lambda alone; the rest of the script still runs.
        ASSERT_EQ(gHelpSeen.size(), 1u);
        // The field does not answer WM_HELP, so the client sees it as the field's owner.
        EXPECT_EQ(gHelpSeen[0].hwnd, client_);
        EXPECT_EQ(gHelpSeen[0].mp1, 0u);
        EXPECT_EQ(SHORT1FROMMP(MPFROMLONG(gHelpSeen[0].mp2)), CMDSRC_ACCELERATOR);
        if (c.title == nullptr) {
            EXPECT_EQ(HelpWindow(), 0u);
        } else {
            EXPECT_EQ(HelpTitle(), c.title);
        }
    });
    // Closes the help window where there is one. In the two cases without one the key goes to the
    // program, whose frame must stay active all the same.
    display_.Key(VK_ESC);
    RunScript();
    EXPECT_TRUE(display_.ScriptEnded());
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame_);
}

// In FramePanel the lookup tries field 102, then the client, and finds panel 500 at the frame. The
// last two cases break the chain at different places: no instance at the frame, or a client that
// answers first.
INSTANTIATE_TEST_SUITE_P(
    HelpManager, F1Routing,
    ::testing::Values(F1Case{"FieldPanel", kFieldWithPanel, true, false,
                             "Test Help - The first field"},
                      F1Case{"FramePanel", kFieldWithout, true, false, "Test Help - The frame"},
                      F1Case{"NoInstance", kFieldWithPanel, false, false, nullptr},
                      F1Case{"ClientAnswers", kFieldWithPanel, true, true, nullptr}),
    [](const ::testing::TestParamInfo<F1Case>& info) { return std::string(info.param.name); });

}  // namespace
