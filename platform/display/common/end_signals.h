// The program's signals to end (SIGTERM, SIGINT) as a desktop display's wait sees them: a byte on
// a pipe it polls, so that the program ends in order, from its queue, with code 0.
#pragma once

namespace pevrold::platform::display {

// The pipe's end to poll, the handlers installed at the first call; -1 when no pipe can be had.
int EndSignalFd();

// Reads what the signals wrote.
void DrainEndSignals();

}  // namespace pevrold::platform::display
