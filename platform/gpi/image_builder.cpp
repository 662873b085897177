/*
 * Lays out bitmap, icon and bitmap-array files in a growing byte vector. AppendHeaders writes an
 * image's headers and colour table with the position of the bits left at 0, AppendFile adds the
 * bits and fills that position in, and ArrayFile puts an array header before each such file and
 * links it to the next. Positions count from the start of the whole vector, so output must begin
 * in an empty one.
 */
#include "platform/gpi/image_builder.h"

#include <cstddef>

namespace pevrold::platform::gpi {
namespace {

// Overwrites two bytes, low byte first. Both must exist already, and bits above 16 are dropped, so
// a hot spot of -1 is stored as FF FF.
void Put16(std::vector<BYTE>& out, std::size_t at, ULONG value) {
    out[at] = static_cast<BYTE>(value);
    out[at + 1] = static_cast<BYTE>(value >> 8);
}

void Put32(std::vector<BYTE>& out, std::size_t at, ULONG value) {
    Put16(out, at, value & 0xFFFF);
    Put16(out, at + 2, value >> 16);
}

// Appends one image's file header, info header and colour table at base (the position of the
// whole file's start is 0); returns the position of the offBits field to fill in.
std::size_t AppendHeaders(std::vector<BYTE>& out, const ImageLayout& image) {
    const std::size_t start = out.size();
    // Zero filling covers the fields not written below, among them offBits, which is known only
    // once all headers are in place.
    out.resize(start + 14 + image.cbFix, 0);
    Put16(out, start, image.type);
    Put32(out, start + 2, static_cast<ULONG>(14 + image.cbFix));  // this header and its info header
    Put16(out, start + 6, static_cast<ULONG>(image.xHotspot));
    Put16(out, start + 8, static_cast<ULONG>(image.yHotspot));
    const std::size_t info = start + 14;
    Put32(out, info, image.cbFix);
    if (image.cbFix == 12) {
        Put16(out, info + 4, static_cast<ULONG>(image.cx));
        Put16(out, info + 6, static_cast<ULONG>(image.cy));
        Put16(out, info + 8, 1);
        Put16(out, info + 10, image.bitCount);
    } else {
        Put32(out, info + 4, static_cast<ULONG>(image.cx));
        Put32(out, info + 8, static_cast<ULONG>(image.cy));
        Put16(out, info + 12, 1);
        Put16(out, info + 14, image.bitCount);
        // cbImage takes bytes 20 to 23 of the info header; with a shorter one the write would land
        // past its end.
        if (image.cbFix >= 24) {
            Put32(out, info + 20, static_cast<ULONG>(image.bits.size()));  // cbImage
        }
    }
    // At 4 bits the table has 16 entries: 48 bytes in the first form, 64 in the second, where each
    // entry's fourth byte stays 0.
    if (image.bitCount <= 8) {
        const std::size_t entry = image.cbFix == 12 ? 3 : 4;
        for (std::size_t i = 0; i < (std::size_t{1} << image.bitCount); ++i) {
            const ULONG rgb = i < image.palette.size() ? image.palette[i] : 0;
            const std::size_t at = out.size();
            out.resize(at + entry, 0);
            out[at] = static_cast<BYTE>(rgb);
            out[at + 1] = static_cast<BYTE>(rgb >> 8);
            out[at + 2] = static_cast<BYTE>(rgb >> 16);
        }
    }
    return start + 10;
}

void AppendFile(std::vector<BYTE>& out, const ImageLayout& image, const ImageLayout* color) {
    const std::size_t maskOffBits = AppendHeaders(out, image);
    const std::size_t colorOffBits = color != nullptr ? AppendHeaders(out, *color) : 0;
    // A 9 by 5 image at 4 bits in the first form has 14 + 12 + 48 = 74 bytes before its bits, so
    // alone in a file its offBits is 74.
    Put32(out, maskOffBits, static_cast<ULONG>(out.size()));
    out.insert(out.end(), image.bits.begin(), image.bits.end());
    if (color != nullptr) {
        Put32(out, colorOffBits, static_cast<ULONG>(out.size()));
        out.insert(out.end(), color->bits.begin(), color->bits.end());
    }
}

}  // namespace

std::vector<BYTE> ImageFile(const ImageLayout& image, const ImageLayout* color) {
    std::vector<BYTE> out;
    AppendFile(out, image, color);
    return out;
}

std::vector<BYTE> ArrayFile(const std::vector<ArrayElement>& elements) {
    std::vector<BYTE> out;
    // Position of the previous element's link. It is filled in when the next element starts, so
    // the last link stays 0, which ends the walk in FindImageForScreen.
    std::size_t previousNext = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const std::size_t start = out.size();
        if (i > 0) {
            Put32(out, previousNext, static_cast<ULONG>(start));
        }
        out.resize(start + 14, 0);
        Put16(out, start, 0x4142);  // "BA"
        Put32(out, start + 2, 40);
        Put16(out, start + 10, elements[i].cxDisplay);
        Put16(out, start + 12, elements[i].cyDisplay);
        previousNext = start + 6;
        AppendFile(out, elements[i].image, elements[i].hasColor ? &elements[i].color : nullptr);
    }
    return out;
}

}  // namespace pevrold::platform::gpi
