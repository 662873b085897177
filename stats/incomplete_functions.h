// The regularised incomplete gamma and beta functions, by series and continued fractions in
// logarithms. The distribution functions fall back on them only where their finite forms leave
// the range of a double, which takes thousands of degrees of freedom or a statistic far out in
// the upper tail. The power factors go through Stirling's series and deviance terms, so that no
// large logarithms cancel and the accuracy holds up to 2^32 degrees of freedom.
#pragma once

namespace pevrold::stats {

// P(a, x) = gamma(a, x) / Gamma(a), for a > 0 and x >= 0.
double RegularizedGammaP(double a, double x);

// I_y(a, b), for a > 0, b > 0 and 0 <= y <= 1.
double RegularizedBeta(double y, double a, double b);

}  // namespace pevrold::stats
