/*
 * Checks the texts, the axis steps and the picture's data by calling the functions directly, with
 * no window. Expected values are fixed, except that the picture's tails are written with
 * infinities and cut to the range that comes back, so those cases don't depend on its exact ends.
 */
#include "calc/distribution_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The cases sit on both sides of the threshold: 0.00009995 is below it and stays scientific
// although it rounds up to 1.00e-04, while 0.0001 itself is already decimal. The smallest
// subnormal must not turn into "0".
TEST(DistributionTexts, ExactPInScientificNotationBelowATenThousandth) {
    const struct {
        double p;
        const char* text;
    } cases[] = {
        {1.97e-09, "1.97e-09"},
        {0.00009995, "1.00e-04"},
        {0.0001, "0.0001"},
        {0.0147531913, "0.0148"},
        {0.5, "0.5"},
        {1.0, "1"},
        {0.0, "0"},
        {1e-300, "1.00e-300"},
        {4.9e-324, "4.94e-324"},
        {std::numeric_limits<double>::quiet_NaN(), "-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExactPText(c.p), c.text) << c.p;
    }
}

TEST(DistributionTexts, TheStatisticAsReadIsTheShortestTextOfItsDouble) {
    EXPECT_EQ(ShortestText(1.96), "1.96");
    EXPECT_EQ(ShortestText(1.0), "1");
    EXPECT_EQ(ShortestText(1e300), "1e+300");
    // No double equals -0.1 exactly; printing 17 significant digits would give
    // -0.10000000000000001.
    EXPECT_EQ(ShortestText(-0.1), "-0.1");
}

TEST(DistributionAxes, TicksAreNiceStepsWithExactLabels) {
    // A minimum that is itself a nice step is returned, 0.51 moves on to 1, and 7 goes to the next
    // power of ten. Zero and negative minimums get the fallback of 1.
    const struct {
        double minimum;
        double step;
    } steps[] = {{0.3, 0.5},  {0.5, 0.5},    {0.51, 1.0}, {1.2, 2.0}, {3.0, 5.0},
                 {7.0, 10.0}, {0.013, 0.02}, {0.0, 1.0},  {-1.0, 1.0}};
    for (const auto& s : steps) {
        // The step comes from pow, so it is compared within a relative tolerance instead of
        // exactly.
        EXPECT_NEAR(NiceStep(s.minimum), s.step, s.step * 1e-12) << s.minimum;
    }
    std::vector<std::string> labels;
    // Neither end is a multiple of the step, so the ticks stay inside; the middle label must be
    // "0.0" without a minus sign.
    for (const Tick& tick : TicksEvery(Interval{-0.35, 0.35}, 0.1)) {
        labels.push_back(tick.label);
    }
    EXPECT_EQ(labels,
              (std::vector<std::string>{"-0.3", "-0.2", "-0.1", "0.0", "0.1", "0.2", "0.3"}));
    labels.clear();
    // Both ends are multiples and must be kept; a step of 5 needs no decimals.
    for (const Tick& tick : TicksEvery(Interval{0.0, 20.0}, 5.0)) {
        labels.push_back(tick.label);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "5", "10", "15", "20"}));
    // Nothing for an empty or absurd request, never a million ticks.
    EXPECT_TRUE(TicksEvery(Interval{0.0, 1.0}, 0.0).empty());
    EXPECT_TRUE(TicksEvery(Interval{0.0, 1e9}, 1.0).empty());
    EXPECT_TRUE(TicksEvery(Interval{1.0, 0.0}, 1.0).empty());
}

// The picture's range holds the body and the statistic when it is near; the shaded tails are
// those the calculator counts; and a statistic far out is marked at the end it lies beyond.
TEST(DistributionPicture, RangeTailsAndStatisticFollowTheQuestion) {
    const struct {
        const char* what;
        DistributionQuestion question;
        std::vector<Interval> tails;  // with the range's ends as +-inf
        int beyond;
        bool outside;
    } cases[] = {
        {"normal, upper", {KindNormal, 1.96, 1, 1, false}, {{1.96, INFINITY}}, 0, false},
        {"normal, lower", {KindNormal, -1.5, 1, 1, false}, {{-INFINITY, -1.5}}, 0, false},
        {"normal, two-tailed",
         {KindNormal, -1.5, 1, 1, true},
         {{-INFINITY, -1.5}, {1.5, INFINITY}},
         0,
         false},
        {"t, far out", {KindStudentT, 1e10, 5, 1, false}, {}, 1, false},
        {"t, far below", {KindStudentT, -1e10, 5, 1, false}, {}, -1, false},
        {"chi-square, two-tailed does not count",
         {KindChiSquare, 3.0, 4, 1, true},
         {{3.0, INFINITY}},
         0,
         false},
        {"chi-square, negative", {KindChiSquare, -1.0, 4, 1, false}, {}, -1, true},
        {"F, heavy tails", {KindFisherF, 2.5, 1, 1, false}, {{2.5, INFINITY}}, 0, false},
        {"F, NaN", {KindFisherF, std::nan(""), 3, 3, false}, {}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DistributionView view = DescribeDistribution(c.question);
        // Holds for the NaN and negative statistics too, as they leave the range at the body.
        EXPECT_LT(view.range.from, view.range.to);
        EXPECT_GT(view.densityTop, 0.0);
        EXPECT_EQ(view.outsideRange, c.outside);
        EXPECT_EQ(view.statisticBeyond, c.beyond);
        // Must stop the test on a mismatch, since the loop below indexes shaded by the expected
        // count.
        ASSERT_EQ(view.shaded.size(), c.tails.size());
        for (std::size_t i = 0; i < c.tails.size(); ++i) {
            // An infinite end gives way to the range's own end: the first case expects 1.96 up to
            // wherever the range stops.
            EXPECT_DOUBLE_EQ(view.shaded[i].from, std::max(c.tails[i].from, view.range.from));
            EXPECT_DOUBLE_EQ(view.shaded[i].to, std::min(c.tails[i].to, view.range.to));
        }
        if (c.beyond == 0 && !c.outside) {
            EXPECT_GE(c.question.value, view.range.from);
            EXPECT_LE(c.question.value, view.range.to);
        }
        // The body of chi-square and F starts at 0 when that is near; symmetric ones are centred.
        if (c.question.kind == KindNormal || c.question.kind == KindStudentT) {
            EXPECT_LE(view.range.from, -4.0);
            EXPECT_GE(view.range.to, 4.0);
        }
    }
    // Chi-square with many degrees of freedom: the body, far from 0, fills the picture.
    const DistributionView wide = DescribeDistribution({KindChiSquare, 999.0, 999, 1, false});
    // The standard deviation is about 45, so the body reaches roughly 150 to each side of the
    // median; the gap before it is far more than a quarter of its width, and the range must not be
    // pulled to 0.
    EXPECT_GT(wide.range.from, 800.0);
    EXPECT_LT(wide.range.to, 1200.0);
}

TEST(DistributionTexts, NameTheQuestionTheTailsAndTheCriticalValues) {
    const DistributionView t = DescribeDistribution({KindStudentT, 2.228, 10, 1, true});
    ASSERT_GE(t.lines.size(), 10u);
    EXPECT_EQ(t.lines[0], "Student's t with 10 degrees of freedom");
    EXPECT_EQ(t.lines[1], "Statistic as read: 2.228");
    // The p of 0.05001177 on the next line is 0.0500 to three digits, and the trailing zeros are
    // dropped.
    EXPECT_EQ(t.lines[2], "Exact p (both tails): p = 0.05");
    EXPECT_EQ(t.lines[3], "Type I Error, eight decimals: 0.05001177");
    EXPECT_EQ(t.lines[5], "Critical value  one-tailed      two-tailed");
    // The statistic 2.228 lies just under the two-tailed 2.2281, which agrees with a p slightly
    // above 0.05.
    EXPECT_EQ(t.lines[7], "alpha = 0.05    1.8125          2.2281");
    const DistributionView f = DescribeDistribution({KindFisherF, -0.5, 1, 1, false});
    EXPECT_EQ(f.lines[0], "Fisher's F with 1 and 1 degrees of freedom");
    EXPECT_EQ(f.lines[2], "The statistic is outside the range of the distribution:");
    // The calculator's text is quoted with its surrounding blanks.
    EXPECT_EQ(f.lines[3], "no Type I error (the calculator shows \" *ERROR* \").");
    EXPECT_EQ(f.lines[5], "Critical value  upper tail");
    // Below 1e6, so still in fixed notation, and without the column's padding after it.
    EXPECT_EQ(f.lines[9], "alpha = 0.001   405284.0679");
    const DistributionView z = DescribeDistribution({KindNormal, 6.0, 1, 1, false});
    EXPECT_EQ(z.lines[0], "Normal (Z)");
    EXPECT_EQ(z.lines[2], "Exact p (upper tail): p = 9.87e-10");
    // Eight decimals lose this p entirely, while the exact line above still shows it.
    EXPECT_EQ(z.lines[3], "Type I Error, eight decimals: 0.00000000");
}

}  // namespace
