/*
 * Turns SIGTERM and SIGINT into bytes on a non-blocking pipe: the handler writes, a wait polls the
 * read end, and DrainEndSignals empties it.
 */
#include "platform/display/common/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace pevrold::platform::display {
namespace {

int gSignalPipe[2] = {-1, -1};

void EndSignalled(int) {
    // write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

int EndSignalFd() {
    // The pipe must exist before the handlers that write to it.
    if (gSignalPipe[0] < 0 && pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        struct sigaction action {};
        action.sa_handler = EndSignalled;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
    }
    return gSignalPipe[0];
}

void DrainEndSignals() {
    char buffer[64];
    while (gSignalPipe[0] >= 0 && read(gSignalPipe[0], buffer, sizeof buffer) > 0) {
    }
}

}  // namespace pevrold::platform::display
