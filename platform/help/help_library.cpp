// Help libraries: reading their panels from the text.
#include "platform/help/help_library.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "platform/help/help.h"

namespace pevrold::platform::help {
namespace {

// Parses a help library in one pass over its lines. Run cuts off a line, checks its characters and
// gives it to Line, which starts a panel through PanelLine or adds to the text of the last one.
// The outcome gathers in result_; Refuse sets the error and empties the panels together, so a
// refused library carries none of its content. A Parser serves a single Run, since the result is
// moved out at the end.
constexpr std::string_view kPanelTag = ":panel";
constexpr std::size_t kMaxTitle = 255;

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// NUL and control characters other than tab are refused.
bool IsAllowed(unsigned char c) {
    // Taken as unsigned, bytes from 0x80 up pass; in a signed char they would be negative and fail
    // the comparison.
    return c >= 0x20 || c == '\t';
}

std::string_view SkipSpaces(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) {
        ++i;
    }
    return s.substr(i);
}

// Works from the end: "a\n\n  " loses "\n  ", then "\n", and stays as "a".
void TrimTrailingBlankLines(std::string& text) {
    // Lines are joined with LF; the blank ones at the end go, with the LF before them.
    for (;;) {
        const std::size_t last = text.find_last_of('\n');
        const std::size_t start = last == std::string::npos ? 0 : last + 1;
        const std::string_view line(text.data() + start, text.size() - start);
        // all_of is true for an empty range, so without the test for empty text the loop would
        // never end once everything is erased.
        if (!std::all_of(line.begin(), line.end(), IsSpace) || text.empty()) {
            return;
        }
        text.erase(last == std::string::npos ? 0 : last);
    }
}

class Parser {
  public:
    HelpParseResult Run(std::string_view bytes) {
        if (bytes.size() > kHelpLibraryMaxBytes) {
            return Fail(0, "the library is larger than the help manager reads");
        }
        std::size_t lineNumber = 0;
        while (!bytes.empty()) {
            ++lineNumber;
            const std::size_t end = bytes.find('\n');
            std::string_view line = bytes.substr(0, end);
            // The last line needs no LF: find gives npos, the line takes all that is left and the
            // loop ends after it.
            bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);
            // Only one CR at the end of the line is dropped; a CR anywhere else fails the check
            // below.
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            if (!std::all_of(line.begin(), line.end(),
                             [](char c) { return IsAllowed(static_cast<unsigned char>(c)); })) {
                return Fail(lineNumber, "a control character or NUL in the line");
            }
            if (!Line(lineNumber, line)) {
                return std::move(result_);
            }
        }
        if (result_.library.panels.empty()) {
            return Fail(0, "the library holds no panel");
        }
        // PanelLine trims a panel when the next one starts; the last has no next one and is
        // trimmed here.
        TrimTrailingBlankLines(result_.library.panels.back().text);
        return std::move(result_);
    }

  private:
    bool Line(std::size_t number, std::string_view line) {
        // The tag counts only at the very start of a line; with spaces before it the line is
        // ordinary text.
        if (line.substr(0, kPanelTag.size()) == kPanelTag) {
            return PanelLine(number, line.substr(kPanelTag.size()));
        }
        if (result_.library.panels.empty()) {
            const std::string_view rest = SkipSpaces(line);
            if (!rest.empty() && rest.front() != '#') {
                return Refuse(number, "text before the first panel");
            }
            return true;
        }
        std::string& text = result_.library.panels.back().text;
        // The LF goes before each line but the first, so the lines "" and "a" give "\na". A test
        // for empty text in place of the flag would lose that leading blank line.
        if (!firstLine_) {
            text += '\n';
        }
        firstLine_ = false;
        text.append(line);
        return true;
    }

    bool PanelLine(std::size_t number, std::string_view rest) {
        if (rest.empty() || !IsSpace(rest.front())) {
            return Refuse(number, "\":panel\" is not followed by a space");
        }
        rest = SkipSpaces(rest);
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
            ++digits;
        }
        unsigned long id = 0;
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + digits, id);
        // 65536 is read but is over the bound; a number too long for unsigned long is reported
        // through ec.
        if (digits == 0 || ec != std::errc{} || end != rest.data() + digits || id < 1 ||
            id > 65535) {
            return Refuse(number, "the panel identifier is not a number from 1 to 65535");
        }
        rest = rest.substr(digits);
        if (rest.empty() || !IsSpace(rest.front())) {
            return Refuse(number, "the panel has no title");
        }
        std::string_view title = SkipSpaces(rest);
        while (!title.empty() && IsSpace(title.back())) {
            title.remove_suffix(1);
        }
        if (title.empty() || title.size() > kMaxTitle) {
            return Refuse(number, "the panel title is empty or longer than 255 characters");
        }
        // The set holds numbers, so 007 and 7 are the same identifier.
        if (!ids_.insert(static_cast<USHORT>(id)).second) {
            return Refuse(number, "the panel identifier is used twice");
        }
        if (!result_.library.panels.empty()) {
            TrimTrailingBlankLines(result_.library.panels.back().text);
        }
        result_.library.panels.push_back(
            HelpPanel{static_cast<USHORT>(id), std::string(title), std::string()});
        firstLine_ = true;
        return true;
    }

    // Marks the library refused; Run then answers with result_.
    bool Refuse(std::size_t line, const char* reason) {
        result_.error = HMERR_INVALID_LIB;
        result_.line = static_cast<ULONG>(line);
        result_.reason = reason;
        result_.library.panels.clear();
        return false;
    }

    HelpParseResult Fail(std::size_t line, const char* reason) {
        Refuse(line, reason);
        return std::move(result_);
    }

    HelpParseResult result_;
    std::set<USHORT> ids_;
    bool firstLine_ = true;
};

}  // namespace

// The pointer leads into panels and is good only until that vector is changed or destroyed.
const HelpPanel* HelpLibrary::Find(USHORT id) const {
    for (const HelpPanel& panel : panels) {
        if (panel.id == id) {
            return &panel;
        }
    }
    return nullptr;
}

HelpParseResult ParseHelpLibrary(std::string_view bytes) {
    return Parser().Run(bytes);
}

}  // namespace pevrold::platform::help
