// Fuzz target comparing the double and long double of a number read into a Decimal with what
// strtod and strtold make of the same text.
//
// The reader and strtod read the same number from a text when, after the leading spaces the
// reader skips, the text starts with a plain number: an optional sign, digits with at most one
// point (at least one digit), and optionally 'e' or 'E', an optional sign and at least one digit,
// whose value is at most Decimal::kMaxExponent (the reader cuts larger ones). Whatever follows is
// left by both. strtod must stop at the same place (it would not for "0x1p3", "inf" or "nan",
// which the reader takes as zero, nor for other leading white space, which the reader does not
// skip). There AsDouble must give the very bits of strtod and AsLongDouble the value of strtold;
// only the sign of a zero may differ, since a Decimal zero has none.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decimal/decimal.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the plain number at the start of text, or 0 when there is none or its exponent
// is beyond kMaxExponent.
std::size_t PlainNumberLength(const char* text) {
    const char* p = text;
    if (*p == '+' || *p == '-') {
        ++p;
    }
    std::size_t digits = 0;
    for (; IsDigit(*p); ++p) {
        ++digits;
    }
    if (*p == '.') {
        ++p;
        for (; IsDigit(*p); ++p) {
            ++digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') {
            ++q;
        }
        if (IsDigit(*q)) {
            long magnitude = 0;
            for (; IsDigit(*q); ++q) {
                magnitude = std::min<long>(magnitude * 10 + (*q - '0'), 1000000);
            }
            if (magnitude > Decimal::kMaxExponent) {
                return 0;
            }
            p = q;
        }
    }
    return static_cast<std::size_t>(p - text);
}

template <typename Float>
bool SameValue(Float a, Float b) {
    if (a == 0 && b == 0) {
        return true;
    }
    return std::memcmp(&a, &b, sizeof(Float)) == 0 ||
           (sizeof(Float) > sizeof(double) && a == b && std::signbit(a) == std::signbit(b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // read up to a NUL
    const char* start = text.c_str();
    while (*start == ' ') {
        ++start;
    }
    const std::size_t length = PlainNumberLength(start);
    if (length == 0) {
        return 0;
    }
    char* doubleEnd = nullptr;
    const double expected = std::strtod(start, &doubleEnd);
    char* longDoubleEnd = nullptr;
    const long double expectedLong = std::strtold(start, &longDoubleEnd);
    if (doubleEnd != start + length || longDoubleEnd != start + length) {
        return 0;  // strtod reads further: a hexadecimal number, "inf", "nan"
    }
    const Decimal number(text.c_str());
    if (!SameValue(number.AsDouble(), expected)) {
        std::abort();
    }
    if (!SameValue(number.AsLongDouble(), expectedLong)) {
        std::abort();
    }
    return 0;
}
