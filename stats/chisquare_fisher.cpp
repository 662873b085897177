// Chi-square and Fisher's F distribution functions.
#include <cfloat>
#include <cmath>

#include "stats/distributions.h"
#include "stats/incomplete_functions.h"
#include "stats/probability.h"

using pevrold::stats::ClampProbability;
using pevrold::stats::kErrorBound;
using pevrold::stats::kPi;
using pevrold::stats::RegularizedBeta;
using pevrold::stats::RegularizedGammaP;

double IntPower(double x, uint32_t k) {
    if (k == 0) {
        return 1.0;
    }
    double r = x;
    k = k - 1;
    while (k != 0) {
        r = r * x;
        k = k - 1;
        // Once the power has overflowed or underflowed with a positive x, or is NaN, no further
        // multiplication changes it.
        if ((x > 0.0 && (r == 0.0 || std::isinf(r))) || std::isnan(r)) {
            break;
        }
    }
    return r;
}

namespace {

// Even n: 1 - e^-w * sum_{k < n/2} w^k / k!, the Poisson sum in nested form.
double ChiSquareEven(double w, uint32_t n) {
    double s = 1.0;
    for (uint32_t i = (n >> 1) - 1; i != 0 && !std::isinf(s); i = i - 1) {
        s = s * w / i + 1.0;
    }
    if (std::isinf(s)) {
        // The sum exceeds every double (x above about 1400 with n up to 999; much earlier with
        // thousands of degrees of freedom), and exp(-w) has mostly underflowed as well.
        return ClampProbability(RegularizedGammaP(n / 2.0, w));
    }
    return ClampProbability(1.0 - std::exp(-w) * s);
}

// Odd n: P(n/2, w) = e^-w w^(n/2) sum_k w^k / Gamma(n/2 + k + 1), the incomplete-gamma series.
double ChiSquareOdd(double w, uint32_t n) {
    double term = std::exp(-w) / std::sqrt(kPi * w);
    if (term < DBL_MIN) {
        // The factor e^-w / sqrt(pi w) has underflowed (x above about 1409): a subnormal first
        // term has lost most of its digits and the sum with it. Up to 999 degrees of freedom the
        // upper tail there is far below anything shown and this gives 1.0; with thousands it
        // need not be.
        return ClampProbability(RegularizedGammaP(n / 2.0, w));
    }
    const double k = n / 2.0;
    double j = 0.5;
    while (j <= k) {
        term = w / j * term;
        j = j + 1.0;
    }
    double s = term;
    while (j <= w) {
        term = w / j * term;
        s = s + term;
        j = j + 1.0;
    }
    // Past j = w the terms fall geometrically; what is left is at most term * w / (j - w).
    const double e = kErrorBound / w;
    while (term > (j - w) * e) {
        term = w / j * term;
        s = s + term;
        j = j + 1.0;
    }
    return ClampProbability(s);
}

// Counts the powers and series of the F forms that leave the range of a double. Up to 999
// degrees of freedom that only happens where the result is 0 or 1 to double precision; with
// thousands on both sides a series can overflow while a power underflows, and the form's value
// is then meaningless.
struct RangeWatch {
    bool lost = false;

    double Power(double x, uint32_t k) {
        const double r = IntPower(x, k);
        lost = lost || !(r >= DBL_MIN && r <= DBL_MAX);
        return r;
    }
    double Series(double a, double b, double c, double d) {
        const double s = BetaSeries(a, b, c, d);
        lost = lost || std::isinf(s);
        return s;
    }
};

// m and n both odd. With theta = atan(sqrt(x)), cos^2 = 1/(1+x), sin^2 = x/(1+x):
// (2/pi)(theta + sin cos [1 + (2/3)cos^2 + ...]) - (2/pi) K sin cos^n [1 + (n+1)/3 sin^2 + ...],
// K = (2*4*...*(n-1)) / (1*3*...*(n-2)) built up by the loop over t.
double FisherBothOdd(double x, uint32_t m, uint32_t n, RangeWatch& watch) {
    double r = -watch.Series(x / (x + 1.0), 3.0, m, n - 2.0);
    for (double t = n - 2.0; t >= 1.0 && !std::isinf(r); t = t - 2.0) {
        r = (t + 1.0) / t * r;
    }
    // (n >> 1) + 1 is (n + 1) / 2 for odd n, without wrapping at the top of the range.
    r = std::sqrt(x) / watch.Power(x + 1.0, (n >> 1) + 1) * r;
    r = std::sqrt(x) * watch.Series(1.0 / (x + 1.0), 3.0, n, -1.0) / (x + 1.0) + r;
    r = std::atan(std::sqrt(x)) + r;
    return (r + r) / kPi;
}

// n even: y^(m/2) [1 + (m/2)(1-y) + (m/2)(m/2+1)/2! (1-y)^2 + ...], y = x/(x+1).
double FisherEvenDenominator(double x, uint32_t m, uint32_t n, RangeWatch& watch) {
    return watch.Power(std::sqrt(x / (x + 1.0)), m) *
           watch.Series(1.0 / (x + 1.0), 2.0, n, m - 2.0);
}

// m even: 1 - (1-y)^(n/2) [1 + (n/2)y + (n/2)(n/2+1)/2! y^2 + ...].
double FisherEvenNumerator(double x, uint32_t m, uint32_t n, RangeWatch& watch) {
    return 1.0 - watch.Series(x / (x + 1.0), 2.0, m, n - 2.0) / watch.Power(std::sqrt(x + 1.0), n);
}

}  // namespace

double ChiSquareCdf(double x, uint32_t n) {
    if (n == 0) {
        return -1.0;
    }
    if (x <= 0.0) {
        return 0.0;
    }
    const double w = x / 2.0;
    if (w == 0.0) {
        // x is the smallest subnormal: the odd series would start from 1 / sqrt(0).
        return 0.0;
    }
    return (n & 1u) ? ChiSquareOdd(w, n) : ChiSquareEven(w, n);
}

// The regularised incomplete beta function I_y(m/2, n/2), y = mf / (mf + n), in one of three
// finite forms chosen by parity. With both degrees of freedom even either of the last two would
// do; the shorter series wins, and equal degrees of freedom take the even-numerator form.
double FisherCdf(double f, uint32_t m, uint32_t n) {
    if (m == 0 || n == 0) {
        return -1.0;
    }
    if (std::isnan(f)) {
        return f;
    }
    if (f <= 0.0) {
        return 0.0;
    }
    const double x = static_cast<double>(m) / static_cast<double>(n) * f;
    if (std::isinf(x)) {
        return 1.0;
    }
    const bool mOdd = (m & 1u) != 0;
    const bool nOdd = (n & 1u) != 0;
    RangeWatch watch;
    double p;
    if (mOdd && nOdd) {
        p = FisherBothOdd(x, m, n, watch);
    } else if ((mOdd && !nOdd) || (!mOdd && !nOdd && m > n)) {
        p = FisherEvenDenominator(x, m, n, watch);
    } else {
        p = FisherEvenNumerator(x, m, n, watch);
    }
    if (watch.lost || !std::isfinite(p)) {
        // Keep the finite form's value unless it is plainly off: by more than the last decimal
        // shown can hide.
        const double q = RegularizedBeta(x / (x + 1.0), m / 2.0, n / 2.0);
        if (!std::isfinite(p) || std::fabs(p - q) > kErrorBound) {
            p = q;
        }
    }
    return ClampProbability(p);
}
