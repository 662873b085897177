// Fuzz target for the decimal arithmetic: the input holds two operands as typed text, split at the
// first newline or NUL. Every operation runs on them, every result must be in the normal form,
// and these identities must hold exactly (any violation aborts):
//
//   Compare(a, a) == 0, sign Compare(a, b) == -sign Compare(b, a) == sign of a - b
//   (a + b) - b == a, (a - b) + b == a, a - b == -(b - a), a + -a == 0, --a == a
//   a * b == b * a, a * 1 == a
//   for b != 0, with q = Divide(a, b) and S its scale (the number of decimals it is truncated at):
//     q is the truncated quotient: |q * b| <= |a| < (|q| + 10^-S) * |b|, with the sign of a * b
//     Trunc(q) * b + Modulo(a, b) == a  (the remainder drops the quotient's fraction; the plain
//     q * b + Modulo(a, b) == a does not hold), and when S >= 0 |Modulo(a, b)| < |b| with the
//     sign of a (a negative S leaves the quotient a multiple of 10^-S, and the remainder can
//     then exceed b)
//   for b == 0: Divide(a, b) == 0 and Modulo(a, b) == a
//   Floor(a) <= a <= Ceil(a), all three of Floor, Ceil and Trunc integers, Ceil - Floor is 0 for
//   an integer and 1 otherwise, Trunc(a) + Frac(a) == a, |Frac(a)| < 1
//   Round(a, k) has at most k decimals and lies within half a unit of its last place of a, a half
//   exactly going away from zero
//   FromZoned(ToZoned(x)) == x for a number x that fits the field, and a field holds the digits of
//   Round(a, k) (its lowest n of them)
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decimal/decimal.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

const Decimal& Checked(const Decimal& d) {
    Check(d.lDec >= 0 && d.lDec <= d.lTotal && d.lTotal <= d.lAlloc);
    Check((d.pDigits == nullptr) == (d.lAlloc == 0));
    Check(d.lDec == 0 || d.pDigits[0] != '0');
    Check(d.lTotal == d.lDec || d.pDigits[d.lTotal - 1] != '0');
    Check(d.lTotal != 0 || d.lSign == 1);
    Check(d.lSign == 1 || d.lSign == -1);
    for (std::int32_t i = 0; i < d.lTotal; ++i) {
        Check(d.pDigits[i] >= '0' && d.pDigits[i] <= '9');
    }
    return d;
}

int Sign(int value) {
    return (value > 0) - (value < 0);
}

bool Equal(const Decimal& a, const Decimal& b) {
    return Compare(Checked(a), Checked(b)) == 0;
}

// Ten to the power e, for any e the operands can lead to.
Decimal PowerOfTen(std::int32_t e) {
    Decimal power;
    power.Reserve(e >= 0 ? e + 1 : -e);
    if (e >= 0) {
        power.SetDigit(e, '1');
        power.lTotal = e + 1;
    } else {
        power.SetDigit(0, '1');
        power.lTotal = -e;
        power.lDec = -e;
    }
    return power;
}

// The number of decimals Divide truncates its quotient at.
std::int32_t DivisionScale(const Decimal& a, const Decimal& b) {
    std::int32_t zeros = 0;
    while (zeros < b.lTotal && b.pDigits[b.lTotal - 1 - zeros] == '0') {
        ++zeros;
    }
    const std::int32_t s = b.lTotal - zeros;
    const std::int32_t n = std::max(std::max(0, a.lTotal - b.lTotal) + 11, a.lTotal);
    return n + s - a.lTotal + a.lDec - b.lDec;
}

void Ignore(std::int32_t, std::int32_t, const char*) {}

void CheckOne(const Decimal& a) {
    const Decimal zero;
    const Decimal one("1");
    Check(Equal(Negate(Negate(a)), a));
    Check(Equal(Add(a, Negate(a)), zero));
    const Decimal magnitude = Abs(a);
    Check(Compare(magnitude, zero) >= 0 && (Equal(magnitude, a) || Equal(magnitude, Negate(a))));
    Check(Equal(Multiply(a, one), a));

    const Decimal floor = Floor(a);
    const Decimal ceil = Ceil(a);
    const Decimal trunc = Trunc(a);
    const Decimal frac = Frac(a);
    Check(Compare(Checked(floor), a) <= 0 && Compare(a, Checked(ceil)) <= 0);
    Check(floor.lDec == 0 && ceil.lDec == 0 && Checked(trunc).lDec == 0);
    Check(Equal(Subtract(ceil, floor), a.lDec == 0 ? zero : one));
    Check(Equal(Add(trunc, frac), a));
    Check(Compare(Abs(frac), one) < 0);

    for (std::int32_t k = 0; k <= 3; ++k) {
        const Decimal rounded = Round(a, k);
        Check(Checked(rounded).lDec <= k);
        const Decimal half = Multiply(Decimal("5"), PowerOfTen(-k - 1));
        const int off = Compare(Abs(Subtract(rounded, a)), half);
        Check(off <= 0);
        Check(off < 0 || Compare(Abs(rounded), Abs(a)) > 0);

        // A field of 30 bytes holds the rounded number whole when its digits at scale k fit.
        unsigned char field[30];
        ToZoned(field, 30, k, a);
        unsigned char again[30];
        ToZoned(again, 30, k, rounded);
        Check(std::memcmp(field, again, sizeof field) == 0 || (a.lSign < 0 && rounded.lTotal == 0));
        if (rounded.lTotal - rounded.lDec + k <= 30) {
            Check(Equal(Decimal::FromZoned(field, 30, k), rounded));
        }
    }
}

void CheckTwo(const Decimal& a, const Decimal& b) {
    const Decimal zero;
    const int order = Compare(a, b);
    Check(Sign(order) == -Sign(Compare(b, a)));
    Check(Sign(order) == Sign(Compare(Subtract(a, b), zero)));
    Check((a == b) == (order == 0) && (a < b) == (order < 0) && (a >= b) == (order >= 0));
    Check(Equal(Subtract(Add(a, b), b), a));
    Check(Equal(Add(Subtract(a, b), b), a));
    Check(Equal(Subtract(a, b), Negate(Subtract(b, a))));
    Check(Equal(Multiply(a, b), Multiply(b, a)));

    const Decimal quotient = Divide(a, b);
    const Decimal remainder = Modulo(a, b);
    if (b.lTotal == 0) {
        Check(Equal(quotient, zero) && Equal(remainder, a));
        return;
    }
    const std::int32_t scale = DivisionScale(a, b);
    Check(quotient.lDec <= std::max(scale, 0));
    Check(quotient.lTotal == 0 || quotient.lSign == a.lSign * b.lSign);
    Check(Compare(Abs(Multiply(quotient, b)), Abs(a)) <= 0);
    Check(Compare(Abs(a), Abs(Multiply(Add(Abs(quotient), PowerOfTen(-scale)), b))) < 0);
    Check(Equal(Add(Multiply(Trunc(quotient), b), remainder), a));
    if (scale >= 0) {
        Check(Compare(Abs(remainder), Abs(b)) < 0);
        Check(remainder.lTotal == 0 || remainder.lSign == a.lSign);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto previous = pevrold::decimal::SetDecimalErrorReporter(Ignore);
    (void)previous;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find_first_of(std::string("\n\0", 2));
    const std::string first = input.substr(0, split);
    const std::string second = split == std::string::npos ? "" : input.substr(split + 1);
    const Decimal a(first.c_str());  // each read up to a NUL
    const Decimal b(second.c_str());
    CheckOne(a);
    CheckOne(b);
    CheckTwo(a, b);
    CheckTwo(b, a);
    return 0;
}
