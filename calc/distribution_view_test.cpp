#include "calc/distribution_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Six significant digits, as printf's %.6g writes them: scientific notation below a
// ten-thousandth.
TEST(DistributionTexts, ExactPHasSixSignificantDigits) {
    const struct {
        double p;
        const char* text;
    } cases[] = {
        {0.024997895148220436, "0.0249979"},
        {1.2441921148543568e-15, "1.24419e-15"},
        {1.97e-09, "1.97e-09"},
        {0.00009995, "9.995e-05"},
        {0.000099999996, "0.0001"},  // rounded up to the fraction
        {0.0001, "0.0001"},
        {0.0147531913, "0.0147532"},
        {0.5, "0.5"},
        {1.0, "1"},
        {0.0, "0"},
        {1e-300, "1e-300"},
        {4.9e-324, "4.94066e-324"},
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

// The statistic as a user writes it: its shortest digits as a decimal fraction from 0.0001 up to
// 1e16, with a plain exponent beyond; a statistic typed beyond a double's range says so.
TEST(DistributionTexts, TheStatisticIsWrittenAsAUserWritesIt) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {100000.0, "100000"},
        {-0.0001, "-0.0001"},
        {1.96, "1.96"},
        {1.0, "1"},
        {0.0, "0"},
        {-10000000000.0, "-10000000000"},
        {123456.789, "123456.789"},
        {0.1 + 0.2, "0.30000000000000004"},
        {9999999999999998.0, "9999999999999998"},
        {1e16, "1e16"},
        {2.5e20, "2.5e20"},
        {0.00001, "1e-5"},
        {-1.5e-7, "-1.5e-7"},
        {1e-300, "1e-300"},
        {4.9e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {kInf, "over 1.79769e308, beyond the range of a double"},
        {-kInf, "under -1.79769e308, beyond the range of a double"},
        {std::numeric_limits<double>::quiet_NaN(), "not a number"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatisticText(c.value), c.text) << c.value;
    }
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
    EXPECT_EQ(t.lines[2], "Exact p (both tails): p = 0.0500118");
    EXPECT_EQ(t.lines[3], "Type I Error, eight decimals: 0.05001177");
    EXPECT_EQ(t.lines[5], "Critical value  one-tailed      two-tailed");
    EXPECT_EQ(t.lines[7], "alpha = 0.05    1.8125          2.2281");
    const DistributionView f = DescribeDistribution({KindFisherF, -0.5, 1, 1, false});
    EXPECT_EQ(f.lines[0], "Fisher's F with 1 and 1 degrees of freedom");
    EXPECT_EQ(f.lines[2], "The statistic is outside the range of the distribution:");
    EXPECT_EQ(f.lines[3], "no Type I error (the calculator shows \" *ERROR* \").");
    EXPECT_EQ(f.lines[5], "Critical value  upper tail");
    EXPECT_EQ(f.lines[9], "alpha = 0.001   405284.0679");
    const DistributionView z = DescribeDistribution({KindNormal, 6.0, 1, 1, false});
    EXPECT_EQ(z.lines[0], "Normal (Z)");
    EXPECT_EQ(z.lines[2], "Exact p (upper tail): p = 9.86588e-10");
    EXPECT_EQ(z.lines[3], "Type I Error, eight decimals: 0.00000000");
}

// The exact p of each distribution's tails to six digits, beside the statistic as read. The
// expected values are mpmath's (50 digits) rounded by hand.
TEST(DistributionTexts, ExactPOfEveryDistribution) {
    const struct {
        DistributionQuestion question;
        const char* statistic;
        const char* p;
    } cases[] = {
        {{KindNormal, 1.96, 1, 1, false}, "1.96", "Exact p (upper tail): p = 0.0249979"},
        {{KindNormal, -1.5, 1, 1, false}, "-1.5", "Exact p (lower tail): p = 0.0668072"},
        {{KindNormal, 8.0, 1, 1, true}, "8", "Exact p (both tails): p = 1.24419e-15"},
        {{KindNormal, 100000.0, 1, 1, false}, "100000", "Exact p (upper tail): p = 0"},
        {{KindStudentT, 7.5, 3, 1, false}, "7.5", "Exact p (upper tail): p = 0.00245549"},
        {{KindStudentT, -1e10, 1, 1, false},
         "-10000000000",
         "Exact p (lower tail): p = 3.1831e-11"},
        {{KindChiSquare, 7.8, 4, 1, false}, "7.8", "Exact p (upper tail): p = 0.0991854"},
        {{KindChiSquare, 50.0, 1, 1, true}, "50", "Exact p (upper tail): p = 1.53746e-12"},
        {{KindChiSquare, 999.0, 999, 1, false}, "999", "Exact p (upper tail): p = 0.49405"},
        {{KindFisherF, 2.5, 3, 20, false}, "2.5", "Exact p (upper tail): p = 0.0888438"},
        {{KindFisherF, 1e10, 1, 1, false}, "10000000000", "Exact p (upper tail): p = 6.3662e-06"},
    };
    for (const auto& c : cases) {
        const DistributionView view = DescribeDistribution(c.question);
        ASSERT_GE(view.lines.size(), 3u);
        EXPECT_EQ(view.lines[1], std::string("Statistic as read: ") + c.statistic);
        EXPECT_EQ(view.lines[2], c.p);
    }
}

// The calculator's normal and odd chi-square series stop at 5e-09 a tail: the window says so
// under the eight decimals, where they would otherwise contradict the exact p (Z = 8 two-tailed
// shows 0.00000001 beside p = 1.24e-15). The other distributions' eight decimals are exact.
TEST(DistributionTexts, TheEightDecimalsSayWhereTheirSeriesStops) {
    const char* const kOneTail = "  (its series stops within 5e-09 of the tail)";
    const struct {
        DistributionQuestion question;
        const char* eight;
        const char* bound;  // "" for none: the critical values' blank line follows
    } cases[] = {
        {{KindNormal, 8.0, 1, 1, true},
         "Type I Error, eight decimals: 0.00000001",
         "  (its series stops within 5e-09 of each tail, 1e-08 in all)"},
        {{KindNormal, 1.96, 1, 1, false}, "Type I Error, eight decimals: 0.02499790", kOneTail},
        {{KindChiSquare, 3.841, 1, 1, false}, "Type I Error, eight decimals: 0.05001368", kOneTail},
        {{KindChiSquare, 5.991, 2, 1, false}, "Type I Error, eight decimals: 0.05001162", ""},
        {{KindStudentT, 2.228, 10, 1, true}, "Type I Error, eight decimals: 0.05001177", ""},
        {{KindFisherF, 4.96, 1, 10, false}, "Type I Error, eight decimals: 0.05008765", ""},
    };
    for (const auto& c : cases) {
        const DistributionView view = DescribeDistribution(c.question);
        ASSERT_GE(view.lines.size(), 5u);
        EXPECT_EQ(view.lines[3], c.eight);
        EXPECT_EQ(view.lines[4], c.bound);
    }
    // Outside the range there are no eight decimals to bound.
    const DistributionView error = DescribeDistribution({KindChiSquare, -1.0, 1, 1, false});
    EXPECT_EQ(error.lines[4], "");
}

// A statistic beyond the picture is labelled at the end it lies beyond, pointing out; a
// two-tailed one marks the other end too, where its mirror's tail is counted.
TEST(DistributionPicture, AStatisticBeyondTheRangeIsMarkedAtTheEndsItsTailsLie) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        DistributionQuestion question;
        int beyond;
        const char* label;
        int mirrorBeyond;
        const char* mirrorLabel;
    } cases[] = {
        {"inside", {KindStudentT, 1.5, 5, 1, false}, 0, "x = 1.5", 0, ""},
        {"inside, two-tailed", {KindStudentT, 1.5, 5, 1, true}, 0, "x = 1.5", 0, ""},
        {"above", {KindStudentT, 1e10, 5, 1, false}, 1, "x = 10000000000 >", 0, ""},
        {"below", {KindStudentT, -1e10, 5, 1, false}, -1, "< x = -10000000000", 0, ""},
        {"above, two-tailed", {KindStudentT, 1e10, 5, 1, true}, 1, "x = 10000000000 >", -1, "< -x"},
        {"below, two-tailed", {KindNormal, -1e10, 1, 1, true}, -1, "< x = -10000000000", 1, "-x >"},
        {"past a double, two-tailed",
         {KindNormal, kInf, 1, 1, true},
         1,
         "x > 1.79769e308",
         -1,
         "< -x"},
        {"past a double, below", {KindNormal, -kInf, 1, 1, false}, -1, "x < -1.79769e308", 0, ""},
        {"chi-square has one tail",
         {KindChiSquare, 1e10, 4, 1, true},
         1,
         "x = 10000000000 >",
         0,
         ""},
        {"outside chi-square's range",
         {KindChiSquare, -1.0, 4, 1, false},
         -1,
         "x = -1: outside the distribution's range",
         0,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DistributionView view = DescribeDistribution(c.question);
        EXPECT_EQ(view.statisticBeyond, c.beyond);
        EXPECT_EQ(view.statisticLabel, c.label);
        EXPECT_EQ(view.mirrorBeyond, c.mirrorBeyond);
        EXPECT_EQ(view.mirrorLabel, c.mirrorLabel);
    }
}

// What a screen reader says of the picture: the distribution and the tails shaded.
TEST(DistributionPicture, ItsDescriptionNamesTheDistributionAndTheTailsShaded) {
    const struct {
        DistributionQuestion question;
        const char* description;
    } cases[] = {
        {{KindStudentT, 7.5, 3, 1, false},
         "density of Student's t with 3 degrees of freedom, upper tail beyond 7.5 shaded"},
        {{KindNormal, -1.5, 1, 1, false}, "density of Normal (Z), lower tail below -1.5 shaded"},
        {{KindNormal, -1.96, 1, 1, true},
         "density of Normal (Z), both tails beyond -1.96 and 1.96 shaded"},
        {{KindNormal, 0.0, 1, 1, true},
         "density of Normal (Z), all of it shaded, both tails beyond 0"},
        {{KindStudentT, 1e10, 1, 1, true},
         "density of Student's t with 1 degree of freedom, both tails beyond -10000000000 and "
         "10000000000 counted, off both ends of the picture"},
        {{KindFisherF, 100000.0, 2, 3, false},
         "density of Fisher's F with 2 and 3 degrees of freedom, upper tail beyond 100000 counted, "
         "right of the picture"},
        {{KindChiSquare, -1.0, 4, 1, false},
         "density of Chi Square with 4 degrees of freedom; the statistic -1 is outside its range"},
        {{KindNormal, std::numeric_limits<double>::infinity(), 1, 1, false},
         "density of Normal (Z); the statistic is beyond the range of a double, no tail is left"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DescribeDistribution(c.question).pictureDescription, c.description);
    }
}

}  // namespace
