/*
 * Checks the decimal arithmetic by building operands from text, running an operation, and
 * comparing both the resulting text and the stored digit layout with what is expected. Tables of
 * small cases come first, then very long operands, then runs under allocators that fail, and last
 * a fixture that compares results with cases read from a file. Error reports reach a shared log
 * only while a guard object is alive, so a test that counts reports creates the guard before its
 * first operation. The failing allocator shares a countdown that has to be set again before each
 * operation.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "decimal/decimal.h"

namespace {

// The text comes in a malloc'd buffer that the caller frees. A null is turned into a marker, since
// building a std::string from null is undefined; the comparison then fails with a readable
// message.
std::string Text(const Decimal& d) {
    char* text = d.AsText();
    std::string result = text != nullptr ? text : "<null>";
    std::free(text);
    return result;
}

// The normal form, and counts that stay within the buffer.
testing::AssertionResult IsNormal(const Decimal& d) {
    // The counts are checked before any digit is read, as the tests below index the buffer with
    // them. A null buffer is accepted only with lAlloc 0, which forces lTotal to 0, so nothing is
    // dereferenced then.
    if (d.lDec < 0 || d.lDec > d.lTotal || d.lTotal > d.lAlloc ||
        (d.pDigits == nullptr) != (d.lAlloc == 0)) {
        return testing::AssertionFailure() << "counts " << d;
    }
    for (std::int32_t i = 0; i < d.lTotal; ++i) {
        if (d.pDigits[i] < '0' || d.pDigits[i] > '9') {
            return testing::AssertionFailure() << "digit " << i << " of " << d;
        }
    }
    // Digits are stored lowest first, so pDigits[0] is the last decimal and pDigits[lTotal - 1]
    // the top digit. 0.50 kept as '0','5' with lDec 2 fails on its first digit. 0.05 kept as
    // '5','0' with lDec 2 passes: its top zero is a fraction place, which the lTotal > lDec test
    // exempts. Zero has no digits and must carry the sign 1.
    if ((d.lDec > 0 && d.pDigits[0] == '0') ||
        (d.lTotal > d.lDec && d.pDigits[d.lTotal - 1] == '0') || (d.lTotal == 0 && d.lSign != 1) ||
        (d.lSign != 1 && d.lSign != -1)) {
        return testing::AssertionFailure() << "not normal " << d;
    }
    return testing::AssertionSuccess();
}

// Brings a comparison result down to -1, 0 or 1, so that the tests depend on its sign and not on
// its size.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

std::string Hex(const unsigned char* bytes, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        // Two hex digits and the terminator take three of the four characters.
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02X", bytes[i]);
        text += byte;
    }
    return text;
}

// Filled by Record and emptied when a Reports object is created. A test that wants to look at a
// later stretch alone clears it itself.
std::vector<std::string> gReports;

// Its signature is that of the library's error callback. A division by zero is logged as "2/0
// Divide by zero", the form the expectations below are written in.
void Record(std::int32_t code, std::int32_t subCode, const char* cause) {
    gReports.push_back(std::to_string(code) + "/" + std::to_string(subCode) + " " + cause);
}

// Records the reports of one test and restores the reporter before.
class Reports {
  public:
    // Setting a reporter hands back the one it replaces, which is kept for the destructor.
    // Clearing the log drops what an earlier test recorded.
    Reports() : previous_(pevrold::decimal::SetDecimalErrorReporter(Record)) { gReports.clear(); }
    ~Reports() { pevrold::decimal::SetDecimalErrorReporter(previous_); }
    // A copy would put the earlier reporter back when it is destroyed, while the first object is
    // still meant to be recording.
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;

  private:
    pevrold::decimal::ErrorReporter previous_;
};

// The pairs cover each way a comparison can be settled: by sign, by the number of integer digits,
// by a differing digit, and by length. For 0.0011 and 0.001 the three shared decimals are equal,
// so the longer fraction decides.
TEST(DecimalArithmetic, CompareAndTheRelationalOperators) {
    struct {
        const char* a;
        const char* b;
        int sign;
    } const cases[] = {
        {"0.5", "0.50", 0},  {"-1", "0", -1},       {"10", "9.99", 1},   {"-10", "-9.99", -1},
        {"0", "-0", 0},      {"1.01", "1.1", -1},   {"0.05", "0.5", -1}, {"123", "45", 1},
        {"-0.001", "0", -1}, {"1.25", "1.250", 0},  {"-3", "2", -1},     {"0.0011", "0.001", 1},
        {"100", "100", 0},   {"-0.5", "-0.05", -1}, {"99.9", "100", -1}, {"1e3", "999.999", 1},
    };
    for (const auto& c : cases) {
        const Decimal a(c.a);
        const Decimal b(c.b);
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Sign(Compare(a, b)), c.sign);
        // Swapping the operands has to flip the sign, which also tests each row in the other
        // direction.
        EXPECT_EQ(Sign(Compare(b, a)), -c.sign);
        // The operators return int, so exactly 1 or 0 is expected and not merely a true value.
        EXPECT_EQ(a == b, c.sign == 0 ? 1 : 0);
        EXPECT_EQ(a != b, c.sign != 0 ? 1 : 0);
        EXPECT_EQ(a < b, c.sign < 0 ? 1 : 0);
        EXPECT_EQ(a <= b, c.sign <= 0 ? 1 : 0);
        EXPECT_EQ(a > b, c.sign > 0 ? 1 : 0);
        EXPECT_EQ(a >= b, c.sign >= 0 ? 1 : 0);
    }
}

// Subtraction is addition with b's sign turned, so in every row one of the two results adds
// magnitudes and the other subtracts them. For -3 and 5 the sum takes 3 from 5 and keeps b's sign,
// giving 2; the difference adds 3 and 5 under a's sign, giving -8.
TEST(DecimalArithmetic, AddAndSubtract) {
    struct {
        const char* a;
        const char* b;
        const char* sum;
        const char* difference;
    } const cases[] = {
        {"0.1", "-0.1", "0", "0.2"},
        {"999", "1", "1000", "998"},
        {"1", "0.001", "1.001", "0.999"},
        {"-5", "3", "-2", "-8"},
        {"-3", "5", "2", "-8"},
        {"3", "-5", "-2", "8"},
        {"-3", "-5", "-8", "2"},
        {"0", "-0.5", "-0.5", "0.5"},
        {"0.5", "0.5", "1", "0"},
        {"-0.5", "-0.5", "-1", "0"},
        {"12.75", "0.25", "13", "12.5"},
        {"0.001", "1000", "1000.001", "-999.999"},
        {"99999999999999999999", "1", "100000000000000000000", "99999999999999999998"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " and " + c.b);
        const Decimal sum = Add(Decimal(c.a), Decimal(c.b));
        const Decimal difference = Subtract(Decimal(c.a), Decimal(c.b));
        EXPECT_EQ(Text(sum), c.sum);
        EXPECT_EQ(Text(difference), c.difference);
        EXPECT_TRUE(IsNormal(sum));
        EXPECT_TRUE(IsNormal(difference));  // an exact zero is positive
    }
}

// 1200 * 0.05 exercises the skipping of outer zeros: only 12 and 5 are multiplied, and their
// product 060 is placed above the two low zeros of 1200. With the two decimals of 0.05 that reads
// 0060.00, which normalizes to 60.
TEST(DecimalArithmetic, Multiply) {
    struct {
        const char* a;
        const char* b;
        const char* product;
    } const cases[] = {
        {"1.5", "-0.2", "-0.3"},
        {"-5", "0", "0"},
        {"0", "-0.25", "0"},
        {"-0.5", "-0.5", "0.25"},
        {"999", "999", "998001"},
        {"0.01", "0.01", "0.0001"},
        {"1200", "0.05", "60"},
        {"12345678901234567890", "98765432109876543210",
         "1219326311370217952237463801111263526900"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " * " + c.b);
        const Decimal product = Multiply(Decimal(c.a), Decimal(c.b));
        EXPECT_EQ(Text(product), c.product);
        EXPECT_TRUE(IsNormal(product));
    }
}

// The number of decimals follows from the operands' lengths. For 1 / 3, n is 11 and s is 1, so the
// scale is 11 + 1 - 1 = 11 decimals. For 22 / 7.1 it is 11 + 2 - 2 - 1 = 10. For 1 / 3e-20 it is
// 11 + 1 - 1 - 20 = -9, so nine zeros follow the eleven threes. A change to that formula changes
// the expected texts here.
TEST(DecimalArithmetic, DivideTruncatesAtTheScaleOfItsOperands) {
    struct {
        const char* a;
        const char* b;
        const char* quotient;
    } const cases[] = {
        {"1", "3", "0.33333333333"},
        {"-1", "3", "-0.33333333333"},
        {"1", "-3", "-0.33333333333"},
        {"2", "3", "0.66666666666"},  // truncated, not rounded
        {"10", "4", "2.5"},
        {"1", "30", "0.033333333333"},
        {"1", "0.05", "20"},
        {"0", "5", "0"},
        {"-6", "3", "-2"},
        {"7", "7", "1"},
        {"1", "7", "0.14285714285"},
        {"100", "0.001", "100000"},
        {"22", "7.1", "3.0985915492"},  // a decimal of the divisor costs one of the quotient
        // A divisor far below one leaves the quotient's digits as a multiple of a power of ten.
        {"1", "3e-20", "33333333333000000000"},
        // The quotient of a long operand keeps one digit position more than the operand has.
        {"12345678901234567890", "3", "4115226300411522630"},
        {"1234567890123456789.5", "0.7", "1763668414462081127.85714285714"},
        // The first estimate of a quotient digit one too large for the divisor's lower digits,
        // which only the add-back corrects: unscaled, and scaled by 3.
        {"500000000000000000000000001", "500000000000000000000000002",
         "0.999999999999999999999999998"},
        {"250000000000000000000000002", "250000000000000000000000003",
         "0.999999999999999999999999996"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const Decimal quotient = Divide(Decimal(c.a), Decimal(c.b));
        EXPECT_EQ(Text(quotient), c.quotient);
        EXPECT_TRUE(IsNormal(quotient));
    }
}

TEST(DecimalArithmetic, DivisionByZeroIsReportedAndGoesOn) {
    // The guard needs a name: an unnamed temporary would restore the earlier reporter at the end
    // of this statement, before any division.
    const Reports reports;
    const Decimal a("-12.5");
    const Decimal zero("0");
    const Decimal quotient = Divide(a, zero);
    EXPECT_EQ(Text(quotient), "0");
    EXPECT_TRUE(IsNormal(quotient));
    // With a zero divisor the remainder is the dividend itself, unlike the quotient, which is
    // zero.
    EXPECT_EQ(Text(Modulo(a, zero)), "-12.5");
    EXPECT_EQ(Text(Divide(zero, zero)), "0");
    // One report for each of the three calls. Modulo returns before it would call Divide, so it
    // does not report twice, and 0 / 0 counts because the divisor is tested before the dividend.
    EXPECT_EQ(gReports, std::vector<std::string>(3, "2/0 Divide by zero"));
    gReports.clear();
    EXPECT_EQ(Text(Divide(zero, a)), "0");  // a zero dividend is no fault
    EXPECT_TRUE(gReports.empty());
}

// The remainder takes the dividend's sign, because the quotient is cut toward zero: -7 / 2 is
// -3.5, cut to -3, and -7 - (-6) is -1. When the cut quotient is zero, as for 0.5 and 1, the
// dividend comes back as it is.
TEST(DecimalArithmetic, ModuloDropsTheQuotientsFraction) {
    struct {
        const char* a;
        const char* b;
        const char* remainder;
    } const cases[] = {
        {"-7", "2", "-1"},   {"7", "-2", "1"},
        {"7", "2", "1"},     {"-7", "-2", "-1"},
        {"1.5", "1", "0.5"}, {"0.5", "1", "0.5"},
        {"10", "5", "0"},    {"5.25", "0.5", "0.25"},
        {"0", "3", "0"},     {"123456789", "1000", "789"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " % " + c.b);
        const Decimal remainder = Modulo(Decimal(c.a), Decimal(c.b));
        EXPECT_EQ(Text(remainder), c.remainder);
        EXPECT_TRUE(IsNormal(remainder));
    }
}

// Floor and Ceil start from the truncated value and step by one only when there is a fraction:
// -2.5 truncates to -2, which Ceil keeps and Floor lowers to -3. The row for -0.5 has no integer
// digits, so its truncation must be a positive zero.
TEST(DecimalArithmetic, SignAndIntegerParts) {
    struct {
        const char* a;
        const char* floor;
        const char* ceil;
        const char* trunc;
        const char* frac;
        const char* negated;
        const char* abs;
    } const cases[] = {
        {"-2.5", "-3", "-2", "-2", "-0.5", "2.5", "2.5"},
        {"2.5", "2", "3", "2", "0.5", "-2.5", "2.5"},
        {"-2.75", "-3", "-2", "-2", "-0.75", "2.75", "2.75"},
        {"0", "0", "0", "0", "0", "0", "0"},
        {"-0.5", "-1", "0", "0", "-0.5", "0.5", "0.5"},
        {"-3", "-3", "-3", "-3", "0", "3", "3"},
        {"3", "3", "3", "3", "0", "-3", "3"},
        {"10.05", "10", "11", "10", "0.05", "-10.05", "10.05"},
        {"-99.9", "-100", "-99", "-99", "-0.9", "99.9", "99.9"},
        {"999.5", "999", "1000", "999", "0.5", "-999.5", "999.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a);
        const Decimal a(c.a);
        // The order here must match that of the expected texts in the next array, as the two are
        // paired by index.
        const Decimal results[] = {Floor(a), Ceil(a), Trunc(a), Frac(a), Negate(a), Abs(a)};
        const char* const expected[] = {c.floor, c.ceil, c.trunc, c.frac, c.negated, c.abs};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(Text(results[i]), expected[i]) << "operation " << i;
            EXPECT_TRUE(IsNormal(results[i])) << "operation " << i;
        }
    }
    // Compare treats a zero as positive whatever its sign field says, so this shows equality only.
    // The sign itself is covered by the IsNormal check on the row for 0.
    EXPECT_EQ(Negate(Decimal("0")) == Decimal("0"), 1);
}

// Only the highest dropped digit decides: 0.449 to one place looks at the second 4 and gives 0.4.
// For 9.96 to one place the kept digits are 99 and the dropped 6 rounds up; the carry runs over
// both nines into the extra top position, giving 10.0. A negative scale, or one the number already
// fits, returns it unchanged.
TEST(DecimalArithmetic, RoundsHalvesAwayFromZero) {
    struct {
        const char* a;
        std::int32_t scale;
        const char* rounded;
    } const cases[] = {
        {"0.5", 0, "1"},      {"0.95", 1, "1"},       {"2.345", 2, "2.35"}, {"-2.5", 0, "-3"},
        {"9.96", 1, "10"},    {"2.344", 2, "2.34"},   {"1.25", 5, "1.25"},  {"-0.04", 1, "0"},
        {"99.95", 1, "100"},  {"0.449", 1, "0.4"},    {"-0.45", 1, "-0.5"}, {"7", 0, "7"},
        {"12.5", -1, "12.5"}, {"0.0005", 3, "0.001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " to " + std::to_string(c.scale));
        const Decimal rounded = Round(Decimal(c.a), c.scale);
        EXPECT_EQ(Text(rounded), c.rounded);
        EXPECT_TRUE(IsNormal(rounded));
    }
}

// In -12.5 with n 5 and scale 2 the scaled digits are 01250. They are written as F0 F1 F2 F5 F0,
// and then the sign clears bit 0x20 of the last byte, turning F0 into D0. Digits above the field
// are dropped without a report, as in 123456 with n 4.
TEST(DecimalArithmetic, ToZonedWritesTheLowestDigitsWithTheSignInTheLastZone) {
    struct {
        const char* a;
        std::int32_t n;
        std::int32_t scale;
        const char* bytes;
    } const cases[] = {
        {"12.5", 5, 2, "F0F1F2F5F0"},
        {"-12.5", 5, 2, "F0F1F2F5D0"},
        {"123456", 4, 0, "F3F4F5F6"},
        {"0.95", 2, 1, "F1F0"},    // rounded to 1.0: the carry goes past the top digit
        {"9.96", 3, 1, "F1F0F0"},  // 10.0
        {"-2.5", 2, 0, "F0D3"},
        {"2.345", 3, 2, "F2F3F5"},
        {"0", 3, 0, "F0F0F0"},
        {"999.99", 3, 1, "F0F0F0"},  // 1000.0, of which the three lowest digits
        {"0.001", 2, 5, "F0F0"},
        {"-7", 1, 0, "D7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " n " + std::to_string(c.n) + " scale " +
                     std::to_string(c.scale));
        unsigned char field[16];
        // 0xAA is not a byte that ToZoned can produce, so any position still holding it was left
        // untouched.
        std::memset(field, 0xAA, sizeof field);
        ToZoned(field, c.n, c.scale, Decimal(c.a));
        EXPECT_EQ(Hex(field, c.n), c.bytes);
        EXPECT_EQ(field[c.n], 0xAA);  // nothing beyond the field
    }
}

// Each call breaks one rule: n of zero, negative n, negative scale, null field. Writing must then
// leave the buffer alone, and reading must give a normal zero.
TEST(DecimalArithmetic, ZonedFieldsRefuseInvalidArguments) {
    unsigned char field[4];
    std::memset(field, 0xAA, sizeof field);
    const Decimal a("12");
    ToZoned(field, 0, 0, a);
    ToZoned(field, -3, 0, a);
    ToZoned(field, 4, -1, a);
    ToZoned(nullptr, 4, 0, a);
    EXPECT_EQ(Hex(field, 4), "AAAAAAAA");

    const unsigned char digits[] = {0xF1, 0xF2};
    for (const Decimal& d :
         {Decimal::FromZoned(nullptr, 2, 0), Decimal::FromZoned(digits, 0, 0),
          Decimal::FromZoned(digits, -1, 0), Decimal::FromZoned(digits, 2, -1)}) {
        EXPECT_EQ(Text(d), "0");
        EXPECT_TRUE(IsNormal(d));
    }
}

// The low half of each byte is a digit, and only the high half of the last byte gives the sign. F1
// F2 D3 with scale 1 reads as the digits 123, one decimal, negative. F5 with scale 3 is widened to
// the three digits 005, all of them decimals.
TEST(DecimalArithmetic, FromZonedReadsTheDigitHalvesAndTheLastZone) {
    struct {
        std::vector<unsigned char> field;
        std::int32_t scale;
        const char* number;
    } const cases[] = {
        {{0xF1, 0xF2, 0xD3}, 1, "-12.3"},
        {{0xF0, 0xF0, 0xF0}, 0, "0"},
        {{0xF0, 0xF0, 0xD0}, 2, "0"},  // no negative zero
        {{0xF0, 0xF1, 0xF2, 0xF5, 0xF0}, 2, "12.5"},
        {{0xF1, 0xC2}, 0, "12"},  // every zone but 0xD is positive
        {{0x31, 0x32}, 0, "12"},  // ASCII digits too
        {{0xF5}, 3, "0.005"},     // more implied decimals than digits
        {{0xF1, 0xFA}, 0, "0"},   // a half that is no digit
        {{0xF9, 0xF9, 0xD9}, 0, "-999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.field.data(), static_cast<int>(c.field.size())));
        const Decimal d =
            Decimal::FromZoned(c.field.data(), static_cast<std::int32_t>(c.field.size()), c.scale);
        EXPECT_EQ(Text(d), c.number);
        EXPECT_TRUE(IsNormal(d));
    }
}

// The text comes back unchanged only for numbers with at most two decimals and six integer digits,
// which all of these are. -12345.6 is written with a trailing zero digit, which normalization
// removes on reading.
TEST(DecimalArithmetic, ZonedRoundTrip) {
    for (const char* text : {"0", "1", "-1", "12.34", "-0.05", "99999.99", "-12345.6"}) {
        unsigned char field[8];
        ToZoned(field, 8, 2, Decimal(text));
        EXPECT_EQ(Text(Decimal::FromZoned(field, 8, 2)), text);
    }
}

// Results are new numbers: the operands, also one number passed as both, stay as they were.
TEST(DecimalArithmetic, OperandsStayUnchanged) {
    const Decimal a("-12.345");
    const Decimal b("0.5");
    // Taken before any call. It has to have the same form as the streamed text it is compared with
    // at the end.
    const std::string before = testing::PrintToString(a) + testing::PrintToString(b);
    const Decimal results[] = {
        Add(a, b), Subtract(a, b), Multiply(a, b), Divide(a, b), Modulo(a, b), Negate(a),
        Abs(a),    Trunc(a),       Frac(a),        Floor(a),     Ceil(a),      Round(a, 1),
        Add(a, a), Subtract(a, a), Multiply(a, a), Divide(a, a), Modulo(a, a),
    };
    unsigned char field[6];
    ToZoned(field, 6, 2, a);
    std::ostringstream after;
    after << a << b;
    EXPECT_EQ(after.str(), before);
    // Indexes 12 to 16 are the calls that pass a as both operands, so a change to the list above
    // shifts these numbers.
    EXPECT_EQ(Text(results[12]), "-24.69");
    EXPECT_EQ(Text(results[13]), "0");
    EXPECT_EQ(Text(results[14]), "152.399025");
    EXPECT_EQ(Text(results[15]), "1");
    EXPECT_EQ(Text(results[16]), "0");
}

// Exact whatever the length: (10^k - 1)^2 = 10^2k - 2 * 10^k + 1, and dividing it back.
TEST(DecimalArithmetic, LongOperandsStayExact) {
    // With k = 1500 the square has 3000 digits: 1499 nines, an 8, 1499 zeros and a 1. The divisor
    // fills 167 limbs of nine digits, which takes the division through its multi-limb branch.
    const std::string nines(1500, '9');
    const Decimal a(nines.c_str());
    const Decimal square = Multiply(a, a);
    EXPECT_EQ(Text(square), std::string(1499, '9') + "8" + std::string(1499, '0') + "1");
    EXPECT_EQ(Text(Divide(square, a)), nines);
    // The added 5 is smaller than the divisor, so the cut quotient is still the 1500 nines and
    // exactly 5 is left over.
    EXPECT_EQ(Text(Modulo(Add(square, Decimal("5")), a)), "5");
    EXPECT_EQ(Text(Subtract(Add(square, a), square)), nines);
    // Each has a single nonzero digit among thousands of zeros. Their product therefore multiplies
    // one digit pair, and 1 / tiny has the scale 11 - 4096 = -4085, which is made up by zeros
    // below the quotient's digits.
    const Decimal tiny("1e-4096");
    const Decimal huge("1e4096");
    EXPECT_EQ(Text(Multiply(tiny, huge)), "1");
    EXPECT_EQ(Text(Divide(Decimal("1"), tiny)), Text(huge));
    // Neither number has integer digits and zero has no decimals, so no digit pair is compared and
    // the longer fraction alone makes tiny the larger.
    EXPECT_EQ(Compare(tiny, Decimal("0")), 1);
}

// Stands in as the digit allocator and refuses every request.
void* Fail(std::size_t) {
    return nullptr;
}

// The number of requests FailLater still grants. Each operation uses it up, so it is set anew
// before the next one.
int gAllowed = 0;

// Gives the first gAllowed requests, then fails.
void* FailLater(std::size_t size) {
    // The count goes down on refused requests as well. Once below one it stays there, so there are
    // no further successes until it is reset.
    return gAllowed-- > 0 ? std::malloc(size) : nullptr;
}

// Without memory every operation reports, gives a consistent number (zero) and goes on; writing a
// zoned field needs no memory at all.
TEST(DecimalArithmetic, OutOfMemoryIsReportedAndLeavesConsistentNumbers) {
    // Both operands are built before the allocator is replaced; under Fail they could not get
    // their digits.
    const Decimal a("-123.456");
    const Decimal b("7.5");
    const Reports reports;
    auto previous = pevrold::decimal::SetDigitAllocator(Fail);
    const Decimal results[] = {Add(a, b),    Subtract(a, b), Multiply(a, b), Divide(a, b),
                               Modulo(a, b), Negate(a),      Abs(a),         Trunc(a),
                               Frac(a),      Floor(a),       Ceil(a),        Round(a, 1)};
    unsigned char field[5];
    ToZoned(field, 5, 1, a);
    const unsigned char zoned[] = {0xF1, 0xF2};
    const Decimal fromZoned = Decimal::FromZoned(zoned, 2, 0);
    // Restored before the checks, because a failing ASSERT leaves the test at once and would
    // otherwise leave the refusing allocator in place for later tests.
    pevrold::decimal::SetDigitAllocator(previous);

    for (const Decimal& d : results) {
        EXPECT_TRUE(IsNormal(d));
        EXPECT_EQ(d.lTotal, 0);
    }
    EXPECT_EQ(fromZoned.lTotal, 0);
    // -123.456 at one decimal is 123.5 after rounding, so the digits are 01235 with the negative
    // zone in the last byte. The full result is expected although every allocation fails.
    EXPECT_EQ(Hex(field, 5), "F0F1F2F3D5");
    // The loop below would pass on an empty log, so at least one report is demanded first.
    ASSERT_FALSE(gReports.empty());
    for (const std::string& report : gReports) {
        EXPECT_EQ(report, "1/0 Out of memory");
    }
    EXPECT_EQ(Text(a), "-123.456");

    // Memory that runs out part of the way through an operation.
    for (int allowed = 1; allowed <= 6; ++allowed) {
        SCOPED_TRACE(allowed);
        previous = pevrold::decimal::SetDigitAllocator(FailLater);
        std::vector<Decimal> partial;
        for (auto operation : {Add, Subtract, Multiply, Divide, Modulo}) {
            // The allowance belongs to one operation, so that each is stopped at the same request
            // whatever the one before it used.
            gAllowed = allowed;
            partial.push_back(operation(a, b));
        }
        gAllowed = allowed;
        partial.push_back(Floor(a));
        gAllowed = allowed;
        partial.push_back(Ceil(a));
        pevrold::decimal::SetDigitAllocator(previous);
        // Only the layout is checked. Whether a result is complete, zero or in between depends on
        // which request was refused, and the operations differ in how many they make.
        for (const Decimal& d : partial) {
            EXPECT_TRUE(IsNormal(d));
        }
    }
}

// Cases computed with Python's decimal module by decimal/tests/make_cases.py, which the build runs
// before this test is built; see the script for the line format.
class Differential : public testing::Test {
  protected:
    // The fields are the operands in order, with the expected result last.
    struct Case {
        std::vector<std::string> fields;
        int line = 0;
    };

    static void SetUpTestSuite() {
        // The map exists before the file is opened, so cases_ is valid though empty if the
        // assertion below returns early.
        cases_ = new std::map<std::string, std::vector<Case>>();
        std::ifstream in(PEVROLD_DECIMAL_CASES);
        ASSERT_TRUE(in) << "no case file " << PEVROLD_DECIMAL_CASES;
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            std::istringstream words(line);
            Case c;
            c.line = number;
            std::string kind;
            // The first word names the kind and the rest are fields: "ADD 1 2 3" files the fields
            // 1, 2, 3 under ADD. Splitting at white space means that no field can be empty or
            // contain a space.
            words >> kind;
            for (std::string word; words >> word;) {
                c.fields.push_back(word);
            }
            (*cases_)[kind].push_back(std::move(c));
        }
    }

    static void TearDownTestSuite() {
        delete cases_;
        // A repeated run in the same process fills it again through SetUpTestSuite.
        cases_ = nullptr;
    }

    // Runs every case of one kind through compute, which gives the result's text; reports the
    // first few mismatches and how many there were.
    template <typename Compute>
    static void Check(const std::string& kind, std::size_t operands, Compute compute) {
        // Looked up with find, since operator[] would insert an empty list and a missing kind
        // would then pass with nothing tested.
        const auto found = cases_->find(kind);
        ASSERT_NE(found, cases_->end()) << "no " << kind << " cases";
        int failures = 0;
        for (const Case& c : found->second) {
            // Also guards the indexing in compute and in the message below, both of which rely on
            // the operands being there.
            ASSERT_EQ(c.fields.size(), operands + 1) << "line " << c.line;
            const std::string actual = compute(c.fields);
            // Every mismatch raises the count, but only the first five are printed; the total
            // comes out in the final check. Operands and results are cut to a fixed length there,
            // as some may be very long.
            if (actual != c.fields.back() && ++failures <= 5) {
                ADD_FAILURE() << kind << " line " << c.line << ": " << c.fields[0].substr(0, 80)
                              << " " << (operands > 1 ? c.fields[1].substr(0, 80) : "")
                              << "\n  expected " << c.fields.back().substr(0, 200)
                              << "\n  actual   " << actual.substr(0, 200);
            }
        }
        EXPECT_EQ(failures, 0) << kind << ": " << failures << " of " << found->second.size();
    }

    static std::map<std::string, std::vector<Case>>* cases_;
};

std::map<std::string, std::vector<Differential::Case>>* Differential::cases_ = nullptr;

// A number out of normal form yields a text that no expected result matches, so Check reports a
// bad layout in the same way as a wrong value.
std::string Result(const Decimal& result) {
    if (!IsNormal(result)) {
        return "not normal: " + testing::PrintToString(result);
    }
    return Text(result);
}

// With the operation as a template argument, Binary<Add> is an ordinary function that Check can
// call with the fields. It reads the two operands and leaves the expected result to Check.
template <Decimal (*operation)(const Decimal&, const Decimal&)>
std::string Binary(const std::vector<std::string>& f) {
    return Result(operation(Decimal(f[0].c_str()), Decimal(f[1].c_str())));
}

template <Decimal (*operation)(const Decimal&)>
std::string Unary(const std::vector<std::string>& f) {
    return Result(operation(Decimal(f[0].c_str())));
}

TEST_F(Differential, AddSubtractMultiplyCompare) {
    Check("ADD", 2, Binary<Add>);
    Check("SUB", 2, Binary<Subtract>);
    Check("MUL", 2, Binary<Multiply>);
    Check("CMP", 2, [](const std::vector<std::string>& f) {
        // The file gives the order as -1, 0 or 1, hence the reduction before the text is made.
        return std::to_string(Sign(Compare(Decimal(f[0].c_str()), Decimal(f[1].c_str()))));
    });
}

TEST_F(Differential, DivideAndModulo) {
    // Has to be alive across both Check calls, as the log is compared once for the two kinds
    // together.
    const Reports reports;
    Check("DIV", 2, Binary<Divide>);
    Check("MOD", 2, Binary<Modulo>);
    // Each division by zero is reported once, and nothing else is.
    std::size_t zeroDivisors = 0;
    for (const char* kind : {"DIV", "MOD"}) {
        for (const Case& c : (*cases_)[kind]) {
            // The same zero test that Divide and Modulo make, so the count matches the calls that
            // report.
            zeroDivisors += Decimal(c.fields[1].c_str()).lTotal == 0 ? 1 : 0;
        }
    }
    // Without a zero divisor among the cases the next check would compare two empty lists and show
    // nothing.
    EXPECT_GT(zeroDivisors, 0u);
    EXPECT_EQ(gReports, std::vector<std::string>(zeroDivisors, "2/0 Divide by zero"));
}

TEST_F(Differential, SignAndIntegerParts) {
    Check("FLOOR", 1, Unary<Floor>);
    Check("CEIL", 1, Unary<Ceil>);
    Check("TRUNC", 1, Unary<Trunc>);
    Check("FRAC", 1, Unary<Frac>);
    Check("NEG", 1, Unary<Negate>);
    Check("ABS", 1, Unary<Abs>);
}

TEST_F(Differential, RoundingAndZonedFields) {
    // The second field is the scale, not a decimal operand, so it is read as an integer.
    Check("ROUND", 2, [](const std::vector<std::string>& f) {
        return Result(Round(Decimal(f[0].c_str()), std::stoi(f[1])));
    });
    // The fields are the number, the field length n, the scale and the expected bytes in hex.
    Check("ZONED", 3, [](const std::vector<std::string>& f) {
        const int n = std::stoi(f[1]);
        // Exactly n bytes, starting as zero: a position that ToZoned failed to write shows up as
        // 00, which is no zoned digit.
        std::vector<unsigned char> field(static_cast<std::size_t>(n));
        ToZoned(field.data(), n, std::stoi(f[2]), Decimal(f[0].c_str()));
        return Hex(field.data(), n);
    });
}

}  // namespace
