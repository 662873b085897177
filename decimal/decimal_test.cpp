/*
 * Checks how text becomes a Decimal, how its digits are stored, and how the number comes back as
 * text, integers, floating-point values and stream output. Text and Stored turn a number into
 * strings, one through AsText and one straight from the buffer, so the expectations can compare
 * plain text. The out-of-memory and allocation-count tests swap process-wide hooks, keep the
 * previous ones and must put them back before they build further texts. The replacement operator
 * new and delete at the end serve the whole test program, but count only while gCountNew is set.
 */
#include "decimal/decimal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>

#include <cctype>
#include <cstdio>
#include <ostream>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Takes ownership of the block AsText returns and releases it with std::free, which accepts null.
// A null result becomes "<null>", so a failed conversion shows up as a mismatch instead of
// undefined behaviour in std::string.
std::string Text(const Decimal& d) {
    char* text = d.AsText();
    std::string result = text != nullptr ? text : "<null>";
    std::free(text);
    return result;
}

// Gives the digits in buffer order, least significant first. The length comes from lTotal, so
// nothing here relies on a terminator, and a number without a buffer gives the empty string.
std::string Stored(const Decimal& d) {
    return std::string(d.pDigits != nullptr ? d.pDigits : "", static_cast<std::size_t>(d.lTotal));
}

struct ReadCase {
    const char* text;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Null needs its
// own branch because a std::string must not be made from a null pointer.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << (c.text != nullptr ? testing::PrintToString(std::string(c.text)) : "null") << " -> "
        << c.expected;
}

class Reading : public testing::TestWithParam<ReadCase> {};

// A test name that spells the text read: letters and digits as they are, the rest by name.
std::string TextName(const char* text) {
    // Null must be caught before the first dereference. GoogleTest wants unique parameter names
    // made of letters, digits and underscores, which is why punctuation is spelled out: "1.5e1"
    // becomes "text_1_dot_5e1".
    if (text == nullptr) {
        return "null";
    }
    if (*text == '\0') {
        return "empty";
    }
    std::string name = "text_";
    for (const char* c = text; *c != '\0'; ++c) {
        // A plain char may be negative, which std::isalnum does not accept and %02X would print
        // with extra leading F digits. As an unsigned char, the byte 0xB5 becomes "_xB5_", five
        // characters and a terminator, which fits hex.
        const auto byte = static_cast<unsigned char>(*c);
        switch (byte) {
            case '-':
                name += "_minus_";
                break;
            case '+':
                name += "_plus_";
                break;
            case '.':
                name += "_dot_";
                break;
            case ',':
                name += "_comma_";
                break;
            case ' ':
                name += "_space_";
                break;
            case '\t':
                name += "_tab_";
                break;
            default:
                if (std::isalnum(byte)) {
                    name += static_cast<char>(byte);
                } else {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "_x%02X_", byte);
                    name += hex;
                }
        }
    }
    return name;
}

TEST_P(Reading, GivesTheNumberAtTheStart) {
    const Decimal d(GetParam().text);
    EXPECT_EQ(Text(d), GetParam().expected)
        << "'" << (GetParam().text ? GetParam().text : "null") << "'";
    // Always the normal form.
    EXPECT_LE(0, d.lDec);
    EXPECT_LE(d.lDec, d.lTotal);
    EXPECT_LE(d.lTotal, d.lAlloc);
    // With the least significant digit first, pDigits[0] is the last decimal, so a '0' there would
    // be a trailing zero such as the one in "12.50".
    if (d.lDec > 0) {
        EXPECT_NE(d.pDigits[0], '0');
    }
    // The highest digit may be '0' only when the number has no integer digits: 0.05 is stored as
    // "50" with lTotal and lDec both 2, so this check passes over it.
    if (d.lTotal > d.lDec) {
        EXPECT_NE(d.pDigits[d.lTotal - 1], '0');
    }
    // Zero has a single form, so "-0" must lose its sign.
    if (d.lTotal == 0) {
        EXPECT_EQ(d.lSign, 1);
    }
    EXPECT_EQ(d.pDigits == nullptr, d.lAlloc == 0);
}

// Reading stops at the first character that cannot continue the number: "1e2.5" is 1e2, and "1e-"
// is 1 because no exponent digit follows. The literal "\xb5" is kept apart from "5" because a
// hexadecimal escape would otherwise swallow the 5 as well.
INSTANTIATE_TEST_SUITE_P(
    Texts, Reading,
    testing::Values(ReadCase{nullptr, "0"}, ReadCase{"", "0"}, ReadCase{"0", "0"},
                    ReadCase{"-0", "0"}, ReadCase{"000", "0"}, ReadCase{"0.000", "0"},
                    ReadCase{"12.500", "12.5"}, ReadCase{"007", "7"}, ReadCase{"0.050", "0.05"},
                    ReadCase{"  -12.50xyz", "-12.5"}, ReadCase{"1.5e1", "15"},
                    ReadCase{"123e-5", "0.00123"}, ReadCase{"1e+5", "100000"},
                    ReadCase{".5", "0.5"}, ReadCase{"5.", "5"}, ReadCase{"1.2.3", "1.2"},
                    ReadCase{"1,5", "1"}, ReadCase{"+-5", "0"}, ReadCase{"- 5", "0"},
                    ReadCase{"e5", "0"}, ReadCase{"abc", "0"}, ReadCase{" 12 ", "12"},
                    ReadCase{"\t12", "0"}, ReadCase{"1e2.5", "100"}, ReadCase{"1e", "1"},
                    ReadCase{"1e-", "1"}, ReadCase{"5E3", "5000"}, ReadCase{"-0.05", "-0.05"},
                    ReadCase{"1200", "1200"}, ReadCase{"0e5", "0"},
                    ReadCase{"\xb5"
                             "5",
                             "0"},
                    ReadCase{"2.5e-3", "0.0025"}, ReadCase{"12.34e1", "123.4"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return TextName(info.param.text); });

// lDec counts the decimals from the front of the buffer: "521" with lDec 1 is 12.5. Zeros that
// hold an integer place stay, so 1200 is "0021", while the 0 before the point in 0.05 is not
// stored.
TEST(Decimal, StorageFollowsTheNormalForm) {
    struct {
        const char* text;
        const char* stored;
        int total;
        int decimals;
        int sign;
    } const cases[] = {
        {"12.5", "521", 3, 1, 1},
        {"-0.05", "50", 2, 2, -1},
        {"1200", "0021", 4, 0, 1},
        {"0.050", "50", 2, 2, 1},
    };
    for (const auto& c : cases) {
        const Decimal d(c.text);
        EXPECT_EQ(Stored(d), c.stored) << c.text;
        EXPECT_EQ(d.lTotal, c.total) << c.text;
        EXPECT_EQ(d.lDec, c.decimals) << c.text;
        EXPECT_EQ(d.lSign, c.sign) << c.text;
    }
}

TEST(Decimal, BuffersGrowInStepsOfTen) {
    EXPECT_EQ(Decimal("1234567890").lAlloc, 10);
    const Decimal eleven("12345678901");
    EXPECT_EQ(eleven.lAlloc, 20);
    const Decimal copy(eleven);
    EXPECT_EQ(copy.lAlloc, 20);
    // A copy must own its buffer; a shared one would be released twice.
    EXPECT_NE(copy.pDigits, eleven.pDigits);
    EXPECT_EQ(Decimal().lAlloc, 0);
    Decimal d("42");
    d = d;  // self-assignment
    EXPECT_EQ(Text(d), "42");
    // Reading a position beyond the stored digits gives '0', which lets callers treat a number as
    // padded with zeros.
    EXPECT_EQ(d.DigitAt(500), '0');
    ASSERT_TRUE(d.SetDigit(25, '7'));
    EXPECT_EQ(d.lAlloc, 26);  // 10 + (25 - 10 + 1): at least ten more, or up to the position
}

TEST(Decimal, Conversions) {
    // AsLong drops the decimals and clamps to the 32-bit range; AsShort then keeps the low 16
    // bits. So 40000 gives 40000 - 65536 = -25536, and 99999999999 clamps to 0x7FFFFFFF, whose low
    // half 0xFFFF is -1.
    struct {
        const char* text;
        short asShort;
        std::int32_t asLong;
    } const integers[] = {
        {"999", 999, 999},
        {"12.9", 12, 12},
        {"-12.9", -12, -12},
        {"-0.5", 0, 0},
        {"40000", -25536, 40000},
        {"65536", 0, 65536},
        {"70000", 4464, 70000},
        {"99999999999", -1, 2147483647},
        {"-99999999999", 0, -2147483647 - 1},
    };
    for (const auto& c : integers) {
        EXPECT_EQ(Decimal(c.text).AsShort(), c.asShort) << c.text;
        EXPECT_EQ(Decimal(c.text).AsLong(), c.asLong) << c.text;
    }
    for (const char* text : {"0.05", "1200", "-0.05", "1.96", "-2.228", "0", "12.5e-30"}) {
        EXPECT_EQ(Decimal(text).AsDouble(), std::strtod(Text(Decimal(text)).c_str(), nullptr))
            << text;
    }
    EXPECT_EQ(Decimal("1.5").AsFloat(), 1.5f);
    EXPECT_EQ(Decimal("0.25").AsLongDouble(), 0.25L);
    // A number made from a double keeps six significant digits, so 1234567 is rounded to 1234570.
    EXPECT_EQ(Text(Decimal(3.14159265)), "3.14159");
    EXPECT_EQ(Text(Decimal(1234567.0)), "1234570");
    EXPECT_EQ(Text(Decimal(static_cast<short>(-5))), "-5");
    EXPECT_EQ(Text(Decimal(2147483647L)), "2147483647");
    EXPECT_EQ(Decimal("0.05").AsGuiString(), GuiString("0.05"));
}

TEST(Decimal, ExponentForm) {
    struct {
        const char* text;
        const char* expected;
    } const cases[] = {
        {"1200", "12e2"},   {"-1000", "-1e3"},        {"10", "1e1"},      {"0", "0"},
        {"0.05", "0.5e-1"}, {"0.000123", "0.123e-3"}, {"-0.05", "-0.05"}, {"12.5", "12.5"},
        {"1e5", "1e5"},     {"0.5", "0.5"},
    };
    for (const auto& c : cases) {
        // ExponentForm edits its argument in place and can make it longer: "0.05" has four
        // characters and "0.5e-1" six. The text is therefore copied into a writable buffer with
        // room to spare.
        char buffer[32];
        std::strcpy(buffer, c.text);
        Decimal::ExponentForm(buffer);
        EXPECT_STREQ(buffer, c.expected) << c.text;
    }
}

// Every double can be typed in its exact decimal form and comes back exactly; exponents beyond
// the bound are cut to it.
TEST(Decimal, ExtremeExponents) {
    EXPECT_EQ(Decimal("4.9406564584124654e-324").AsDouble(),
              std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(Decimal("1.7976931348623157e308").AsDouble(), std::numeric_limits<double>::max());
    EXPECT_TRUE(std::isinf(Decimal("1e999").AsDouble()));
    const Decimal huge("1e2000000000");
    // A 1 followed by kMaxExponent zeros, hence one digit more than the exponent.
    EXPECT_EQ(huge.lTotal, Decimal::kMaxExponent + 1);
    EXPECT_TRUE(std::isinf(huge.AsDouble()));
    EXPECT_EQ(Decimal("1e-2000000000").AsDouble(), 0.0);
    // This exponent does not fit even a 64-bit integer, so it has to be bounded while its digits
    // are read. The single 1 then lands on decimal place kMaxExponent.
    EXPECT_EQ(Decimal("-1e-99999999999999999999").lDec, Decimal::kMaxExponent);
}

TEST(Decimal, Streams) {
    std::ostringstream out;
    out << Decimal("12.5") << " " << Decimal();
    EXPECT_EQ(out.str(),
              "(pDigits=521, lTotal=3, lDec=1, lAlloc=10, lSign=1) "
              "(pDigits=, lTotal=0, lDec=0, lAlloc=0, lSign=1)");
    std::istringstream in("  -3.5 7");
    Decimal a;
    Decimal b;
    in >> a >> b;
    EXPECT_EQ(Text(a), "-3.5");
    EXPECT_EQ(Text(b), "7");
    EXPECT_EQ(Text(Decimal::Zero()), "0");
}

// Record is a plain function without state of its own, so its reports are gathered here; a test
// must clear the list before it starts.
std::vector<std::string> gReports;

void Record(std::int32_t code, std::int32_t subCode, const char* cause) {
    gReports.push_back(std::to_string(code) + "/" + std::to_string(subCode) + " " + cause);
}

void* Fail(std::size_t) {
    return nullptr;
}

TEST(Decimal, OutOfMemoryIsReportedAndLeavesAConsistentNumber) {
    // Built while the normal allocator is still in place, so there are real digits to copy and to
    // convert once allocation fails.
    const Decimal source("12345.678");
    auto previousReporter = pevrold::decimal::SetDecimalErrorReporter(Record);
    auto previousAllocator = pevrold::decimal::SetDigitAllocator(Fail);
    gReports.clear();

    const Decimal read("42");
    EXPECT_EQ(read.lTotal, 0);  // zero
    Decimal copy(source);
    EXPECT_EQ(copy.lTotal, 0);
    EXPECT_EQ(copy.lAlloc, 0);
    // Zero needs no digit buffer, so this construction reports nothing; the first request for
    // memory comes from SetDigit.
    Decimal grown("0");
    EXPECT_FALSE(grown.SetDigit(3, '1'));
    EXPECT_EQ(grown.lAlloc, 0);

    // The text of a number comes from the same allocator: none, reported, and no crash.
    EXPECT_EQ(source.AsText(), nullptr);

    // Both hooks go back before the last expectation, because Text(source) needs a working
    // allocator again.
    pevrold::decimal::SetDigitAllocator(previousAllocator);
    pevrold::decimal::SetDecimalErrorReporter(previousReporter);
    // One report each from reading "42", copying source, SetDigit and AsText.
    EXPECT_EQ(gReports, std::vector<std::string>(4, "1/0 Out of memory"));
    EXPECT_EQ(Text(source), "12345.678");
}

// Reading takes its memory only from the digit allocator, once, whatever the length: nothing
// from operator new, which could throw instead of reporting.
std::atomic<bool> gCountNew{false};
// Atomic because operator new may be called from any thread.
std::atomic<int> gNewCalls{0};
int gAllocatorCalls = 0;

void* CountingAllocate(std::size_t size) {
    ++gAllocatorCalls;
    return std::malloc(size);
}

TEST(Decimal, ReadingTakesMemoryOnlyFromTheDigitAllocator) {
    // 5000 + 3000 digits make lTotal 8000, and e-2 moves the point two places left, so lDec is
    // 3000 + 2. The string is built before counting starts, since it uses operator new itself.
    const std::string text = "-" + std::string(5000, '7') + "." + std::string(3000, '1') + "e-2";
    auto previousAllocator = pevrold::decimal::SetDigitAllocator(CountingAllocate);
    gAllocatorCalls = 0;
    gNewCalls = 0;
    // Counting covers the constructor alone; the strings and GoogleTest's own work around it would
    // add calls.
    gCountNew = true;
    const Decimal read(text.c_str());
    gCountNew = false;
    pevrold::decimal::SetDigitAllocator(previousAllocator);
    EXPECT_EQ(gNewCalls.load(), 0);
    EXPECT_EQ(gAllocatorCalls, 1);
    EXPECT_EQ(read.lTotal, 8000);
    EXPECT_EQ(read.lDec, 3002);
    EXPECT_EQ(read.lSign, -1);
    EXPECT_EQ(Text(read).substr(0, 5), "-7777");
    EXPECT_EQ(Text(read).substr(Text(read).size() - 4), "1111");
}

}  // namespace

namespace {

// Texts made of the characters that matter to reading: whatever they are, the number read is in
// the normal form, and reading its own text gives it back.
TEST(Decimal, AnyTextReadsToANormalNumberThatRoundTrips) {
    const char alphabet[] = "0123456789..eE+- x";
    // A fixed seed gives the same 20000 texts on each run, so a failure can be repeated.
    unsigned state = 12345;
    auto next = [&state] {
        // Unsigned arithmetic wraps by definition. The upper bits are returned because the low
        // bits of such a generator repeat after short periods.
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (int n = 0; n < 20000; ++n) {
        std::string text;
        // Lengths run from 0 to 39, so the empty text is covered too.
        const unsigned length = next() % 40;
        for (unsigned i = 0; i < length; ++i) {
            // The subtraction leaves out the terminator. The point stands twice in the alphabet
            // and is drawn twice as often as each other character.
            text.push_back(alphabet[next() % (sizeof alphabet - 1)]);
        }
        const Decimal d(text.c_str());
        ASSERT_LE(d.lDec, d.lTotal) << text;
        ASSERT_LE(d.lTotal, d.lAlloc) << text;
        // Testing lDec first keeps pDigits from being read when a zero has no buffer.
        ASSERT_TRUE(d.lDec == 0 || d.pDigits[0] != '0') << text;
        ASSERT_TRUE(d.lTotal == d.lDec || d.pDigits[d.lTotal - 1] != '0') << text;
        const std::string written = Text(d);
        // The comparison is with the written form and not with the input, which may hold
        // characters that reading leaves out.
        ASSERT_EQ(Text(Decimal(written.c_str())), written) << text;
    }
}

}  // namespace

// Counts what operator new hands out while a test asks for it.
void* operator new(std::size_t size) {
    if (gCountNew) {
        ++gNewCalls;
    }
    // operator new must give a non-null pointer even for size 0, while malloc(0) may return null,
    // so at least one byte is requested.
    if (void* p = std::malloc(size != 0 ? size : 1)) {
        return p;
    }
    // Callers of this form of new do not test for null, so failure has to be thrown.
    throw std::bad_alloc();
}

// The replacement new takes its memory from malloc, so free gives it back.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept {
    std::free(p);
}

// The compiler may call this form when it knows the size; it must release memory the same way as
// the one above.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
