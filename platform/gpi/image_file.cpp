/*
 * Decodes the headers of image files from a byte block, checking with Has before it reads.
 * FindImageForScreen gives the position of a file header, ReadImageFileHeader decodes it, and
 * ReadImageInfoHeader does the same for an info header at the offset it is given. Planes and bit
 * counts are passed on as found. Only headers are checked against the block; whether the colour
 * table and bits fit is left to the caller.
 */
#include "platform/gpi/image_file.h"

#include "platform/gpi/objects.h"

namespace pevrold::platform::gpi {
namespace {

constexpr int kMaxArrayElements = 256;
constexpr ULONG kFirstFormSize = 12;
constexpr ULONG kSecondFormSmallest = 16;
constexpr ULONG kSecondFormSize = 64;
// Applies to the second form only; the first form's 16-bit sizes can reach 0xFFFF.
constexpr ULONG kLargestSecondFormSide = 0x7FFF;

}  // namespace

bool ReadImageFileHeader(const ImageFileBytes& file, std::size_t offset, ImageFileHeader& out) {
    if (!file.Has(offset, kImageFileHeaderSize)) {
        return false;
    }
    out.usType = file.U16(offset);
    out.cbSize = file.U32(offset + 2);
    // The stored hot spot is signed: FF FF reads as -1.
    out.xHotspot = static_cast<SHORT>(file.U16(offset + 6));
    out.yHotspot = static_cast<SHORT>(file.U16(offset + 8));
    out.offBits = file.U32(offset + 10);
    return true;
}

bool ReadImageInfoHeader(const ImageFileBytes& file, std::size_t offset, ImageInfoHeader& out) {
    // Clearing first keeps values of an earlier read out, but after a false return some fields may
    // be set.
    out = ImageInfoHeader{};
    if (!file.Has(offset, 4)) {
        return false;
    }
    out.cbFix = file.U32(offset);
    if (out.cbFix == kFirstFormSize) {
        if (!file.Has(offset, kFirstFormSize)) {
            return false;
        }
        out.cx = file.U16(offset + 4);
        out.cy = file.U16(offset + 6);
        out.cPlanes = file.U16(offset + 8);
        out.cBitCount = file.U16(offset + 10);
        out.entrySize = 3;
    } else {
        if (out.cbFix < kSecondFormSmallest || out.cbFix > kSecondFormSize ||
            !file.Has(offset, out.cbFix)) {
            return false;
        }
        const ULONG cx = file.U32(offset + 4);
        const ULONG cy = file.U32(offset + 8);
        // Compared while still unsigned, so 0x80000000 is refused here instead of becoming a
        // negative LONG.
        if (cx > kLargestSecondFormSide || cy > kLargestSecondFormSide) {
            return false;
        }
        out.cx = static_cast<LONG>(cx);
        out.cy = static_cast<LONG>(cy);
        out.cPlanes = file.U16(offset + 12);
        out.cBitCount = file.U16(offset + 14);
        // A field counts only if all four of its bytes lie within cbFix: with 20, ulCompression is
        // read and cbImage stays 0.
        auto field = [&](std::size_t at) {
            return out.cbFix >= at + 4 ? file.U32(offset + at) : 0;
        };
        out.ulCompression = field(16);
        out.cbImage = field(20);
        out.cclrUsed = field(32);
        out.cclrImportant = field(36);
        out.entrySize = 4;
    }
    if (out.cBitCount <= 8) {
        out.entries = std::size_t{1} << out.cBitCount;
        // cclrUsed can only shorten the table: at 4 bits, 5 gives 5 entries, while 0 or 20 leaves
        // 16.
        if (out.cbFix >= 36 && out.cclrUsed != 0 && out.cclrUsed < out.entries) {
            out.entries = out.cclrUsed;
        }
    }
    out.bitsSize = RowBytes(out.cBitCount, out.cx) * static_cast<std::size_t>(out.cy);
    return true;
}

bool FindImageForScreen(const ImageFileBytes& file, LONG screenCx, LONG screenCy,
                        bool everyElementMarked, std::size_t& fileHeader) {
    if (!file.Has(0, 2)) {
        return false;
    }
    if (file.U16(0) != kTypeArray) {
        fileHeader = 0;
        return true;
    }
    std::size_t element = 0;
    for (int count = 0; count < kMaxArrayElements; ++count) {
        if (!file.Has(element, kImageArrayHeaderSize) ||
            (everyElementMarked && file.U16(element) != kTypeArray)) {
            return false;
        }
        if (file.U16(element + 10) == screenCx && file.U16(element + 12) == screenCy) {
            fileHeader = element + kImageArrayHeaderSize;
            return true;
        }
        const ULONG next = file.U32(element + 6);
        if (next == 0) {
            // The list ended without a match, so the answer is the first element's file, not that
            // of the last element visited.
            fileHeader = kImageArrayHeaderSize;
            return true;
        }
        if (next <= element) {
            return false;  // a walk that does not go forward would never end
        }
        element = next;
    }
    return false;
}

}  // namespace pevrold::platform::gpi
