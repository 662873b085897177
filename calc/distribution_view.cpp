/*
 * Turns one question about a test statistic into a finished DistributionView: plot range, density
 * scale, tail intervals, labels, text lines and a spoken description. DescribeDistribution drives
 * it, passing a single view through helpers that each fill some fields and read fields set
 * earlier, so their order matters. The out-of-range flag comes first, then the range, and shading,
 * labels and description build on both. Probabilities, densities and critical values come from the
 * stats library; the code here picks the arguments and words the results. The number and tick
 * formatters at the end depend on no view.
 */
#include "calc/distribution_view.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "stats/exact_tails.h"

namespace {

using pevrold::stats::CriticalValue;
using pevrold::stats::Distribution;

// Any kind not listed is treated as the normal distribution; Title has the same fallback, so the
// name and the numbers agree.
Distribution DistributionOf(short kind) {
    switch (kind) {
        case KindStudentT:
            return Distribution::StudentT;
        case KindChiSquare:
            return Distribution::ChiSquare;
        case KindFisherF:
            return Distribution::FisherF;
        default:
            return Distribution::Normal;
    }
}

// Raises zero and negative counts to 1 before the conversion to unsigned, where -1 would otherwise
// become 4294967295.
uint32_t Dof(short dof) {
    return static_cast<uint32_t>(std::max<short>(dof, 1));
}

// When one-tailed, alpha is the area to the right of the result, so a large alpha gives a point on
// the left: BodyOf asks for 0.75 to get the lower quartile.
double Critical(const DistributionQuestion& q, double alpha, bool twoTailed) {
    return CriticalValue(DistributionOf(q.kind), alpha, Dof(q.dofNumerator), Dof(q.dofDenominator),
                         twoTailed);
}

// The format must consume exactly one double. Text over 63 characters would be cut off, not
// overflow the buffer.
std::string Printf(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Title(const DistributionQuestion& q) {
    const auto dof = [](short n) {
        return std::to_string(n) + (n == 1 ? " degree of freedom" : " degrees of freedom");
    };
    switch (q.kind) {
        case KindStudentT:
            return "Student's t with " + dof(q.dofNumerator);
        case KindChiSquare:
            return "Chi Square with " + dof(q.dofNumerator);
        case KindFisherF:
            return "Fisher's F with " + std::to_string(q.dofNumerator) + " and " +
                   std::to_string(q.dofDenominator) + " degrees of freedom";
        default:
            return "Normal (Z)";
    }
}

// A critical value as a column of the table: four decimals, or scientific notation when large.
std::string CriticalText(double value) {
    if (std::isnan(value)) {
        return "-";
    }
    return std::fabs(value) < 1e6 ? Printf("%.4f", value) : Printf("%.4e", value);
}

std::string PadTo(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

// The body of the distribution: from its 0.05 % to its 99.95 % point, but no wider than ten
// times its interquartile range (heavy tails, as Student's t with one degree of freedom, would
// leave the body a spike), and for chi-square and F from 0 when that is near.
Interval BodyOf(const DistributionQuestion& q) {
    const bool symmetric = q.kind != KindChiSquare && q.kind != KindFisherF;
    const double upper = Critical(q, 0.0005, false);
    // Symmetry about 0 gives the lower point by negation, without a second lookup.
    const double lower = symmetric ? -upper : Critical(q, 0.9995, false);
    const double q3 = Critical(q, 0.25, false);
    const double q1 = Critical(q, 0.75, false);
    const double median = Critical(q, 0.5, false);
    // Five interquartile ranges on each side of the median make the ten allowed. Student's t with
    // one degree of freedom has quartiles -1 and 1, so its body ends at 10 instead of at its 0.05
    // % point near 637.
    const double spread = 5.0 * (q3 - q1);
    Interval body{std::max(lower, median - spread), std::min(upper, median + spread)};
    if (symmetric) {
        // Symmetric bodies span at least -4 to 4: the normal's 0.05 % point is about 3.29, so its
        // half width becomes 4.
        const double half = std::max(body.to, 4.0);
        return Interval{-half, half};
    }
    // Near means the gap below the body is under a quarter of its width. Chi-square with 999
    // degrees of freedom starts above 800, far more than that, and keeps its own start.
    if (body.from < 0.25 * (body.to - body.from)) {
        body.from = 0.0;
    }
    return body;
}

// Which end of the range a statistic lies beyond: -1 the left, +1 the right (NaN too), 0 none.
int BeyondEnd(double x, Interval range) {
    // The comparisons are negated so that NaN, which fails both, takes the first branch and gives
    // 1.
    return !(x <= range.to) ? 1 : !(x >= range.from) ? -1 : 0;
}

// The range: the body, widened to hold the statistic (and its mirror when two-tailed) when it is
// not far beyond it; and where the statistic stands in it.
void PlaceInRange(const DistributionQuestion& q, Interval body, bool twoTailed,
                  DistributionView& view) {
    view.range = body;
    const double width = body.to - body.from;
    // The reach is measured from the fixed body, not the growing range, so widening for the
    // statistic can't extend the limit for its mirror. With a body of -4 to 4 the width is 8: a
    // statistic of 10 moves the end to 10.4, while 25 exceeds the limit of 20 and leaves the range
    // alone.
    auto widen = [&](double x) {
        if (x > view.range.to && x <= body.to + 2.0 * width) {
            view.range.to = x + 0.05 * width;
        } else if (x < view.range.from && x >= body.from - 2.0 * width) {
            view.range.from = x - 0.05 * width;
        }
    };
    if (std::isfinite(q.value) && !view.outsideRange) {
        widen(q.value);
        if (twoTailed) {
            widen(-q.value);
        }
    }
    // Must follow the widening, or a statistic just taken into the range would still count as
    // beyond it.
    view.statisticBeyond = BeyondEnd(q.value, view.range);
    // NaN is left out because its negation is NaN too and would be marked as a mirror at the right
    // end.
    if (twoTailed && view.statisticBeyond != 0 && !std::isnan(q.value)) {
        view.mirrorBeyond = BeyondEnd(-q.value, view.range);
    }
}

// The density's top: its largest value on the range, leaving out where it grows without bound
// (chi-square and F with one or two degrees of freedom, at 0).
double DensityTop(const DistributionQuestion& q, Interval range, Interval body) {
    const bool boundedBelow = RulesOf(q.kind).negativeIsError;
    double top = 0.0;
    constexpr int kSamples = 400;
    for (int i = 0; i <= kSamples; ++i) {
        const double x = range.from + (range.to - range.from) * i / static_cast<double>(kSamples);
        // The cut is 3 % of the body's width, not of the range's, so widening the range for a
        // distant statistic doesn't move it.
        if (!boundedBelow || x > body.from + 0.03 * (body.to - body.from)) {
            const double d = DensityOf(q, x);
            if (std::isfinite(d)) {
                top = std::max(top, d);
            }
        }
    }
    // Leaves a tenth of headroom above the curve. The fallback of 1 keeps the scale positive when
    // no sample gave a usable density.
    return top > 0.0 ? top * 1.1 : 1.0;
}

// The tails counted: beyond the statistic, on its side, and its mirror when two-tailed.
void ShadeTails(const DistributionQuestion& q, bool twoTailed, DistributionView& view) {
    if (view.outsideRange || std::isnan(q.value)) {
        return;
    }
    const double x = q.value;
    // A statistic beyond an end is clamped onto that end, which makes its tail an interval of zero
    // width; the erase at the bottom then drops it.
    const auto clampToRange = [&](double v) {
        return std::clamp(v, view.range.from, view.range.to);
    };
    if (twoTailed) {
        // The absolute value puts the left tail first whatever the sign: -1.5 and 1.5 shade the
        // same two intervals. At 0 the two meet and cover the whole range.
        const double a = std::fabs(x);
        view.shaded.push_back(Interval{view.range.from, clampToRange(-a)});
        view.shaded.push_back(Interval{clampToRange(a), view.range.to});
    } else if (x < 0.0) {
        view.shaded.push_back(Interval{view.range.from, clampToRange(x)});
    } else {
        view.shaded.push_back(Interval{clampToRange(x), view.range.to});
    }
    std::erase_if(view.shaded, [](const Interval& i) { return !(i.to > i.from); });
}

// The statistic's label, pointing out of the picture when it lies beyond an end; an infinite one
// says which bound of a double it passed.
void MarkStatistic(const DistributionQuestion& q, bool twoTailed, DistributionView& view) {
    const double x = q.value;
    if (std::isinf(x)) {
        view.statisticLabel = x > 0.0 ? "x > 1.79769e308" : "x < -1.79769e308";
    } else {
        view.statisticLabel = "x = " + StatisticText(x);
        // Tested before the arrows, because a negative chi-square or F statistic also has
        // statisticBeyond at -1 and would otherwise be given a "<".
        if (view.outsideRange) {
            view.statisticLabel += ": outside the distribution's range";
        } else if (view.statisticBeyond > 0 && !std::isnan(x)) {
            view.statisticLabel += " >";
        } else if (view.statisticBeyond < 0) {
            view.statisticLabel = "< " + view.statisticLabel;
        }
    }
    if (twoTailed && view.mirrorBeyond != 0) {
        view.mirrorLabel = view.mirrorBeyond < 0 ? "< -x" : "-x >";
    }
}

// Where the calculator's eight decimals are only as close as its series: the normal and
// chi-square with odd degrees of freedom stop at 5e-09 a tail.
std::string SeriesBound(const DistributionQuestion& q, bool twoTailed) {
    if (q.kind == KindNormal) {
        return twoTailed ? "  (its series stops within 5e-09 of each tail, 1e-08 in all)"
                         : "  (its series stops within 5e-09 of the tail)";
    }
    // Compared with 0 and not 1, since the remainder of a negative odd number is -1 in C++.
    if (q.kind == KindChiSquare && q.dofNumerator % 2 != 0) {
        return "  (its series stops within 5e-09 of the tail)";
    }
    return {};
}

// The position of later lines varies: the series note, when present, pushes the blank line and the
// table down by one.
void WriteLines(const DistributionQuestion& q, bool twoTailed, DistributionView& view) {
    view.lines.push_back(view.title);
    view.lines.push_back("Statistic as read: " + StatisticText(q.value));
    // This call gets the question as entered, with its own two-tailed mark and unadjusted degrees
    // of freedom; the exact p below uses the effective mark and counts of at least 1.
    const std::string eight =
        ComputeTypeIError(q.kind, q.value, q.dofNumerator, q.dofDenominator, q.twoTailed);
    if (view.outsideRange) {
        view.lines.push_back("The statistic is outside the range of the distribution:");
        view.lines.push_back("no Type I error (the calculator shows \"" + eight + "\").");
    } else {
        const double p = pevrold::stats::ExactTypeIError(
            DistributionOf(q.kind), q.value, Dof(q.dofNumerator), Dof(q.dofDenominator), twoTailed);
        const char* tail = twoTailed ? "both tails" : q.value < 0.0 ? "lower tail" : "upper tail";
        view.lines.push_back("Exact p (" + std::string(tail) + "): p = " + ExactPText(p));
        view.lines.push_back("Type I Error, eight decimals: " + eight);
        if (const std::string bound = SeriesBound(q, twoTailed); !bound.empty()) {
            view.lines.push_back(bound);
        }
    }
    view.lines.push_back("");
    const bool twoColumns = RulesOf(q.kind).twoTailable;
    constexpr std::size_t kColumn = 16;
    view.lines.push_back(PadTo("Critical value", kColumn) +
                         (twoColumns ? PadTo("one-tailed", kColumn) + "two-tailed" : "upper tail"));
    // The levels are kept as text so that the label shows "0.10" with its trailing zero, and the
    // number is read from the same entry.
    for (const char* alpha : {"0.10", "0.05", "0.01", "0.001"}) {
        const double a = std::strtod(alpha, nullptr);
        std::string line = PadTo(std::string("alpha = ") + alpha, kColumn) +
                           PadTo(CriticalText(Critical(q, a, false)), kColumn);
        if (twoColumns) {
            line += CriticalText(Critical(q, a, true));
        }
        // With a single column the padding after its value would be left at the end of the line.
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        view.lines.push_back(line);
    }
}

// The tails shaded, in words: which, beyond what, and whether they lie off the picture.
std::string DescribeTails(const DistributionQuestion& q, bool twoTailed,
                          const DistributionView& view) {
    const double x = q.value;
    // The order of these tests matters: a chi-square statistic of minus infinity is reported as
    // outside the range, not as beyond a double.
    if (view.outsideRange) {
        return "; the statistic " + StatisticText(x) + " is outside its range";
    }
    if (std::isnan(x)) {
        return "";
    }
    if (std::isinf(x)) {
        return "; the statistic is beyond the range of a double, no tail is left";
    }
    // One flag serves both tails, because a two-tailed range is symmetric and the mirror is off
    // the picture whenever the statistic is.
    const bool off = view.statisticBeyond != 0;
    if (twoTailed && x == 0.0) {
        return ", all of it shaded, both tails beyond 0";
    }
    if (twoTailed) {
        const std::string a = StatisticText(std::fabs(x));
        return ", both tails beyond -" + a + " and " + a +
               (off ? " counted, off both ends of the picture" : " shaded");
    }
    if (x < 0.0) {
        return ", lower tail below " + StatisticText(x) +
               (off ? " counted, left of the picture" : " shaded");
    }
    return ", upper tail beyond " + StatisticText(x) +
           (off ? " counted, right of the picture" : " shaded");
}

std::string DescribePicture(const DistributionQuestion& q, bool twoTailed,
                            const DistributionView& view) {
    return "density of " + view.title + DescribeTails(q, twoTailed, view);
}

}  // namespace

double DensityOf(const DistributionQuestion& q, double x) {
    const double d = pevrold::stats::Density(DistributionOf(q.kind), x, Dof(q.dofNumerator),
                                             Dof(q.dofDenominator));
    // Only NaN is replaced. An infinite density passes through, and DensityTop skips it with its
    // own check.
    return std::isnan(d) ? 0.0 : d;
}

std::string ShortestText(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating zero, so the returned pointer marks where the text ends.
    return std::string(text, result.ptr);
}

std::string StatisticText(double value) {
    if (std::isnan(value)) {
        return "not a number";
    }
    if (std::isinf(value)) {
        return value > 0.0 ? "over 1.79769e308, beyond the range of a double"
                           : "under -1.79769e308, beyond the range of a double";
    }
    char text[64];
    // Written in scientific form first just to learn the decimal exponent, which decides the final
    // form.
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
    char* e = std::find(text, end, 'e');
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so a plus is stepped over: "1e+16" gives 16
    // and "1e-05" gives -5.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    if (value == 0.0 || (exponent >= -4 && exponent < 16)) {
        end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
        return std::string(text, end);
    }
    // "1e-300", "2.5e20": the exponent as typed, without a plus sign or leading zeros.
    return std::string(text, e) + "e" + std::to_string(exponent);
}

std::string ExactPText(double p) {
    if (std::isnan(p)) {
        return "-";
    }
    // %g writes scientific notation exactly below 0.0001 (p never reaches a million).
    return Printf("%.6g", p);
}

double NiceStep(double minimumStep) {
    // The negated test also catches NaN. Zero must stop here, as its logarithm is minus infinity.
    if (!(minimumStep > 0.0) || !std::isfinite(minimumStep)) {
        return 1.0;
    }
    // For 0.013 the power is 0.01: factor 1 is too small and 2 gives 0.02. For 7 the factors 1, 2
    // and 5 all fail, so the power rises to 10 and the answer is 10.
    double power = std::pow(10.0, std::floor(std::log10(minimumStep)));
    for (;;) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            // The small tolerance keeps a rounding error in the power from pushing an exact 0.5 up
            // to 1.
            if (factor * power >= minimumStep * (1.0 - 1e-12)) {
                return factor * power;
            }
        }
        power *= 10.0;
    }
}

// Label decimals come from the step's power of ten, which suits the one-digit steps of NiceStep:
// 0.02 gets two. A step of 0.25 would get only one.
std::vector<Tick> TicksEvery(Interval range, double step) {
    std::vector<Tick> ticks;
    // Bad steps, reversed or NaN bounds and spans of over 1000 steps give an empty list, which
    // also bounds the loop.
    if (!(step > 0.0) || !(range.to >= range.from) || (range.to - range.from) / step > 1000) {
        return ticks;
    }
    // As many decimals as the step has: 0.1 steps read "0.3", not 0.30000000000000004.
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    // Each tick is a whole multiple of the step, so errors don't add up as they would in a running
    // sum. From -0.35 by 0.1, k starts at -3. The tolerance of a billionth of a step keeps ticks
    // that fall on an end.
    for (double k = std::ceil(range.from / step - 1e-9); k * step <= range.to + step * 1e-9;
         k += 1.0) {
        double at = k * step;
        // A range starting less than one step below 0 makes ceil return negative zero, which would
        // print with a minus sign.
        if (std::fabs(at) < step * 1e-9) {
            at = 0.0;  // never "-0"
        }
        char label[64];
        std::snprintf(label, sizeof label, "%.*f", decimals, at);
        ticks.push_back(Tick{at, label});
    }
    return ticks;
}

DistributionView DescribeDistribution(const DistributionQuestion& q) {
    DistributionView view;
    const DistributionRules rules = RulesOf(q.kind);
    // The mark counts only where the distribution allows two tails; the helpers take this value
    // rather than q.twoTailed.
    const bool twoTailed = q.twoTailed && rules.twoTailable;
    view.title = Title(q);
    view.statistic = q.value;
    // Set before PlaceInRange, which doesn't widen the range for such a statistic. NaN compares
    // false and isn't flagged.
    view.outsideRange = rules.negativeIsError && q.value < 0.0;
    const Interval body = BodyOf(q);
    PlaceInRange(q, body, twoTailed, view);
    view.densityTop = DensityTop(q, view.range, body);
    ShadeTails(q, twoTailed, view);
    view.criticalBothSides = twoTailed;
    view.criticalAt5 = Critical(q, 0.05, twoTailed);
    // Needs statisticBeyond and mirrorBeyond, so it has to run after PlaceInRange.
    MarkStatistic(q, twoTailed, view);
    WriteLines(q, twoTailed, view);
    view.pictureDescription = DescribePicture(q, twoTailed, view);
    return view;
}
