// The displays' costs: painting and capturing the control demo headless, and the start of the
// demo program up to its first frame on a virtual X display (or to its end, headless).
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/display/demo/demo_dialog.h"
#include "platform/display/desktop_display.h"
#include "platform/display/headless.h"
#include "platform/display/image.h"
#include "platform/pm.h"
#include "tests/e2e/x_session.h"

namespace {

using namespace pevrold::platform;
using pevrold::e2e::Clock;
using pevrold::e2e::Environment;
using pevrold::e2e::Process;
using pevrold::e2e::SpawnOptions;

// Loading the demo dialog, painting all of it and taking its pels, then destroying it.
void BM_HeadlessDemoLoadPaintCapture(benchmark::State& state) {
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    {
        HeadlessDisplay display;
        for (auto _ : state) {
            const HWND dialog = demo::LoadDemoDialog();
            WinShowWindow(dialog, TRUE);
            QMSG qmsg{};
            while (WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE)) {
                WinDispatchMsg(hab, &qmsg);
            }
            Image image;
            CaptureWindow(dialog, image);
            benchmark::DoNotOptimize(image.pixels.data());
            WinDestroyWindow(dialog);
        }
    }
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}
BENCHMARK(BM_HeadlessDemoLoadPaintCapture)->Unit(benchmark::kMillisecond);

// Wall time of one run of the demo program until it ends by itself.
void TimeDemoRuns(benchmark::State& state, const std::vector<std::string>& argv,
                  const Environment& env) {
    for (auto _ : state) {
        std::string error;
        Process demo;
        const auto start = Clock::now();
        if (!demo.Start(argv, SpawnOptions{.env = env}, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        const std::optional<int> status = demo.WaitFor(std::chrono::seconds(20));
        const auto end = Clock::now();
        if (status != 0) {
            state.SkipWithError("the demo did not end by itself with status 0");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

// From the start of the process until its first frame has reached the X server: the display
// posts WM_QUIT right after it, so the few milliseconds of ending are counted too.
void BM_DemoStartToFirstFrameOnXvfb(benchmark::State& state) {
    std::string error;
    std::optional<pevrold::e2e::VirtualDisplay> x;
    if (pevrold::e2e::FindProgram("Xvfb").empty()) {
        error = "Xvfb is not installed";
    } else {
        x = pevrold::e2e::VirtualDisplay::Start(1024, 768, &error);
    }
    if (!x) {
        state.SkipWithError(error.c_str());
        for (auto _ : state) {
        }
        return;
    }
    Environment env = x->ClientEnvironment();
    env.emplace_back(DesktopDisplay::kExitAfterFirstFrame, "1");
    TimeDemoRuns(state, {PEVROLD_DEMO}, env);
}
BENCHMARK(BM_DemoStartToFirstFrameOnXvfb)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// The same program headless: start, paint the dialog on the virtual screen, end.
void BM_DemoStartToEndHeadless(benchmark::State& state) {
    TimeDemoRuns(state, {PEVROLD_DEMO, "--headless"}, {});
}
BENCHMARK(BM_DemoStartToEndHeadless)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
