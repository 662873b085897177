/*
 * Turns the bytes of a bitmap, icon or pointer file into bitmaps in memory. The file is first
 * searched for the image that suits the screen; that image is then read as a single bitmap, and
 * for colour icons and pointers a second one is read right behind its headers. Each part is
 * checked to lie within the data before it is copied, and the first failure ends the parse.
 */
#include "platform/gpi/bitmap_file.h"

#include <cstring>

#include "platform/gpi/image_file.h"

namespace pevrold::platform::gpi {
namespace {

// One image: its file header at offset, then the info header, the colour table, and the bits at
// offBits from the start of the file.
bool ReadOne(const ImageFileBytes& r, std::size_t offset, USHORT& type, Bitmap& bitmap,
             LONG& xHotspot, LONG& yHotspot) {
    ImageFileHeader file;
    ImageInfoHeader info;
    const std::size_t infoAt = offset + kImageFileHeaderSize;
    if (!ReadImageFileHeader(r, offset, file) || !ReadImageInfoHeader(r, infoAt, info)) {
        return false;
    }
    // Filled in before the remaining checks, so a false result can leave the outputs partly set.
    type = file.usType;
    xHotspot = file.xHotspot;
    yHotspot = file.yHotspot;
    if (info.ulCompression != 0) {
        return false;  // compressed bits are not read
    }
    if (info.cPlanes != 1 || !IsSupportedBitCount(info.cBitCount) || info.cx <= 0 || info.cy <= 0) {
        return false;
    }
    bitmap.cx = info.cx;
    bitmap.cy = info.cy;
    bitmap.bitCount = info.cBitCount;
    bitmap.palette.clear();
    if (info.cBitCount <= 8) {
        // The header gives its own length, so the colour table starts cbFix bytes after the
        // header's start. Bitmaps above 8 bits per pel keep an empty palette.
        const std::size_t table = infoAt + info.cbFix;
        if (!r.Has(table, info.entries * info.entrySize)) {
            return false;
        }
        for (std::size_t i = 0; i < info.entries; ++i) {
            const BYTE* e = r.At(table + i * info.entrySize);
            // The first byte is the lowest: 80 00 00 gives 0x000080. A four-byte entry's last byte
            // is ignored.
            bitmap.palette.push_back(static_cast<ULONG>(e[0]) | (static_cast<ULONG>(e[1]) << 8) |
                                     (static_cast<ULONG>(e[2]) << 16));
        }
        // A table may be short, such as 3 entries at 8 bits per pel; black fills it up to 256, so
        // every pel value has an entry.
        bitmap.palette.resize(std::size_t{1} << info.cBitCount, 0);
    }
    // offBits counts from the start of the whole file, not from offset, even inside an array.
    if (!r.Has(file.offBits, info.bitsSize)) {
        return false;
    }
    bitmap.bits.assign(r.At(file.offBits), r.At(file.offBits) + info.bitsSize);
    return true;
}

bool IsPointerType(USHORT type) {
    return type == kTypeIcon || type == kTypeColorIcon || type == kTypePointer ||
           type == kTypeColorPointer;
}

// The image of a bitmap or pointer file whose file header is at offset.
bool ReadImage(const ImageFileBytes& r, std::size_t offset, ParsedImage& out) {
    if (!ReadOne(r, offset, out.type, out.image, out.xHotspot, out.yHotspot)) {
        return false;
    }
    if (out.type == kTypeBitmap) {
        return true;
    }
    // The 1-bit image stacks two masks of equal height, so its height must be even.
    if (!IsPointerType(out.type) || out.image.bitCount != 1 || out.image.cy % 2 != 0) {
        return false;
    }
    if (out.type == kTypeColorIcon || out.type == kTypeColorPointer) {
        // The colour bitmap's header follows the mask's header and its two-entry colour table.
        const std::size_t info = offset + kImageFileHeaderSize;
        const ULONG cbFix = r.U32(info);
        // With cbFix 12 the table takes 2 * 3 bytes, so the next header is 14 + 12 + 6 = 32 bytes
        // after offset; with cbFix 40 it is 14 + 40 + 8 = 62.
        const std::size_t next = info + cbFix + 2 * (cbFix == 12 ? 3 : 4);
        USHORT type = 0;
        // The colour part's hotspot is read and dropped; the mask's is the one kept.
        LONG x = 0;
        LONG y = 0;
        // A 32 by 32 colour bitmap needs a mask of 32 by 64 and the same type.
        if (!ReadOne(r, next, type, out.color, x, y) || type != out.type ||
            out.color.cx != out.image.cx || out.color.cy * 2 != out.image.cy) {
            return false;
        }
        out.hasColor = true;
    }
    return true;
}

}  // namespace

bool ParseImageFile(const std::vector<BYTE>& file, LONG screenCx, LONG screenCy, ParsedImage& out) {
    const ImageFileBytes r(file.data(), file.size());
    // Clears what an earlier parse left, so a plain bitmap cannot inherit a colour part or
    // hotspot.
    out = ParsedImage{};
    std::size_t header = 0;
    // The true demands that every array element be marked "BA". The image is read only once header
    // has been set.
    return FindImageForScreen(r, screenCx, screenCy, true, header) && ReadImage(r, header, out);
}

}  // namespace pevrold::platform::gpi
