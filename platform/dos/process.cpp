// Process and thread information, the module name, sleeping and beeping.
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/display_host.h"
#include "platform/dos/dos.h"

extern char** environ;

namespace pevrold::platform {
namespace {

// The program file's module handle; 0 names it as well.
constexpr HMODULE kProgramModule = 1;

// The command line in the control program's form: program, NUL, arguments, NUL, NUL.
std::string CommandLineBlock() {
    // The kernel ends each argument with NUL: "prog\0-a\0b\0" becomes "prog\0-a b\0\0".
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t firstEnd = raw.find('\0');
    // Without any NUL, firstEnd is npos and the whole text is taken as the program. If nothing
    // could be read, the block is three NULs.
    std::string block = raw.substr(0, firstEnd);
    block += '\0';
    if (firstEnd != std::string::npos) {
        std::string arguments = raw.substr(firstEnd + 1);
        // Must come before the replacement below, or the last argument's NUL would turn into a
        // trailing space. Empty arguments at the end vanish with it.
        while (!arguments.empty() && arguments.back() == '\0') {
            arguments.pop_back();
        }
        for (char& c : arguments) {
            c = c == '\0' ? ' ' : c;
        }
        block += arguments;
    }
    block += '\0';
    block += '\0';
    return block;
}

PIB& ProcessBlock() {
    // Has to be built before pib, which keeps a pointer into it. Both live until the program ends
    // and the string is not changed again, so pib_pchcmd stays valid.
    static std::string commandLine = CommandLineBlock();
    static PIB pib = [] {
        PIB block{};
        block.pib_ulpid = static_cast<PID>(getpid());
        // Read once, at the first call that asks for the process block; a later change of parent
        // does not show.
        block.pib_ulppid = static_cast<PID>(getppid());
        block.pib_hmte = kProgramModule;
        block.pib_pchcmd = commandLine.data();
        block.pib_pchenv = environ != nullptr ? environ[0] : nullptr;
        return block;
    }();
    return pib;
}

// One thread's information blocks. tib points at the tib2 beside it, so a copy of the struct would
// still refer to the original's.
struct ThreadBlocks {
    TIB2 tib2{};
    TIB tib{};
    ThreadBlocks() {
        // The constructor has to run on the thread it describes, because gettid names the caller.
        tib2.tib2_ultid = static_cast<TID>(syscall(SYS_gettid));
        tib.tib_ptib2 = &tib2;
        tib.tib_version = 20;
        tib.tib_ordinal = tib2.tib2_ultid;
    }
};

}  // namespace

}  // namespace pevrold::platform

using namespace pevrold::platform;

APIRET DosGetInfoBlocks(PTIB* pptib, PPIB* pppib) {
    // Each thread builds its own blocks on its first call. The pointer handed out is good only
    // until that thread ends. The mutex semaphores take their owner's identity from here.
    thread_local ThreadBlocks blocks;
    if (pptib != nullptr) {
        *pptib = &blocks.tib;
    }
    if (pppib != nullptr) {
        *pppib = &ProcessBlock();
    }
    return NO_ERROR;
}

APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch) {
    if (hmod != 0 && hmod != kProgramModule) {
        return ERROR_INVALID_HANDLE;
    }
    if (pch == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink cuts a long path without an error and adds no terminator, so a result that fills
    // the array may be incomplete and is refused.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) {
        return ERROR_FILE_NOT_FOUND;
    }
    // Room for the terminator is required: a path of 20 bytes needs cbName of at least 21. The
    // caller's buffer is untouched on failure.
    if (static_cast<ULONG>(length) + 1 > cbName) {
        return ERROR_BAD_LENGTH;
    }
    std::memcpy(pch, path, static_cast<std::size_t>(length));
    pch[length] = '\0';
    return NO_ERROR;
}

APIRET DosSleep(ULONG msec) {
    // Zero gives up the rest of the time slice instead of sleeping.
    if (msec == 0) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(msec));
    }
    return NO_ERROR;
}

APIRET DosBeep(ULONG frequency, ULONG duration) {
    // Accepts 37 to 32767, both included. This precedes the search for a display, so a bad
    // frequency fails even where there is none; a good one without a display succeeds silently.
    if (frequency < 0x25 || frequency > 0x7FFF) {
        return ERROR_INVALID_FREQUENCY;
    }
    if (DisplayHost* host = TheDisplayHost()) {
        host->Beep(frequency, duration);
    }
    return NO_ERROR;
}
