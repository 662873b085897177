// Comparison, the four operations, the remainder, sign and integer-part operations, rounding and
// zoned decimal fields. Results and work numbers take their buffers from Reserve, so that lack of
// memory is reported once, where it happens, and an operation that meets it gives zero.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "decimal/decimal.h"

namespace {

constexpr std::int32_t kOutOfMemory = 1;
constexpr std::int32_t kDivideByZero = 2;

using pevrold::decimal::ReportDecimalError;

// Makes room for total digit positions in a fresh number; counts beyond 32 bits are lack of
// memory too.
bool MakeRoom(Decimal& number, std::int64_t total) {
    if (total > INT32_MAX) {
        ReportDecimalError(kOutOfMemory, 0, "Out of memory");
        return false;
    }
    return number.Reserve(static_cast<std::int32_t>(total));
}

int Value(char digit) {
    return digit - '0';
}

char DigitChar(int value) {
    return static_cast<char>('0' + value);
}

std::int32_t IntegerDigits(const Decimal& x) {
    return x.lTotal - x.lDec;
}

// The digit of x at place p of a layout with `decimals` fraction places (x has at most as many).
int AlignedDigit(const Decimal& x, std::int32_t decimals, std::int32_t p) {
    const std::int32_t index = p - (decimals - x.lDec);
    return index >= 0 && index < x.lTotal ? Value(x.pDigits[index]) : 0;
}

int CompareMagnitudes(const Decimal& a, const Decimal& b) noexcept {
    const std::int32_t integerA = IntegerDigits(a);
    const std::int32_t integerB = IntegerDigits(b);
    if (integerA != integerB) {
        return integerA < integerB ? -1 : 1;
    }
    // The same number of integer digits: pair the digits from the most significant down, over
    // the integer digits and as many fraction digits as the shorter fraction has.
    const std::int32_t pairs = integerA + std::min(a.lDec, b.lDec);
    for (std::int32_t k = 1; k <= pairs; ++k) {
        const char da = a.pDigits[a.lTotal - k];
        const char db = b.pDigits[b.lTotal - k];
        if (da != db) {
            return da < db ? -1 : 1;
        }
    }
    return a.lDec == b.lDec ? 0 : (a.lDec < b.lDec ? -1 : 1);
}

Decimal AddMagnitudes(const Decimal& a, const Decimal& b, std::int32_t sign) {
    const std::int32_t decimals = std::max(a.lDec, b.lDec);
    const std::int64_t places =
        static_cast<std::int64_t>(decimals) + std::max(IntegerDigits(a), IntegerDigits(b));
    Decimal sum;
    if (!MakeRoom(sum, places + 1)) {
        return Decimal();
    }
    int carry = 0;
    for (std::int32_t p = 0; p < places; ++p) {
        const int t = AlignedDigit(a, decimals, p) + AlignedDigit(b, decimals, p) + carry;
        carry = t >= 10 ? 1 : 0;
        sum.pDigits[p] = DigitChar(t - 10 * carry);
    }
    sum.pDigits[places] = DigitChar(carry);
    sum.lTotal = static_cast<std::int32_t>(places + 1);
    sum.lDec = decimals;
    sum.lSign = sign;
    sum.Normalize();
    return sum;
}

// |big| - |small|, with |big| >= |small|.
Decimal SubtractMagnitudes(const Decimal& big, const Decimal& small, std::int32_t sign) {
    const std::int32_t decimals = std::max(big.lDec, small.lDec);
    const std::int64_t places = static_cast<std::int64_t>(decimals) + IntegerDigits(big);
    Decimal difference;
    if (!MakeRoom(difference, places)) {
        return Decimal();
    }
    int borrow = 0;
    for (std::int32_t p = 0; p < places; ++p) {
        int t = AlignedDigit(big, decimals, p) - AlignedDigit(small, decimals, p) - borrow;
        borrow = t < 0 ? 1 : 0;
        difference.pDigits[p] = DigitChar(t + 10 * borrow);
    }
    difference.lTotal = static_cast<std::int32_t>(places);
    difference.lDec = decimals;
    difference.lSign = sign;
    difference.Normalize();
    return difference;
}

// a + bSign * b.
Decimal AddSigned(const Decimal& a, const Decimal& b, std::int32_t bSign) {
    const std::int32_t signB = b.lSign * bSign;
    if (a.lSign == signB) {
        return AddMagnitudes(a, b, a.lSign);
    }
    const int order = CompareMagnitudes(a, b);
    if (order == 0) {
        return Decimal();
    }
    return order > 0 ? SubtractMagnitudes(a, b, a.lSign) : SubtractMagnitudes(b, a, signB);
}

// The digits of x from position `from` on, `count` of them, as a number of its own.
Decimal DigitRange(const Decimal& x, std::int32_t from, std::int32_t count, std::int32_t decimals) {
    Decimal part;
    if (count == 0 || !MakeRoom(part, count)) {
        return Decimal();
    }
    std::memcpy(part.pDigits, x.pDigits + from, static_cast<std::size_t>(count));
    part.lTotal = count;
    part.lDec = decimals;
    part.lSign = x.lSign;
    part.Normalize();
    return part;
}

Decimal One() {
    return Decimal("1");
}

// The sum of x[i] * y[i]; the partial sums of 2^24 products of digits stay within 32 bits, which
// lets the compiler run the loop on vectors.
std::uint64_t DotProduct(const unsigned char* x, const unsigned char* y, std::int32_t count) {
    std::uint64_t sum = 0;
    constexpr std::int32_t kBlock = 1 << 24;
    for (std::int32_t start = 0; start < count; start += kBlock) {
        const std::int32_t end = std::min(count, start + kBlock) - start;
        const unsigned char* xs = x + start;
        const unsigned char* ys = y + start;
        std::uint32_t part = 0;
        for (std::int32_t i = 0; i < end; ++i) {
            part += static_cast<std::uint32_t>(xs[i]) * ys[i];
        }
        sum += part;
    }
    return sum;
}

// Long division works on limbs of nine decimal digits.
using Limb = std::uint32_t;
constexpr std::int64_t kLimbDigits = 9;
constexpr std::uint64_t kBase = 1000000000;
constexpr Limb kPowersOfTen[kLimbDigits] = {1,      10,      100,      1000,     10000,
                                            100000, 1000000, 10000000, 100000000};

// The limbs, lowest first, of x's digit string (its `digits` lowest digits; all of them when
// negative) with `shift` zeros below it.
void ToLimbs(const Decimal& x, std::int64_t shift, Limb* limbs, std::int64_t count,
             std::int64_t digits = -1) {
    if (digits < 0) {
        digits = x.lTotal;
    }
    std::memset(limbs, 0, static_cast<std::size_t>(count) * sizeof(Limb));
    for (std::int64_t i = 0; i < digits; ++i) {
        const std::int64_t p = i + shift;
        limbs[p / kLimbDigits] +=
            static_cast<Limb>(Value(x.pDigits[i])) * kPowersOfTen[p % kLimbDigits];
    }
}

// Multiplies count limbs by a factor below the base; the number must stay within them.
void ScaleLimbs(Limb* limbs, std::int64_t count, std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint64_t t = limbs[i] * factor + carry;
        limbs[i] = static_cast<Limb>(t % kBase);
        carry = t / kBase;
    }
}

}  // namespace

int Compare(const Decimal& a, const Decimal& b) noexcept {
    // Zero is positive in the normal form.
    const std::int32_t signA = a.lTotal == 0 ? 1 : a.lSign;
    const std::int32_t signB = b.lTotal == 0 ? 1 : b.lSign;
    if (signA != signB) {
        return signA > signB ? 1 : -1;
    }
    const int order = CompareMagnitudes(a, b);
    return signA > 0 ? order : -order;
}

int operator==(const Decimal& a, const Decimal& b) noexcept {
    return Compare(a, b) == 0 ? 1 : 0;
}

int operator!=(const Decimal& a, const Decimal& b) noexcept {
    return Compare(a, b) != 0 ? 1 : 0;
}

int operator<(const Decimal& a, const Decimal& b) noexcept {
    return Compare(a, b) < 0 ? 1 : 0;
}

int operator<=(const Decimal& a, const Decimal& b) noexcept {
    return Compare(a, b) <= 0 ? 1 : 0;
}

int operator>(const Decimal& a, const Decimal& b) noexcept {
    return Compare(a, b) > 0 ? 1 : 0;
}

int operator>=(const Decimal& a, const Decimal& b) noexcept {
    return Compare(a, b) >= 0 ? 1 : 0;
}

Decimal Add(const Decimal& a, const Decimal& b) {
    return AddSigned(a, b, 1);
}

Decimal Subtract(const Decimal& a, const Decimal& b) {
    return AddSigned(a, b, -1);
}

// The digits of x from its lowest nonzero one to its highest: [low, high). Zeros outside them are
// those of an integer's low end or of a fraction's high end (0.05); they take no part in a
// product.
void SignificantRange(const Decimal& x, std::int32_t& low, std::int32_t& high) {
    low = 0;
    while (low < x.lTotal && x.pDigits[low] == '0') {
        ++low;
    }
    high = x.lTotal;
    while (high > low && x.pDigits[high - 1] == '0') {
        --high;
    }
}

// Column by column from the lowest: each product digit gathers the products of the digit pairs
// whose places add up to its own, and one carry runs through the columns. With b's digits
// reversed in a work buffer the pairs of one column lie side by side in both buffers. Only the
// significant digits are multiplied; the product's other positions stay '0'.
Decimal Multiply(const Decimal& a, const Decimal& b) {
    if (a.lTotal == 0 || b.lTotal == 0) {
        return Decimal();
    }
    std::int32_t lowA = 0;
    std::int32_t highA = 0;
    std::int32_t lowB = 0;
    std::int32_t highB = 0;
    SignificantRange(a, lowA, highA);
    SignificantRange(b, lowB, highB);
    const std::int32_t lengthA = highA - lowA;
    const std::int32_t lengthB = highB - lowB;
    const std::int64_t total = static_cast<std::int64_t>(a.lTotal) + b.lTotal;
    const std::int64_t columns = static_cast<std::int64_t>(lengthA) + lengthB;
    Decimal work;
    Decimal product;
    if (!MakeRoom(work, columns) || !MakeRoom(product, total)) {
        return Decimal();
    }
    auto* x = reinterpret_cast<unsigned char*>(work.pDigits);
    unsigned char* y = x + lengthA;
    for (std::int32_t i = 0; i < lengthA; ++i) {
        x[i] = static_cast<unsigned char>(Value(a.pDigits[lowA + i]));
    }
    for (std::int32_t j = 0; j < lengthB; ++j) {
        y[j] = static_cast<unsigned char>(Value(b.pDigits[highB - 1 - j]));
    }
    char* out = product.pDigits + lowA + lowB;
    std::uint64_t carry = 0;
    for (std::int32_t k = 0; k + 1 < columns; ++k) {
        // Column k pairs x[i] with b's significant digit k - i, which is y[lengthB - 1 - k + i].
        const std::int32_t low = std::max(0, k - (lengthB - 1));
        const std::int32_t high = std::min(k, lengthA - 1);
        carry += DotProduct(x + low, y + (lengthB - 1 - k + low), high - low + 1);
        out[k] = DigitChar(static_cast<int>(carry % 10));
        carry /= 10;
    }
    out[columns - 1] = DigitChar(static_cast<int>(carry));  // below ten: the product's top digit
    product.lTotal = static_cast<std::int32_t>(total);
    product.lDec = a.lDec + b.lDec;
    product.lSign = a.lSign * b.lSign;
    product.Normalize();
    return product;
}

// The quotient's digits are those of X / Y in integers, X being a's digit string followed by
// n + s - A zeros and Y b's s significant digits: |a| / |b| times ten to the power S. The long
// division (Knuth's algorithm D) runs on limbs of nine decimal digits rather than on single
// digits, which gives the same quotient in an eighty-first of the steps; each limb of the
// quotient is estimated from the top two limbs of the remainder and the top one of the divisor,
// both scaled so that the divisor's top limb is at least half the base, then corrected by at most
// one add-back.
Decimal Divide(const Decimal& a, const Decimal& b) {
    if (b.lTotal == 0) {
        ReportDecimalError(kDivideByZero, 0, "Divide by zero");
        return Decimal();
    }
    if (a.lTotal == 0) {
        return Decimal();
    }
    const std::int64_t lengthA = a.lTotal;
    const std::int64_t lengthB = b.lTotal;
    std::int64_t zeros = 0;  // '0' digits at the top of b's string: |b| < 1
    while (zeros < lengthB && b.pDigits[lengthB - 1 - zeros] == '0') {
        ++zeros;
    }
    const std::int64_t s = lengthB - zeros;
    const std::int64_t n = std::max(std::max<std::int64_t>(0, lengthA - lengthB) + 11, lengthA);
    const std::int64_t scale = n + s - lengthA + a.lDec - b.lDec;
    // A negative scale puts -scale '0' digits below the quotient's n + 1 digits.
    const std::int64_t offset = scale < 0 ? -scale : 0;
    const std::int64_t total = std::max(n + 1 + offset, scale);

    const std::int64_t shift = n + s - lengthA;  // zeros below a's digits in X
    const std::int64_t limbsX = (n + s + kLimbDigits - 1) / kLimbDigits;
    const std::int64_t limbsY = (s + kLimbDigits - 1) / kLimbDigits;
    const std::int64_t limbsQ = limbsX - limbsY + 1;
    Decimal work;
    Decimal quotient;
    if (!MakeRoom(work, (limbsX + 1 + limbsY + limbsQ) * std::int64_t{sizeof(Limb)}) ||
        !MakeRoom(quotient, total)) {
        return Decimal();
    }
    Limb* u = reinterpret_cast<Limb*>(work.pDigits);  // limbsX + 1, the top one for the scaling
    Limb* v = u + limbsX + 1;
    Limb* q = v + limbsY;
    ToLimbs(a, shift, u, limbsX);
    u[limbsX] = 0;
    ToLimbs(b, 0, v, limbsY, s);

    if (limbsY == 1) {
        std::uint64_t rest = 0;
        for (std::int64_t i = limbsX - 1; i >= 0; --i) {
            const std::uint64_t current = rest * kBase + u[i];
            q[i] = static_cast<Limb>(current / v[0]);
            rest = current % v[0];
        }
    } else {
        const std::uint64_t d = kBase / (std::uint64_t{v[limbsY - 1]} + 1);
        if (d > 1) {
            ScaleLimbs(u, limbsX + 1, d);
            ScaleLimbs(v, limbsY, d);
        }
        const std::uint64_t vTop = v[limbsY - 1];
        const std::uint64_t vNext = v[limbsY - 2];
        for (std::int64_t j = limbsX - limbsY; j >= 0; --j) {
            Limb* window = u + j;  // limbsY + 1 limbs
            const std::uint64_t top = std::uint64_t{window[limbsY]} * kBase + window[limbsY - 1];
            std::uint64_t estimate = top / vTop;
            std::uint64_t rest = top % vTop;
            while (estimate >= kBase || estimate * vNext > rest * kBase + window[limbsY - 2]) {
                --estimate;
                rest += vTop;
                if (rest >= kBase) {
                    break;
                }
            }
            // Subtract estimate * V from the window.
            std::uint64_t carry = 0;
            std::int64_t borrow = 0;
            for (std::int64_t i = 0; i < limbsY; ++i) {
                const std::uint64_t product = estimate * v[i] + carry;
                carry = product / kBase;
                std::int64_t t =
                    std::int64_t{window[i]} - static_cast<std::int64_t>(product % kBase) - borrow;
                borrow = t < 0 ? 1 : 0;
                window[i] = static_cast<Limb>(t + borrow * static_cast<std::int64_t>(kBase));
            }
            const std::int64_t last =
                std::int64_t{window[limbsY]} - static_cast<std::int64_t>(carry) - borrow;
            window[limbsY] =
                static_cast<Limb>(last < 0 ? last + static_cast<std::int64_t>(kBase) : last);
            if (last < 0) {
                // One too many: add V back, the carry out of the top being dropped.
                --estimate;
                std::uint64_t sum = 0;
                for (std::int64_t i = 0; i < limbsY; ++i) {
                    sum += std::uint64_t{window[i]} + v[i];
                    window[i] = static_cast<Limb>(sum % kBase);
                    sum /= kBase;
                }
                window[limbsY] = static_cast<Limb>((window[limbsY] + sum) % kBase);
            }
            q[j] = static_cast<Limb>(estimate);
        }
    }
    // The quotient is below ten to the power n + 1: its digits fill positions 0 to n.
    for (std::int64_t p = 0; p <= n; ++p) {
        const Limb limb = q[p / kLimbDigits];
        quotient.pDigits[p + offset] =
            DigitChar(static_cast<int>(limb / kPowersOfTen[p % kLimbDigits] % 10));
    }
    quotient.lTotal = static_cast<std::int32_t>(total);
    quotient.lDec = static_cast<std::int32_t>(std::max<std::int64_t>(scale, 0));
    quotient.lSign = a.lSign * b.lSign;
    quotient.Normalize();
    return quotient;
}

Decimal Modulo(const Decimal& a, const Decimal& b) {
    if (b.lTotal == 0) {
        ReportDecimalError(kDivideByZero, 0, "Divide by zero");
        return a;
    }
    const Decimal whole = Trunc(Divide(a, b));
    if (whole.lTotal == 0) {
        return a;
    }
    return Subtract(a, Multiply(whole, b));
}

Decimal Negate(const Decimal& a) {
    Decimal negated(a);
    negated.lSign = -negated.lSign;
    negated.Normalize();
    return negated;
}

Decimal Abs(const Decimal& a) {
    Decimal magnitude(a);
    magnitude.lSign = 1;
    return magnitude;
}

Decimal Trunc(const Decimal& a) {
    return DigitRange(a, a.lDec, IntegerDigits(a), 0);
}

Decimal Frac(const Decimal& a) {
    return DigitRange(a, 0, a.lDec, a.lDec);
}

Decimal Floor(const Decimal& a) {
    if (a.lDec == 0) {
        return a;
    }
    return a.lSign > 0 ? Trunc(a) : Subtract(Trunc(a), One());
}

Decimal Ceil(const Decimal& a) {
    if (a.lDec == 0) {
        return a;
    }
    return a.lSign > 0 ? Add(Trunc(a), One()) : Trunc(a);
}

Decimal Round(const Decimal& a, std::int32_t scale) {
    if (scale < 0 || a.lDec <= scale) {
        return a;
    }
    const std::int32_t dropped = a.lDec - scale;
    const std::int32_t kept = a.lTotal - dropped;
    Decimal rounded;
    if (!MakeRoom(rounded, static_cast<std::int64_t>(kept) + 1)) {
        return Decimal();
    }
    std::memcpy(rounded.pDigits, a.pDigits + dropped, static_cast<std::size_t>(kept));
    rounded.pDigits[kept] = '0';
    if (a.pDigits[dropped - 1] >= '5') {
        // Half or more of the last place kept: one more in it, the carry running over nines.
        std::int32_t p = 0;
        while (rounded.pDigits[p] == '9') {
            rounded.pDigits[p++] = '0';
        }
        ++rounded.pDigits[p];
    }
    rounded.lTotal = kept + 1;
    rounded.lDec = scale;
    rounded.lSign = a.lSign;
    rounded.Normalize();
    return rounded;
}

// The field's digits are those of |a| rounded to scale decimals and scaled to an integer, of
// which the n lowest are written; they are read straight from a's digits, so that writing needs
// no memory however large scale is.
void ToZoned(unsigned char* field, std::int32_t n, std::int32_t scale, const Decimal& a) {
    if (field == nullptr || n < 1 || scale < 0) {
        return;
    }
    // Place p of the scaled number is a's digit p + from.
    const std::int64_t from = static_cast<std::int64_t>(a.lDec) - scale;
    const bool roundUp = from > 0 && a.pDigits[from - 1] >= '5';
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int64_t index = p + from;
        const int digit = index >= 0 && index < a.lTotal ? Value(a.pDigits[index]) : 0;
        field[n - 1 - p] = static_cast<unsigned char>(0xF0 + digit);
    }
    if (roundUp) {
        std::int32_t p = 0;
        while (p < n && field[n - 1 - p] == 0xF9) {
            field[n - 1 - p++] = 0xF0;
        }
        if (p < n) {
            ++field[n - 1 - p];
        }
    }
    if (a.lSign < 0 && a.lTotal > 0) {
        field[n - 1] &= static_cast<unsigned char>(~0x20);
    }
}

Decimal Decimal::FromZoned(const unsigned char* field, std::int32_t n, std::int32_t scale) {
    if (field == nullptr || n < 1 || scale < 0) {
        return Decimal();
    }
    bool anyDigit = false;
    for (std::int32_t i = 0; i < n; ++i) {
        const int digit = field[i] & 0x0F;
        if (digit > 9) {
            return Decimal();
        }
        anyDigit = anyDigit || digit != 0;
    }
    if (!anyDigit) {
        return Decimal();
    }
    // More implied decimals than bytes: '0' digits above the field's up to the point.
    const std::int32_t total = std::max(n, scale);
    Decimal number;
    if (!MakeRoom(number, total)) {
        return Decimal();
    }
    for (std::int32_t i = 0; i < n; ++i) {
        number.pDigits[n - 1 - i] = DigitChar(field[i] & 0x0F);
    }
    number.lTotal = total;
    number.lDec = scale;
    number.lSign = (field[n - 1] >> 4) == 0xD ? -1 : 1;
    number.Normalize();
    return number;
}
