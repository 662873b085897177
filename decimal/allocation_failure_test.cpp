// The roads typed text takes through GuiString and Decimal, with each of their allocations
// failing in turn (strings and digits counted as one sequence). A digit buffer's failure is
// reported once as "Out of memory" and the road ends in the neutral value; a string's failure is
// reported by nobody and gives the null string, which reads as zero.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decimal/decimal.h"
#include "tests/support/failing_allocations.h"
#include "text/gui_string.h"
#include "text/string_memory.h"

namespace {

using pevrold::testing::Allocator;
using pevrold::testing::FailEachAllocation;
using pevrold::testing::FailingAllocations;

struct Report {
    std::int32_t code;
    std::int32_t subCode;
    std::string cause;
    bool operator==(const Report&) const = default;
};
std::vector<Report> gReports;

void Capture(std::int32_t code, std::int32_t subCode, const char* cause) {
    gReports.push_back({code, subCode, cause != nullptr ? cause : ""});
}

class AllocationFailure : public ::testing::Test {
  protected:
    void SetUp() override {
        gReports.clear();
        previousReporter_ = pevrold::decimal::SetDecimalErrorReporter(Capture);
        previousText_ = pevrold::text::SetTextAllocator(FailingAllocations::Text);
        previousDigits_ = pevrold::decimal::SetDigitAllocator(FailingAllocations::Digits);
    }
    void TearDown() override {
        pevrold::decimal::SetDigitAllocator(previousDigits_);
        pevrold::text::SetTextAllocator(previousText_);
        pevrold::decimal::SetDecimalErrorReporter(previousReporter_);
    }

    // The reports a run must have made: one "Out of memory" when a digit buffer failed.
    static std::vector<Report> Expected() {
        if (FailingAllocations::Failed() == Allocator::Digits) {
            return {{1, 0, "Out of memory"}};
        }
        return {};
    }

    pevrold::decimal::ErrorReporter previousReporter_ = nullptr;
    pevrold::text::AllocateFunction previousText_ = nullptr;
    pevrold::decimal::AllocateFunction previousDigits_ = nullptr;
};

bool Normal(const Decimal& d) {
    return 0 <= d.lDec && d.lDec <= d.lTotal && d.lTotal <= d.lAlloc &&
           (d.pDigits == nullptr) == (d.lAlloc == 0);
}

// A typed value: text, then a Decimal, then a double; a copy of the number on the way.
TEST_F(AllocationFailure, ReadingATypedValue) {
    struct Case {
        const char* typed;
        double value;
        int allocations;  // the string, the digits, the copy's digits, AsText
    };
    const Case cases[] = {{" -12.05e1", -120.5, 4},
                          {"0.05", 0.05, 4},
                          {"1200", 1200.0, 4},
                          {"abc", 0.0, 2}};  // zero has no digits to read or copy
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int allocations = FailEachAllocation([&] {
            gReports.clear();
            const GuiString typed(c.typed);
            const Decimal read(typed.Text());
            const Decimal copy(read);
            EXPECT_TRUE(Normal(read));
            EXPECT_TRUE(Normal(copy));
            const double value = copy.AsDouble();
            EXPECT_EQ(value, FailingAllocations::Failed() == Allocator::None ? c.value : 0.0);
            EXPECT_EQ(gReports, Expected());
        });
        EXPECT_EQ(allocations, c.allocations);
    }
}

// A typed degree of freedom: text to Decimal to a 16-bit number, written back as text and
// compared with the trimmed field. Every failure makes the comparison refuse the text.
TEST_F(AllocationFailure, DegreesOfFreedomRoundTrip) {
    struct Case {
        const char* typed;
        bool accepted;
        std::int16_t number;
    };
    const Case cases[] = {
        {" 12 ", true, 12}, {"999", true, 999}, {"012", false, 12}, {"7.5", false, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int allocations = FailEachAllocation([&] {
            gReports.clear();
            const GuiString typed(c.typed);
            const std::int16_t number = Decimal(typed.Text()).AsShort();
            const GuiString back(number);
            const bool accepted = back == typed.Trim();
            if (FailingAllocations::Failed() == Allocator::None) {
                EXPECT_EQ(number, c.number);
                EXPECT_EQ(accepted, c.accepted);
            } else {
                EXPECT_FALSE(accepted);
                EXPECT_TRUE(number == 0 || number == c.number);
            }
            EXPECT_EQ(gReports, Expected());
        });
        // The typed text, the digits, their text, the number's text, the trimmed text.
        EXPECT_EQ(allocations, 5);
    }
}

// Decimal's own text: a number whose digits could not be had is zero and says "0"; AsText's
// failure, or the string's, gives the null string.
TEST_F(AllocationFailure, DecimalTexts) {
    const int allocations = FailEachAllocation([&] {
        gReports.clear();
        const Decimal number("-0.05");
        const bool read = !(FailingAllocations::Failed() == Allocator::Digits &&
                            FailingAllocations::FailAt() == 1);
        const GuiString text = number.AsGuiString();
        if (FailingAllocations::Failed() == Allocator::None) {
            EXPECT_STREQ(text.Text(), "-0.05");
        } else if (!read) {
            EXPECT_STREQ(text.Text(), "0");
        } else {
            EXPECT_EQ(text.Text(), nullptr);
        }
        EXPECT_EQ(gReports, Expected());
    });
    EXPECT_EQ(allocations, 3);  // digits, AsText, the string
}

}  // namespace
