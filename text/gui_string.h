// GuiString: the text that travels between the calculator, the framework and the controls.
//
// A thin owner of one NUL-terminated byte text on the heap, with value semantics: every copy has
// its own buffer and every operation that yields a string returns a new value. There are two kinds
// of empty string, and they compare unequal:
//   - the null string: no buffer. Default construction, a null text, Empty(), any operation on a
//     null string (Concat aside), and any operation whose allocation fails give it;
//   - the empty text: a buffer holding only the terminator.
// Memory shortage is never reported: the affected string simply becomes the null string.
// Bytes are compared and converted as unsigned values; a space is the byte 0x20 only.
#pragma once

#include <cstddef>
#include <iosfwd>

class GuiString {
  public:
    GuiString() noexcept = default;
    GuiString(std::nullptr_t) noexcept {}
    // A copy of a NUL-terminated text; a null text gives the null string.
    GuiString(const char* text);
    GuiString(const unsigned char* text);
    GuiString(const signed char* text);
    // The text's first n characters, fewer if its terminator comes first, in a buffer of n + 1
    // bytes padded with zeros. A null text or a negative n gives the null string.
    GuiString(const char* text, int n);
    // The one-character text c; the character 0 gives the empty text.
    explicit GuiString(char c);
    // The decimal text of the value: "-5", "999".
    explicit GuiString(short value);
    explicit GuiString(int value);
    explicit GuiString(long value);
    // The value as the standard output stream writes it by default: "0.5", "1e+06", "3.14159".
    explicit GuiString(float value);
    explicit GuiString(double value);
    explicit GuiString(long double value);
    GuiString(const GuiString& other);
    GuiString(GuiString&& other) noexcept;
    ~GuiString();

    GuiString& operator=(const GuiString& other);
    GuiString& operator=(GuiString&& other) noexcept;
    // The text may lie inside this string's own buffer.
    GuiString& operator=(const char* text);
    GuiString& operator=(const unsigned char* text);
    GuiString& operator=(const signed char* text);
    GuiString& operator=(char c);

    // A copy of the shared null string, the framework's value for "no text".
    static GuiString Empty();
    static GuiString FromChar(char ch);
    // Exactly n characters of a fixed-width field, each NUL byte read as a space.
    static GuiString FromField(const char* buffer, int n);
    // Writes the string's first characters, at most n, into a field of n bytes, fills the rest
    // with spaces, writes no terminator and returns destination + n. A null destination writes
    // nothing and gives null; a null string fills the field with spaces.
    static char* ToField(char* destination, int n, const GuiString& string);

    // The text, or null for the null string.
    const char* Text() const noexcept { return pszText_; }
    const unsigned char* UnsignedText() const noexcept {
        return reinterpret_cast<const unsigned char*>(pszText_);
    }
    int Length() const noexcept;
    // The first character as 0..255; 0 for the null string and the empty text.
    int FirstChar() const noexcept;
    bool IsNull() const noexcept { return pszText_ == nullptr; }

    // Negative, zero or positive: the null string sorts before every text; otherwise the
    // difference of the first differing bytes as unsigned values.
    static int Compare(const GuiString& a, const GuiString& b) noexcept;

    // a followed by b, a null operand counting as empty: two null strings give the empty text.
    static GuiString Concat(const GuiString& a, const GuiString& b);
    GuiString TrimLeft() const;
    GuiString TrimRight() const;
    GuiString Trim() const;
    // The first or last n characters (all of them when n is at least the length); a negative n
    // gives the null string.
    GuiString Left(int n) const;
    GuiString Right(int n) const;
    // n characters from start (counted from 0), fewer when the text ends first. A negative n, a
    // negative start or a start past the end give the null string; start == Length() gives the
    // empty text.
    GuiString Mid(int start, int n) const;
    // n copies of the first character; a negative n gives the null string.
    GuiString Replicate(int n) const;
    GuiString ToUpper() const;
    GuiString ToLower() const;

    // The first position at or after start where pattern's text occurs, or -1. An empty pattern
    // is found at start; a null operand or a negative start gives -1.
    int Find(const GuiString& pattern, int start) const noexcept;
    // Pads the text with spaces to exactly n characters when it is shorter; unchanged otherwise
    // or when memory is short. Returns the text after the operation.
    const char* PadRight(int n);

  private:
    static GuiString Adopt(char* buffer) noexcept;
    static GuiString CopyOf(const char* text, std::size_t length);
    void Assign(const char* text);

    char* pszText_ = nullptr;
};

bool operator==(const GuiString& a, const GuiString& b) noexcept;
bool operator!=(const GuiString& a, const GuiString& b) noexcept;
bool operator<(const GuiString& a, const GuiString& b) noexcept;
bool operator<=(const GuiString& a, const GuiString& b) noexcept;
bool operator>(const GuiString& a, const GuiString& b) noexcept;
bool operator>=(const GuiString& a, const GuiString& b) noexcept;

// Reads one whitespace-delimited word of at most 255 characters (the rest of a longer word stays
// in the stream). When no word can be read the string keeps its value.
std::istream& operator>>(std::istream& in, GuiString& string);
// Writes the text; the null string writes nothing.
std::ostream& operator<<(std::ostream& out, const GuiString& string);
