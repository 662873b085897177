#include "stats/exact_tails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "stats/distributions.h"

namespace {

using pevrold::stats::CriticalValue;
using pevrold::stats::Distribution;
using pevrold::stats::ExactTypeIError;

struct TableLine {
    std::string what;  // "tail" or "critical"
    Distribution distribution = Distribution::Normal;
    uint32_t m = 0;
    uint32_t n = 0;
    bool twoTailed = false;
    double given = 0;     // the statistic of a tail, the alpha of a critical value
    double expected = 0;  // the tail, or the critical value
    std::string text;
};

Distribution Kind(const std::string& name) {
    if (name == "t") {
        return Distribution::StudentT;
    }
    if (name == "chi2") {
        return Distribution::ChiSquare;
    }
    if (name == "f") {
        return Distribution::FisherF;
    }
    EXPECT_EQ(name, "normal");
    return Distribution::Normal;
}

// The values computed once with mpmath at 60 digits (stats/tests/make_exact_table.py).
std::vector<TableLine> ReadTable() {
    std::ifstream in(PEVROLD_EXACT_TABLE);
    EXPECT_TRUE(in) << PEVROLD_EXACT_TABLE;
    std::vector<TableLine> lines;
    for (std::string text; std::getline(in, text);) {
        if (text.empty() || text[0] == '#') {
            continue;
        }
        std::istringstream fields(text);
        TableLine line;
        std::string kind;
        int two = 0;
        fields >> line.what >> kind >> line.m >> line.n >> two >> line.given >> line.expected;
        EXPECT_FALSE(fields.fail()) << text;
        line.distribution = Kind(kind);
        line.twoTailed = two != 0;
        line.text = text;
        lines.push_back(line);
    }
    return lines;
}

double RelativeError(double value, double expected) {
    return std::fabs(value - expected) / std::fabs(expected);
}

TEST(ExactTails, AgreeWithHighPrecisionValuesDownTo1eMinus300) {
    int tails = 0;
    int criticals = 0;
    for (const TableLine& line : ReadTable()) {
        if (line.what == "tail") {
            ++tails;
            const double p =
                ExactTypeIError(line.distribution, line.given, line.m, line.n, line.twoTailed);
            if (line.expected == 0.0) {
                EXPECT_EQ(p, 0.0) << line.text;
            } else {
                EXPECT_LE(RelativeError(p, line.expected), 1e-12) << line.text << " gives " << p;
            }
        } else {
            ++criticals;
            const double x =
                CriticalValue(line.distribution, line.given, line.m, line.n, line.twoTailed);
            EXPECT_LE(RelativeError(x, line.expected), 1e-9) << line.text << " gives " << x;
        }
    }
    // The table is all there: tails of each kind down to 1e-300, and the critical values.
    EXPECT_GT(tails, 1000);
    EXPECT_GT(criticals, 300);
}

// Over every degree of freedom the calculator admits: the exact tail beyond a critical value is
// its alpha, and the exact p agrees with the calculator's eight decimals.
TEST(ExactTails, CriticalValuesAndTheCalculatorAgreeForEveryDegreeOfFreedom) {
    const double alphas[] = {0.1, 0.05, 0.01, 0.001};
    for (uint32_t dof = 1; dof <= 999; ++dof) {
        SCOPED_TRACE("degrees of freedom " + std::to_string(dof));
        const uint32_t other = 1000 - dof;  // F's denominator runs the other way
        for (const double alpha : alphas) {
            for (const bool two : {false, true}) {
                const double t = CriticalValue(Distribution::StudentT, alpha, dof, 0, two);
                EXPECT_NEAR(ExactTypeIError(Distribution::StudentT, t, dof, 0, two), alpha,
                            alpha * 1e-9);
            }
            const double chi = CriticalValue(Distribution::ChiSquare, alpha, dof, 0, false);
            EXPECT_NEAR(ExactTypeIError(Distribution::ChiSquare, chi, dof, 0, false), alpha,
                        alpha * 1e-9);
            const double f = CriticalValue(Distribution::FisherF, alpha, dof, other, false);
            EXPECT_NEAR(ExactTypeIError(Distribution::FisherF, f, dof, other, false), alpha,
                        alpha * 1e-9);
        }
        for (const double x : {0.5, 1.96, 4.0}) {
            EXPECT_NEAR(ExactTypeIError(Distribution::StudentT, x, dof, 0, false),
                        1.0 - StudentCdf(x, dof), 1e-8);
            EXPECT_NEAR(ExactTypeIError(Distribution::ChiSquare, x * dof, dof, 0, false),
                        1.0 - ChiSquareCdf(x * dof, dof), 1e-8);
            EXPECT_NEAR(ExactTypeIError(Distribution::FisherF, x, dof, other, false),
                        1.0 - FisherCdf(x, dof, other), 1e-8);
        }
    }
}

TEST(ExactTails, TheTailTheCalculatorCountsAndWhatLiesOutsideTheRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        Distribution distribution;
        double x;
        uint32_t m, n;
        bool twoTailed;
        double expected;  // NaN: no probability
    } cases[] = {
        // A negative statistic counts the lower tail, as the calculator does.
        {Distribution::Normal, -1.959963984540054, 0, 0, false, 0.025},
        {Distribution::Normal, 1.959963984540054, 0, 0, true, 0.05},
        {Distribution::Normal, -1.959963984540054, 0, 0, true, 0.05},
        {Distribution::Normal, 0.0, 0, 0, true, 1.0},  // doubled, but never above 1
        {Distribution::StudentT, -1.0, 1, 0, false, 0.25},
        {Distribution::StudentT, 0.0, 3, 0, false, 0.5},
        // Two-tailed counts only where the distribution has two tails.
        {Distribution::ChiSquare, 2.0, 2, 0, true, std::exp(-1.0)},
        {Distribution::FisherF, 1.0, 4, 4, true, 0.5},
        // Beyond either end nothing is left.
        {Distribution::Normal, inf, 0, 0, false, 0.0},
        {Distribution::Normal, -inf, 0, 0, true, 0.0},
        {Distribution::StudentT, inf, 5, 0, true, 0.0},
        {Distribution::ChiSquare, inf, 5, 0, false, 0.0},
        {Distribution::FisherF, inf, 5, 5, false, 0.0},
        // A negative chi-square or F statistic is outside the distribution.
        {Distribution::ChiSquare, -0.5, 3, 0, false, nan},
        {Distribution::FisherF, -2.0, 3, 3, false, nan},
        {Distribution::FisherF, -inf, 3, 3, false, nan},
        {Distribution::Normal, nan, 0, 0, false, nan},
        // A degree of freedom of 0 where one is used.
        {Distribution::StudentT, 1.0, 0, 0, false, nan},
        {Distribution::ChiSquare, 1.0, 0, 0, false, nan},
        {Distribution::FisherF, 1.0, 3, 0, false, nan},
        {Distribution::Normal, 1.0, 0, 0, false, 0.15865525393145705},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("x " + std::to_string(c.x) + ", dof " + std::to_string(c.m) + "/" +
                     std::to_string(c.n) + (c.twoTailed ? ", two-tailed" : ""));
        const double p = ExactTypeIError(c.distribution, c.x, c.m, c.n, c.twoTailed);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(p)) << p;
        } else {
            EXPECT_NEAR(p, c.expected, 1e-15);
        }
    }
    // Critical values need 0 < alpha < 1 and usable degrees of freedom.
    for (const double alpha : {0.0, 1.0, -0.1, 1.5, nan}) {
        EXPECT_TRUE(std::isnan(CriticalValue(Distribution::Normal, alpha, 0, 0, false))) << alpha;
    }
    EXPECT_TRUE(std::isnan(CriticalValue(Distribution::FisherF, 0.05, 0, 3, false)));
    EXPECT_NEAR(CriticalValue(Distribution::ChiSquare, 0.05, 1, 0, true), 3.841458820694124,
                1e-12);  // one tail only
}

}  // namespace
