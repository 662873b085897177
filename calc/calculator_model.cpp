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
bool UsesInvalidDof(short kind, short dofNumerator, short dofDenominator) {
    switch (kind) {
        case KindStudentT:
        case KindChiSquare:
            return dofNumerator < 1;
        case KindFisherF:
            return dofNumerator < 1 || dofDenominator < 1;
        default:
            return false;
    }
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

std::string ComputeTypeIError(short kind, double value, short dofNumerator, short dofDenominator,
                              bool twoTailed) {
    if (value < 0.0 && kind > 2) {
        return kTypeIErrorText;
    }
    if (std::isnan(value) || UsesInvalidDof(kind, dofNumerator, dofDenominator)) {
        return kTypeIErrorText;
    }
    double p = LowerTail(kind, value, dofNumerator, dofDenominator);
    if (value >= 0.0) {
        p = 1.0 - p;
    }
    if (kind < 3 && twoTailed) {
        p = 2.0 * p;
    }
    // p lies in [0, 2], so the text is ten characters; the cut to eleven keeps the field's width
    // whatever p might be.
    char text[64];
    std::snprintf(text, sizeof text, "%10.8f", p);
    return std::string(text).substr(0, 11);
}
