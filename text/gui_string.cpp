/*
 * Keeps a text as one owned heap pointer, in which null is a value of its own and also the outcome
 * of a failed allocation. Functions that build a new text take a buffer from NewBuffer, fill and
 * terminate it, and pass it to Adopt or CopyOf's result; plain texts are copied in through Assign.
 * Buffers go back through ReleaseText, so a pointer given to Adopt has to come from AllocateText.
 * The length is not stored but counted up to the terminator, which therefore has to be in place
 * before a string is used.
 */
#include "text/gui_string.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>
#include <utility>

#include "text/number_text.h"
#include "text/string_memory.h"

using pevrold::text::AllocateText;
using pevrold::text::ReleaseText;

namespace {

constexpr char kSpace = ' ';

// The length excludes the terminator, for which one byte is added, so length 0 still asks for a
// byte and the empty text stays distinct from null. The bytes are not filled in here, and callers
// test for null before writing.
char* NewBuffer(std::size_t length) {
    return static_cast<char*>(AllocateText(length + 1));
}

}  // namespace

// Takes ownership without copying. A null buffer passes straight through as the null string, so
// callers need no separate branch for a failed allocation.
GuiString GuiString::Adopt(char* buffer) noexcept {
    GuiString result;
    result.pszText_ = buffer;
    return result;
}

// The source needs no terminator at length, which lets the trimming and slicing methods pass a
// piece of a longer text. It must be non-null with at least length readable bytes; neither is
// checked here.
GuiString GuiString::CopyOf(const char* text, std::size_t length) {
    char* buffer = NewBuffer(length);
    if (buffer != nullptr) {
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
    }
    return Adopt(buffer);
}

void GuiString::Assign(const char* text) {
    // The text may be this string's own (or part of it): copy before releasing.
    char* copy = nullptr;
    if (text != nullptr) {
        const std::size_t length = std::strlen(text);
        copy = NewBuffer(length);
        if (copy != nullptr) {
            std::memcpy(copy, text, length + 1);
        }
    }
    // The old text goes even when the copy failed or the argument was null, so a failed assignment
    // leaves null and not the previous value.
    ReleaseText(pszText_);
    pszText_ = copy;
}

// The member initialiser has already set pszText_ to null, so the release inside Assign meets null
// and not an indeterminate pointer.
GuiString::GuiString(const char* text) {
    Assign(text);
}

GuiString::GuiString(const unsigned char* text) : GuiString(reinterpret_cast<const char*>(text)) {}

GuiString::GuiString(const signed char* text) : GuiString(reinterpret_cast<const char*>(text)) {}

GuiString::GuiString(const char* text, int n) {
    if (text == nullptr || n < 0) {
        return;
    }
    const std::size_t size = static_cast<std::size_t>(n);
    pszText_ = NewBuffer(size);
    if (pszText_ != nullptr) {
        // At most n bytes are read, so a source of n or more characters needs no terminator;
        // strncpy then writes none either, and the next line supplies it. "ab" with n = 5 fills
        // five bytes with a, b, 0, 0, 0, and Length() is 2.
        std::strncpy(pszText_, text, size);  // zero-fills after a shorter text
        pszText_[size] = '\0';
    }
}

GuiString::GuiString(char c) {
    const char text[2] = {c, '\0'};
    Assign(text);
}

GuiString::GuiString(short value) : GuiString(static_cast<long>(value)) {}
GuiString::GuiString(int value) : GuiString(static_cast<long>(value)) {}
// The formatted result is a temporary that lives until the delegated constructor has copied its
// text. Shorter integers widen to long to share this path, as float widens to double.
GuiString::GuiString(long value) : GuiString(pevrold::text::FormatNumber(value).text) {}
GuiString::GuiString(float value) : GuiString(static_cast<double>(value)) {}
GuiString::GuiString(double value) : GuiString(pevrold::text::FormatNumber(value).text) {}
GuiString::GuiString(long double value) : GuiString(pevrold::text::FormatNumber(value).text) {}

GuiString::GuiString(const GuiString& other) {
    Assign(other.pszText_);
}

GuiString::GuiString(GuiString&& other) noexcept
    : pszText_(std::exchange(other.pszText_, nullptr)) {}

GuiString::~GuiString() {
    ReleaseText(pszText_);
}

GuiString& GuiString::operator=(const GuiString& other) {
    // Assign copes with its own text, but skipping it here saves an allocation whose failure would
    // lose the value.
    if (this != &other) {
        Assign(other.pszText_);
    }
    return *this;
}

GuiString& GuiString::operator=(GuiString&& other) noexcept {
    // Without this test a self-move would release the buffer and then store the dangling pointer
    // back.
    if (this != &other) {
        ReleaseText(pszText_);
        pszText_ = std::exchange(other.pszText_, nullptr);
    }
    return *this;
}

GuiString& GuiString::operator=(const char* text) {
    Assign(text);
    return *this;
}

GuiString& GuiString::operator=(const unsigned char* text) {
    return *this = reinterpret_cast<const char*>(text);
}

GuiString& GuiString::operator=(const signed char* text) {
    return *this = reinterpret_cast<const char*>(text);
}

GuiString& GuiString::operator=(char c) {
    const char text[2] = {c, '\0'};
    Assign(text);
    return *this;
}

GuiString GuiString::Empty() {
    static const GuiString nullString;
    return nullString;
}

GuiString GuiString::FromChar(char ch) {
    return GuiString(ch);
}

// Reads all n bytes whatever they hold, so the field needs no terminator: the four bytes A, B, 0,
// C become "AB C". With n = 0 the result is the empty text, not null.
GuiString GuiString::FromField(const char* buffer, int n) {
    if (buffer == nullptr || n < 0) {
        return GuiString();
    }
    const std::size_t length = static_cast<std::size_t>(n);
    char* text = NewBuffer(length);
    if (text != nullptr) {
        for (std::size_t i = 0; i < length; ++i) {
            text[i] = buffer[i] == '\0' ? kSpace : buffer[i];
        }
        text[length] = '\0';
    }
    return Adopt(text);
}

char* GuiString::ToField(char* destination, int n, const GuiString& string) {
    if (destination == nullptr) {
        return nullptr;
    }
    // Returning before the cast matters, since a negative n would turn into a huge size. The
    // destination comes back unmoved; otherwise the result points just past the field, ready for
    // the next one. "abc" with n = 5 writes "abc" and two spaces.
    if (n <= 0) {
        return destination;
    }
    const std::size_t size = static_cast<std::size_t>(n);
    const std::size_t copied =
        std::min<std::size_t>(size, static_cast<std::size_t>(string.Length()));
    // A null string has length 0, and memcpy must not be given its null pointer even for no bytes.
    if (copied > 0) {
        std::memcpy(destination, string.pszText_, copied);
    }
    std::memset(destination + copied, kSpace, size - copied);
    return destination + size;
}

int GuiString::Length() const noexcept {
    return pszText_ == nullptr ? 0 : static_cast<int>(std::strlen(pszText_));
}

int GuiString::FirstChar() const noexcept {
    return pszText_ == nullptr ? 0 : static_cast<unsigned char>(pszText_[0]);
}

int GuiString::Compare(const GuiString& a, const GuiString& b) noexcept {
    if (a.pszText_ == nullptr || b.pszText_ == nullptr) {
        // Two nulls give 0, and null against any text, even the empty one, gives 0 - 1 = -1.
        return (a.pszText_ != nullptr) - (b.pszText_ != nullptr);
    }
    const auto* p = reinterpret_cast<const unsigned char*>(a.pszText_);
    const auto* q = reinterpret_cast<const unsigned char*>(b.pszText_);
    // Testing only p for the end is enough: if q ends first, its 0 differs from *p and stops the
    // loop. "ab" against "abc" ends at 0 - 99 = -99.
    while (*p != 0 && *p == *q) {
        ++p;
        ++q;
    }
    return static_cast<int>(*p) - static_cast<int>(*q);
}

GuiString GuiString::Concat(const GuiString& a, const GuiString& b) {
    const std::size_t lengthA = static_cast<std::size_t>(a.Length());
    const std::size_t lengthB = static_cast<std::size_t>(b.Length());
    // Both operands are only read and the result has its own buffer, so a and b may be the same
    // string.
    char* text = NewBuffer(lengthA + lengthB);
    if (text != nullptr) {
        if (lengthA > 0) {
            std::memcpy(text, a.pszText_, lengthA);
        }
        if (lengthB > 0) {
            std::memcpy(text + lengthA, b.pszText_, lengthB);
        }
        text[lengthA + lengthB] = '\0';
    }
    return Adopt(text);
}

GuiString GuiString::TrimLeft() const {
    if (pszText_ == nullptr) {
        return GuiString();
    }
    const char* begin = pszText_;
    // The terminator is not a space, so this stops at the end of an all-space text, which then
    // trims to the empty text.
    while (*begin == kSpace) {
        ++begin;
    }
    return CopyOf(begin, std::strlen(begin));
}

GuiString GuiString::TrimRight() const {
    if (pszText_ == nullptr) {
        return GuiString();
    }
    std::size_t length = std::strlen(pszText_);
    // The test of length comes first so that an empty or all-space text never indexes before the
    // buffer.
    while (length > 0 && pszText_[length - 1] == kSpace) {
        --length;
    }
    return CopyOf(pszText_, length);
}

GuiString GuiString::Trim() const {
    if (pszText_ == nullptr) {
        return GuiString();
    }
    const char* begin = pszText_;
    while (*begin == kSpace) {
        ++begin;
    }
    // Measured from the first kept character, so the right-hand scan cannot pass it. "  a b "
    // starts at 2 with length 4, which drops to 3 and gives "a b".
    std::size_t length = std::strlen(begin);
    while (length > 0 && begin[length - 1] == kSpace) {
        --length;
    }
    return CopyOf(begin, length);
}

GuiString GuiString::Left(int n) const {
    if (pszText_ == nullptr || n < 0) {
        return GuiString();
    }
    const std::size_t length = std::strlen(pszText_);
    return CopyOf(pszText_, std::min(length, static_cast<std::size_t>(n)));
}

GuiString GuiString::Right(int n) const {
    if (pszText_ == nullptr || n < 0) {
        return GuiString();
    }
    const std::size_t length = std::strlen(pszText_);
    const std::size_t count = std::min(length, static_cast<std::size_t>(n));
    // The count is capped at the length, so the offset cannot wrap: "hello" with n = 2 copies from
    // 5 - 2 = 3, giving "lo".
    return CopyOf(pszText_ + (length - count), count);
}

GuiString GuiString::Mid(int start, int n) const {
    if (pszText_ == nullptr || n < 0 || start < 0) {
        return GuiString();
    }
    const std::size_t length = std::strlen(pszText_);
    const std::size_t from = static_cast<std::size_t>(start);
    // Rejecting a start past the end keeps length - from below from wrapping. In "hello", start 3
    // with n = 10 leaves min(2, 10) = 2 characters, "lo".
    if (from > length) {
        return GuiString();
    }
    return CopyOf(pszText_ + from, std::min(length - from, static_cast<std::size_t>(n)));
}

GuiString GuiString::Replicate(int n) const {
    if (pszText_ == nullptr || n < 0) {
        return GuiString();
    }
    // An empty text has no first character to repeat, so it gives the empty text for any n that is
    // not negative.
    const std::size_t count = pszText_[0] == '\0' ? 0 : static_cast<std::size_t>(n);
    char* text = NewBuffer(count);
    if (text != nullptr) {
        std::memset(text, pszText_[0], count);
        text[count] = '\0';
    }
    return Adopt(text);
}

GuiString GuiString::ToUpper() const {
    GuiString result(*this);
    // Edits the private copy in place. A null copy skips the loop, and bytes outside a to z stay
    // as they are, whatever the locale.
    for (char* p = result.pszText_; p != nullptr && *p != '\0'; ++p) {
        if (*p >= 'a' && *p <= 'z') {
            *p = static_cast<char>(*p - 'a' + 'A');
        }
    }
    return result;
}

GuiString GuiString::ToLower() const {
    GuiString result(*this);
    for (char* p = result.pszText_; p != nullptr && *p != '\0'; ++p) {
        if (*p >= 'A' && *p <= 'Z') {
            *p = static_cast<char>(*p - 'A' + 'a');
        }
    }
    return result;
}

int GuiString::Find(const GuiString& pattern, int start) const noexcept {
    if (pszText_ == nullptr || pattern.pszText_ == nullptr || start < 0) {
        return -1;
    }
    // Signed lengths let the difference below go negative when the pattern is longer, so the loop
    // does not run; unsigned ones would wrap. Looking for "ab" in "abcab" from 1 tries 1, 2 and 3
    // and returns 3.
    const long length = static_cast<long>(std::strlen(pszText_));
    const long patternLength = static_cast<long>(std::strlen(pattern.pszText_));
    for (long p = start; p <= length - patternLength; ++p) {
        if (std::memcmp(pszText_ + p, pattern.pszText_, static_cast<std::size_t>(patternLength)) ==
            0) {
            return static_cast<int>(p);
        }
    }
    return -1;
}

// Changes this string itself, unlike the methods that return a new one. The pointer returned still
// belongs to the string and lasts until its buffer is replaced. A null string counts as length 0:
// n = 3 turns it into three spaces, while n = 0 leaves it null.
const char* GuiString::PadRight(int n) {
    const std::size_t length = static_cast<std::size_t>(Length());
    if (n < 0 || length >= static_cast<std::size_t>(n)) {
        return pszText_;
    }
    const std::size_t size = static_cast<std::size_t>(n);
    char* text = NewBuffer(size);
    if (text == nullptr) {
        return pszText_;
    }
    if (length > 0) {
        std::memcpy(text, pszText_, length);
    }
    std::memset(text + length, kSpace, size - length);
    text[size] = '\0';
    // Released only now, after its characters have been copied and the new buffer is known to
    // exist.
    ReleaseText(pszText_);
    pszText_ = text;
    return pszText_;
}

// The six operators all rest on Compare, so equality and order agree, including null before the
// empty text.
bool operator==(const GuiString& a, const GuiString& b) noexcept {
    return GuiString::Compare(a, b) == 0;
}
bool operator!=(const GuiString& a, const GuiString& b) noexcept {
    return GuiString::Compare(a, b) != 0;
}
bool operator<(const GuiString& a, const GuiString& b) noexcept {
    return GuiString::Compare(a, b) < 0;
}
bool operator<=(const GuiString& a, const GuiString& b) noexcept {
    return GuiString::Compare(a, b) <= 0;
}
bool operator>(const GuiString& a, const GuiString& b) noexcept {
    return GuiString::Compare(a, b) > 0;
}
bool operator>=(const GuiString& a, const GuiString& b) noexcept {
    return GuiString::Compare(a, b) >= 0;
}

std::istream& operator>>(std::istream& in, GuiString& string) {
    char word[256] = {};
    // The width counts the terminator, so at most 255 characters are stored. It replaces any width
    // the caller set, and a word of 300 letters takes two extractions, 255 and then 45.
    in.width(sizeof word);
    if (in >> word) {
        string = word;
    }
    return in;
}

std::ostream& operator<<(std::ostream& out, const GuiString& string) {
    // Inserting a null character pointer into a stream is undefined, so the null string is
    // skipped.
    if (string.Text() != nullptr) {
        out << string.Text();
    }
    return out;
}
