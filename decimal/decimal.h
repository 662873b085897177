// Decimal: a signed decimal number of any length, through which typed text becomes a number.
//
// Digits are ASCII characters stored least significant first, without a terminator:
// pDigits[0] is the last fraction digit (the units digit when lDec is 0). Every operation leaves
// the normal form: 0 <= lDec <= lTotal <= lAlloc; no trailing fraction zeros, no leading integer
// zeros; zero is lTotal 0, lDec 0, lSign +1; pDigits is null exactly when lAlloc is 0. Positions
// from lTotal to lAlloc-1 carry no meaning but read as '0' in a fresh buffer.
//
// Reading never fails: text that does not start with a number reads as zero, and reading stops
// at the first character that cannot continue the number. An exponent moves the point; its
// magnitude is cut to kMaxExponent (so '1e99999' reads as 1 followed by kMaxExponent zeros).
// Only lack of memory is reported, through the reporter (SetDecimalErrorReporter).
//
// The arithmetic below takes its operands by reference, leaves them unchanged and returns a new
// number in the normal form. Sums, differences and products are exact whatever the length; a
// quotient is exact up to the scale Divide describes and truncated there. Division by zero is
// reported (error code 2, "Divide by zero") and gives zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "text/gui_string.h"

class Decimal {
  public:
    // The largest exponent magnitude read; more than the 1,074 places of the smallest double.
    static constexpr std::int32_t kMaxExponent = 4096;

    Decimal() noexcept = default;
    Decimal(const char* text);
    Decimal(const Decimal& other);
    Decimal(short value);
    Decimal(int value);
    Decimal(long value);
    Decimal(float value);
    Decimal(double value);
    Decimal(long double value);
    ~Decimal();

    Decimal& operator=(const Decimal& other);
    Decimal& operator=(const char* text);

    // A copy of one shared zero.
    static Decimal Zero();

    // The number held in a zoned decimal field of n bytes (most significant digit first, 0xF0
    // plus the digit, the last byte's zone 0xD for a negative number) with scale implied
    // decimals. A field whose digit halves are not all decimal digits, a null field, n < 1 or
    // scale < 0 give zero.
    static Decimal FromZoned(const unsigned char* field, std::int32_t n, std::int32_t scale);

    // Digit storage.
    bool Reserve(std::int32_t n);
    bool SetDigit(std::int32_t position, char digit);
    char DigitAt(std::int32_t position) const noexcept;
    void Normalize() noexcept;
    std::int32_t DigitCounts(std::int32_t& total, std::int32_t& decimals) const noexcept;

    // Plain decimal notation ("0", "0.05", "-12.5", "1200"), allocated through the digit
    // allocator for the caller to free with free (two bytes of room to spare for ExponentForm);
    // null, reported, when memory runs out.
    char* AsText() const;
    GuiString AsGuiString() const;
    long double AsLongDouble() const;
    double AsDouble() const;
    float AsFloat() const;
    // The integer part, saturated to 32 bits; AsShort keeps the low 16 bits of that.
    std::int32_t AsLong() const;
    std::int16_t AsShort() const;

    // Rewrites a text made by AsText into exponent form in place: "1200" to "12e2", "0.05" to
    // "0.5e-1"; other texts stay. The buffer needs room for two more characters.
    static void ExponentForm(char* text) noexcept;

    std::int32_t lSign = 1;
    std::int32_t lTotal = 0;
    std::int32_t lDec = 0;
    std::int32_t lAlloc = 0;
    char* pDigits = nullptr;

  private:
    void Read(const char* text);
    bool InsertLow(std::int32_t count);  // count '0' digits at the low end
    void Swap(Decimal& other) noexcept;
};

// Reads one whitespace-delimited word of at most 255 characters as text.
std::istream& operator>>(std::istream& in, Decimal& number);
// The debug form: "(pDigits=521, lTotal=3, lDec=1, lAlloc=10, lSign=1)".
std::ostream& operator<<(std::ostream& out, const Decimal& number);

// Negative when a < b, 0 when they are equal, positive when a > b; only the sign carries meaning.
int Compare(const Decimal& a, const Decimal& b) noexcept;
// 1 or 0, from Compare.
int operator==(const Decimal& a, const Decimal& b) noexcept;
int operator!=(const Decimal& a, const Decimal& b) noexcept;
int operator<(const Decimal& a, const Decimal& b) noexcept;
int operator<=(const Decimal& a, const Decimal& b) noexcept;
int operator>(const Decimal& a, const Decimal& b) noexcept;
int operator>=(const Decimal& a, const Decimal& b) noexcept;

Decimal Add(const Decimal& a, const Decimal& b);
Decimal Subtract(const Decimal& a, const Decimal& b);
Decimal Multiply(const Decimal& a, const Decimal& b);
// a / b truncated towards zero at S decimals, with A, Ad, B, Bd the digit and decimal counts of
// a and b, s the digits of b from its first significant one down, n = max(max(0, A - B) + 11, A)
// and S = n + s - A + Ad - Bd: 1 / 3 is 0.33333333333, 1 / 30 is 0.033333333333. A negative S
// leaves the quotient a multiple of ten to the power -S.
Decimal Divide(const Decimal& a, const Decimal& b);
// a - Trunc(Divide(a, b)) * b, with the sign of a; a itself when that integer quotient is zero or
// b is zero (the latter reported as by Divide).
Decimal Modulo(const Decimal& a, const Decimal& b);
Decimal Negate(const Decimal& a);
Decimal Abs(const Decimal& a);
// The integer part (fraction digits dropped) and the rest, both with the sign of a.
Decimal Trunc(const Decimal& a);
Decimal Frac(const Decimal& a);
Decimal Floor(const Decimal& a);
Decimal Ceil(const Decimal& a);
// a with at most scale decimals, halves rounded away from zero: 2.345 to 2 is 2.35, -2.5 to 0 is
// -3, 9.96 to 1 is 10. A negative scale leaves a as it is.
Decimal Round(const Decimal& a, std::int32_t scale);
// Writes a, rounded to scale decimals as by Round, into a zoned decimal field of n bytes: its n
// lowest digits, most significant first, each byte 0xF0 plus the digit, the last byte's zone
// 0xD0 when a is negative; scale decimals are implied. 12.5 with n 5 and scale 2 is F0 F1 F2 F5
// F0. A null field, n < 1 or scale < 0 writes nothing.
void ToZoned(unsigned char* field, std::int32_t n, std::int32_t scale, const Decimal& a);

namespace pevrold::decimal {

// How lack of memory (error code 1, sub-code 0, cause "Out of memory") and division by zero
// (error code 2, sub-code 0, cause "Divide by zero") are reported. The framework
// installs its runtime-error box; until then reports go to the standard error stream.
using ErrorReporter = void (*)(std::int32_t code, std::int32_t subCode, const char* cause);
ErrorReporter SetDecimalErrorReporter(ErrorReporter reporter);
// Hands one report to the reporter installed.
void ReportDecimalError(std::int32_t code, std::int32_t subCode, const char* cause);

// The one place digit buffers and texts come from (what it gives is freed with free); tests make
// it fail. Null restores malloc.
using AllocateFunction = void* (*)(std::size_t size);
AllocateFunction SetDigitAllocator(AllocateFunction allocate);

}  // namespace pevrold::decimal
