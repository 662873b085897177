// Numbers as text the way the standard output stream writes them with its default settings in the
// classic locale: integers in decimal, floating point as "%g" does (six significant digits, the
// exponent form for very large and small values, "inf" and "nan"). The text is made in a buffer
// the caller holds, so that writing a number never allocates.
#pragma once

#include <charconv>
#include <cstddef>
#include <system_error>
#include <type_traits>

namespace pevrold::text {

struct NumberText {
    char text[64];  // room for any long double at six significant digits, and the terminator
};

template <typename T>
NumberText FormatNumber(T value) {
    NumberText number{};
    char* const last = number.text + sizeof number.text - 1;
    std::to_chars_result written{};
    if constexpr (std::is_floating_point_v<T>) {
        written = std::to_chars(number.text, last, value, std::chars_format::general, 6);
    } else {
        written = std::to_chars(number.text, last, value);
    }
    *(written.ec == std::errc() ? written.ptr : number.text) = '\0';
    return number;
}

}  // namespace pevrold::text
