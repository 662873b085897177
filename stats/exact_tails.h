// The Type I error to full double precision, far into the tails, and the critical values of the
// four test distributions: what the distribution window shows beside the calculator's eight
// decimals. The calculator's own functions (distributions.h) stop at an absolute error of 5e-09,
// enough for eight decimals but not for a p of 1e-12. These go through R's math library (its
// standalone nmath), whose distribution functions compute either tail directly, keeping their
// relative accuracy far out (a tail is never 1 - cdf), and whose quantiles are refined to full
// precision. It is small (some 0.6 MB, linked in statically, so nothing more is loaded at start)
// and kept by R's core team; Boost.Math does as well, but needs all of Boost's headers to build.
#pragma once

#include <cstdint>

namespace pevrold::stats {

enum class Distribution { Normal, StudentT, ChiSquare, FisherF };

// The tail the calculator counts, exactly: P(X > x) for a statistic of 0 or more, P(X < x) for a
// negative one, doubled (at most 1) when twoTailed and the distribution has two tails (normal and
// Student's t). m is the degrees of freedom of Student's t and chi-square, and with n those of
// Fisher's F; others are ignored. NaN for a NaN statistic, a negative chi-square or F statistic
// (outside the distribution's range) or a zero degree of freedom that is used.
double ExactTypeIError(Distribution distribution, double x, uint32_t m, uint32_t n, bool twoTailed);

// The statistic whose upper tail is alpha (alpha / 2 when twoTailed, for normal and Student's t):
// a test at level alpha rejects beyond it. NaN unless 0 < alpha < 1, or for a zero degree of
// freedom that is used.
double CriticalValue(Distribution distribution, double alpha, uint32_t m, uint32_t n,
                     bool twoTailed);

// The density of the distribution at x (0 outside its range; infinite where it is, as chi-square
// with one degree of freedom at 0). NaN for a zero degree of freedom that is used.
double Density(Distribution distribution, double x, uint32_t m, uint32_t n);

}  // namespace pevrold::stats
