// The distribution functions against R's standalone math library and Boost.Math on the same
// inputs, and the calculator's result text end to end. Each benchmark cycles through a fixed
// table of statistics around the distribution's usual quantiles; time per iteration is the time
// of one call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "calc/calculator_model.h"
#include "stats/distributions.h"

#ifdef PEVROLD_WITH_RMATH
#include <Rmath.h>
#endif
#ifdef PEVROLD_WITH_BOOST
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#endif

namespace {

// 64 statistics spread evenly from low to high.
std::vector<double> Spread(double low, double high) {
    std::vector<double> values;
    for (int i = 0; i < 64; ++i) {
        // Dividing by 63, not 64, makes the last value exactly high: for -4 to 4 the step is 8/63,
        // about 0.127, and zero falls between two entries.
        values.push_back(low + (high - low) * i / 63.0);
    }
    return values;
}

using Cdf = std::function<double(double)>;

void RunCdf(benchmark::State& state, const Cdf& cdf, const std::vector<double>& inputs) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cdf(inputs[i]));
        // The mask wraps 63 back to 0, so the table must hold exactly the 64 values Spread makes.
        // A shorter one would be read past its end, and entries beyond the 64th would never be
        // used.
        i = (i + 1) & 63;
    }
}

// The lambda owns the function and the table, because the benchmark runs later, from
// RunSpecifiedBenchmarks, when the Family they came from is gone.
void Register(const std::string& name, Cdf cdf, std::vector<double> inputs) {
    benchmark::RegisterBenchmark(
        name.c_str(), [cdf = std::move(cdf), inputs = std::move(inputs)](benchmark::State& state) {
            RunCdf(state, cdf, inputs);
        });
}

// One distribution under one parameter setting, computed by each implementation available.
struct Family {
    std::string name;
    std::vector<double> inputs;
    Cdf pevrold;
    // Stays empty when the library is not built in, and RegisterFamily then leaves that variant
    // out. The same holds for boost, while pevrold must be set.
    Cdf r;
    Cdf boost;
};

void RegisterFamily(const Family& family) {
    // The variants share the inputs and a name prefix, such as StudentT/10/pevrold and
    // StudentT/10/R, so their times can be compared directly and one filter selects the family.
    Register(family.name + "/pevrold", family.pevrold, family.inputs);
    if (family.r) {
        Register(family.name + "/R", family.r, family.inputs);
    }
    if (family.boost) {
        Register(family.name + "/boost", family.boost, family.inputs);
    }
}

Family Normal() {
    Family f{"Normal", Spread(-4.0, 4.0), [](double z) { return NormalCdf(z); }, {}, {}};
#ifdef PEVROLD_WITH_RMATH
    // The last two arguments ask for the lower tail and for a plain probability, not its
    // logarithm, to match NormalCdf. The other R calls end the same way.
    f.r = [](double z) { return pnorm(z, 0.0, 1.0, 1, 0); };
#endif
#ifdef PEVROLD_WITH_BOOST
    f.boost = [](double z) { return boost::math::cdf(boost::math::normal(), z); };
#endif
    return f;
}

Family Student(uint32_t n) {
    // Each function captures n by value, since it is called long after Student has returned.
    Family f{"StudentT/" + std::to_string(n),
             Spread(-5.0, 5.0),
             [n](double t) { return StudentCdf(t, n); },
             {},
             {}};
#ifdef PEVROLD_WITH_RMATH
    f.r = [n](double t) { return pt(t, n, 1, 0); };
#endif
#ifdef PEVROLD_WITH_BOOST
    f.boost = [n](double t) { return boost::math::cdf(boost::math::students_t(n), t); };
#endif
    return f;
}

Family ChiSquare(uint32_t n) {
    // The range grows with n to keep the mean, n, inside it: 0.05 to 12 for n = 1, and 49.95 to
    // 2008 for n = 999.
    Family f{"ChiSquare/" + std::to_string(n),
             Spread(0.05 * n, 2.0 * n + 10.0),
             [n](double x) { return ChiSquareCdf(x, n); },
             {},
             {}};
#ifdef PEVROLD_WITH_RMATH
    f.r = [n](double x) { return pchisq(x, n, 1, 0); };
#endif
#ifdef PEVROLD_WITH_BOOST
    f.boost = [n](double x) { return boost::math::cdf(boost::math::chi_squared(n), x); };
#endif
    return f;
}

Family Fisher(uint32_t m, uint32_t n) {
    Family f{"FisherF/" + std::to_string(m) + "," + std::to_string(n),
             Spread(0.1, 5.0),
             [m, n](double x) { return FisherCdf(x, m, n); },
             {},
             {}};
#ifdef PEVROLD_WITH_RMATH
    f.r = [m, n](double x) { return pf(x, m, n, 1, 0); };
#endif
#ifdef PEVROLD_WITH_BOOST
    f.boost = [m, n](double x) { return boost::math::cdf(boost::math::fisher_f(m, n), x); };
#endif
    return f;
}

// The calculator's text for a mix of kinds and degrees of freedom, as one keystroke computes it.
void BM_ComputeTypeIError(benchmark::State& state) {
    struct Input {
        short kind;
        double value;
        short m;
        short n;
    };
    const Input inputs[] = {{1, 1.96, 1, 1},  {2, 2.228, 10, 1},  {2, 1.5, 999, 1},
                            {3, 3.841, 1, 1}, {3, 18.307, 10, 1}, {3, 1000.0, 999, 1},
                            {4, 4.96, 1, 10}, {4, 1.5, 999, 999}};
    std::size_t i = 0;
    for (auto _ : state) {
        const Input& in = inputs[i];
        benchmark::DoNotOptimize(ComputeTypeIError(in.kind, in.value, in.m, in.n, true));
        // The index wraps at the table's own size, so rows can be added freely, unlike in RunCdf.
        // The reported time is an average over the mix of rows.
        i = (i + 1) % std::size(inputs);
    }
}
BENCHMARK(BM_ComputeTypeIError);

}  // namespace

int main(int argc, char** argv) {
    // Registration has to come before RunSpecifiedBenchmarks, which runs only what is registered
    // by then.
    RegisterFamily(Normal());
    for (uint32_t n : {1u, 10u, 999u}) {
        RegisterFamily(Student(n));
    }
    for (uint32_t n : {1u, 2u, 998u, 999u}) {
        RegisterFamily(ChiSquare(n));
    }
    // The first pair spells out its type, and the braced ones after it take theirs from it.
    for (auto [m, n] : {std::pair{1u, 1u}, {10u, 10u}, {998u, 999u}, {999u, 999u}}) {
        RegisterFamily(Fisher(m, n));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
