// Child programs, started directly (no shell) and collected with their result codes.
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

// POSIX leaves this declaration to the program. DosExecPgm passes it on when the caller gives no
// environment block.
extern char** environ;

namespace {

// Maps the error number that posix_spawn returns directly rather than through errno. A missing
// file and a path component that is not a directory share one code; unlisted errors become
// ERROR_INVALID_PARAMETER.
APIRET FromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case ENOEXEC:
            return ERROR_BAD_EXE_FORMAT;
        case ENOMEM:
        case EAGAIN:
            return ERROR_NOT_ENOUGH_MEMORY;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        default:
            return ERROR_INVALID_PARAMETER;
    }
}

// The words of an argument text: runs of characters between blanks (space or tab); a pair of
// double quotes groups blanks into a word and is itself removed.
std::vector<std::string> SplitArguments(const char* text) {
    // inWord is kept apart from word so that "" still yields an empty word. Quotes may sit inside
    // a word: a"b c"d gives the single word ab cd. A quote left open runs to the end of the text.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (*p == ' ' || *p == '\t')) {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            word += *p;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

// The strings of a NUL-separated block that ends with an empty string.
std::vector<std::string> BlockStrings(const char* block) {
    // "A=1", NUL, "B=2", NUL, NUL gives two strings. The final empty string is required, since
    // nothing else stops the scan.
    std::vector<std::string> strings;
    for (const char* p = block; *p != '\0'; p += std::strlen(p) + 1) {
        strings.emplace_back(p);
    }
    return strings;
}

// Builds the null-terminated array that posix_spawn expects. The pointers lead into the strings
// themselves, so the vector must stay alive and unchanged until the spawn call returns.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

void SetResult(int status, PRESULTCODES pRes) {
    if (pRes == nullptr) {
        return;
    }
    if (WIFEXITED(status)) {
        pRes->codeTerminate = TC_EXIT;
        pRes->codeResult = static_cast<ULONG>(WEXITSTATUS(status));
        return;
    }
    // waitpid is called without WUNTRACED, so a child that did not exit was ended by a signal. The
    // five signals below count as a trap; SIGKILL, for example, gives TC_KILLPROCESS with 9.
    const int signal = WTERMSIG(status);
    const bool trap = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE ||
                      signal == SIGILL || signal == SIGABRT;
    pRes->codeTerminate = trap ? TC_TRAP : TC_KILLPROCESS;
    pRes->codeResult = static_cast<ULONG>(signal);
}

void CopyName(PCHAR pObjname, LONG cbObjname, PCSZ name) {
    if (pObjname == nullptr || cbObjname <= 0) {
        return;
    }
    // The cast relies on the check above, as a negative length would turn into a huge size. A size
    // of 8 leaves room for 7 characters and the NUL, which strncpy omits when it cuts.
    const std::size_t size = static_cast<std::size_t>(cbObjname);
    std::strncpy(pObjname, name, size - 1);
    pObjname[size - 1] = '\0';
}

}  // namespace

APIRET DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, PCSZ pArg, PCSZ pEnv,
                  PRESULTCODES pRes, PCSZ pName) {
    if (pName == nullptr || execFlag > EXEC_BACKGROUND) {
        return ERROR_INVALID_PARAMETER;
    }
    std::vector<std::string> arguments;
    if (pArg != nullptr && *pArg != '\0') {
        // The argument text starts right after the program name's NUL, so the block needs this
        // second part even when it is empty.
        const char* text = pArg + std::strlen(pArg) + 1;
        arguments.emplace_back(pArg);
        for (std::string& word : SplitArguments(text)) {
            arguments.push_back(std::move(word));
        }
    } else {
        arguments.emplace_back(pName);
    }
    std::vector<char*> argv = Pointers(arguments);
    std::vector<std::string> environment;
    std::vector<char*> envp;
    if (pEnv != nullptr) {
        environment = BlockStrings(pEnv);
        envp = Pointers(environment);
    }

    pid_t pid = 0;
    // pName is used as a path, with no PATH search; argv[0] comes from the argument block and may
    // differ from it.
    const int error = posix_spawn(&pid, pName, nullptr, nullptr, argv.data(),
                                  pEnv != nullptr ? envp.data() : environ);
    if (error != 0) {
        CopyName(pObjname, cbObjname, pName);
        return FromErrno(error);
    }
    if (execFlag != EXEC_SYNC) {
        if (pRes != nullptr) {
            pRes->codeTerminate = static_cast<ULONG>(pid);
            pRes->codeResult = 0;
        }
        return NO_ERROR;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return ERROR_WAIT_NO_CHILDREN;
        }
    }
    SetResult(status, pRes);
    return NO_ERROR;
}

APIRET DosWaitChild(ULONG action, ULONG option, PRESULTCODES pRes, PPID ppid, PID pid) {
    if (action > DCWA_PROCESSTREE || option > DCWW_NOWAIT) {
        return ERROR_INVALID_PARAMETER;
    }
    if (pid > static_cast<PID>(INT32_MAX)) {
        return ERROR_WAIT_NO_CHILDREN;  // a negative pid_t would name a process group
    }
    // waitpid takes -1 for any child, so the caller's 0 has to be translated; unchanged, it would
    // mean the caller's own process group.
    const pid_t target = pid == 0 ? -1 : static_cast<pid_t>(pid);
    int status = 0;
    pid_t ended;
    do {
        ended = waitpid(target, &status, option == DCWW_NOWAIT ? WNOHANG : 0);
    } while (ended < 0 && errno == EINTR);
    if (ended < 0) {
        return ERROR_WAIT_NO_CHILDREN;
    }
    // Only WNOHANG yields 0: the child has not ended, and neither result is written.
    if (ended == 0) {
        return ERROR_CHILD_NOT_COMPLETE;
    }
    SetResult(status, pRes);
    if (ppid != nullptr) {
        *ppid = static_cast<PID>(ended);
    }
    return NO_ERROR;
}
