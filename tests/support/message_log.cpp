/*
 * Compares the messages that windows received with an expected sequence and explains a mismatch in
 * readable form. Entries are matched position by position, with open parameters in the expected
 * table accepted as they come. Text is produced only after a mismatch: each entry of both lists
 * goes through Describe, which joins the caller's window names with the message names kept here.
 */
#include "tests/support/message_log.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace pevrold::platform::testing {

// The lookup is exact, so WM_USER is named but WM_USER + 1 comes out as a number.
std::string MessageName(ULONG msg) {
    static const std::map<ULONG, const char*> kNames = {
        {WM_NULL, "WM_NULL"},
        {WM_CREATE, "WM_CREATE"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_ENABLE, "WM_ENABLE"},
        {WM_SHOW, "WM_SHOW"},
        {WM_MOVE, "WM_MOVE"},
        {WM_SIZE, "WM_SIZE"},
        {WM_ADJUSTWINDOWPOS, "WM_ADJUSTWINDOWPOS"},
        {WM_SETWINDOWPARAMS, "WM_SETWINDOWPARAMS"},
        {WM_QUERYWINDOWPARAMS, "WM_QUERYWINDOWPARAMS"},
        {WM_ACTIVATE, "WM_ACTIVATE"},
        {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_COMMAND, "WM_COMMAND"},
        {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
        {WM_HELP, "WM_HELP"},
        {WM_INITMENU, "WM_INITMENU"},
        {WM_MENUSELECT, "WM_MENUSELECT"},
        {WM_MENUEND, "WM_MENUEND"},
        {WM_PAINT, "WM_PAINT"},
        {WM_TIMER, "WM_TIMER"},
        {WM_CLOSE, "WM_CLOSE"},
        {WM_QUIT, "WM_QUIT"},
        {WM_PRESPARAMCHANGED, "WM_PRESPARAMCHANGED"},
        {WM_CONTROL, "WM_CONTROL"},
        {WM_FOCUSCHANGE, "WM_FOCUSCHANGE"},
        {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
        {WM_CHAR, "WM_CHAR"},
        {WM_USER, "WM_USER"},
    };
    auto it = kNames.find(msg);
    if (it != kNames.end()) {
        return it->second;
    }
    char text[16];
    // At least four digits are printed, so an unnamed 0xABC becomes 0x0ABC. The longest result, 0x
    // and eight digits, fits the buffer.
    std::snprintf(text, sizeof text, "0x%04X", msg);
    return text;
}

// Keeps the order and any repeats of the log and returns copies, so a later Clear does not affect
// the result. An empty list selects nothing.
std::vector<LoggedMessage> MessageLog::Only(std::initializer_list<ULONG> msgs) const {
    std::vector<LoggedMessage> kept;
    std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(kept),
                 [&](const LoggedMessage& m) {
                     return std::find(msgs.begin(), msgs.end(), m.msg) != msgs.end();
                 });
    return kept;
}

namespace {

// The first entry with the handle wins; a window missing from the table is shown as eight
// hexadecimal digits.
std::string WindowName(HWND hwnd, const std::vector<std::pair<HWND, std::string>>& names) {
    for (const auto& [handle, name] : names) {
        if (handle == hwnd) {
            return name;
        }
    }
    char text[16];
    std::snprintf(text, sizeof text, "%08X", hwnd);
    return text;
}

std::string Describe(HWND hwnd, ULONG msg, ULONG mp1, ULONG mp2,
                     const std::vector<std::pair<HWND, std::string>>& names) {
    std::ostringstream out;
    out << WindowName(hwnd, names) << " " << MessageName(msg);
    auto parameter = [&](ULONG value) {
        // This also serves logged messages, so a received parameter equal to 0xFFFFFFFF is printed
        // as a star too.
        if (value == kAny) {
            out << " *";
        } else {
            // Values appear without a prefix, 255 as ff; the stream is then set back to decimal.
            out << " " << std::hex << value << std::dec;
        }
    };
    parameter(mp1);
    parameter(mp2);
    return out.str();
}

}  // namespace

::testing::AssertionResult SequenceIs(const std::vector<LoggedMessage>& actual,
                                      const std::vector<ExpectedMessage>& expected,
                                      const std::vector<std::pair<HWND, std::string>>& names) {
    // Unequal lengths settle the result before the loop, which keeps expected[i] in range.
    bool same = actual.size() == expected.size();
    for (std::size_t i = 0; same && i < actual.size(); ++i) {
        const LoggedMessage& a = actual[i];
        const ExpectedMessage& e = expected[i];
        // Only the expected side can leave a parameter open; window and message must always agree.
        same = a.hwnd == e.hwnd && a.msg == e.msg && (e.mp1 == kAny || e.mp1 == a.mp1) &&
               (e.mp2 == kAny || e.mp2 == a.mp2);
    }
    if (same) {
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "message sequences differ\n  expected:\n";
    // Both lists are printed whole, since one missing message shifts every later entry.
    for (const ExpectedMessage& e : expected) {
        failure << "    " << Describe(e.hwnd, e.msg, e.mp1, e.mp2, names) << "\n";
    }
    failure << "  actual:\n";
    for (const LoggedMessage& a : actual) {
        failure << "    " << Describe(a.hwnd, a.msg, a.mp1, a.mp2, names) << "\n";
    }
    return failure;
}

}  // namespace pevrold::platform::testing
