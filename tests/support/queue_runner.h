// A test's own thread as the program's queue reader on a real display: the queue runs (and with
// it the display's wait) until something holds, or while another thread does what a user would.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/pm.h"

namespace pevrold::platform::testing {

// Runs the queue until done() holds or the limit passes; false then. The queue must have a timer
// (or input) that brings it back to look at done() while nothing else comes.
inline bool RunQueueUntil(HAB hab, const std::function<bool()>& done,
                          std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    QMSG qmsg{};
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        if (WinGetMsg(hab, &qmsg, 0, 0, 0)) {
            WinDispatchMsg(hab, &qmsg);
        }
    }
    return true;
}

// Runs the queue while work() runs on another thread (a tool that waits for the program), at
// most for the limit, and then until work() has ended.
inline void RunQueueWhile(HAB hab, const std::function<void()>& work,
                          std::chrono::milliseconds limit) {
    std::atomic<bool> ended = false;
    std::thread thread([&] {
        work();
        ended = true;
    });
    RunQueueUntil(
        hab, [&] { return ended.load(); }, limit);
    thread.join();
}

}  // namespace pevrold::platform::testing
