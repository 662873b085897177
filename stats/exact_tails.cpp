/*
 * Computes tail probabilities, critical values and densities of four test distributions by handing
 * each case to R's nmath functions. The public functions first reject unusable arguments with NaN,
 * then switch on the distribution; a two-tailed request doubles the tail on the way to a
 * probability and halves alpha on the way back to a critical value. No state is kept between
 * calls.
 */
#include "stats/exact_tails.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Last: R's header names its functions by macros.
#define MATHLIB_STANDALONE
#include <Rmath.h>

namespace pevrold::stats {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kUpper = 0;  // R's lower_tail flag
constexpr int kLower = 1;
constexpr int kPlain = 0;  // R's log_p flag: the probability itself

bool TwoSided(Distribution distribution) {
    return distribution == Distribution::Normal || distribution == Distribution::StudentT;
}

// Student's t and chi-square take their degrees of freedom from m and ignore n; F needs both to be
// nonzero.
bool DegreesOfFreedomUsable(Distribution distribution, uint32_t m, uint32_t n) {
    switch (distribution) {
        case Distribution::Normal:
            return true;
        case Distribution::StudentT:
        case Distribution::ChiSquare:
            return m != 0;
        case Distribution::FisherF:
            return m != 0 && n != 0;
    }
    return false;
}

// P(X > x) (lowerTail kUpper) or P(X <= x) (kLower).
double Tail(Distribution distribution, double x, uint32_t m, uint32_t n, int lowerTail) {
    switch (distribution) {
        case Distribution::Normal:
            return pnorm(x, 0.0, 1.0, lowerTail, kPlain);
        case Distribution::StudentT:
            return pt(x, m, lowerTail, kPlain);
        case Distribution::ChiSquare:
            return pchisq(x, m, lowerTail, kPlain);
        case Distribution::FisherF:
            return pf(x, m, n, lowerTail, kPlain);
    }
    return kNaN;
}

}  // namespace

double ExactTypeIError(Distribution distribution, double x, uint32_t m, uint32_t n,
                       bool twoTailed) {
    // A negative statistic is rejected only for chi-square and F, since normal and t are symmetric
    // about 0.
    if (std::isnan(x) || (!TwoSided(distribution) && x < 0.0) ||
        !DegreesOfFreedomUsable(distribution, m, n)) {
        return kNaN;
    }
    // The tail on x's own side is asked for directly, because 1 - P would lose the digits of a
    // tiny tail. Normal x = -1.96 gives about 0.025, doubled below to 0.05.
    const double p = std::clamp(Tail(distribution, x, m, n, x < 0.0 ? kLower : kUpper), 0.0, 1.0);
    return twoTailed && TwoSided(distribution) ? std::min(2.0 * p, 1.0) : p;
}

double CriticalValue(Distribution distribution, double alpha, uint32_t m, uint32_t n,
                     bool twoTailed) {
    // Written as a negated range so that a NaN alpha fails too.
    if (!(alpha > 0.0 && alpha < 1.0) || !DegreesOfFreedomUsable(distribution, m, n)) {
        return kNaN;
    }
    // Two-tailed alpha 0.05 leaves 0.025 above the result, about 1.96 for the normal; chi-square
    // and F ignore twoTailed.
    const double upper = twoTailed && TwoSided(distribution) ? alpha / 2.0 : alpha;
    switch (distribution) {
        case Distribution::Normal:
            return qnorm(upper, 0.0, 1.0, kUpper, kPlain);
        case Distribution::StudentT:
            return qt(upper, m, kUpper, kPlain);
        case Distribution::ChiSquare:
            return qchisq(upper, m, kUpper, kPlain);
        case Distribution::FisherF:
            return qf(upper, m, n, kUpper, kPlain);
    }
    return kNaN;
}

double Density(Distribution distribution, double x, uint32_t m, uint32_t n) {
    if (!DegreesOfFreedomUsable(distribution, m, n) || std::isnan(x)) {
        return kNaN;
    }
    switch (distribution) {
        case Distribution::Normal:
            return dnorm(x, 0.0, 1.0, kPlain);
        case Distribution::StudentT:
            return dt(x, m, kPlain);
        case Distribution::ChiSquare:
            return dchisq(x, m, kPlain);
        case Distribution::FisherF:
            return df(x, m, n, kPlain);
    }
    return kNaN;
}

}  // namespace pevrold::stats
