// Fuzz target for reading typed text into a Decimal: any bytes are read, converted to text,
// double, long and short, and written in the debug form, without a sanitizer report; the number
// read is in the normal form and reading its own text gives it back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "decimal/decimal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // read up to a NUL
    const Decimal number(text.c_str());
    if (number.lDec < 0 || number.lDec > number.lTotal || number.lTotal > number.lAlloc ||
        (number.lDec > 0 && number.pDigits[0] == '0') ||
        (number.lTotal > number.lDec && number.pDigits[number.lTotal - 1] == '0') ||
        (number.lTotal == 0 && number.lSign != 1)) {
        std::abort();
    }
    char* written = number.AsText();
    if (written != nullptr) {
        char* again = Decimal(written).AsText();
        if (again == nullptr || std::strcmp(again, written) != 0) {
            std::abort();
        }
        std::free(again);
        std::free(written);
    }
    volatile double asDouble = number.AsDouble();
    volatile std::int32_t asLong = number.AsLong();
    volatile std::int16_t asShort = number.AsShort();
    (void)asDouble;
    (void)asLong;
    (void)asShort;
    std::ostringstream debug;
    debug << number;
    return 0;
}
