// Helpers shared by the distribution functions; not part of the public interface.
#pragma once

namespace pevrold::stats {

inline constexpr double kPi = 3.141592653589793;

// Absolute error at which the normal and odd chi-square series stop: half a unit of the eighth
// decimal shown.
inline constexpr double kErrorBound = 5e-09;

// Rounding can carry a tail a few ulps past 0 or 1, and the subnormal band of the normal series
// loses most of its precision. A probability is kept within [0, 1]; a negative zero becomes +0 so
// that no text shows "-0.00000000". NaN passes through: it only comes from a NaN statistic.
inline double ClampProbability(double p) {
    if (p <= 0.0) {
        return 0.0;
    }
    if (p > 1.0) {
        return 1.0;
    }
    return p;
}

}  // namespace pevrold::stats
