// Test support: a log of the messages windows receive, and a comparison with an expected table
// that names the messages on a mismatch.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pm.h"

namespace pevrold::platform::testing {

struct LoggedMessage {
    HWND hwnd;
    ULONG msg;
    ULONG mp1;  // the low 32 bits of the parameters
    ULONG mp2;
};

// What an expected entry leaves open.
inline constexpr ULONG kAny = 0xFFFFFFFFu;

struct ExpectedMessage {
    HWND hwnd;
    ULONG msg;
    ULONG mp1 = kAny;
    ULONG mp2 = kAny;
};

// The name of a message, or its number in hexadecimal.
std::string MessageName(ULONG msg);

class MessageLog {
  public:
    void Add(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
        entries_.push_back(LoggedMessage{hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
    }
    void Clear() { entries_.clear(); }
    const std::vector<LoggedMessage>& Entries() const { return entries_; }
    // Only the entries whose message is in the list.
    std::vector<LoggedMessage> Only(std::initializer_list<ULONG> msgs) const;

  private:
    std::vector<LoggedMessage> entries_;
};

// Compares a log with the expected sequence; a failure lists both, message by message, with
// window names taken from the given table (handle -> name).
::testing::AssertionResult SequenceIs(const std::vector<LoggedMessage>& actual,
                                      const std::vector<ExpectedMessage>& expected,
                                      const std::vector<std::pair<HWND, std::string>>& names);

}  // namespace pevrold::platform::testing
