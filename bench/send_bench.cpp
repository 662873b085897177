// The cost of a send: a call on the window's own thread, and a round trip to a window of another
// thread that reads its queue with WinGetMsg.
#include <benchmark/benchmark.h>

#include <future>
#include <thread>

#include "platform/pm.h"

namespace {

constexpr PCSZ kClass = "BenchEchoWindow";
constexpr ULONG kEcho = WM_USER + 1;  // answers mp1 + 1

MRESULT EchoProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == kEcho) {
        return MRFROMLONG(LONGFROMMP(mp1) + 1);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

HWND CreateEchoWindow(HAB hab) {
    WinRegisterClass(hab, kClass, EchoProc, 0, 0);
    return WinCreateWindow(HWND_DESKTOP, kClass, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr,
                           nullptr);
}

// Each answer is the next message's parameter, so every send must finish before the next can
// start. Starting from 0, the count after 1,000 iterations is 1,000.
void SendRepeatedly(benchmark::State& state, HWND hwnd) {
    ULONG count = 0;
    for (auto _ : state) {
        count = LONGFROMMR(WinSendMsg(hwnd, kEcho, MPFROMLONG(count), nullptr));
    }
    benchmark::DoNotOptimize(count);
}

void BM_SendOnTheWindowsThread(benchmark::State& state) {
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    const HWND hwnd = CreateEchoWindow(hab);
    SendRepeatedly(state, hwnd);
    WinDestroyWindow(hwnd);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}
BENCHMARK(BM_SendOnTheWindowsThread);

void BM_SendToAnotherThread(benchmark::State& state) {
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    // Hands the window from the reader thread to this one. The get() below blocks until it exists,
    // so no send uses an unset handle.
    std::promise<HWND> made;
    std::thread reader([&made] {
        // The thread sets up its own anchor block and queue, because a window belongs to the
        // thread that creates it and its messages are handled there.
        const HAB readerHab = WinInitialize(0);
        const HMQ readerHmq = WinCreateMsgQueue(readerHab, 0);
        const HWND window = CreateEchoWindow(readerHab);
        made.set_value(window);
        QMSG qmsg;
        while (WinGetMsg(readerHab, &qmsg, 0, 0, 0)) {
            WinDispatchMsg(readerHab, &qmsg);
        }
        WinDestroyWindow(window);
        WinDestroyMsgQueue(readerHmq);
        WinTerminate(readerHab);
    });
    const HWND hwnd = made.get_future().get();
    SendRepeatedly(state, hwnd);
    // WM_QUIT makes WinGetMsg return FALSE and so ends the reader's loop; without it join would
    // wait forever. The sends have all returned by now, and the reader destroys the window on its
    // own thread.
    WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
    reader.join();
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}
BENCHMARK(BM_SendToAnotherThread)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
