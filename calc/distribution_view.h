// What the distribution window shows for the calculator's question, with no window system: the
// range of the picture, the density, the tails the Type I error counts, the axes' ticks, and the
// texts (the exact p, the eight decimals, the critical values).
#pragma once

#include <string>
#include <vector>

#include "calc/calculator_model.h"

// The calculator's question: its state and the "two-tailed" mark as the main window reads it.
struct DistributionQuestion {
    short kind = KindNormal;
    double value = 0.0;
    short dofNumerator = 1;
    short dofDenominator = 1;
    bool twoTailed = false;  // counts only for the normal and Student's t
};

struct Interval {
    double from = 0.0;
    double to = 0.0;
};

struct DistributionView {
    std::string title;          // e.g. "Student's t with 11 degrees of freedom"
    bool outsideRange = false;  // a negative chi-square or F statistic: no tail, no p
    // The picture's range of the statistic and the density's scale (its top).
    Interval range;
    double densityTop = 1.0;
    // Where the statistic stands: inside the range, or beyond one end (then drawn at that end
    // with its value, pointing outwards).
    double statistic = 0.0;
    int statisticBeyond = 0;  // -1 beyond the left end, +1 beyond the right one, 0 inside
    // "x = 1.96", the value as the calculator read it; "x = 1e20 >" beyond the right end, "< x =
    // -1e20" beyond the left one.
    std::string statisticLabel;
    // A two-tailed statistic beyond one end has its mirror beyond the other, whose tail is counted
    // too: marked there ("< -x", "-x >"), else 0 and "".
    int mirrorBeyond = 0;
    std::string mirrorLabel;
    std::vector<Interval> shaded;  // the tails counted, within the range
    double criticalAt5 = 0.0;      // the critical values at alpha 0.05, as they are drawn
    bool criticalBothSides = false;
    std::vector<std::string> lines;  // the texts under the picture
    // The picture in words, for a screen reader: "density of Student's t with 3 degrees of
    // freedom, upper tail beyond 7.5 shaded".
    std::string pictureDescription;
};

DistributionView DescribeDistribution(const DistributionQuestion& question);

// The density of the question's distribution at x (0 outside its range).
double DensityOf(const DistributionQuestion& question, double x);

// The exact p as the window writes it: six significant digits, in scientific notation below
// 0.0001 ("1.24419e-15"), else as a decimal fraction ("0.0249979").
std::string ExactPText(double p);

// The shortest text that reads back as the same double ("1.96", "1e+300").
std::string ShortestText(double value);

// The statistic as a user writes it: the shortest digits that read back as the same double, as a
// decimal fraction from 0.0001 up to 1e16 ("100000", "-0.0001") and beyond that in scientific
// notation with a plain exponent ("1e-300", "2.5e20"). An infinite statistic, typed beyond a
// double's range, is named as such; NaN as "not a number".
std::string StatisticText(double value);

// Axis ticks: the multiples of a step within [from, to], with their labels.
struct Tick {
    double at = 0.0;
    std::string label;
};
// The smallest step of 1, 2 or 5 times a power of ten that is at least minimumStep.
double NiceStep(double minimumStep);
std::vector<Tick> TicksEvery(Interval range, double step);
