/*
 * Turns text and built-in numbers into decimal digits of arbitrary length and back again. Read
 * does the parsing for construction and text assignment, and built-in numbers are formatted as
 * text first so that they take the same path. On the way out, AsText writes plain notation, which
 * the numeric conversions hand to the C library parsers. New values are built in a temporary
 * Decimal and exchanged through Swap, and the temporary's destructor then frees the old buffer.
 * Buffers and texts come from one replaceable allocator and are released with free, so a
 * substitute must return memory that free accepts.
 */
#include "decimal/decimal.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "text/number_text.h"

namespace pevrold::decimal {
namespace {

void ReportToStandardError(std::int32_t code, std::int32_t subCode, const char* cause) {
    std::fprintf(stderr, "ErrCode: %08lX\nSubCode: %08lX \nCause: %s.\n", static_cast<long>(code),
                 static_cast<long>(subCode), cause);
}

void* HeapAllocate(std::size_t size) {
    return std::malloc(size);
}

// Both pointers start from constant function addresses, so they are ready even for a Decimal built
// during the static initialisation of another source file. The setters turn null into the default,
// which is why the calls through them need no check.
ErrorReporter gReporter = ReportToStandardError;
AllocateFunction gAllocate = HeapAllocate;

}  // namespace

ErrorReporter SetDecimalErrorReporter(ErrorReporter reporter) {
    ErrorReporter previous = gReporter;
    gReporter = reporter != nullptr ? reporter : ReportToStandardError;
    return previous;
}

void ReportDecimalError(std::int32_t code, std::int32_t subCode, const char* cause) {
    gReporter(code, subCode, cause);
}

AllocateFunction SetDigitAllocator(AllocateFunction allocate) {
    AllocateFunction previous = gAllocate;
    gAllocate = allocate != nullptr ? allocate : HeapAllocate;
    return previous;
}

}  // namespace pevrold::decimal

namespace {

constexpr std::int32_t kGrowth = 10;
constexpr std::int32_t kOutOfMemory = 1;

char* AllocateDigits(std::size_t size) {
    return static_cast<char*>(pevrold::decimal::gAllocate(size));
}

void ReportOutOfMemory() {
    pevrold::decimal::gReporter(kOutOfMemory, 0, "Out of memory");
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The buffer size that adding digits one at a time reaches: ten-byte steps.
std::int32_t GrownSize(std::int32_t digits) {
    // Rounds up to a multiple of kGrowth: 10 digits give 10 bytes, 11 digits give (11 + 9) / 10 *
    // 10 = 20.
    return digits == 0 ? 0 : (digits + kGrowth - 1) / kGrowth * kGrowth;
}

}  // namespace

Decimal::Decimal(const char* text) {
    Read(text);
}

// The member initialisers have already made this a valid zero, so the assignment has an empty
// number to swap out.
Decimal::Decimal(const Decimal& other) {
    *this = other;
}

Decimal::Decimal(short value) : Decimal(static_cast<int>(value)) {}
// The FormatNumber result is a temporary that lives until the delegated constructor returns, so
// its text is still there while Read runs.
Decimal::Decimal(int value) : Decimal(pevrold::text::FormatNumber(value).text) {}
Decimal::Decimal(long value) : Decimal(pevrold::text::FormatNumber(value).text) {}
Decimal::Decimal(float value) : Decimal(static_cast<double>(value)) {}
Decimal::Decimal(double value) : Decimal(pevrold::text::FormatNumber(value).text) {}
Decimal::Decimal(long double value) : Decimal(pevrold::text::FormatNumber(value).text) {}

Decimal::~Decimal() {
    if (lAlloc != 0) {
        std::free(pDigits);
    }
}

void Decimal::Swap(Decimal& other) noexcept {
    std::swap(lSign, other.lSign);
    std::swap(lTotal, other.lTotal);
    std::swap(lDec, other.lDec);
    std::swap(lAlloc, other.lAlloc);
    std::swap(pDigits, other.pDigits);
}

Decimal& Decimal::operator=(const Decimal& other) {
    if (this == &other) {
        return *this;
    }
    // The copy is finished before this number changes; after Swap it holds the old digits and
    // frees them on return.
    Decimal copy;
    if (other.lAlloc != 0) {
        copy.pDigits = AllocateDigits(static_cast<std::size_t>(other.lAlloc));
        if (copy.pDigits == nullptr) {
            ReportOutOfMemory();
            Swap(copy);  // zero: no counts beyond a buffer it does not have
            return *this;
        }
        // Takes the whole allocated area and not just lTotal digits, because lAlloc is copied as
        // well and DigitAt reads up to it.
        std::memcpy(copy.pDigits, other.pDigits, static_cast<std::size_t>(other.lAlloc));
    }
    copy.lSign = other.lSign;
    copy.lTotal = other.lTotal;
    copy.lDec = other.lDec;
    copy.lAlloc = other.lAlloc;
    Swap(copy);
    return *this;
}

Decimal& Decimal::operator=(const char* text) {
    Decimal read(text);
    Swap(read);
    return *this;
}

Decimal Decimal::Zero() {
    static const Decimal zero;
    return zero;
}

// Changes storage only: lTotal and lDec stay, so a caller that adds digits must set the counts
// itself. On failure the old buffer and its digits remain in place.
bool Decimal::Reserve(std::int32_t n) {
    n = std::max(n, kGrowth);
    if (lAlloc >= n) {
        return true;
    }
    char* grown = AllocateDigits(static_cast<std::size_t>(n));
    if (grown == nullptr) {
        ReportOutOfMemory();
        return false;
    }
    // The fill comes before the old digits are copied over the low positions, so the new high
    // positions read '0'. Read relies on this for zeros it does not write.
    std::memset(grown, '0', static_cast<std::size_t>(n));
    if (lAlloc != 0) {
        std::memcpy(grown, pDigits, static_cast<std::size_t>(lAlloc));
        std::free(pDigits);
    }
    pDigits = grown;
    lAlloc = n;
    return true;
}

bool Decimal::SetDigit(std::int32_t position, char digit) {
    if (position < 0) {
        return false;
    }
    // Grows by at least ten bytes: with lAlloc 10, position 10 asks for 20 and position 35 asks
    // for 36.
    if (position >= lAlloc && !Reserve(lAlloc + std::max(position - lAlloc + 1, kGrowth))) {
        return false;
    }
    pDigits[position] = digit;
    return true;
}

// The bound is lAlloc, not lTotal, so a position above the number's top digit can return a
// leftover character after Normalize has shortened it.
char Decimal::DigitAt(std::int32_t position) const noexcept {
    return position >= 0 && position < lAlloc ? pDigits[position] : '0';
}

// Expects lDec <= lTotal <= lAlloc on entry. For 2.50, stored as "052" with lDec 2, one trailing
// zero is found, the digits move down to "52", and lTotal becomes 2 and lDec 1. Integer zeros at
// the high end need no move, only a smaller lTotal.
void Decimal::Normalize() noexcept {
    std::int32_t trailing = 0;
    while (trailing < lDec && pDigits[trailing] == '0') {
        ++trailing;
    }
    if (trailing > 0) {
        std::memmove(pDigits, pDigits + trailing, static_cast<std::size_t>(lTotal - trailing));
        lTotal -= trailing;
        lDec -= trailing;
    }
    while (lTotal > lDec && pDigits[lTotal - 1] == '0') {
        --lTotal;
    }
    if (lTotal == 0) {
        lSign = 1;
    }
}

std::int32_t Decimal::DigitCounts(std::int32_t& total, std::int32_t& decimals) const noexcept {
    total = lTotal;
    decimals = lDec;
    return lDec;
}

// Reads the number at the start of text. The digits kept and the exponent are gathered first
// and the buffer is made once, with the size that keeping them one by one would have grown it to.
void Decimal::Read(const char* text) {
    // Clearing first means that null text and a failed allocation both leave zero, not the
    // previous value.
    Decimal zero;
    Swap(zero);
    if (text == nullptr) {
        return;
    }
    const char* p = text;
    while (*p == ' ') {
        ++p;
    }
    std::int32_t sign = 1;
    if (*p == '+') {
        ++p;
    } else if (*p == '-') {
        sign = -1;
        ++p;
    }
    // The digits kept run from the first one that is not a leading zero to the end of the
    // mantissa, with at most the point between them; they are counted here and copied once the
    // buffer is made, so that reading takes memory only through the digit allocator.
    const char* firstKept = nullptr;
    const char* mantissaEnd = p;
    std::int32_t keptCount = 0;
    std::int32_t decimals = 0;
    bool pointSeen = false;
    std::int32_t exponent = 0;
    for (;; ++p) {
        const char c = *p;
        if (IsDigit(c)) {
            // Zeros after the point are kept because they hold a place: "0.05" keeps "05" with two
            // decimals.
            if (c == '0' && keptCount == 0 && !pointSeen) {
                continue;  // a leading zero
            }
            if (keptCount == 0) {
                firstKept = p;
            }
            ++keptCount;
            decimals += pointSeen ? 1 : 0;
        } else if (c == '.' && !pointSeen) {
            pointSeen = true;
        } else if (c == 'e' || c == 'E') {
            mantissaEnd = p;
            ++p;
            std::int32_t exponentSign = 1;
            if (*p == '-' || *p == '+') {
                exponentSign = *p == '-' ? -1 : 1;
                ++p;
            }
            std::int32_t magnitude = 0;
            for (; IsDigit(*p); ++p) {
                // Cutting at each step keeps magnitude at or below kMaxExponent, so the
                // multiplication cannot overflow however many exponent digits follow.
                magnitude = std::min(kMaxExponent, magnitude * 10 + (*p - '0'));
            }
            exponent = exponentSign * magnitude;
            break;
        } else {
            mantissaEnd = p;
            break;
        }
    }
    std::int32_t total = keptCount;
    std::int32_t lowZeros = 0;
    if (exponent > 0) {
        // The point moves right: through the fraction first, then by zeros at the low end.
        const std::int32_t through = std::min(exponent, decimals);
        // For "1.5e3", one step uses up the single decimal and the other two become low zeros,
        // giving total 4 and the number 1500.
        decimals -= through;
        lowZeros = exponent - through;
        total += lowZeros;
    } else if (exponent < 0) {
        // The point moves left: zeros at the high end once it passes the first digit.
        decimals -= exponent;
        // For "5e-3", decimals becomes 3 and total rises from 1 to 3, which makes room for the two
        // zeros in 0.005.
        total = std::max(total, decimals);
    }
    if (total == 0) {
        lSign = sign;
        Normalize();
        return;
    }
    Decimal read;
    if (!read.Reserve(GrownSize(total))) {
        return;  // reported; the number stays zero
    }
    // Storage order: the low zeros, then the kept digits from the least significant up; the
    // positions above them already read '0'.
    std::int32_t position = lowZeros + keptCount - 1;
    // firstKept is null for a text such as "0e5", where total is 5 but no digit was kept; the
    // zeros of the fresh buffer then stand alone.
    for (const char* q = firstKept; q != nullptr && q < mantissaEnd; ++q) {
        if (IsDigit(*q)) {
            read.pDigits[position--] = *q;
        }
    }
    read.lSign = sign;
    read.lTotal = total;
    read.lDec = decimals;
    // An exponent can leave zeros at either end: "0.05e1" arrives as 00.5 in effect, with a '0' in
    // the units place that must go.
    read.Normalize();
    Swap(read);
}

char* Decimal::AsText() const {
    // The six extra bytes are the sign, a '0' before the point, the point, the terminator and the
    // two that ExponentForm may add.
    char* text = AllocateDigits(static_cast<std::size_t>(lTotal) + 6);
    if (text == nullptr) {
        ReportOutOfMemory();
        return nullptr;
    }
    char* out = text;
    if (lSign == -1 && lTotal > 0) {
        *out++ = '-';
    }
    // Equal counts mean there are no integer digits, which covers zero itself as well as pure
    // fractions.
    if (lDec == lTotal) {
        *out++ = '0';
    } else {
        for (std::int32_t i = lTotal - 1; i >= lDec; --i) {
            *out++ = pDigits[i];
        }
    }
    if (lDec > 0) {
        *out++ = '.';
        for (std::int32_t i = lDec - 1; i >= 0; --i) {
            *out++ = pDigits[i];
        }
    }
    *out = '\0';
    return text;
}

GuiString Decimal::AsGuiString() const {
    char* text = AsText();
    if (text == nullptr) {
        return GuiString();
    }
    GuiString result(text);
    std::free(text);
    return result;
}

void Decimal::ExponentForm(char* text) noexcept {
    if (text == nullptr || std::strpbrk(text, "eE") != nullptr) {
        return;
    }
    const std::size_t length = std::strlen(text);
    std::size_t zeros = 0;
    while (zeros < length && text[length - 1 - zeros] == '0') {
        ++zeros;
    }
    const bool integer = std::strchr(text, '.') == nullptr;
    const std::size_t digitsStart = text[0] == '-' ? 1 : 0;
    // The last condition leaves "0" alone, since removing its zeros would leave no digit before
    // the 'e'.
    if (integer && zeros > 0 && length - zeros > digitsStart) {
        std::snprintf(text + length - zeros, zeros + 16, "e%zu", zeros);
        return;
    }
    if (std::strncmp(text, "0.0", 3) == 0) {
        std::size_t k = 0;
        while (text[2 + k] == '0') {
            ++k;
        }
        if (text[2 + k] != '\0') {
            // With "0.05", k is 1: the '5' moves down one place and "e-1" follows it, giving
            // "0.5e-1". This is the two-character growth; longer runs of zeros free more room than
            // the exponent takes.
            std::memmove(text + 2, text + 2 + k, length - 2 - k);
            std::snprintf(text + length - k, k + 16, "e-%zu", k);
        }
    }
}

long double Decimal::AsLongDouble() const {
    char* text = AsText();
    if (text == nullptr) {
        return 0.0L;
    }
    ExponentForm(text);
    const long double value = std::strtold(text, nullptr);
    std::free(text);
    return value;
}

double Decimal::AsDouble() const {
    char* text = AsText();
    if (text == nullptr) {
        return 0.0;
    }
    ExponentForm(text);
    const double value = std::strtod(text, nullptr);
    std::free(text);
    return value;
}

float Decimal::AsFloat() const {
    return static_cast<float>(AsDouble());
}

std::int32_t Decimal::AsLong() const {
    char* text = AsText();
    if (text == nullptr) {
        return 0;
    }
    // Reads the plain notation without ExponentForm, because strtoll would stop at the 'e' and
    // take "12e2" as 12. It also stops at the point, so -12.5 gives -12.
    const long long value = std::strtoll(text, nullptr, 10);
    std::free(text);
    return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

std::int16_t Decimal::AsShort() const {
    // Wraps instead of saturating: 70000 gives 70000 - 65536 = 4464.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(AsLong() & 0xFFFF));
}

std::istream& operator>>(std::istream& in, Decimal& number) {
    char word[256] = {};
    // The width limits extraction to 255 characters plus the terminator; the rest of a longer word
    // stays in the stream. When no word can be read, number keeps its value.
    in.width(sizeof word);
    if (in >> word) {
        number = word;
    }
    return in;
}

std::ostream& operator<<(std::ostream& out, const Decimal& number) {
    out << "(pDigits=";
    if (number.lTotal > 0) {
        // Written in storage order, so 12.5 appears as 521.
        out.write(number.pDigits, number.lTotal);
    }
    return out << ", lTotal=" << number.lTotal << ", lDec=" << number.lDec
               << ", lAlloc=" << number.lAlloc << ", lSign=" << number.lSign << ")";
}
