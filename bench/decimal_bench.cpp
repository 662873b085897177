// Reading the texts a person can type into the calculator's value field (up to 255 bytes),
// including the slowest kinds: long digit runs and exponents at the bound.
#include <benchmark/benchmark.h>

#include <string>

#include "decimal/decimal.h"

namespace {

void Read(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        Decimal d(text.c_str());
        benchmark::DoNotOptimize(d.AsDouble());
    }
}

void BM_ReadTypical(benchmark::State& state) {
    Read(state, "1.96");
}
BENCHMARK(BM_ReadTypical);

void BM_ReadLongDigits(benchmark::State& state) {
    Read(state, std::string(255, '7'));
}
BENCHMARK(BM_ReadLongDigits);

void BM_ReadLargeExponent(benchmark::State& state) {
    Read(state, std::string(200, '9') + "e99999999999999999999");
}
BENCHMARK(BM_ReadLargeExponent);

void BM_ReadSmallExponent(benchmark::State& state) {
    Read(state, "0." + std::string(200, '1') + "e-99999999999");
}
BENCHMARK(BM_ReadSmallExponent);

}  // namespace

BENCHMARK_MAIN();
