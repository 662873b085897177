// Reference values are the worked examples of the engine's design notes (derived from the closed
// forms, e.g. StudentCdf(1, 2) = 1/2 + 1/(2 sqrt 3)), written with the decimals they were given
// to; each result must print the same text. Limits are checked where the formulas break down.
#include "stats/distributions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSmallestSubnormal = 4.9406564584124654e-324;

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The number of decimals of a reference text like "0.84134475".
int DecimalsOf(const std::string& text) {
    const auto point = text.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

struct Case {
    const char* call;
    std::function<double()> compute;
    const char* expected;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.call;
}

class ReferenceValue : public testing::TestWithParam<Case> {};

TEST_P(ReferenceValue, PrintsAsGiven) {
    const Case& c = GetParam();
    const std::string expected = c.expected;
    EXPECT_EQ(Fixed(c.compute(), DecimalsOf(expected)), expected) << c.call;
}

#define CASE(expr, expected)                 \
    Case {                                   \
#expr, [] { return expr; }, expected \
    }

INSTANTIATE_TEST_SUITE_P(
    Normal, ReferenceValue,
    testing::Values(CASE(NormalCdf(1.0), "0.84134475"), CASE(NormalCdf(-1.0), "0.15865525"),
                    CASE(NormalCdf(1.96), "0.97500210"), CASE(NormalCdf(0.1), "0.53982784"),
                    // The truncation bound, not the true tail (about 6e-16), decides here.
                    CASE(NormalCdf(8.0), "0.99999999674"), CASE(NormalCdf(-8.0), "0.00000000326")));

INSTANTIATE_TEST_SUITE_P(Student, ReferenceValue,
                         testing::Values(CASE(StudentCdf(1.0, 2), "0.78867513"),
                                         CASE(StudentCdf(-1.0, 2), "0.21132487"),
                                         CASE(StudentCdf(2.228, 10), "0.97499411"),
                                         CASE(StudentCdf(2.0, 3), "0.93033702"),
                                         CASE(StudentCdf(-3.0, 5), "0.01504962"),
                                         CASE(StudentCdf(1.5, 999), "0.93303482")));

INSTANTIATE_TEST_SUITE_P(BetaSeries, ReferenceValue,
                         testing::Values(CASE(BetaSeries(0.5, 2.0, 6.0, -1.0), "1.34375000"),
                                         CASE(BetaSeries(0.25, 3.0, 7.0, -1.0), "1.20000000"),
                                         CASE(BetaSeries(0.5, 3.0, 5.0, 4.0), "2.16666667")));

INSTANTIATE_TEST_SUITE_P(
    ChiSquare, ReferenceValue,
    testing::Values(
        CASE(ChiSquareCdf(2.0, 2), "0.63212056"), CASE(ChiSquareCdf(1.0, 4), "0.09020401"),
        CASE(ChiSquareCdf(5.991, 2), "0.94998838"), CASE(ChiSquareCdf(18.307, 10), "0.94999941"),
        CASE(ChiSquareCdf(3.841, 1), "0.94998632"), CASE(ChiSquareCdf(11.07, 5), "0.94999038"),
        CASE(ChiSquareCdf(1.0, 3), "0.19874804"), CASE(ChiSquareCdf(0.5, 1), "0.52049988"),
        CASE(ChiSquareCdf(100.0, 99), "0.54704149"), CASE(ChiSquareCdf(1000.0, 999), "0.51486851"),
        CASE(ChiSquareCdf(1000.0, 998), "0.52378541"),
        // About 4.9e-09 below the true value: the series stops at its error bound.
        CASE(ChiSquareCdf(30.0, 1), "0.99999995193")));

INSTANTIATE_TEST_SUITE_P(
    Fisher, ReferenceValue,
    testing::Values(
        CASE(FisherCdf(2.0, 1, 2), "0.70710678"), CASE(FisherCdf(2.0, 2, 1), "0.55278640"),
        CASE(FisherCdf(0.5, 3, 1), "0.25221550"), CASE(FisherCdf(3.0, 4, 6), "0.88888889"),
        CASE(FisherCdf(3.0, 6, 4), "0.84645858"), CASE(FisherCdf(1.0, 4, 4), "0.50000000"),
        CASE(FisherCdf(3.0, 3, 3), "0.80449889"), CASE(FisherCdf(2.5, 5, 7), "0.86799378"),
        CASE(FisherCdf(2.5, 2, 7), "0.84839666"), CASE(FisherCdf(2.5, 7, 2), "0.68471845"),
        CASE(FisherCdf(4.96, 1, 10), "0.94991235"), CASE(FisherCdf(1.1, 100, 101), "0.68325734"),
        CASE(FisherCdf(1.5, 999, 999), "0.99999999991")));

#undef CASE

// Values the formulas give exactly, compared bit for bit.
TEST(ExactValues, ClosedFormsAndBoundaries) {
    EXPECT_EQ(NormalCdf(0.0), 0.5);
    EXPECT_EQ(NormalCdf(-0.0), 0.5);
    EXPECT_EQ(NormalCdf(40.0), 1.0);
    EXPECT_EQ(NormalCdf(-40.0), 0.0);
    EXPECT_EQ(StudentCdf(1.0, 1), 0.75);
    EXPECT_EQ(FisherCdf(1.0, 1, 1), 0.5);
    EXPECT_EQ(FisherCdf(3.0, 2, 2), 0.75);
    EXPECT_EQ(BetaSeries(0.3, 3.0, 3.0, -1.0), 1.0);  // c == b: only the leading 1
    EXPECT_EQ(BetaSeries(0.3, 3.0, 1.0, -1.0), 0.0);  // c < b: the series is absent
    EXPECT_EQ(IntPower(1.5, 1), 1.5);
    EXPECT_EQ(IntPower(1.5, 3), 3.375);
    EXPECT_EQ(IntPower(2.0, 10), 1024.0);
    EXPECT_EQ(IntPower(7.0, 0), 1.0);
}

TEST(ExactValues, ZeroStatisticAndZeroDegreesOfFreedom) {
    for (uint32_t n : {1u, 2u, 3u, 4u, 10u, 998u, 999u}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(StudentCdf(0.0, n), 0.5);
        EXPECT_EQ(ChiSquareCdf(0.0, n), 0.0);
        EXPECT_EQ(ChiSquareCdf(-2.0, n), 0.0);
        for (uint32_t m : {1u, 2u, 3u, 4u, 10u, 998u, 999u}) {
            EXPECT_EQ(FisherCdf(0.0, m, n), 0.0) << "m=" << m;
        }
        EXPECT_EQ(FisherCdf(1.0, 0, n), -1.0);
        EXPECT_EQ(FisherCdf(1.0, n, 0), -1.0);
    }
    EXPECT_EQ(StudentCdf(1.0, 0), -1.0);
    EXPECT_EQ(ChiSquareCdf(1.0, 0), -1.0);
    EXPECT_EQ(ChiSquareCdf(kInf, 0), -1.0);
}

// Identities between the distributions, each computed by a different formula.
TEST(Identities, AgreeAcrossFormulas) {
    for (double x : {0.01, 0.3, 1.0, 2.5, 7.0, 30.0}) {
        SCOPED_TRACE(x);
        // Chi-square with 2 degrees of freedom is the exponential distribution.
        EXPECT_NEAR(ChiSquareCdf(x, 2), 1.0 - std::exp(-x / 2.0), 1e-15);
        // Student's t with 1 degree of freedom is Cauchy; F(1, 1) is its square.
        EXPECT_NEAR(StudentCdf(x, 1), 0.5 + std::atan(x) / M_PI, 1e-15);
        EXPECT_NEAR(FisherCdf(x, 1, 1), 2.0 / M_PI * std::atan(std::sqrt(x)), 1e-15);
        for (uint32_t n : {1u, 2u, 5u, 12u, 101u}) {
            // T^2 with n degrees of freedom is F(1, n).
            EXPECT_NEAR(FisherCdf(x, 1, n), 2.0 * StudentCdf(std::sqrt(x), n) - 1.0, 1e-12)
                << "n=" << n;
            // F(m, n) at f and F(n, m) at 1/f are complementary.
            EXPECT_NEAR(FisherCdf(x, 4, n) + FisherCdf(1.0 / x, n, 4), 1.0, 1e-12) << "n=" << n;
        }
        // As n grows, chi-square with n and n + 1 degrees of freedom (odd and even forms) bracket.
        EXPECT_LE(ChiSquareCdf(x, 4), ChiSquareCdf(x, 3) + 5e-9);
        EXPECT_LE(ChiSquareCdf(x, 3), ChiSquareCdf(x, 2) + 5e-9);
    }
}

// Limits where the formulas break down: infinite statistics, overflowing intermediate values,
// underflowing tiny statistics.
TEST(Limits, InfiniteAndHugeStatistics) {
    for (double big : {kInf, DBL_MAX, 1e300, 1e200, 1.4e154}) {
        SCOPED_TRACE(big);
        EXPECT_EQ(NormalCdf(big), 1.0);
        EXPECT_EQ(NormalCdf(-big), 0.0);
        for (uint32_t n : {1u, 2u, 3u, 4u, 10u, 500u, 998u, 999u}) {
            SCOPED_TRACE(n);
            EXPECT_EQ(StudentCdf(big, n), 1.0);
            EXPECT_EQ(StudentCdf(-big, n), 0.0);
            EXPECT_EQ(ChiSquareCdf(big, n), 1.0);
            for (uint32_t m : {1u, 2u, 3u, 4u, 999u}) {
                EXPECT_EQ(FisherCdf(big, m, n), 1.0) << "m=" << m;
            }
        }
    }
}

TEST(Limits, OverflowingIntermediates) {
    // The even chi-square Poisson sum overflows.
    EXPECT_EQ(ChiSquareCdf(1600.0, 998), 1.0);
    EXPECT_EQ(ChiSquareCdf(1e9, 100), 1.0);
    // m / n * f overflows although f does not.
    EXPECT_EQ(FisherCdf(1e307, 999, 1), 1.0);
    // u * u overflows for Student's t with an even number of degrees of freedom.
    EXPECT_EQ(StudentCdf(1e155, 2), 1.0);
    EXPECT_EQ(StudentCdf(-1e155, 2), 0.0);
}

TEST(Limits, TinyStatistics) {
    for (double z : {kSmallestSubnormal, 1e-320, DBL_MIN, 1e-300}) {
        SCOPED_TRACE(z);
        EXPECT_EQ(NormalCdf(z), 0.5);
        EXPECT_EQ(NormalCdf(-z), 0.5);
    }
    // x / 2 rounds to 0: the odd series would divide by sqrt(0).
    for (uint32_t n : {1u, 3u, 999u}) {
        EXPECT_EQ(ChiSquareCdf(kSmallestSubnormal, n), 0.0) << n;
    }
    const double p = ChiSquareCdf(1e-320, 1);
    EXPECT_GT(p, 0.0);
    EXPECT_LT(p, 1e-150);
}

TEST(Limits, LowerTailsNeverNegative) {
    // Rounding leaves these about -1e-16 below zero before the clamp.
    EXPECT_EQ(StudentCdf(-10.0, 500), 0.0);
    EXPECT_FALSE(std::signbit(StudentCdf(-10.0, 500)));
    for (double f : {1e3, 1e4, 1e5, 1e6}) {
        for (uint32_t m : {1u, 2u, 3u, 50u, 999u}) {
            for (uint32_t n : {1u, 2u, 3u, 50u, 999u}) {
                const double p = FisherCdf(f, m, n);
                EXPECT_GE(p, 0.0);
                EXPECT_LE(p, 1.0) << f << " " << m << " " << n;
            }
        }
    }
}

TEST(Limits, SubnormalBandsGiveTheTail) {
    // The first term of the normal series is subnormal for |z| of about 37.7 to 38.7, and that of
    // the odd chi-square series for x of about 1409 to 1482.5. With a few significant bits left
    // the series strays far (to 0.88 and 0.98); the far tail is shown instead.
    for (double z = 37.0; z <= 39.0; z += 1.0 / 256) {
        EXPECT_GE(NormalCdf(z), 1.0 - 5e-9) << z;
        EXPECT_LE(NormalCdf(z), 1.0) << z;
        EXPECT_LE(NormalCdf(-z), 5e-9) << z;
        EXPECT_GE(NormalCdf(-z), 0.0) << z;
    }
    for (double x = 1400.0; x <= 1490.0; x += 0.25) {
        for (uint32_t n : {1u, 3u, 999u}) {
            const double p = ChiSquareCdf(x, n);
            EXPECT_GE(p, 1.0 - 5e-9) << x << " " << n;
            EXPECT_LE(p, 1.0) << x << " " << n;
        }
    }
}

TEST(Limits, NanOnlyFromNan) {
    EXPECT_TRUE(std::isnan(NormalCdf(kNaN)));
    EXPECT_TRUE(std::isnan(StudentCdf(kNaN, 3)));
    EXPECT_TRUE(std::isnan(ChiSquareCdf(kNaN, 3)));
    EXPECT_TRUE(std::isnan(ChiSquareCdf(kNaN, 4)));
    EXPECT_TRUE(std::isnan(FisherCdf(kNaN, 3, 4)));
}

// Every statistic a person can type, over the whole range of degrees of freedom the calculator
// allows: a probability in [0, 1], never NaN.
TEST(Limits, EveryResultIsAProbability) {
    const std::vector<double> magnitudes = {0.0,    kSmallestSubnormal,
                                            1e-320, 1e-300,
                                            1e-10,  0.1,
                                            0.5,    1.0,
                                            1.5,    2.0,
                                            3.3,    10.0,
                                            37.9,   38.5,
                                            100.0,  745.0,
                                            1000.0, 1450.0,
                                            1600.0, 1e4,
                                            1e9,    1e100,
                                            1e154,  1e155,
                                            1e300,  DBL_MAX,
                                            kInf};
    const std::vector<uint32_t> dofs = {1, 2, 3, 4, 5, 6, 9, 10, 99, 100, 499, 500, 997, 998, 999};
    auto inRange = [](double p) { return p >= 0.0 && p <= 1.0; };
    for (double magnitude : magnitudes) {
        for (double x : {magnitude, -magnitude}) {
            ASSERT_PRED1(inRange, NormalCdf(x)) << x;
            for (uint32_t n : dofs) {
                ASSERT_PRED1(inRange, StudentCdf(x, n)) << x << " n=" << n;
                ASSERT_PRED1(inRange, ChiSquareCdf(x, n)) << x << " n=" << n;
                for (uint32_t m : dofs) {
                    ASSERT_PRED1(inRange, FisherCdf(x, m, n)) << x << " m=" << m << " n=" << n;
                }
            }
        }
    }
}

// With thousands of degrees of freedom the finite forms overflow near the distribution's centre
// (the chi-square Poisson sum, the F series against its power).
TEST(Limits, ThousandsOfDegreesOfFreedom) {
    for (uint32_t m : {1500u, 1501u, 20000u, 20001u}) {
        EXPECT_NEAR(FisherCdf(1.0, m, m), 0.5, 1e-9) << m;  // F(m, m) is symmetric about 1 in log
        for (uint32_t n : {1500u, 1501u, 20000u, 20001u}) {
            for (double f : {0.9, 0.97, 1.02, 1.1}) {
                EXPECT_NEAR(FisherCdf(f, m, n) + FisherCdf(1.0 / f, n, m), 1.0, 1e-9)
                    << f << " " << m << " " << n;
            }
        }
    }
    // Near the mean n the chi-square distribution function is close to 1/2 (a little above, as
    // the median lies below the mean).
    for (uint32_t n : {3000u, 3001u, 20000u, 20001u}) {
        EXPECT_GT(ChiSquareCdf(n, n), 0.5) << n;
        EXPECT_LT(ChiSquareCdf(n, n), 0.51) << n;
    }
}

TEST(Limits, UnusedArgumentsEndQuickly) {
    // Spans no degree of freedom produces: the nested loop could never reach b.
    EXPECT_TRUE(std::isfinite(BetaSeries(0.5, 3.0, 1e300, -1.0)));
    EXPECT_NEAR(BetaSeries(0.5, 2.0, kInf, 0.0), 2.0, 1e-15);  // sum of 0.5^k
}

}  // namespace
