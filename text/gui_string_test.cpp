/*
 * Exercises GuiString through its public operations, mostly with tables of inputs and expected
 * texts, and then again with allocations failing. Show turns a string into a printable form that
 * keeps null and empty text apart, and most checks compare through it. The out-of-memory tests
 * replace the process-wide text allocator, so operands they need are built while the heap
 * allocator is in place, and the previous function goes back afterwards. Both null results and
 * unchanged operands count as part of the contract.
 */
#include "text/gui_string.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include "tests/support/failing_allocations.h"
#include "text/string_memory.h"

namespace {

using pevrold::testing::Allocator;
using pevrold::testing::FailEachAllocation;
using pevrold::testing::FailingAllocations;

// A GuiString's state as text: "<null>" or the text in quotes, so failures read plainly.
std::string Show(const GuiString& s) {
    // The null test comes first because Text() is a null pointer for the null string, and
    // std::string must not be built from one.
    return s.IsNull() ? "<null>" : "'" + std::string(s.Text()) + "'";
}

const GuiString kNull;
// Even an empty text needs a buffer for its terminator. This one is built before main starts, when
// the heap allocator is still installed, so it is a real empty text in every test.
const GuiString kEmptyText("");

TEST(GuiString, NullStringAndEmptyTextDiffer) {
    EXPECT_EQ(kNull.Length(), 0);
    EXPECT_EQ(kEmptyText.Length(), 0);
    EXPECT_EQ(kNull.FirstChar(), 0);
    EXPECT_EQ(kEmptyText.FirstChar(), 0);
    EXPECT_EQ(kNull.Text(), nullptr);
    ASSERT_NE(kEmptyText.Text(), nullptr);
    EXPECT_EQ(kEmptyText.Text()[0], '\0');
    // Both lengths are 0, so Compare has to look at nullness as well as characters; null sorts
    // before the empty text.
    EXPECT_NE(GuiString::Compare(kNull, kEmptyText), 0);
    EXPECT_FALSE(kNull == kEmptyText);
    EXPECT_TRUE(kNull < kEmptyText);
    EXPECT_EQ(Show(GuiString(static_cast<const char*>(nullptr))), "<null>");
    EXPECT_EQ(Show(GuiString::Empty()), "<null>");
    EXPECT_EQ(Show(GuiString('\0')), "''");
    EXPECT_EQ(Show(GuiString::FromChar('x')), "'x'");
}

TEST(GuiString, Construction) {
    // The length is an upper bound: 2 cuts "abc" to "ab", while 5 stops at the terminator after
    // three characters. Zero gives the empty text, but a negative length gives the null string.
    EXPECT_EQ(Show(GuiString("abc", 2)), "'ab'");
    EXPECT_EQ(Show(GuiString("abc", 5)), "'abc'");
    EXPECT_EQ(Show(GuiString("abc", 0)), "''");
    EXPECT_EQ(Show(GuiString(nullptr, 3)), "<null>");
    EXPECT_EQ(Show(GuiString("abc", -1)), "<null>");
    const unsigned char high[] = {0xE9, 'x', 0};
    // FirstChar must give the byte as unsigned: 0xE9 is 233, whereas a signed char would widen to
    // -23 and fail here.
    EXPECT_EQ(GuiString(high).FirstChar(), 0xE9);
    // The lowest short has no positive counterpart in 16 bits, so it catches digit code that
    // negates the value first.
    EXPECT_EQ(Show(GuiString(static_cast<short>(-32768))), "'-32768'");
    EXPECT_EQ(Show(GuiString(static_cast<short>(0))), "'0'");
    EXPECT_EQ(Show(GuiString(static_cast<short>(999))), "'999'");
    EXPECT_EQ(Show(GuiString(-5)), "'-5'");
    EXPECT_EQ(Show(GuiString(2147483647L)), "'2147483647'");
    EXPECT_EQ(Show(GuiString(0.5)), "'0.5'");
    // Six significant digits are kept, so 3.14159265 ends at 3.14159. 1e6 would need seven digits
    // before the point and therefore takes the exponent form.
    EXPECT_EQ(Show(GuiString(3.14159265)), "'3.14159'");
    EXPECT_EQ(Show(GuiString(1e6)), "'1e+06'");
    EXPECT_EQ(Show(GuiString(2.5f)), "'2.5'");
    EXPECT_EQ(Show(GuiString(100.0L)), "'100'");
}

// Numbers are written without the stream the texts must still match: its default settings in the
// classic locale, for the values where formats differ most.
TEST(GuiString, NumbersReadAsTheStandardStreamWritesThem) {
    const auto streamed = [](auto value) {
        std::ostringstream stream;
        // A stream starts with the global locale, which could bring digit grouping or a decimal
        // comma; the classic locale fixes the reference text.
        stream.imbue(std::locale::classic());
        stream << value;
        return stream.str();
    };
    // The values sit on both sides of the switch to exponent form: 123456 stays plain but 1234567
    // becomes 1.23457e+06, and 0.0001 stays plain but 0.00001 becomes 1e-05. 999999.5 rounds up to
    // seven digits and so reads 1e+06. Negative zero must keep its sign.
    const double doubles[] = {0.0,
                              -0.0,
                              0.05,
                              -2.228,
                              123456.0,
                              1234567.0,
                              0.0001,
                              0.00001,
                              1e300,
                              -1e-300,
                              4.9e-324,
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              -std::numeric_limits<double>::quiet_NaN(),
                              999999.5,
                              9.999995};
    for (const double value : doubles) {
        SCOPED_TRACE(value);
        EXPECT_EQ(std::string(GuiString(value).Text()), streamed(value));
    }
    for (const long double value :
         {std::numeric_limits<long double>::max(), std::numeric_limits<long double>::denorm_min(),
          -1.5e-4000L, 12345678.9L}) {
        // Only the failure message goes through double, where a value such as -1.5e-4000 shows as
        // zero; the comparison below uses the full long double.
        SCOPED_TRACE(static_cast<double>(value));
        EXPECT_EQ(std::string(GuiString(value).Text()), streamed(value));
    }
    for (const long value :
         {std::numeric_limits<long>::min(), std::numeric_limits<long>::max(), 0L, -1L}) {
        EXPECT_EQ(std::string(GuiString(value).Text()), streamed(value));
    }
}

TEST(GuiString, CopiesOwnTheirBuffers) {
    GuiString a("abc");
    GuiString b(a);
    // Different addresses show that the copy has its own buffer, so assigning to b below cannot
    // reach a.
    EXPECT_NE(a.Text(), b.Text());
    b = "xyz";
    EXPECT_EQ(Show(a), "'abc'");
    a = a;  // self-assignment keeps the text
    EXPECT_EQ(Show(a), "'abc'");
    // The source points into the buffer being replaced, so the new text must be copied before the
    // old buffer is released.
    a = a.Text() + 1;  // a text inside the string's own buffer
    EXPECT_EQ(Show(a), "'bc'");
    a = 'q';
    EXPECT_EQ(Show(a), "'q'");
    a = kNull;
    EXPECT_EQ(Show(a), "<null>");
    GuiString moved(std::move(b));
    EXPECT_EQ(Show(moved), "'xyz'");
}

TEST(GuiString, CompareOrdersUnsignedBytesAfterNull) {
    // The rows with bytes above 0x7F fix the unsigned order: 0x80 is 128 and sorts after 'z'
    // (122), while as a signed char it would be -128 and sort first.
    struct {
        const char* a;
        const char* b;
        int sign;
    } const cases[] = {
        {"abc", "abd", -1}, {"abc", "ab", 1},      {"a", "A", 1},       {"abc", "abc", 0},
        {"", "", 0},        {"\x80", "z", 1},      {"\xff", "\x7f", 1}, {nullptr, "", -1},
        {"", nullptr, 1},   {nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        const GuiString a(c.a);
        const GuiString b(c.b);
        const int result = GuiString::Compare(a, b);
        // Reduces any result to -1, 0 or 1. For "a" against "A" Compare gives 32, and 1 - 0 makes
        // it 1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << Show(a) << " vs " << Show(b);
        EXPECT_EQ(a == b, c.sign == 0);
        EXPECT_EQ(a != b, c.sign != 0);
        EXPECT_EQ(a < b, c.sign < 0);
        EXPECT_EQ(a <= b, c.sign <= 0);
        EXPECT_EQ(a > b, c.sign > 0);
        EXPECT_EQ(a >= b, c.sign >= 0);
    }
    // Beyond the sign, the result is the difference of the first two bytes that differ: -1 here
    // and 32 below.
    EXPECT_EQ(GuiString::Compare(GuiString("abc"), GuiString("abd")), 'c' - 'd');
    EXPECT_EQ(GuiString::Compare(GuiString("a"), GuiString("A")), 0x61 - 0x41);
}

TEST(GuiString, NewStringsFromAString) {
    // Counts past the end are clipped, so Mid(1, 10) of "abc" gives "bc", but negative counts give
    // null. A start equal to the length gives the empty text, and one beyond it gives null.
    // Replicate repeats just the first character, case changes leave 0xE9 and 0xC9 alone, and
    // FromField turns an embedded zero byte into a blank. Two nulls concatenate to the empty text,
    // not to null.
    struct {
        const char* what;
        GuiString result;
        const char* expected;  // null: the null string
    } const cases[] = {
        {"Trim '  12 '", GuiString("  12 ").Trim(), "12"},
        {"Trim of spaces", GuiString("   ").Trim(), ""},
        {"Trim of null", kNull.Trim(), nullptr},
        {"Trim keeps a tab", GuiString("\t1 ").Trim(), "\t1"},
        {"TrimLeft", GuiString("  a b  ").TrimLeft(), "a b  "},
        {"TrimRight", GuiString("  a b  ").TrimRight(), "  a b"},
        {"Left(3) of 'ab'", GuiString("ab").Left(3), "ab"},
        {"Left(0)", GuiString("ab").Left(0), ""},
        {"Left(-1)", GuiString("ab").Left(-1), nullptr},
        {"Left of null", kNull.Left(2), nullptr},
        {"Right(2) of 'abc'", GuiString("abc").Right(2), "bc"},
        {"Right(9)", GuiString("abc").Right(9), "abc"},
        {"Right(-1)", GuiString("abc").Right(-1), nullptr},
        {"Mid(1, 10)", GuiString("abc").Mid(1, 10), "bc"},
        {"Mid(3, 1)", GuiString("abc").Mid(3, 1), ""},
        {"Mid(4, 1)", GuiString("abc").Mid(4, 1), nullptr},
        {"Mid(-1, 1)", GuiString("abc").Mid(-1, 1), nullptr},
        {"Mid(0, -1)", GuiString("abc").Mid(0, -1), nullptr},
        {"Replicate(3)", GuiString("xy").Replicate(3), "xxx"},
        {"Replicate(0)", GuiString("xy").Replicate(0), ""},
        {"Replicate of empty", kEmptyText.Replicate(4), ""},
        {"Replicate(-1)", GuiString("x").Replicate(-1), nullptr},
        {"Replicate of null", kNull.Replicate(2), nullptr},
        {"ToUpper", GuiString("aZ1\xe9z").ToUpper(), "AZ1\xe9Z"},
        {"ToLower", GuiString("Az1\xc9Z").ToLower(), "az1\xc9z"},
        {"ToUpper of null", kNull.ToUpper(), nullptr},
        {"Concat null and 'x'", GuiString::Concat(kNull, GuiString("x")), "x"},
        {"Concat", GuiString::Concat(GuiString("ab"), GuiString("cd")), "abcd"},
        {"Concat of two nulls", GuiString::Concat(kNull, kNull), ""},
        {"FromField", GuiString::FromField("a\0b", 3), "a b"},
        {"FromField(0)", GuiString::FromField("abc", 0), ""},
        {"FromField(-1)", GuiString::FromField("abc", -1), nullptr},
    };
    for (const auto& c : cases) {
        // The expected text passes through GuiString and Show too, so a null pointer becomes
        // "<null>" and cannot be mistaken for "".
        EXPECT_EQ(Show(c.result), Show(GuiString(c.expected))) << c.what;
    }
}

TEST(GuiString, Find) {
    const GuiString s("abcb");
    // In "abcb" the letter b stands at 1 and 3, so a search from 2 finds 3. An empty pattern
    // matches at its start position up to the length, 4, and not at 5. A negative start or a null
    // pattern finds nothing.
    struct {
        GuiString pattern;
        int start;
        int expected;
    } const cases[] = {
        {GuiString("b"), 0, 1},      {GuiString("b"), 2, 3},  {GuiString("x"), 0, -1},
        {GuiString("abcde"), 0, -1}, {GuiString("cb"), 0, 2}, {GuiString(""), 2, 2},
        {GuiString(""), 4, 4},       {GuiString(""), 5, -1},  {GuiString("b"), 4, -1},
        {GuiString("b"), -1, -1},    {kNull, 0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.Find(c.pattern, c.start), c.expected) << Show(c.pattern) << " at " << c.start;
    }
    EXPECT_EQ(kNull.Find(GuiString(""), 0), -1);
}

TEST(GuiString, FixedWidthFields) {
    char field[8];
    // The '#' filling makes any byte written past the field's width visible.
    std::memset(field, '#', sizeof field);
    // The result points just past the field, whatever the text's length.
    EXPECT_EQ(GuiString::ToField(field, 5, GuiString("abc")), field + 5);
    EXPECT_EQ(std::string(field, 6), "abc  #");  // no terminator written

    std::memset(field, '#', sizeof field);
    // A text longer than the field is cut at the width.
    EXPECT_EQ(GuiString::ToField(field, 2, GuiString("abc")), field + 2);
    EXPECT_EQ(std::string(field, 3), "ab#");

    std::memset(field, '#', sizeof field);
    // The null string fills the field with blanks, as an empty text would.
    GuiString::ToField(field, 3, kNull);
    EXPECT_EQ(std::string(field, 4), "   #");

    EXPECT_EQ(GuiString::ToField(nullptr, 3, GuiString("abc")), nullptr);
}

TEST(GuiString, PadRight) {
    GuiString s("ab");
    EXPECT_STREQ(s.PadRight(4), "ab  ");
    EXPECT_STREQ(s.PadRight(2), "ab  ");  // never shortens
    GuiString null;
    EXPECT_STREQ(null.PadRight(3), "   ");
    GuiString stillNull;
    // Width 0 asks for no blanks, so the null string stays null, whereas width 3 above turned it
    // into a text.
    EXPECT_EQ(stillNull.PadRight(0), nullptr);
}

TEST(GuiString, Streams) {
    std::istringstream in("  first second\n" + std::string(300, 'x'));
    GuiString s;
    in >> s;
    EXPECT_EQ(Show(s), "'first'");
    in >> s;
    EXPECT_EQ(Show(s), "'second'");
    in >> s;
    EXPECT_EQ(s.Length(), 255);  // a longer word is read in pieces of 255
    in >> s;
    // The remaining 300 - 255 = 45 characters arrive with the next read, so none are lost between
    // pieces.
    EXPECT_EQ(s.Length(), 45);
    in >> s;  // nothing left: the string keeps its value
    EXPECT_EQ(s.Length(), 45);
    EXPECT_TRUE(in.fail());

    std::ostringstream out;
    // The null string writes nothing, so '|' follows "a b" directly.
    out << GuiString("a b") << kNull << '|';
    EXPECT_EQ(out.str(), "a b|");
}

// Every allocation fails while one of these is alive.
class OutOfMemory : public testing::Test {
  protected:
    static void* Fail(std::size_t) { return nullptr; }
    // The allocator is shared by the whole process, so the function found here is kept and put
    // back in TearDown; otherwise later tests would go on failing to allocate.
    void SetUp() override { previous_ = pevrold::text::SetTextAllocator(Fail); }
    void TearDown() override { pevrold::text::SetTextAllocator(previous_); }

  private:
    pevrold::text::AllocateFunction previous_ = nullptr;
};

TEST_F(OutOfMemory, EveryOperationYieldsTheNullString) {
    const GuiString kept = [] {
        // Built before the failure starts, so that the operations have something to work on.
        auto previous = pevrold::text::SetTextAllocator(nullptr);
        GuiString s("  abc  ");
        pevrold::text::SetTextAllocator(previous);
        return s;
    }();
    // Allocation fails again by the time the lambda returns, so a return that needed a new buffer
    // would leave kept null and make the checks below meaningless.
    ASSERT_FALSE(kept.IsNull());
    // Concat of two nulls belongs here because its normal result is the empty text, which also
    // needs a buffer.
    const GuiString results[] = {
        GuiString("abc"),
        GuiString("abc", 2),
        GuiString('x'),
        GuiString(42),
        GuiString(1.5),
        GuiString(kept),
        GuiString::FromField("ab", 2),
        GuiString::Concat(kept, kept),
        GuiString::Concat(kNull, kNull),
        kept.Trim(),
        kept.TrimLeft(),
        kept.TrimRight(),
        kept.Left(2),
        kept.Right(2),
        kept.Mid(1, 2),
        kept.Replicate(3),
        kept.ToUpper(),
        kept.ToLower(),
    };
    for (const GuiString& s : results) {
        EXPECT_TRUE(s.IsNull()) << Show(s);
    }
}

TEST_F(OutOfMemory, AssignmentReleasesTheOldTextAndPadRightKeepsIt) {
    auto previous = pevrold::text::SetTextAllocator(nullptr);
    GuiString assigned("old text");
    GuiString padded("ab");
    pevrold::text::SetTextAllocator(previous);

    assigned = "new text";  // the old buffer must not leak (checked under the sanitizers)
    EXPECT_TRUE(assigned.IsNull());

    const char* before = padded.Text();
    // The same address shows that a failed PadRight neither releases nor replaces the buffer.
    EXPECT_EQ(padded.PadRight(10), before);
    EXPECT_EQ(Show(padded), "'ab'");
}

}  // namespace

// Each operation with its one allocation failing and then succeeding: the failure gives the null
// string (PadRight keeps its text), the operands stay as they were, and no operation makes a
// second allocation that a failure could hide behind.
TEST(StringAllocations, EachOperationAllocatesOnceAndFailsToItsNeutralValue) {
    const GuiString kept("  Abc  ");
    struct Case {
        const char* name;
        std::function<void(GuiString&)> run;  // on a copy of kept made before the count starts
        const char* result;                   // when the allocation succeeds
        const char* failed;                   // when it fails; null for the null string
    };
    // Results assigned to s may cost one allocation in total, so assignment has to take over the
    // temporary's buffer; copying it would count two. kept is seven characters long, so padding to
    // 9 adds two blanks, and Replicate(3) repeats its leading blank.
    const Case cases[] = {
        {"text", [](GuiString& s) { s = GuiString("abc"); }, "abc", nullptr},
        {"text and length", [](GuiString& s) { s = GuiString("abc", 5); }, "abc", nullptr},
        {"character", [](GuiString& s) { s = GuiString('x'); }, "x", nullptr},
        {"short", [](GuiString& s) { s = GuiString(static_cast<short>(-32768)); }, "-32768",
         nullptr},
        {"double", [](GuiString& s) { s = GuiString(1234567.0); }, "1.23457e+06", nullptr},
        {"copy", [&](GuiString& s) { s = GuiString(kept); }, "  Abc  ", nullptr},
        {"field", [](GuiString& s) { s = GuiString::FromField("a\0b", 3); }, "a b", nullptr},
        {"concat", [&](GuiString& s) { s = GuiString::Concat(kNull, kept); }, "  Abc  ", nullptr},
        {"trim", [&](GuiString& s) { s = kept.Trim(); }, "Abc", nullptr},
        {"trim left", [&](GuiString& s) { s = kept.TrimLeft(); }, "Abc  ", nullptr},
        {"trim right", [&](GuiString& s) { s = kept.TrimRight(); }, "  Abc", nullptr},
        {"left", [&](GuiString& s) { s = kept.Left(3); }, "  A", nullptr},
        {"right", [&](GuiString& s) { s = kept.Right(4); }, "bc  ", nullptr},
        {"mid", [&](GuiString& s) { s = kept.Mid(2, 2); }, "Ab", nullptr},
        {"replicate", [&](GuiString& s) { s = kept.Replicate(3); }, "   ", nullptr},
        {"upper", [&](GuiString& s) { s = kept.ToUpper(); }, "  ABC  ", nullptr},
        {"lower", [&](GuiString& s) { s = kept.ToLower(); }, "  abc  ", nullptr},
        // The text lies in the buffer it replaces.
        {"assign own text", [](GuiString& s) { s = s.Text() + 2; }, "Abc  ", nullptr},
        {"assign character", [](GuiString& s) { s = 'z'; }, "z", nullptr},
        {"pad right", [](GuiString& s) { s.PadRight(9); }, "  Abc    ", "  Abc  "},
    };
    auto previous = pevrold::text::SetTextAllocator(FailingAllocations::Text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int allocations = FailEachAllocation([&] {
            const int failAt = FailingAllocations::FailAt();
            // Copying kept needs an allocation of its own. The chosen failure point is saved and
            // set aside for the copy, then restored so that counting starts with the operation.
            FailingAllocations::Start(0);
            GuiString s(kept);
            FailingAllocations::Start(failAt);
            c.run(s);
            if (FailingAllocations::Failed() == Allocator::None) {
                EXPECT_STREQ(s.Text(), c.result);
            } else if (c.failed == nullptr) {
                EXPECT_TRUE(s.IsNull()) << Show(s);
            } else {
                // Reached only by "pad right", which must still hold its seven original
                // characters.
                EXPECT_STREQ(s.Text(), c.failed);
            }
        });
        // More than one would mean a hidden second allocation, and zero would mean the failing
        // path was never tried.
        EXPECT_EQ(allocations, 1);
        EXPECT_EQ(Show(kept), "'  Abc  '");
    }
    pevrold::text::SetTextAllocator(previous);
}
