// Code page 850, the character set of the program's text, and its conversions to and from
// Unicode. Typed text arrives from the host as UTF-8, and the host clipboard holds UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pevrold::platform::gpi {

// The character of a code; 0x00-0x7F are ASCII, control codes included.
char32_t Cp850ToUnicode(unsigned char c);
// The code of a character, or -1 when the code page has none.
int UnicodeToCp850(char32_t u);

// Characters the code page lacks, and malformed UTF-8, are dropped; *allConverted (when given)
// tells whether anything was.
std::string Utf8ToCp850(std::string_view utf8, bool* allConverted);
std::string Cp850ToUtf8(std::string_view cp850);

// Decodes the character of a UTF-8 text at pos and moves pos past it; false for a malformed
// sequence (overlong forms, surrogates and values beyond U+10FFFF included), pos then past its
// first byte.
bool NextUtf8(std::string_view text, std::size_t& pos, char32_t& u);

}  // namespace pevrold::platform::gpi
