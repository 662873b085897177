/*
 * Holds the one application record and opens, serves and closes the program's session with
 * Presentation Manager. SetIdentity fills in the default file names, Initialize then opens the
 * anchor block and message queue and installs QuitFilterHook, and Terminate releases them in
 * reverse order. Quit posts a WM_QUIT that the hook first puts to the main window, which may
 * refuse it. Choices of help file are only recorded here; SyncHelpFile passes them to the help
 * instance when help is next asked for.
 */
#include "gui/app/application.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "decimal/decimal.h"
#include "gui/app/framework_messages.h"
#include "gui/app/memory.h"
#include "gui/app/runtime_error.h"

namespace {

GuiApplication gApplication{};
LONG gNestingDepth = 0;

// Copies text into a 256-byte buffer, cut to 255 characters.
void CopyText(char (&buffer)[256], const char* text) {
    // Null gives length 0 and so an empty text. A text of 300 characters gives min(300, 255) =
    // 255, which leaves buffer[255] for the terminator.
    const std::size_t length = text != nullptr ? std::min(std::strlen(text), sizeof buffer - 1) : 0;
    if (length > 0) {
        // Not memcpy, since the text may lie in the buffer itself, as when a caller passes a name
        // taken from GetApplication().
        std::memmove(buffer, text, length);
    }
    buffer[length] = '\0';
}

}  // namespace

GuiApplication& GetApplication() {
    return gApplication;
}

GuiWindow& GuiDesktop() {
    // A local static is built at the first call, so static initialisers elsewhere can use the
    // record whatever order they run in.
    static GuiWindow record;
    return record;
}

GuiWindow& GuiObjectWindow() {
    static GuiWindow record;
    return record;
}

GuiWindow& GuiForeignWindow() {
    static GuiWindow record;
    return record;
}

namespace {

// The framework's records exist before the program's own, whatever the link order.
[[maybe_unused]] const bool kRecordsAtStart =
    (GuiDesktop(), GuiObjectWindow(), GuiForeignWindow(), true);

}  // namespace

LONG& EventNestingDepth() {
    return gNestingDepth;
}

void SetIdentity(const char* moduleName, const char* title) {
    GuiApplication& app = gApplication;
    PPIB pib = nullptr;
    DosGetInfoBlocks(nullptr, &pib);
    // DescribeWindow compares this with a window's process to tell the program's own windows from
    // foreign ones.
    app.ulPid = pib->pib_ulpid;
    char path[261] = {};
    DosQueryModuleName(pib->pib_hmte, sizeof path, path);
    // The program file's directory, without its separator; a path without one stays whole.
    if (char* separator = std::strrchr(path, '/')) {
        *separator = '\0';
    }
    // Made in place: the identity is given before anything else and must not fail for want of
    // memory.
    const char* module = moduleName != nullptr ? moduleName : "";
    char name[sizeof path + sizeof app.szMsgFileDefault + 8];
    std::snprintf(name, sizeof name, "%s/%s.msg", path, module);
    CopyText(app.szMsgFileDefault, name);
    CopyText(app.szMsgFile, app.szMsgFileDefault);
    std::snprintf(name, sizeof name, "%s.hlp", module);
    CopyText(app.szHelpFileDefault, name);
    // The loaded and the chosen name start equal, so SyncHelpFile sends no library name until
    // SetHelpFile picks another.
    CopyText(app.szHelpFileLoaded, app.szHelpFileDefault);
    CopyText(app.szHelpFile, app.szHelpFileDefault);
    app.hmodHelpTable = 0;
    CopyText(app.szTitle, title);
    app.hwndHelp = 0;
    app.hwndMain = 0;
    app.sExitCode = 0;
}

void SetArguments(int argc, char** argv) {
    gApplication.argc = argc;
    gApplication.argv = argv;
}

void Initialize(GuiApplication& application) {
    // The order counts: the queue needs the anchor block, and the hook is set on the current
    // queue. Pass the object GetApplication returns, because Quit, Terminate and the hook read
    // that one.
    application.hab = WinInitialize(0);
    application.hmq = WinCreateMsgQueue(application.hab, 32);
    std::strcpy(GuiDesktop().szType, "Desktop");
    std::strcpy(GuiObjectWindow().szType, "Object");
    GuiDesktop().hwnd = GuiDesktop().hwndClient = WinQueryDesktopWindow(application.hab, 0);
    GuiObjectWindow().hwnd = GuiObjectWindow().hwndClient = WinQueryObjectWindow(HWND_DESKTOP);
    gNestingDepth = 0;
    application.hwndFocusStart = WinQueryFocus(HWND_DESKTOP);
    WinSetHook(application.hab, HMQ_CURRENT, HK_MSGFILTER, reinterpret_cast<PFN>(QuitFilterHook),
               0);
    // Decimal numbers report lack of memory through the runtime-error box from now on.
    pevrold::decimal::SetDecimalErrorReporter(
        [](std::int32_t code, std::int32_t subCode, const char*) {
            ShowRuntimeError(code, static_cast<ULONG>(subCode), nullptr);
        });
}

void Terminate() {
    GuiApplication& app = gApplication;
    // The window that had the focus at the start may have been destroyed since.
    if (WinIsWindow(app.hab, app.hwndFocusStart)) {
        WinSetFocus(HWND_DESKTOP, app.hwndFocusStart);
    }
    WinDestroyMsgQueue(app.hmq);
    WinTerminate(app.hab);
}

void Quit(SHORT exitCode) {
    gApplication.sExitCode = exitCode;
    // A null first parameter marks a quit the main window may refuse; QuitFilterHook lets any
    // other value through unasked.
    WinPostQueueMsg(gApplication.hmq, WM_QUIT, nullptr, nullptr);
}

GuiString GetArgument(SHORT index) {
    if (index < 0 || index >= gApplication.argc || gApplication.argv == nullptr) {
        return GuiString::Empty();
    }
    return GuiString(gApplication.argv[index]);
}

SHORT GetArgumentCount() {
    return static_cast<SHORT>(gApplication.argc);
}

void SetMessageFile(const char* path) {
    CopyText(gApplication.szMsgFile, path != nullptr ? path : gApplication.szMsgFileDefault);
}

void SetHelpFile(const char* name, HMODULE module) {
    if (name != nullptr) {
        CopyText(gApplication.szHelpFile, name);
        gApplication.hmodHelpTable = module;
    } else {
        CopyText(gApplication.szHelpFile, gApplication.szHelpFileDefault);
        gApplication.hmodHelpTable = 0;
    }
}

void SyncHelpFile() {
    GuiApplication& app = gApplication;
    // Only a changed name is sent, and recording it afterwards keeps the next call from sending it
    // again.
    if (std::strcmp(app.szHelpFile, app.szHelpFileLoaded) != 0) {
        WinSendMsg(app.hwndHelp, HM_SET_HELP_LIBRARY_NAME, app.szHelpFile, nullptr);
        WinSendMsg(app.hwndHelp, HM_LOAD_HELP_TABLE, MPFROM2SHORT(4000, 0xFFFF),
                   MPFROMLONG(app.hmodHelpTable));
        CopyText(app.szHelpFileLoaded, app.szHelpFile);
    }
    WinAssociateHelpInstance(app.hwndHelp, app.hwndMain);
}

namespace {

void HelpAction(ULONG msg, MPARAM mp1) {
    if (gApplication.hwndHelp == 0) {
        return;
    }
    SyncHelpFile();
    WinSendMsg(gApplication.hwndHelp, msg, mp1, nullptr);
}

}  // namespace

void ShowHelp() {
    HelpAction(HM_DISPLAY_HELP, nullptr);
}
void ShowHelpIndex() {
    HelpAction(HM_HELP_INDEX, nullptr);
}
void ShowHelpContents() {
    HelpAction(HM_HELP_CONTENTS, nullptr);
}
void ShowHelpPanel(USHORT panel) {
    HelpAction(HM_DISPLAY_HELP, MPFROMLONG(panel));
}

GuiString LoadText(ULONG id, HMODULE module) {
    char buffer[258] = {};
    WinLoadString(gApplication.hab, module, id, sizeof buffer, buffer);
    return GuiString(buffer);
}

ULONG Beep(ULONG frequency, ULONG duration) {
    return DosBeep(frequency, duration);
}

ULONG Alarm(SHORT style) {
    return WinAlarm(HWND_DESKTOP, static_cast<ULONG>(style));
}

LONG Execute(const GuiString& program, const GuiString& arguments, ULONG execFlag) {
    // Both sizes count a terminator, and one more byte ends the block. Program "ab" with arguments
    // "-x" gives 3 + 3 + 1 = 7 bytes: "ab", NUL, "-x", NUL, NUL. Without arguments it is 3 + 0 + 1
    // = 4 bytes.
    const std::size_t pathSize = static_cast<std::size_t>(program.Length()) + 1;
    const std::size_t argumentSize =
        arguments.Length() > 0 ? static_cast<std::size_t>(arguments.Length()) + 1 : 0;
    char* block = static_cast<char*>(pevrold::gui::AllocateMemory(pathSize + argumentSize + 1));
    if (block == nullptr) {
        return -1;
    }
    std::memcpy(block, program.Text() != nullptr ? program.Text() : "", pathSize - 1);
    block[pathSize - 1] = '\0';
    if (argumentSize != 0) {
        std::memcpy(block + pathSize, arguments.Text(), argumentSize);
    }
    block[pathSize + argumentSize] = '\0';
    char failed[100] = {};
    RESULTCODES result{};
    const APIRET rc = DosExecPgm(failed, sizeof failed, execFlag, block, nullptr, &result,
                                 program.Text() != nullptr ? program.Text() : "");
    pevrold::gui::ReleaseMemory(block);
    if (rc != NO_ERROR) {
        return -1;
    }
    // After EXEC_SYNC the child has ended and codeResult is its exit code; otherwise codeTerminate
    // holds the new process's identifier, which WaitChild takes.
    return static_cast<LONG>(execFlag == EXEC_SYNC ? result.codeResult : result.codeTerminate);
}

LONG WaitChild(ULONG pid, USHORT wait) {
    RESULTCODES result{};
    PID ended = 0;
    // Without waiting, a child that is still running also counts as an error, so -1 can mean not
    // finished yet.
    if (DosWaitChild(DCWA_PROCESS, wait != 0 ? DCWW_WAIT : DCWW_NOWAIT, &result, &ended, pid) !=
        NO_ERROR) {
        return -1;
    }
    return static_cast<LONG>(result.codeResult);
}

void SeedRandom(ULONG seed) {
    std::srand(seed != 0 ? seed : static_cast<unsigned>(std::time(nullptr)));
}

LONG RandomInRange(LONG low, LONG high) {
    // The span in 64 bits: high - low + 1 overflows 32 for the widest ranges, and an empty or
    // reversed range gives low rather than a division by zero.
    const long long span = static_cast<long long>(high) - low + 1;
    if (span <= 0) {
        return low;
    }
    // For 1 to 6 the span is 6, and a rand() of 20 gives 20 % 6 = 2 and so 3. Both ends can come
    // up.
    return static_cast<LONG>(low + std::rand() % span);
}

BOOL QuitFilterHook(HAB, PQMSG qmsg, ULONG) {
    const USHORT msg = static_cast<USHORT>(qmsg->msg);
    if (msg == WM_HELP) {
        SyncHelpFile();
        return FALSE;
    }
    // Without a main window to ask (none yet, or gone) the quit goes through: the program ends.
    if (msg == WM_QUIT && qmsg->mp1 == nullptr &&
        WinIsWindow(gApplication.hab, gApplication.hwndMain)) {
        // An answer of 0 refuses: the shutdown is cancelled and TRUE drops the message, so the
        // program goes on. GuiDefWindowProc answers 1, so a window that leaves the question to it
        // agrees.
        if (WinSendMsg(gApplication.hwndMain, WM_GUIQUERYQUIT, nullptr, nullptr) == nullptr) {
            WinCancelShutdown(gApplication.hmq, FALSE);
            return TRUE;
        }
    }
    return FALSE;
}
