// Normal and Student's t distribution functions, and the finite series Student's t shares with F.
#include <cfloat>
#include <cmath>

#include "stats/distributions.h"
#include "stats/probability.h"

using pevrold::stats::ClampProbability;
using pevrold::stats::kErrorBound;
using pevrold::stats::kPi;

namespace {

// The nested loop runs (c - b) / 2 times. Every call from the distributions passes a span below
// this bound (degrees of freedom are 32-bit). A larger span, or an infinite one, would never end
// in practice (c - 2.0 stops changing c above 2^53); such a series is summed from its first term
// up until the terms no longer change the sum.
constexpr double kMaxNestedSpan = 8589934592.0;  // 2^33
constexpr int kMaxForwardTerms = 1 << 24;

double BetaSeriesForward(double a, double b, double c, double d) {
    double s = 1.0;
    double term = 1.0;
    double e = b;
    for (int k = 0; k < kMaxForwardTerms && e <= c - 2.0; ++k) {
        term = term * a * ((e + d) / e);
        const double next = s + term;
        if (next == s || !std::isfinite(next)) {
            return next;
        }
        s = next;
        e = e + 2.0;
    }
    return s;
}

}  // namespace

double BetaSeries(double a, double b, double c, double d) {
    if (c < b) {
        return 0.0;
    }
    if (c - b > kMaxNestedSpan) {
        return BetaSeriesForward(a, b, c, d);
    }
    // With every factor (c + d) / c * a positive, an overflowed sum stays infinite: stop there
    // rather than run up to four thousand million more steps.
    const bool factorsPositive = a > 0.0 && b + d > 0.0;
    double s = 1.0;
    c = c - 2.0;
    while (c >= b) {
        s = (c + d) / c * a * s;
        s = s + 1.0;
        c = c - 2.0;
        if (factorsPositive && std::isinf(s)) {
            break;
        }
    }
    return s;
}

// Phi(z) = 1/2 + phi(z) (z + z^3/3 + z^5/(3*5) + ...): each term is the previous one times w/j,
// j = 1.5, 2.5, ..., with w = z^2/2. Once j exceeds w the terms fall at least geometrically, and
// the loop stops when everything left, term * w / (j - w), is within the error bound.
double NormalCdf(double z) {
    if (z == 0.0) {
        return 0.5;
    }
    if (std::isinf(z)) {
        return z < 0.0 ? 0.0 : 1.0;
    }
    double e = z < 0.0 ? -kErrorBound : kErrorBound;
    const double w = z * z / 2.0;
    double s = std::exp(-w) / std::sqrt(kPi + kPi) * z;
    if (std::fabs(s) < DBL_MIN) {
        // z * phi(z) is subnormal or zero. Near z = 0 that means z is so small that Phi(z) is 0.5
        // to the last bit. Otherwise the Gaussian factor has underflowed (|z| above about 37.7):
        // the series would start from a term with a few significant bits, or none, and the tail
        // is far below anything shown.
        if (w < 1.0) {
            return 0.5;
        }
        return e < 0.0 ? 0.0 : 1.0;
    }
    double term = s;
    double j = 1.5;
    while (j <= w) {
        term = w / j * term;
        s = s + term;
        j = j + 1.0;
    }
    e = e / w;
    while (term / e > j - w) {
        term = w / j * term;
        s = s + term;
        j = j + 1.0;
    }
    return ClampProbability(0.5 + s);
}

// With theta = atan(t / sqrt(n)) and a = cos^2(theta), the distribution function is
//   odd n:  1/2 + (theta + sin cos [1 + (2/3)a + (2*4)/(3*5)a^2 + ...]) / pi
//   even n: 1/2 + 1/2 sin [1 + (1/2)a + (1*3)/(2*4)a^2 + ...]
// with sin cos = u / (u^2 + 1) and sin = u / sqrt(u^2 + 1); both brackets are finite.
double StudentCdf(double t, uint32_t n) {
    if (n == 0) {
        return -1.0;
    }
    const double u = t / std::sqrt(static_cast<double>(n));
    const double uu = u * u;
    if (std::isinf(uu)) {
        // Far beyond any finite quantile (and t may be infinite): the even form would give
        // u / sqrt(inf) = 0 and so 0.5, and the odd form inf / inf.
        return u < 0.0 ? 0.0 : 1.0;
    }
    const double a = 1.0 / (uu + 1.0);
    double r;
    if (n & 1u) {
        const double h = BetaSeries(a, 3.0, n, -1.0);
        r = (std::atan(u) + h * u / (uu + 1.0)) / kPi;
    } else {
        const double h = BetaSeries(a, 2.0, n, -1.0);
        r = h * u / std::sqrt(uu + 1.0) / 2.0;
    }
    return ClampProbability(0.5 + r);
}
