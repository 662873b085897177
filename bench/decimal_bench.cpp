// Reading the texts a person can type into the calculator's value field (up to 255 bytes),
// including the slowest kinds: long digit runs and exponents at the bound; and the arithmetic on
// long operands.
#include <benchmark/benchmark.h>

#include <cstdint>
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

// A number of the given digits, from a fixed seed, with a point after the first quarter of them.
std::string Digits(std::int32_t count, std::uint32_t seed) {
    std::string text;
    for (std::int32_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        text.push_back(
            static_cast<char>('0' + (i == 0 ? 1 + (seed >> 16) % 9 : (seed >> 16) % 10)));
        if (i == count / 4) {
            text.push_back('.');
        }
    }
    return text;
}

void BM_Multiply1000Digits(benchmark::State& state) {
    const Decimal a(Digits(1000, 1).c_str());
    const Decimal b(("-" + Digits(1000, 2)).c_str());
    for (auto _ : state) {
        benchmark::DoNotOptimize(Multiply(a, b).lTotal);
    }
}
BENCHMARK(BM_Multiply1000Digits)->Unit(benchmark::kMillisecond);

// A quotient of 1,000 digits positions: n = 1000 steps of 1,001 digits each.
void BM_Divide1000Digits(benchmark::State& state) {
    const Decimal a(Digits(1000, 3).c_str());
    const Decimal b(("-" + Digits(1000, 4)).c_str());
    for (auto _ : state) {
        benchmark::DoNotOptimize(Divide(a, b).lTotal);
    }
}
BENCHMARK(BM_Divide1000Digits)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
