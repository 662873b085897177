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

// Column by column from the lowest: each product digit gathers the products of the digit pairs
// whose places add up to its own, and one carry runs through the columns. With b's digits
// reversed in a work buffer the pairs of one column lie side by side in both buffers.
Decimal Multiply(const Decimal& a, const Decimal& b) {
    if (a.lTotal == 0 || b.lTotal == 0) {
        return Decimal();
    }
    const std::int32_t lengthA = a.lTotal;
    const std::int32_t lengthB = b.lTotal;
    const std::int64_t total = static_cast<std::int64_t>(lengthA) + lengthB;
    Decimal work;
    Decimal product;
    if (!MakeRoom(work, total) || !MakeRoom(product, total)) {
        return Decimal();
    }
    auto* x = reinterpret_cast<unsigned char*>(work.pDigits);
    unsigned char* y = x + lengthA;
    for (std::int32_t i = 0; i < lengthA; ++i) {
        x[i] = static_cast<unsigned char>(Value(a.pDigits[i]));
    }
    for (std::int32_t j = 0; j < lengthB; ++j) {
        y[j] = static_cast<unsigned char>(Value(b.pDigits[lengthB - 1 - j]));
    }
    std::uint64_t carry = 0;
    for (std::int32_t k = 0; k + 1 < total; ++k) {
        // Column k pairs a's digit i with b's digit k - i, which is y[lengthB - 1 - k + i].
        const std::int32_t low = std::max(0, k - (lengthB - 1));
        const std::int32_t high = std::min(k, lengthA - 1);
        carry += DotProduct(x + low, y + (lengthB - 1 - k + low), high - low + 1);
        product.pDigits[k] = DigitChar(static_cast<int>(carry % 10));
        carry /= 10;
    }
    product.pDigits[total - 1] =
        DigitChar(static_cast<int>(carry));  // the product has A + B digits
    product.lTotal = static_cast<std::int32_t>(total);
    product.lDec = a.lDec + b.lDec;
    product.lSign = a.lSign * b.lSign;
    product.Normalize();
    return product;
}

// Long division in base 10 (Knuth's algorithm D). U holds a's digits at its top, V b's
// significant digits above one '0', both scaled so that V's top digit is 5 or more; each quotient
// digit is estimated from U's top three digits and V's top two, then corrected by at most one
// add-back. Work digits hold values 0 to 9, not characters.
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

    const std::int64_t sizeU = n + s + 2;
    const std::int64_t sizeV = s + 1;
    Decimal work;
    Decimal quotient;
    if (!MakeRoom(work, sizeU + sizeV) || !MakeRoom(quotient, total)) {
        return Decimal();
    }
    auto* u = reinterpret_cast<unsigned char*>(work.pDigits);
    unsigned char* v = u + sizeU;
    std::memset(u, 0, static_cast<std::size_t>(sizeU + sizeV));
    for (std::int64_t i = 0; i < lengthA; ++i) {
        u[n + s + 1 - lengthA + i] = static_cast<unsigned char>(Value(a.pDigits[i]));
    }
    for (std::int64_t j = 0; j < s; ++j) {
        v[1 + j] = static_cast<unsigned char>(Value(b.pDigits[j]));
    }
    const int d = 10 / (v[s] + 1);
    if (d > 1) {
        int carry = 0;
        for (std::int64_t i = 0; i <= n + s; ++i) {
            const int t = u[i] * d + carry;
            u[i] = static_cast<unsigned char>(t % 10);
            carry = t / 10;
        }
        u[n + s + 1] = static_cast<unsigned char>(carry);
        carry = 0;
        for (std::int64_t j = 0; j <= s; ++j) {
            const int t = v[j] * d + carry;
            v[j] = static_cast<unsigned char>(t % 10);
            carry = t / 10;
        }
    }
    const int vTop = v[s];
    const int vNext = v[s - 1];
    for (std::int64_t q = n; q >= 0; --q) {
        unsigned char* window = u + q;  // s + 2 digits, window[s + 1] the top
        const int u0 = window[s + 1];
        const int u1 = window[s];
        const int u2 = window[s - 1];
        int estimate = u0 == vTop ? 9 : (10 * u0 + u1) / vTop;
        while ((10 * u0 + u1 - estimate * vTop) * 10 + u2 < estimate * vNext) {
            --estimate;
        }
        // Subtract estimate * V from the window; the borrow of one place can reach 9.
        int borrow = 0;
        for (std::int64_t j = 0; j <= s; ++j) {
            const int t = window[j] - estimate * v[j] - borrow;
            borrow = t < 0 ? (9 - t) / 10 : 0;
            window[j] = static_cast<unsigned char>(t + 10 * borrow);
        }
        const int top = window[s + 1] - borrow;
        window[s + 1] = static_cast<unsigned char>(top < 0 ? top + 10 : top);
        if (top < 0) {
            // One too many: add V back, the carry out of the top being dropped.
            --estimate;
            int carry = 0;
            for (std::int64_t j = 0; j <= s; ++j) {
                const int t = window[j] + v[j] + carry;
                carry = t >= 10 ? 1 : 0;
                window[j] = static_cast<unsigned char>(t - 10 * carry);
            }
            window[s + 1] = static_cast<unsigned char>((window[s + 1] + carry) % 10);
        }
        quotient.pDigits[q + offset] = DigitChar(estimate);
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
