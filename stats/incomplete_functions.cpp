#include "stats/incomplete_functions.h"

#include <cfloat>
#include <cmath>

namespace pevrold::stats {
namespace {

constexpr double kEpsilon = 1e-15;
constexpr double kTiny = 1e-300;  // keeps the continued fractions' denominators off zero
// The series and fractions converge in a number of steps of the order of sqrt(a); the bound only
// keeps a pathological argument from running on.
constexpr int kMaxSteps = 100000000;

constexpr double kHalfLogTwoPi = 0.91893853320467274178;

// log Gamma(z) less its Stirling approximation (z - 1/2) log z - z + log(2 pi) / 2. Kept apart so
// that no large logarithms of gamma functions are subtracted from each other.
double StirlingError(double z) {
    if (z <= 15.0) {
        return std::lgamma(z) - (z - 0.5) * std::log(z) + z - kHalfLogTwoPi;
    }
    const double zz = z * z;
    return (1.0 / 12 -
            (1.0 / 360 - (1.0 / 1260 - (1.0 / 1680 - 1.0 / (1188 * zz)) / zz) / zz) / zz) /
           z;
}

// x log(x / mean) + mean - x, the deviance term of a Poisson or binomial probability, without
// the cancellation of its two parts when x is near the mean (Loader's series).
double Deviance(double x, double mean) {
    if (std::fabs(x - mean) < 0.1 * (x + mean)) {
        double v = (x - mean) / (x + mean);
        double sum = (x - mean) * v;
        double term = 2.0 * x * v;
        v = v * v;
        for (int j = 1; j < 1000; ++j) {
            term *= v;
            const double next = sum + term / (2 * j + 1);
            if (next == sum) {
                return next;
            }
            sum = next;
        }
        return sum;
    }
    return x * std::log(x / mean) + mean - x;
}

// gamma(a, x) / Gamma(a) by its power series; converges fast for x < a + 1.
double GammaSeries(double a, double x, double logFactor) {
    double term = 1.0 / a;
    double sum = term;
    double ap = a;
    for (int i = 0; i < kMaxSteps; ++i) {
        ap += 1.0;
        term *= x / ap;
        sum += term;
        if (std::fabs(term) < std::fabs(sum) * kEpsilon) {
            break;
        }
    }
    return sum * std::exp(logFactor);
}

// One step of the modified Lentz method for a continued fraction b0 + a1/(b1 + a2/(b2 + ...)):
// updates the running ratios c and d with the partial numerator an and denominator bn, and
// returns the factor by which the value changes.
double LentzStep(double an, double bn, double& c, double& d) {
    d = an * d + bn;
    if (std::fabs(d) < kTiny) {
        d = kTiny;
    }
    c = bn + an / c;
    if (std::fabs(c) < kTiny) {
        c = kTiny;
    }
    d = 1.0 / d;
    return d * c;
}

// Gamma(a, x) / Gamma(a), the upper tail, by its continued fraction; for x >= a + 1.
double GammaFraction(double a, double x, double logFactor) {
    double b = x + 1.0 - a;
    double c = 1.0 / kTiny;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i < kMaxSteps; ++i) {
        b += 2.0;
        const double delta = LentzStep(-i * (i - a), b, c, d);
        h *= delta;
        if (std::fabs(delta - 1.0) < kEpsilon) {
            break;
        }
    }
    return std::exp(logFactor) * h;
}

// The continued fraction of I_y(a, b), whose even and odd partial numerators differ; converges
// fast for y < (a+1)/(a+b+2).
double BetaFraction(double y, double a, double b) {
    double c = 1.0;
    double d = 1.0 - (a + b) * y / (a + 1.0);
    if (std::fabs(d) < kTiny) {
        d = kTiny;
    }
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m < kMaxSteps; ++m) {
        const double even = m * (b - m) * y / ((a - 1.0 + 2 * m) * (a + 2 * m));
        h *= LentzStep(even, 1.0, c, d);
        const double odd = -(a + m) * (a + b + m) * y / ((a + 2 * m) * (a + 1.0 + 2 * m));
        const double delta = LentzStep(odd, 1.0, c, d);
        h *= delta;
        if (std::fabs(delta - 1.0) < kEpsilon) {
            break;
        }
    }
    return h;
}

}  // namespace

double RegularizedGammaP(double a, double x) {
    if (x <= 0.0) {
        return 0.0;
    }
    if (std::isinf(x)) {
        return 1.0;
    }
    // log(x^a e^-x / Gamma(a))
    const double logFactor = -Deviance(a, x) + 0.5 * std::log(a) - kHalfLogTwoPi - StirlingError(a);
    if (x < a + 1.0) {
        return GammaSeries(a, x, logFactor);
    }
    return 1.0 - GammaFraction(a, x, logFactor);
}

double RegularizedBeta(double y, double a, double b) {
    if (y <= 0.0) {
        return 0.0;
    }
    if (y >= 1.0) {
        return 1.0;
    }
    // log(y^a (1-y)^b / B(a, b))
    const double n = a + b;
    const double logFactor = -Deviance(a, n * y) - Deviance(b, n * (1.0 - y)) +
                             0.5 * std::log(a * b / n) - kHalfLogTwoPi - StirlingError(a) -
                             StirlingError(b) + StirlingError(n);
    if (y < (a + 1.0) / (a + b + 2.0)) {
        return std::exp(logFactor) * BetaFraction(y, a, b) / a;
    }
    return 1.0 - std::exp(logFactor) * BetaFraction(1.0 - y, b, a) / b;
}

}  // namespace pevrold::stats
