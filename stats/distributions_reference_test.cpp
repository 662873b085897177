// The distribution functions against R's standalone math library (nmath), computed by other
// means (incomplete beta and gamma functions, Cody's normal), over grids of statistics and degrees
// of freedom. The finite forms agree to rounding; the normal and odd chi-square series may stop up
// to their error bound short of the true value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "stats/distributions.h"

#define MATHLIB_STANDALONE
#include <Rmath.h>

namespace {

constexpr double kSeriesBound = 5e-09;

// 1 to 20 one by one, then every 7th up to 999, and 999 itself.
std::vector<uint32_t> DegreesOfFreedom(uint32_t step) {
    std::vector<uint32_t> dofs;
    for (uint32_t n = 1; n <= 999; n += n < 20 ? 1 : step) {
        dofs.push_back(n);
    }
    dofs.push_back(999);
    return dofs;
}

TEST(AgainstR, Normal) {
    for (double z = -40.0; z <= 40.0; z += 0.01) {
        ASSERT_NEAR(NormalCdf(z), pnorm(z, 0.0, 1.0, 1, 0), kSeriesBound) << z;
    }
}

TEST(AgainstR, StudentT) {
    for (uint32_t n : DegreesOfFreedom(7)) {
        for (double t = -50.0; t <= 50.0; t += 0.173) {
            ASSERT_NEAR(StudentCdf(t, n), pt(t, n, 1, 0), 1e-13) << "t=" << t << " n=" << n;
        }
    }
}

TEST(AgainstR, ChiSquare) {
    for (uint32_t n : DegreesOfFreedom(7)) {
        const double tolerance = (n & 1u) ? kSeriesBound : 1e-13;
        for (double x = 0.01; x <= 3000.0; x *= 1.05) {
            ASSERT_NEAR(ChiSquareCdf(x, n), pchisq(x, n, 1, 0), tolerance)
                << "x=" << x << " n=" << n;
        }
    }
}

TEST(AgainstR, FisherF) {
    for (uint32_t m : DegreesOfFreedom(37)) {
        for (uint32_t n : DegreesOfFreedom(37)) {
            for (double f = 0.001; f <= 1e5; f *= 1.3) {
                ASSERT_NEAR(FisherCdf(f, m, n), pf(f, m, n, 1, 0), 1e-12)
                    << "f=" << f << " m=" << m << " n=" << n;
            }
        }
    }
}

// Beyond the calculator's 999 the finite forms overflow near the centre of the distribution, and
// the incomplete gamma and beta functions take over.
TEST(AgainstR, ThousandsOfDegreesOfFreedom) {
    const uint32_t dofs[] = {1000, 1001, 2500, 2501, 20000, 20001};
    for (uint32_t n : dofs) {
        for (double ratio = 0.5; ratio <= 2.0; ratio += 0.01) {
            const double x = ratio * n;
            ASSERT_NEAR(ChiSquareCdf(x, n), pchisq(x, n, 1, 0), kSeriesBound)
                << "x=" << x << " n=" << n;
        }
        for (uint32_t m : dofs) {
            for (double f = 0.8; f <= 1.25; f += 0.01) {
                ASSERT_NEAR(FisherCdf(f, m, n), pf(f, m, n, 1, 0), 1e-9)
                    << "f=" << f << " m=" << m << " n=" << n;
            }
        }
    }
}

}  // namespace
