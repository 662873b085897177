// Code page 850 to and from Unicode.
#include "platform/gpi/codepage850.h"

#include <array>
#include <cstddef>

namespace pevrold::platform::gpi {

namespace {

// The upper half, 0x80-0xFF.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // 0xB0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // 0xC8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // 0xD0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // 0xD8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // 0xE0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // 0xE8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // 0xF0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

// Writes the shortest UTF-8 form of u. It does not check for surrogates or values past U+10FFFF,
// and its one caller passes only results of Cp850ToUnicode.
void AppendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        // The top four bits go in the lead byte, then two groups of six: 0x2591 becomes E2 96 91.
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

}  // namespace

// pos must be below text.size(), since the lead byte is read unchecked. Every path moves pos
// forward, so a caller's loop ends even on garbage. After a failure u may hold a partial value.
bool NextUtf8(std::string_view text, std::size_t& pos, char32_t& u) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    // The smallest value that needs this many bytes; anything lower is an overlong form.
    char32_t minimum = 0;
    if (lead < 0x80) {
        u = lead;
        ++pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        u = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        u = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        u = lead & 0x07;
        minimum = 0x10000;
    } else {
        // A stray continuation byte (0x80-0xBF) or a byte from 0xF8 up cannot start a character.
        ++pos;
        return false;
    }
    if (text.size() - pos < length) {
        ++pos;
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            // Only the lead is skipped, so the byte that broke the sequence is tried as a lead
            // itself: C3 41 loses C3 but still yields "A".
            ++pos;
            return false;
        }
        // E2 96 91 builds up as 0x2, 0x96, 0x2591.
        u = (u << 6) | (next & 0x3F);
    }
    // The bit patterns alone let these through: C0 80 decodes to 0, below its minimum of 0x80, and
    // four bytes can hold up to 0x1FFFFF.
    if (u < minimum || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
        ++pos;
        return false;
    }
    pos += length;
    return true;
}

char32_t Cp850ToUnicode(unsigned char c) {
    return c < 0x80 ? c : kUpperHalf[c - 0x80];
}

// Inverts Cp850ToUnicode: U+00E9 is found at index 2 and gives 0x82.
int UnicodeToCp850(char32_t u) {
    if (u < 0x80) {
        return static_cast<int>(u);
    }
    // Only 128 entries, and typing is slow: a search is enough.
    for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
        if (kUpperHalf[i] == u) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

std::string Utf8ToCp850(std::string_view utf8, bool* allConverted) {
    bool all = true;
    std::string out;
    // Each output byte uses up at least one input byte, so this is enough room.
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t u = 0;
        if (!NextUtf8(utf8, pos, u)) {
            all = false;
            // NextUtf8 has already moved pos past the bad byte.
            continue;
        }
        const int code = UnicodeToCp850(u);
        if (code < 0) {
            all = false;
            continue;
        }
        out += static_cast<char>(static_cast<unsigned char>(code));
    }
    if (allConverted != nullptr) {
        *allConverted = all;
    }
    return out;
}

std::string Cp850ToUtf8(std::string_view cp850) {
    std::string out;
    // An estimate only: ASCII takes one byte, while box-drawing characters take three and may make
    // the string grow.
    out.reserve(cp850.size() * 2);
    for (const char c : cp850) {
        AppendUtf8(out, Cp850ToUnicode(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace pevrold::platform::gpi
