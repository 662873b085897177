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

// Gamma(a, x) / Gamma(a), the upper tail, by its continued fraction (modified Lentz); for
// x >= a + 1.
double GammaFraction(double a, double x, double logFactor) {
    double b = x + 1.0 - a;
    double c = 1.0 / kTiny;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i < kMaxSteps; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < kTiny) {
            d = kTiny;
        }
        c = b + an / c;
        if (std::fabs(c) < kTiny) {
            c = kTiny;
        }
        d = 1.0 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1.0) < kEpsilon) {
            break;
        }
    }
    return std::exp(logFactor) * h;
}

// The continued fraction of I_y(a, b) (modified Lentz); converges fast for y < (a+1)/(a+b+2).
double BetaFraction(double y, double a, double b) {
    const double qab = a + b;
    const double qap = a + 1.0;
    const double qam = a - 1.0;
    double c = 1.0;
    double d = 1.0 - qab * y / qap;
    if (std::fabs(d) < kTiny) {
        d = kTiny;
    }
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m < kMaxSteps; ++m) {
        const int m2 = 2 * m;
        double aa = m * (b - m) * y / ((qam + m2) * (a + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < kTiny) {
            d = kTiny;
        }
        c = 1.0 + aa / c;
        if (std::fabs(c) < kTiny) {
            c = kTiny;
        }
        d = 1.0 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * y / ((a + m2) * (qap + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < kTiny) {
            d = kTiny;
        }
        c = 1.0 + aa / c;
        if (std::fabs(c) < kTiny) {
            c = kTiny;
        }
        d = 1.0 / d;
        const double delta = d * c;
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
