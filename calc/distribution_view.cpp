/*
 * Turns a statistic, its distribution and its degrees of freedom into the data and texts that a
 * density picture needs, without drawing anything. DescribeDistribution leads: BodyOf sets a range
 * from critical values, the range is widened for the statistic, and only then are the density's
 * top and the shaded tails worked out, since both depend on the final range. NiceStep and
 * TicksEvery stand apart and serve the axes. Nothing is kept between calls.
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

// A kind that is none of the three named ones counts as normal; Title and BodyOf fall back the
// same way, so texts and numbers agree.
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

// Raises anything below 1 to 1 before the cast; a short of -3 cast directly would become
// 4294967293.
uint32_t Dof(short dof) {
    return static_cast<uint32_t>(std::max<short>(dof, 1));
}

double Critical(const DistributionQuestion& q, double alpha, bool twoTailed) {
    return CriticalValue(DistributionOf(q.kind), alpha, Dof(q.dofNumerator), Dof(q.dofDenominator),
                         twoTailed);
}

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
        // Must stay the same fallback as in DistributionOf.
        default:
            return "Normal (Z)";
    }
}

// A critical value as a column of the table: four decimals, or scientific notation when large.
std::string CriticalText(double value) {
    if (std::isnan(value)) {
        return "-";
    }
    // Below 1e6 the fixed form takes at most 12 characters, as does the scientific one, so either
    // fits a 16-wide column with a gap.
    return std::fabs(value) < 1e6 ? Printf("%.4f", value) : Printf("%.4e", value);
}

// Text already as wide as the column comes back unchanged, with no blank added.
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
    // Alpha is the area above the critical value, so 0.0005 gives the upper end, 0.9995 the lower
    // one, and 0.25 the third quartile.
    const double upper = Critical(q, 0.0005, false);
    const double lower = symmetric ? -upper : Critical(q, 0.9995, false);
    const double q3 = Critical(q, 0.25, false);
    const double q1 = Critical(q, 0.75, false);
    const double median = Critical(q, 0.5, false);
    // Five interquartile ranges on each side of the median make the ten. For Student's t with one
    // degree of freedom the quartiles are -1 and 1, so the body ends at 10 instead of about 637.
    const double spread = 5.0 * (q3 - q1);
    Interval body{std::max(lower, median - spread), std::min(upper, median + spread)};
    if (symmetric) {
        // At least 4 on each side: the normal's 0.05 % point is about 3.29, so its body is -4 to
        // 4.
        const double half = std::max(body.to, 4.0);
        return Interval{-half, half};
    }
    // Near means that the gap before the body is less than a quarter of the body's width.
    if (body.from < 0.25 * (body.to - body.from)) {
        body.from = 0.0;
    }
    return body;
}

}  // namespace

double DensityOf(const DistributionQuestion& q, double x) {
    const double d = pevrold::stats::Density(DistributionOf(q.kind), x, Dof(q.dofNumerator),
                                             Dof(q.dofDenominator));
    // Only NaN becomes 0; an infinite density passes through, so callers must allow for it.
    return std::isnan(d) ? 0.0 : d;
}

std::string ShortestText(double value) {
    char text[64];
    // Without a precision, to_chars writes the shortest form that round-trips. It adds no
    // terminator, so the string is built up to result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string ExactPText(double p) {
    if (std::isnan(p)) {
        return "-";
    }
    // Zero is kept out of the scientific form so that it reads "0", not "0.00e+00".
    if (p != 0.0 && p < 1e-4) {
        return Printf("%.2e", p);
    }
    return Printf("%.3g", p);
}

double NiceStep(double minimumStep) {
    // The negated comparison also catches NaN. Zero, negative and infinite steps have no usable
    // logarithm, so they too get 1.
    if (!(minimumStep > 0.0) || !std::isfinite(minimumStep)) {
        return 1.0;
    }
    double power = std::pow(10.0, std::floor(std::log10(minimumStep)));
    for (;;) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            // The small tolerance keeps a rounding error in the power from skipping a step that
            // fits. For 7, the candidates 1, 2 and 5 fail, the power becomes 10, and 10 is
            // returned.
            if (factor * power >= minimumStep * (1.0 - 1e-12)) {
                return factor * power;
            }
        }
        power *= 10.0;
    }
}

std::vector<Tick> TicksEvery(Interval range, double step) {
    std::vector<Tick> ticks;
    // Written so that NaN in the step or the ends also gives no ticks; the last test caps the
    // count at about a thousand.
    if (!(step > 0.0) || !(range.to >= range.from) || (range.to - range.from) / step > 1000) {
        return ticks;
    }
    // As many decimals as the step has: 0.1 steps read "0.3", not 0.30000000000000004.
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    // Each tick is k times the step, so errors don't add up as they would by repeated addition.
    // The slack of 1e-9 steps keeps a multiple lying on either end. From -0.35 by 0.1, k starts at
    // -3.
    for (double k = std::ceil(range.from / step - 1e-9); k * step <= range.to + step * 1e-9;
         k += 1.0) {
        double at = k * step;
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
    const Distribution distribution = DistributionOf(q.kind);
    const DistributionRules rules = RulesOf(q.kind);
    const bool twoTailed = q.twoTailed && rules.twoTailable;
    view.title = Title(q);
    view.statistic = q.value;
    view.statisticLabel = "x = " + ShortestText(q.value);
    view.outsideRange = rules.negativeIsError && q.value < 0.0;

    // The range: the body, widened to hold the statistic when it is not far beyond it.
    const Interval body = BodyOf(q);
    view.range = body;
    const double width = body.to - body.from;
    // The limits are measured from the body, not from the range already widened, so the statistic
    // and its mirror are judged alike. With a body of -4 to 4, a statistic of 6 moves the right
    // end to 6.4, while one above 20 leaves it.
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
    // The negated comparisons make a NaN statistic count as beyond the right end.
    view.statisticBeyond = !(q.value <= view.range.to) ? 1 : !(q.value >= view.range.from) ? -1 : 0;

    // The density's top: its largest value on the range, leaving out where it grows without
    // bound (chi-square and F with one or two degrees of freedom, at 0).
    double top = 0.0;
    constexpr int kSamples = 400;
    for (int i = 0; i <= kSamples; ++i) {
        const double x =
            view.range.from + (view.range.to - view.range.from) * i / static_cast<double>(kSamples);
        // For chi-square and F the first 3 % of the body is skipped whatever the degrees of
        // freedom: with a body from 0 to 20, samples up to 0.6 don't count.
        if (!rules.negativeIsError || x > body.from + 0.03 * width) {
            const double d = DensityOf(q, x);
            if (std::isfinite(d)) {
                top = std::max(top, d);
            }
        }
    }
    // A tenth of headroom above the curve; the fallback of 1 keeps the scale positive for whoever
    // divides by it.
    view.densityTop = top > 0.0 ? top * 1.1 : 1.0;

    // The tails counted: beyond the statistic, on its side, and its mirror when two-tailed.
    if (!view.outsideRange && !std::isnan(q.value)) {
        const double x = q.value;
        const auto clampToRange = [&](double v) {
            // A statistic beyond the range is clamped to its end, which leaves an empty interval
            // for erase_if to remove.
            return std::clamp(v, view.range.from, view.range.to);
        };
        if (twoTailed) {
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
    view.criticalBothSides = twoTailed;
    view.criticalAt5 = Critical(q, 0.05, twoTailed);

    // The texts.
    view.lines.push_back(view.title);
    view.lines.push_back("Statistic as read: " + ShortestText(q.value));
    const std::string eight =
        ComputeTypeIError(q.kind, q.value, q.dofNumerator, q.dofDenominator, q.twoTailed);
    if (view.outsideRange) {
        view.lines.push_back("The statistic is outside the range of the distribution:");
        view.lines.push_back("no Type I error (the calculator shows \"" + eight + "\").");
    } else {
        const double p = pevrold::stats::ExactTypeIError(distribution, q.value, Dof(q.dofNumerator),
                                                         Dof(q.dofDenominator), twoTailed);
        // The same test on the sign as for the shading, so the wording names the tail that is
        // shaded; zero counts as upper.
        const char* tail = twoTailed ? "both tails" : q.value < 0.0 ? "lower tail" : "upper tail";
        view.lines.push_back("Exact p (" + std::string(tail) + "): p = " + ExactPText(p));
        view.lines.push_back("Type I Error, eight decimals: " + eight);
    }
    // Both branches above add two lines, so the table's heading is at index 5 whether or not there
    // is a p.
    view.lines.push_back("");
    const bool twoColumns = rules.twoTailable;
    constexpr std::size_t kColumn = 16;
    view.lines.push_back(PadTo("Critical value", kColumn) +
                         (twoColumns ? PadTo("one-tailed", kColumn) + "two-tailed" : "upper tail"));
    // Kept as text so that the row shows "0.10" as written, and converted only for the
    // calculation.
    for (const char* alpha : {"0.10", "0.05", "0.01", "0.001"}) {
        const double a = std::strtod(alpha, nullptr);
        std::string line = PadTo(std::string("alpha = ") + alpha, kColumn) +
                           PadTo(CriticalText(Critical(q, a, false)), kColumn);
        if (twoColumns) {
            line += CriticalText(Critical(q, a, true));
        }
        // With a single column, the padding after the value would be left at the line's end.
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        view.lines.push_back(line);
    }
    return view;
}
