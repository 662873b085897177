// Lower-tail distribution functions P(X <= x) of the four test distributions, in double precision.
//
// Closed forms for whole degrees of freedom and short series; no special functions, no state,
// no allocation. The normal and odd chi-square series stop at an absolute error of 5e-09, half a
// unit of the eighth decimal the calculator shows. The results are compared as eight-decimal
// texts, so every routine evaluates its formula in one fixed order of operations.
//
// Every routine returns, for every argument, a value in [0, 1], or -1.0 for a zero degree of
// freedom; only a NaN statistic gives NaN. Where a formula breaks down (an infinite statistic, an
// intermediate quantity that overflows or underflows) the result is the limit the distribution
// tends to, or, for chi-square and F with thousands of degrees of freedom, the value of the
// regularised incomplete gamma or beta function. Work grows with the degrees of freedom (up to a
// few seconds at 2^32 - 1) and, for the normal and odd chi-square, with the statistic up to the
// point where the Gaussian factor underflows.
#pragma once

#include <cstdint>

// Phi(z), the standard normal distribution function, to within 5e-09.
double NormalCdf(double z);

// Student's t distribution function with n degrees of freedom; -1.0 when n is 0.
double StudentCdf(double t, uint32_t n);

// Chi-square distribution function with n degrees of freedom; -1.0 when n is 0.
double ChiSquareCdf(double x, uint32_t n);

// Fisher's F distribution function with m (numerator) and n (denominator) degrees of freedom;
// -1.0 when m or n is 0.
double FisherCdf(double f, uint32_t m, uint32_t n);

// The finite series 1 + a(e1+d)/e1 + a^2(e1+d)(e2+d)/(e1 e2) + ... for e = b, b+2, ..., c-2,
// evaluated in nested form from the highest term down. Gives 1.0 when c == b and 0.0 when c < b
// (the whole series is absent).
double BetaSeries(double a, double b, double c, double d);

// x raised to the power k by k-1 multiplications from the left; 1.0 for k == 0.
double IntPower(double x, uint32_t k);
