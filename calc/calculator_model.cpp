#include "calc/calculator_model.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "stats/distributions.h"

namespace {

// Degrees of freedom reach the engine as the 16-bit values widened to 32 bits.
uint32_t Widen(short dof) {
    return static_cast<uint32_t>(static_cast<int32_t>(dof));
}

// Below 1 a degree of freedom has no distribution; the engine would answer -1 for 0, and a
// negative 16-bit value would widen to four thousand million.
bool UsesInvalidDof(const DistributionRules& rules, short dofNumerator, short dofDenominator) {
    return (rules.usesNumerator && dofNumerator < 1) ||
           (rules.usesDenominator && dofDenominator < 1);
}

double LowerTail(short kind, double value, short dofNumerator, short dofDenominator) {
    switch (kind) {
        case KindNormal:
            return NormalCdf(value);
        case KindStudentT:
            return StudentCdf(value, Widen(dofNumerator));
        case KindChiSquare:
            return ChiSquareCdf(value, Widen(dofNumerator));
        case KindFisherF:
            return FisherCdf(value, Widen(dofNumerator), Widen(dofDenominator));
        default:
            return 0.0;
    }
}

}  // namespace

DistributionRules RulesOf(short kind) {
    //                      numerator denominator two-tailed negative is an error
    static constexpr DistributionRules kRules[] = {
        /* Normal (Z)  */ {false, false, true, false},
        /* Student's t */ {true, false, true, false},
        /* Chi Square  */ {true, false, false, true},
        /* Fisher's F  */ {true, true, false, true},
    };
    if (kind >= KindNormal && kind <= KindFisherF) {
        return kRules[kind - KindNormal];
    }
    return DistributionRules{false, false, kind<KindChiSquare, kind> KindStudentT};
}

std::string ComputeTypeIError(short kind, double value, short dofNumerator, short dofDenominator,
                              bool twoTailed) {
    const DistributionRules rules = RulesOf(kind);
    if (value < 0.0 && rules.negativeIsError) {
        return kTypeIErrorText;
    }
    if (std::isnan(value) || UsesInvalidDof(rules, dofNumerator, dofDenominator)) {
        return kTypeIErrorText;
    }
    double p = LowerTail(kind, value, dofNumerator, dofDenominator);
    if (value >= 0.0) {
        p = 1.0 - p;
    }
    if (rules.twoTailable && twoTailed) {
        p = 2.0 * p;
    }
    // p lies in [0, 2], so the text is ten characters; the cut keeps the field's width whatever
    // p might be.
    char text[64];
    std::snprintf(text, sizeof text, "%10.8f", p);
    return std::string(text).substr(0, kResultTextLength);
}
