// The calculator's state and the text shown beside "Type I Error".
//
// No window-system dependency: the main window reads the state and the "two-tailed" mark and
// writes the text this computes into its result field.
#pragma once

#include <cstddef>
#include <string>

// The selected distribution, with the radio button that selects it.
enum DistributionKind : short {
    KindNormal = 1,     // 3002 "Normal (Z)"
    KindStudentT = 2,   // 3003 "Student's t"
    KindChiSquare = 3,  // 3005 "Chi Square"
    KindFisherF = 4,    // 3006 "Fisher's F"
};

// What each distribution asks of the window and of the computation: the degrees of freedom it
// uses (the fields and spin buttons enabled for it), whether "two-tailed" counts, and whether a
// negative statistic is an error.
struct DistributionRules {
    bool usesNumerator;
    bool usesDenominator;
    bool twoTailable;
    bool negativeIsError;
};

// The rules of a kind. A kind outside 1 to 4 uses no degree of freedom, is two-tailable below
// 3 and has no negative statistic above 2, as the comparisons of the kind always said.
DistributionRules RulesOf(short kind);

// The result text is at most this long: the field's width.
inline constexpr std::size_t kResultTextLength = 11;

// One program-wide record, set to these values before the main window loads. Degrees of freedom
// always lie in 1..999: the main window accepts no other value.
struct CalculatorState {
    short sKind = KindNormal;
    double dValue = 0.0;        // the test statistic typed into the value field
    short sDofNumerator = 1;    // the only degree of freedom of t and chi-square
    short sDofDenominator = 1;  // used by Fisher's F only
};

// The error text: shown for a negative chi-square or F statistic.
inline constexpr const char kTypeIErrorText[] = " *ERROR* ";

// The probability of a Type I error as printf("%10.8f") text, at most 11 characters: the upper
// tail P(X > value) for a non-negative statistic, the lower tail for a negative one, doubled when
// twoTailed is set for the normal and Student's t (ignored for the others). A negative statistic
// for chi-square or F gives " *ERROR* ", and so does a statistic that is not a number or a degree
// of freedom the selected distribution uses that is below 1. Pure: the same inputs give the same
// text.
std::string ComputeTypeIError(short kind, double value, short dofNumerator, short dofDenominator,
                              bool twoTailed);
