// Fuzz target for GuiString against std::string.
//
// The input is a program of operations on four registers, each a GuiString beside its model, an
// optional std::string (none for the null string): texts taken from the input, stream extraction,
// the number constructors, and the operations that make new strings, compare, find, pad and
// convert fixed-width fields. After every operation each register holds the very text of its
// model; the numbers give the text std::ostringstream writes, and extraction the word that
// extraction into a std::string of at most 255 characters gives, leaving the stream at the same
// place.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "text/gui_string.h"

namespace {

using Model = std::optional<std::string>;

// Aborts rather than using assert, so a failed check ends the run as a crash even in a build with
// NDEBUG.
void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// A null string matches only an empty optional, never an empty text. The model is searched for a
// NUL because strcmp stops at the first one: a model of "ab\0c" would otherwise compare equal to
// "ab".
bool Same(const GuiString& string, const Model& model) {
    if (!model.has_value()) {
        return string.IsNull();
    }
    return !string.IsNull() && model->find('\0') == std::string::npos &&
           std::strcmp(string.Text(), model->c_str()) == 0 &&
           string.Length() == static_cast<int>(model->size());
}

// The text up to its first NUL, as a NUL-terminated text is read.
std::string UpToNul(const std::string& text) {
    return text.substr(0, text.find('\0'));
}

// T picks the GuiString constructor overload, so callers pass a value of the exact type to test.
// The classic locale keeps digit grouping and a foreign decimal point out of the expected text.
template <typename T>
void CheckNumber(T value) {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    Check(Same(GuiString(value), stream.str()));
}

// Reduces a comparison result to -1, 0 or 1, since std::string_view::compare promises only the
// sign of what it returns.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

std::string Spaces(std::size_t n) {
    return std::string(n, ' ');
}

// Strips spaces alone; tabs and newlines stay. A text of nothing but spaces becomes the empty
// text, while null stays null.
Model TrimLeft(const Model& m) {
    if (!m) {
        return std::nullopt;
    }
    const std::size_t first = m->find_first_not_of(' ');
    return first == std::string::npos ? std::string() : m->substr(first);
}

Model TrimRight(const Model& m) {
    if (!m) {
        return std::nullopt;
    }
    const std::size_t last = m->find_last_not_of(' ');
    return last == std::string::npos ? std::string() : m->substr(0, last + 1);
}

// Shifts ASCII letters only, whatever the locale. Bytes from 0x80 up are outside the range whether
// char is signed or not, so they pass unchanged.
std::string Upper(std::string text) {
    for (char& c : text) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    return text;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    GuiString strings[4];
    Model models[4];
    for (int step = 0; step < 64 && input.remaining_bytes() > 0; ++step) {
        // All six numbers are drawn at every step, even where the operation ignores some, so each
        // step starts with the same layout of input. The range must match the case labels below: a
        // new operation needs a larger upper bound to be reached.
        const int operation = input.ConsumeIntegralInRange(0, 24);
        const int target = input.ConsumeIntegralInRange(0, 3);
        const int source = input.ConsumeIntegralInRange(0, 3);
        const int other = input.ConsumeIntegralInRange(0, 3);
        // Negative values reach the null results and empty fields, and 300 goes past the end of
        // many texts.
        const int n = input.ConsumeIntegralInRange(-2, 300);
        const int start = input.ConsumeIntegralInRange(-2, 300);
        // Copies, because source, other and target may be the same register: the operands must
        // keep their old values while s and m are overwritten.
        const GuiString a = strings[source];
        const Model ma = models[source];
        const GuiString b = strings[other];
        const Model mb = models[other];
        GuiString& s = strings[target];
        Model& m = models[target];
        switch (operation) {
            case 0: {  // a text up to its NUL
                const std::string text = input.ConsumeRandomLengthString(300);
                s = GuiString(text.c_str());
                m = UpToNul(text);
                break;
            }
            case 1: {  // the first n characters of a text, padded with zeros
                const std::string text = input.ConsumeRandomLengthString(300);
                s = GuiString(text.c_str(), n);
                // The cut at the NUL comes before the cut to n: "ab\0cd" with n = 4 gives "ab".
                // Zero gives an empty text, a negative n null.
                m = n < 0 ? Model() : Model(UpToNul(text).substr(0, static_cast<std::size_t>(n)));
                break;
            }
            case 2: {  // extraction of two words from the same stream
                const std::string text = input.ConsumeRandomLengthString(700);
                std::istringstream stream(text);
                std::istringstream modelStream(text);
                for (int word = 0; word < 2; ++word) {
                    std::string modelWord;
                    // Extraction resets the width to 0, so it is set again for each word. A word
                    // of 300 characters is thus read as 255 and then 45.
                    modelStream.width(255);
                    // When no word is left, m keeps its value, which requires a failed extraction
                    // to leave s as it was.
                    if (modelStream >> modelWord) {
                        m = UpToNul(modelWord);
                    }
                    stream >> s;
                    Check(static_cast<bool>(stream) == static_cast<bool>(modelStream));
                    Check(Same(s, m));
                }
                // tellg returns -1 on a failed stream, so without clearing the flags two different
                // positions could compare equal.
                stream.clear();
                modelStream.clear();
                Check(stream.tellg() == modelStream.tellg());
                break;
            }
            case 3:
                CheckNumber(input.ConsumeIntegral<short>());
                CheckNumber(input.ConsumeIntegral<int>());
                CheckNumber(input.ConsumeIntegral<long>());
                break;
            case 4: {
                float f;
                double d;
                long double l;
                std::memset(&l, 0, sizeof l);
                input.ConsumeData(&f, sizeof f);
                input.ConsumeData(&d, sizeof d);
                input.ConsumeData(&l, 10);  // the x87 format's bytes; the rest is padding
                // Values built from raw bytes include infinities and NaNs, which
                // ConsumeFloatingPoint does not produce.
                CheckNumber(f);
                CheckNumber(d);
                CheckNumber(l);
                CheckNumber(input.ConsumeFloatingPoint<double>());
                break;
            }
            case 5:
                if (ma.value_or("").size() + mb.value_or("").size() > 4096) {
                    break;  // doubling at every step would soon take all memory
                }
                s = GuiString::Concat(a, b);
                // Null counts as empty here, and the result is never null: two null operands give
                // an empty text.
                m = ma.value_or("") + mb.value_or("");
                break;
            case 6:
                s = a.TrimLeft();
                m = TrimLeft(ma);
                break;
            case 7:
                s = a.TrimRight();
                m = TrimRight(ma);
                break;
            case 8:
                s = a.Trim();
                m = TrimRight(TrimLeft(ma));
                break;
            case 9:
                s = a.Left(n);
                m = !ma || n < 0 ? Model() : Model(ma->substr(0, static_cast<std::size_t>(n)));
                break;
            case 10:
                s = a.Right(n);
                if (!ma || n < 0) {
                    m = std::nullopt;
                } else {
                    // Clamped so that the subtraction cannot wrap: "hello" with n = 3 starts at 2
                    // and gives "llo", and with n = 300 gives the whole text.
                    const std::size_t count = std::min(ma->size(), static_cast<std::size_t>(n));
                    m = ma->substr(ma->size() - count);
                }
                break;
            case 11:
                s = a.Mid(start, n);
                // A start equal to the length is still valid: "abc" from 3 gives an empty text,
                // from 4 null. The test also keeps substr from throwing.
                if (!ma || n < 0 || start < 0 || static_cast<std::size_t>(start) > ma->size()) {
                    m = std::nullopt;
                } else {
                    m = ma->substr(static_cast<std::size_t>(start), static_cast<std::size_t>(n));
                }
                break;
            case 12:
                s = a.Replicate(n);
                if (!ma || n < 0) {
                    m = std::nullopt;
                } else {
                    // Repeats only the first character: "ab" with n = 3 gives "aaa".
                    m = ma->empty() ? std::string()
                                    : std::string(static_cast<std::size_t>(n), ma->front());
                }
                break;
            case 13:
                s = a.ToUpper();
                m = ma ? Model(Upper(*ma)) : Model();
                break;
            case 14:
                s = a.ToLower();
                m = ma ? Model(Lower(*ma)) : Model();
                break;
            case 15: {
                // Null sorts before every text, the empty one included, and equals another null.
                // Texts compare as unsigned bytes, so 0x80 and above come after ASCII.
                const int expected = !ma || !mb ? ma.has_value() - mb.has_value()
                                                : Sign(std::string_view(*ma).compare(*mb));
                Check(Sign(GuiString::Compare(a, b)) == expected);
                Check((a == b) == (expected == 0) && (a != b) == (expected != 0));
                Check((a < b) == (expected < 0) && (a <= b) == (expected <= 0));
                Check((a > b) == (expected > 0) && (a >= b) == (expected >= 0));
                break;
            }
            case 16: {
                int expected = -1;
                if (ma && mb && start >= 0) {
                    // An empty text is found at start itself, as long as that is not past the end:
                    // in "abc" from 3 the answer is 3, from 4 it is -1.
                    const std::size_t found = ma->find(*mb, static_cast<std::size_t>(start));
                    expected = found == std::string::npos ? -1 : static_cast<int>(found);
                }
                Check(a.Find(b, start) == expected);
                break;
            }
            case 17: {  // a field of n bytes, NULs read as spaces
                const std::string text = input.ConsumeBytesAsString(std::max(n, 0));
                std::string field(text);
                // The input may run out before n bytes, so the field is filled up with NULs.
                // FromField must see them before the replace below: "a\0b" with n = 4 is expected
                // as "a b ".
                field.resize(static_cast<std::size_t>(std::max(n, 0)), '\0');
                s = GuiString::FromField(field.data(), n);
                std::replace(field.begin(), field.end(), '\0', ' ');
                m = n < 0 ? Model() : Model(field);
                break;
            }
            case 18: {  // into a field of n bytes with guard bytes around it
                const std::size_t width = static_cast<std::size_t>(std::max(n, 0));
                std::vector<char> buffer(width + 2, '\x7f');
                char* end = GuiString::ToField(buffer.data() + 1, n, a);
                // The returned pointer is just past the field, so a negative n, like zero, must
                // write nothing and return the start.
                Check(end == buffer.data() + 1 + width);
                Check(buffer.front() == '\x7f' && buffer.back() == '\x7f');
                // Longer texts are cut to the width, which also keeps the subtraction on the next
                // line from wrapping. Null gives a field of spaces.
                std::string expected = ma.value_or("").substr(0, width);
                expected += Spaces(width - expected.size());
                Check(std::string(buffer.data() + 1, width) == expected);
                Check(GuiString::ToField(nullptr, n, a) == nullptr);
                break;
            }
            case 19: {
                // Works on the target in place and never shortens it. A null string becomes three
                // spaces with n = 3 but stays null with n = 0.
                const char* text = s.PadRight(n);
                Check(text == s.Text());
                if (n >= 0 && m.value_or("").size() < static_cast<std::size_t>(n)) {
                    m = m.value_or("") +
                        Spaces(static_cast<std::size_t>(n) - m.value_or("").size());
                }
                break;
            }
            case 20: {
                const char c = input.ConsumeIntegral<char>();
                s = GuiString::FromChar(c);
                // A NUL character gives the empty text, not null.
                m = c == '\0' ? std::string() : std::string(1, c);
                break;
            }
            case 21:
                s = GuiString::Empty();
                m = std::nullopt;
                break;
            case 22:  // assignment of the string's own text, or part of it
                if (!s.IsNull()) {
                    const int offset = std::clamp(start, 0, s.Length());
                    // The argument points into the buffer being replaced, so the assignment has to
                    // read the text before giving that buffer up. An offset equal to the length
                    // leaves an empty text.
                    s = s.Text() + offset;
                    m = m->substr(static_cast<std::size_t>(offset));
                }
                break;
            case 23:
                s = a;
                m = ma;
                break;
            case 24:
                // The first character is compared as an unsigned value: a leading byte 0xE9 must
                // give 233, not a negative number. Null and empty both give 0.
                Check(a.FirstChar() ==
                      (ma && !ma->empty() ? static_cast<unsigned char>(ma->front()) : 0));
                Check(a.Length() == static_cast<int>(ma.value_or("").size()));
                break;
        }
        // All four registers are compared, not just the target, so a change that leaks into
        // another register, for example through storage shared after a copy, is caught at the step
        // that made it.
        for (int i = 0; i < 4; ++i) {
            Check(Same(strings[i], models[i]));
        }
    }
    return 0;
}
