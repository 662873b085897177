/*
 * Exercises the application object against the real window system and real child processes. The
 * fixture sets the identity and initialises before each test and terminates after it, but the
 * object itself is global and outlives them. Tests therefore put back what they change, such as
 * the main window handle, the arguments or the exit code. The quit tests share one window
 * procedure, which is steered and observed through two globals.
 */
#include "gui/app/application.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include <string>

#include "gui/app/framework_messages.h"

namespace {

// SetIdentity runs first because it clears the window handles and exit code an earlier test may
// have left; Initialize then adds a fresh anchor block and queue.
class Application : public testing::Test {
  protected:
    void SetUp() override {
        SetIdentity("pevrold", "Pevrold");
        Initialize(GetApplication());
    }
    void TearDown() override { Terminate(); }
};

TEST_F(Application, IdentityNamesTheFilesBesideTheProgram) {
    const GuiApplication& app = GetApplication();
    char path[261] = {};
    PPIB pib = nullptr;
    DosGetInfoBlocks(nullptr, &pib);
    DosQueryModuleName(pib->pib_hmte, sizeof path, path);
    std::string directory = path;
    // Cutting at the last separator drops the separator too, which matches the directory
    // SetIdentity keeps.
    directory.resize(directory.rfind('/'));
    EXPECT_EQ(std::string(app.szMsgFile), directory + "/pevrold.msg");
    EXPECT_STREQ(app.szHelpFile, "pevrold.hlp");
    EXPECT_STREQ(app.szHelpFileLoaded, "pevrold.hlp");
    EXPECT_STREQ(app.szTitle, "Pevrold");
    EXPECT_EQ(app.ulPid, pib->pib_ulpid);
    EXPECT_EQ(app.sExitCode, 0);

    const std::string longTitle(600, 't');
    // Directory, 600 letters and extension together exceed the buffer, so the message file loses
    // its ".msg" as well.
    SetIdentity(std::string(600, 'm').c_str(), longTitle.c_str());  // cut, never overrun
    EXPECT_EQ(std::string(app.szTitle).size(), 255u);
    EXPECT_EQ(std::string(app.szMsgFile).size(), 255u);
    SetIdentity("pevrold", "Pevrold");
}

TEST_F(Application, InitializeCompletesTheFrameworkRecords) {
    EXPECT_STREQ(GuiDesktop().szType, "Desktop");
    EXPECT_EQ(GuiDesktop().hwnd, WinQueryDesktopWindow(GetApplication().hab, 0));
    EXPECT_EQ(GuiDesktop().hwndClient, GuiDesktop().hwnd);
    EXPECT_STREQ(GuiObjectWindow().szType, "Object");
    // Initialize fills only the desktop and object records; the foreign one keeps its zero state.
    EXPECT_EQ(GuiForeignWindow().hwnd, 0u);
    EXPECT_STREQ(GuiForeignWindow().szType, "");
    EXPECT_EQ(EventNestingDepth(), 0);
}

TEST_F(Application, Arguments) {
    char program[] = "pevrold";
    char first[] = "-x";
    char* argv[] = {program, first};
    SetArguments(2, argv);
    EXPECT_EQ(GetArgumentCount(), 2);
    EXPECT_EQ(GetArgument(0), GuiString("pevrold"));
    EXPECT_TRUE(GetArgument(-1).IsNull());
    // Index 2 equals the count, the first value past the end.
    EXPECT_TRUE(GetArgument(2).IsNull());
    // The array is local, so the stored pointer is dropped before it goes out of scope.
    SetArguments(0, nullptr);
}

ULONG gQuitAnswer = 0;
int gQuestions = 0;

// Counts each question and answers with gQuitAnswer, so a case can tell a quit that was never
// asked about from one that was allowed.
MRESULT MainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_GUIQUERYQUIT) {
        ++gQuestions;
        return MRFROMLONG(gQuitAnswer);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Application, TheMainWindowMayVetoAQuit) {
    ASSERT_TRUE(WinRegisterClass(GetApplication().hab, "MainForQuit", MainProc, 0, 0));
    GetApplication().hwndMain = WinCreateWindow(HWND_DESKTOP, "MainForQuit", "", 0, 0, 0, 1, 1, 0,
                                                HWND_TOP, 0, nullptr, nullptr);
    // The first case asks and is refused, so the quit is swallowed. The second asks and is
    // allowed. The third has a nonzero first parameter, so it passes unasked although the answer
    // would have been a refusal.
    struct {
        ULONG mp1;
        ULONG answer;
        BOOL swallowed;
        int questions;
    } const cases[] = {{0, 0, TRUE, 1}, {0, 1, FALSE, 1}, {1, 0, FALSE, 0}};
    for (const auto& c : cases) {
        gQuitAnswer = c.answer;
        gQuestions = 0;
        QMSG quit{};
        quit.msg = WM_QUIT;
        quit.mp1 = MPFROMLONG(c.mp1);
        // Going through WinCallMsgFilter also proves that Initialize installed the hook.
        EXPECT_EQ(WinCallMsgFilter(GetApplication().hab, &quit, MSGF_DIALOGBOX), c.swallowed);
        EXPECT_EQ(gQuestions, c.questions);
    }
    QMSG help{};
    help.msg = WM_HELP;
    EXPECT_FALSE(QuitFilterHook(GetApplication().hab, &help, 0));
    GetApplication().hwndMain = 0;
}

// With no main window to ask (none yet, or gone), a quit goes through: the program can end.
TEST_F(Application, AQuitWithoutAMainWindowGoesThrough) {
    ASSERT_TRUE(WinRegisterClass(GetApplication().hab, "GoneMain", MainProc, 0, 0));
    const HWND gone = WinCreateWindow(HWND_DESKTOP, "GoneMain", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0,
                                      nullptr, nullptr);
    ASSERT_TRUE(WinDestroyWindow(gone));
    // The zero handle and the destroyed one differ: the second is nonzero, so only the WinIsWindow
    // check in the hook can turn it away.
    for (HWND main : {HWND{0}, gone}) {
        GetApplication().hwndMain = main;
        QMSG quit{};
        quit.msg = WM_QUIT;
        EXPECT_FALSE(QuitFilterHook(GetApplication().hab, &quit, MSGF_DIALOGBOX)) << main;
    }
    GetApplication().hwndMain = 0;
}

TEST_F(Application, QuitPostsTheQuitWithItsExitCode) {
    Quit(-2);
    EXPECT_EQ(GetApplication().sExitCode, -2);
    QMSG qmsg{};
    // Removing the message keeps it from staying in the queue; both filter bounds are WM_QUIT, so
    // no other message can satisfy the check.
    ASSERT_TRUE(WinPeekMsg(GetApplication().hab, &qmsg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(qmsg.mp1, nullptr);
    GetApplication().sExitCode = 0;
}

TEST_F(Application, ProcessServices) {
    EXPECT_EQ(Execute(GuiString("/bin/sh"), GuiString("-c \"exit 3\""), EXEC_SYNC), 3);
    EXPECT_EQ(Execute(GuiString("/bin/true"), GuiString(""), EXEC_SYNC), 0);  // path NUL NUL
    EXPECT_EQ(Execute(GuiString("/nonexistent"), GuiString(""), EXEC_SYNC), -1);
    const LONG pid = Execute(GuiString("/bin/sh"), GuiString("-c \"exit 4\""), EXEC_ASYNC);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitChild(static_cast<ULONG>(pid), 1), 4);
    // The first wait already collected the child, so a second one finds nothing to wait for.
    EXPECT_EQ(WaitChild(static_cast<ULONG>(pid), 1), -1);

    // The child gets the arguments as the block gives them: a quoted one whole, in order.
    char out[] = "/tmp/pevrold-argsXXXXXX";
    char script[] = "/tmp/pevrold-scriptXXXXXX";
    for (char* path : {out, script}) {
        // mkstemp writes the final name into the array, which is why both are writable. Only the
        // name is needed, so the descriptor is closed at once.
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    // The script ends each argument with a bar, so the output shows where one stops: "b c" split
    // in two would give "b|c|".
    std::ofstream(script) << "printf '%s|' \"$@\" > " << out << "\n";
    const std::string arguments = std::string(script) + " a \"b c\" d";
    EXPECT_EQ(Execute(GuiString("/bin/sh"), GuiString(arguments.c_str()), EXEC_SYNC), 0);
    std::ifstream written(out);
    const std::string seen((std::istreambuf_iterator<char>(written)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(seen, "a|b c|d|") << arguments;
    std::remove(out);
    std::remove(script);

    // Both ends of a range come up, and nothing outside it.
    SeedRandom(7);
    EXPECT_EQ(RandomInRange(5, 5), 5);
    std::set<LONG> drawn;
    for (int i = 0; i < 1000; ++i) {
        const LONG r = RandomInRange(-3, 3);
        ASSERT_GE(r, -3);
        ASSERT_LE(r, 3);
        drawn.insert(r);
    }
    EXPECT_EQ(drawn, (std::set<LONG>{-3, -2, -1, 0, 1, 2, 3}));
    EXPECT_EQ(RandomInRange(10, 1), 10);         // an empty range
    RandomInRange(-2147483647 - 1, 2147483647);  // the widest range does not overflow

    EXPECT_EQ(LoadText(9999, 0), GuiString(""));  // a missing string: an empty text
    // Without a name the module is ignored, so 7 does not get stored.
    SetHelpFile(nullptr, 7);
    EXPECT_EQ(GetApplication().hmodHelpTable, 0u);
    SetHelpFile("other.hlp", 7);
    EXPECT_EQ(GetApplication().hmodHelpTable, 7u);
    SyncHelpFile();  // no help instance: only the association
    EXPECT_STREQ(GetApplication().szHelpFileLoaded, "other.hlp");
    SetMessageFile("/tmp/x.msg");
    EXPECT_STREQ(GetApplication().szMsgFile, "/tmp/x.msg");
    SetMessageFile(nullptr);
    EXPECT_STREQ(GetApplication().szMsgFile, GetApplication().szMsgFileDefault);
}

}  // namespace
