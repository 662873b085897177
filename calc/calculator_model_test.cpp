/*
 * Checks the text that ComputeTypeIError gives, comparing whole strings so that rounding and width
 * count as well as the value. Rows of inputs with their expected text feed one parameterized test,
 * grouped by distribution and then by extreme input. A final sweep over many combinations has no
 * expected values and checks only the form and range of each text. The tests share no changing
 * state and can run in any order.
 */
#include "calc/calculator_model.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <string>

namespace {

// For the normal and Student's t both signs must print 0.00000000: plus infinity leaves no upper
// tail and minus infinity no lower one. For chi-square minus infinity is an error like any
// negative statistic.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The starting values already give a result: the normal at 0 has 1 - 0.5, shown as 0.50000000, and
// 1 is the lowest degree of freedom that is accepted.
TEST(CalculatorState, StartsWithNormalZeroAndOneDegreeOfFreedom) {
    const CalculatorState state;
    EXPECT_EQ(state.sKind, KindNormal);
    EXPECT_EQ(state.dValue, 0.0);
    EXPECT_EQ(state.sDofNumerator, 1);
    EXPECT_EQ(state.sDofDenominator, 1);
}

// The rows fill these fields by position, so a change of their order must be made in every row
// too. Both degrees of freedom are always given, even where the kind ignores them.
struct ResultCase {
    short kind;
    double value;
    short numerator;
    short denominator;
    bool twoTailed;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ResultCase. Without it a failing row would be reported as raw bytes.
void PrintTo(const ResultCase& c, std::ostream* out) {
    *out << "kind " << c.kind << ", value " << c.value << ", dof " << c.numerator << "/"
         << c.denominator << (c.twoTailed ? ", two-tailed" : "");
}

class TypeIError : public testing::TestWithParam<ResultCase> {};

TEST_P(TypeIError, ShowsTheExpectedText) {
    const ResultCase& c = GetParam();
    EXPECT_EQ(ComputeTypeIError(c.kind, c.value, c.numerator, c.denominator, c.twoTailed),
              c.expected);
}

// The calculator's worked examples.
INSTANTIATE_TEST_SUITE_P(
    Normal, TypeIError,
    testing::Values(ResultCase{1, 0.0, 1, 1, false, "0.50000000"},
                    ResultCase{1, 0.0, 1, 1, true, "1.00000000"},
                    ResultCase{1, 1.96, 1, 1, false, "0.02499790"},
                    ResultCase{1, 1.96, 1, 1, true, "0.04999580"},
                    ResultCase{1, -1.96, 1, 1, false, "0.02499790"},
                    ResultCase{1, -1.96, 1, 1, true, "0.04999580"},
                    ResultCase{1, 1.0, 1, 1, false, "0.15865525"},
                    ResultCase{1, 3.0, 1, 1, false, "0.00134990"},
                    ResultCase{1, 40.0, 1, 1, false, "0.00000000"},
                    ResultCase{1, -40.0, 1, 1, false, "0.00000000"},
                    // The series' error bound, not the true tail, decides the far tails.
                    ResultCase{1, 8.0, 1, 1, true, "0.00000001"}));

// Doubling comes before rounding: 2.228 with 10 degrees of freedom gives 0.02500589 for one tail
// but 0.05001177 for two, not the 0.05001178 that doubling the printed text would give. The row
// for -2.228 has the same result because t is symmetric about 0.
INSTANTIATE_TEST_SUITE_P(StudentT, TypeIError,
                         testing::Values(ResultCase{2, 1.0, 1, 1, false, "0.25000000"},
                                         ResultCase{2, 12.706, 1, 1, true, "0.05000080"},
                                         ResultCase{2, 1.0, 2, 1, false, "0.21132487"},
                                         ResultCase{2, 2.0, 3, 1, false, "0.06966298"},
                                         ResultCase{2, 2.228, 10, 1, false, "0.02500589"},
                                         ResultCase{2, 2.228, 10, 1, true, "0.05001177"},
                                         ResultCase{2, -2.228, 10, 1, true, "0.05001177"},
                                         ResultCase{2, 0.0, 1, 1, false, "0.50000000"},
                                         ResultCase{2, 0.0, 999, 1, false, "0.50000000"},
                                         ResultCase{2, -10.0, 500, 1, false, "0.00000000"}));

// With 2 degrees of freedom the upper tail is exp(-x/2), so 2.0 gives exp(-1) = 0.36787944.
// Negative zero is not below 0.0, so it passes the error test and, counting as >= 0.0, gives 1 - 0
// = 1.
INSTANTIATE_TEST_SUITE_P(ChiSquare, TypeIError,
                         testing::Values(ResultCase{3, 3.841, 1, 1, false, "0.05001368"},
                                         ResultCase{3, 3.841, 1, 1, true,
                                                    "0.05001368"},  // two tails count for 1, 2 only
                                         ResultCase{3, 2.0, 2, 1, false, "0.36787944"},
                                         ResultCase{3, 5.991, 2, 1, false, "0.05001162"},
                                         ResultCase{3, 11.07, 5, 1, false, "0.05000962"},
                                         ResultCase{3, 18.307, 10, 1, false, "0.05000059"},
                                         ResultCase{3, 30.0, 1, 1, false, "0.00000005"},
                                         ResultCase{3, 0.0, 1, 1, false, "1.00000000"},
                                         ResultCase{3, -0.0, 1, 1, false, "1.00000000"},
                                         ResultCase{3, -1.0, 1, 1, false, " *ERROR* "}));

// The pairs 4/6 and 6/4 at the same statistic catch swapped degrees of freedom: 0.11111111 against
// 0.15354142. For 2/2 the tail is 1/(1 + F), so 3.0 gives 0.25. The 7/2 row appears with and
// without two-tailed and must not change.
INSTANTIATE_TEST_SUITE_P(FisherF, TypeIError,
                         testing::Values(ResultCase{4, 4.96, 1, 10, false, "0.05008765"},
                                         ResultCase{4, 1.0, 1, 1, false, "0.50000000"},
                                         ResultCase{4, 3.0, 2, 2, false, "0.25000000"},
                                         ResultCase{4, 3.0, 4, 6, false, "0.11111111"},
                                         ResultCase{4, 3.0, 6, 4, false, "0.15354142"},
                                         ResultCase{4, 3.0, 3, 3, false, "0.19550111"},
                                         ResultCase{4, 2.5, 5, 7, false, "0.13200622"},
                                         ResultCase{4, 2.5, 2, 7, false, "0.15160334"},
                                         ResultCase{4, 2.5, 7, 2, false, "0.31528155"},
                                         ResultCase{4, 2.5, 7, 2, true, "0.31528155"},
                                         ResultCase{4, 0.0, 3, 5, false, "1.00000000"},
                                         ResultCase{4, -0.5, 3, 5, false, " *ERROR* "}));

// Extremes a person can type (1e999 reads as infinity) and inputs the window never passes.
INSTANTIATE_TEST_SUITE_P(
    Extremes, TypeIError,
    testing::Values(ResultCase{1, kInf, 1, 1, true, "0.00000000"},
                    ResultCase{1, -kInf, 1, 1, true, "0.00000000"},
                    ResultCase{1, 4.9e-324, 1, 1, true, "1.00000000"},
                    ResultCase{1, -4.9e-324, 1, 1, false, "0.50000000"},
                    ResultCase{2, kInf, 2, 1, false, "0.00000000"},
                    ResultCase{2, -kInf, 999, 1, true, "0.00000000"},
                    ResultCase{3, kInf, 998, 1, false, "0.00000000"},
                    ResultCase{3, 1600.0, 998, 1, false, "0.00000000"},
                    ResultCase{3, 4.9e-324, 999, 1, false, "1.00000000"},
                    ResultCase{3, -kInf, 1, 1, false, " *ERROR* "},
                    ResultCase{4, DBL_MAX, 999, 1, false, "0.00000000"},
                    ResultCase{4, kInf, 2, 2, false, "0.00000000"},
                    // Not a number, or a degree of freedom the distribution cannot have.
                    ResultCase{1, std::numeric_limits<double>::quiet_NaN(), 1, 1, false,
                               " *ERROR* "},
                    ResultCase{2, 1.0, 0, 1, false, " *ERROR* "},
                    ResultCase{2, -1.0, -5, 1, false, " *ERROR* "},
                    ResultCase{3, 1.0, 0, 1, false, " *ERROR* "},
                    ResultCase{4, 1.0, 3, 0, false, " *ERROR* "},
                    // The denominator is not used by t: it may hold anything.
                    ResultCase{2, 1.0, 1, 0, false, "0.25000000"},
                    // A kind outside 1..4 leaves the lower tail at 0.
                    ResultCase{0, 1.0, 1, 1, false, "1.00000000"},
                    ResultCase{7, 1.0, 1, 1, false, "1.00000000"}));

// Whatever the statistic, the text is a probability of ten characters or the error text: never
// nan, inf or a minus sign.
TEST(TypeIErrorText, IsAlwaysAProbabilityOrTheErrorText) {
    // Each magnitude is used with both signs. They run from zero and the smallest denormal to
    // DBL_MAX and infinity, where underflow, overflow or a stray nan would show up.
    const double values[] = {0.0,  -0.0, 4.9e-324, 1e-300, 0.05,  1.0,   2.5,     38.2,
                             745., 1450, 1600,     1e9,    1e154, 1e300, DBL_MAX, kInf};
    // Both ends of the accepted range 1..999 are here, along with odd and even neighbours such as
    // 499 and 500.
    const short dofs[] = {1, 2, 3, 10, 499, 500, 998, 999};
    for (short kind = 1; kind <= 4; ++kind) {
        for (double magnitude : values) {
            for (double value : {magnitude, -magnitude}) {
                for (short m : dofs) {
                    for (short n : dofs) {
                        for (bool twoTailed : {false, true}) {
                            const std::string text =
                                ComputeTypeIError(kind, value, m, n, twoTailed);
                            if (text == kTypeIErrorText) {
                                // Only a negative chi-square or F statistic may give the error
                                // text, since every degree of freedom here is valid. Negative zero
                                // must give a number, because -0.0 < 0.0 is false.
                                EXPECT_TRUE(kind > 2 && value < 0.0) << kind << " " << value;
                                // The error text has nine characters and would fail the checks of
                                // form below.
                                continue;
                            }
                            // One digit, the point and eight decimals make ten; a minus sign would
                            // make eleven. The ASSERT forms stop the sweep at the first bad text,
                            // instead of reporting thousands.
                            ASSERT_EQ(text.size(), 10u) << text;
                            ASSERT_EQ(text.find_first_not_of("0123456789."), std::string::npos)
                                << "kind " << kind << " value " << value << " dof " << m << "/" << n
                                << ": " << text;
                            // This compares text, not numbers. It orders them correctly because
                            // both sides have ten characters with the point in the same place,
                            // which the checks before it establish. The bound is 2 and not 1
                            // because a two-tailed result is a doubled probability.
                            ASSERT_LE(text, "2.00000000");
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
