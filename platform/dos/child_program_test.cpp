/*
 * Runs real programs, mostly the system shell, through DosExecPgm and checks the result codes. A
 * synchronous run delivers them at once, while an asynchronous one is first polled and then
 * collected with DosWaitChild. The rest covers starts that fail and waits for processes that are
 * not children. The tests need /bin/sh and /bin/true on the host.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"

namespace {

// The argument block: program, NUL, argument text, NUL, NUL.
std::string Block(const std::string& program, const std::string& arguments) {
    // The NULs are appended as characters; as string literals they would add nothing.
    return program + '\0' + arguments + '\0' + '\0';
}

constexpr const char* kShell = "/bin/sh";

TEST(ExecPgm, SynchronousRunGivesTheExitCode) {
    struct {
        const char* arguments;
        ULONG expected;
    } const cases[] = {
        {"-c \"exit 7\"", 7},
        {"-c true", 0},
        // Words split at blanks, double quotes grouping: $# counts a, "b c" and d.
        {"-c \"exit $#\" zero a \"b c\" d", 3},
    };
    for (const auto& c : cases) {
        const std::string block = Block("sh", c.arguments);
        char failed[100] = {};
        // Starting at 99 shows that both fields are written, since TC_EXIT and one expected code
        // are 0.
        RESULTCODES result{99, 99};
        ASSERT_EQ(
            DosExecPgm(failed, sizeof failed, EXEC_SYNC, block.c_str(), nullptr, &result, kShell),
            NO_ERROR)
            << c.arguments;
        EXPECT_EQ(result.codeTerminate, TC_EXIT) << c.arguments;
        EXPECT_EQ(result.codeResult, c.expected) << c.arguments;
    }
}

TEST(ExecPgm, NoShellInterpretsTheArguments) {
    // A shell would run the second command; started directly, "true" only gets two words.
    const std::string block = Block("true", "; exit 3");
    RESULTCODES result{};
    ASSERT_EQ(DosExecPgm(nullptr, 0, EXEC_SYNC, block.c_str(), nullptr, &result, "/bin/true"),
              NO_ERROR);
    EXPECT_EQ(result.codeResult, 0u);
}

TEST(ExecPgm, AsynchronousStartGivesThePidToWaitFor) {
    const std::string block = Block("sh", "-c \"sleep 0.2; exit 5\"");
    RESULTCODES started{};
    ASSERT_EQ(DosExecPgm(nullptr, 0, EXEC_ASYNCRESULT, block.c_str(), nullptr, &started, kShell),
              NO_ERROR);
    const PID pid = started.codeTerminate;
    ASSERT_GT(pid, 0u);

    RESULTCODES result{};
    PID ended = 0;
    // The child sleeps 0.2 seconds, so this poll is expected to find it still running.
    EXPECT_EQ(DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &result, &ended, pid),
              ERROR_CHILD_NOT_COMPLETE);
    ASSERT_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &result, &ended, pid), NO_ERROR);
    EXPECT_EQ(ended, pid);
    EXPECT_EQ(result.codeTerminate, TC_EXIT);
    EXPECT_EQ(result.codeResult, 5u);
    // The wait above collected the child, so its identifier no longer names one.
    EXPECT_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &result, &ended, pid), ERROR_WAIT_NO_CHILDREN);
}

TEST(ExecPgm, ChildEndedBySignal) {
    // The shell expands $$ to its own process identifier and so kills itself; the signal's number
    // comes back as the result code.
    const std::string block = Block("sh", "-c \"kill -9 $$\"");
    RESULTCODES result{};
    ASSERT_EQ(DosExecPgm(nullptr, 0, EXEC_SYNC, block.c_str(), nullptr, &result, kShell), NO_ERROR);
    EXPECT_EQ(result.codeTerminate, TC_KILLPROCESS);
    EXPECT_EQ(result.codeResult, 9u);
}

TEST(ExecPgm, Failures) {
    char failed[8] = {};
    RESULTCODES result{};
    const std::string block = Block("missing", "");
    EXPECT_EQ(DosExecPgm(failed, sizeof failed, EXEC_SYNC, block.c_str(), nullptr, &result,
                         "/nonexistent/program"),
              ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(failed, "/nonexi");  // the name, cut to the buffer
    // Both calls are refused before anything is started: 99 lies above EXEC_BACKGROUND, and the
    // second has no program name.
    EXPECT_EQ(DosExecPgm(nullptr, 0, 99, block.c_str(), nullptr, &result, kShell),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosExecPgm(nullptr, 0, EXEC_SYNC, nullptr, nullptr, &result, nullptr),
              ERROR_INVALID_PARAMETER);
}

TEST(WaitChild, NoSuchChild) {
    RESULTCODES result{};
    PID ended = 0;
    // Process 1 is not a child of the test.
    EXPECT_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &result, &ended, 1), ERROR_WAIT_NO_CHILDREN);
    // The value lies above INT32_MAX and is refused before it reaches waitpid.
    EXPECT_EQ(DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &result, &ended, 0x80000001u),
              ERROR_WAIT_NO_CHILDREN);
    EXPECT_EQ(DosWaitChild(7, DCWW_WAIT, &result, &ended, 0), ERROR_INVALID_PARAMETER);
}

}  // namespace
