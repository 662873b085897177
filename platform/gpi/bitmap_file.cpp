#include "platform/gpi/bitmap_file.h"

#include <cstring>

namespace pevrold::platform::gpi {
namespace {

constexpr std::size_t kFileHeader = 14;   // usType, cbSize, xHotspot, yHotspot, offBits
constexpr std::size_t kArrayHeader = 14;  // usType, cbSize, offNext, cxDisplay, cyDisplay
constexpr int kMaxArrayElements = 256;

class Reader {
  public:
    explicit Reader(const std::vector<BYTE>& data) : data_(data) {}
    bool Has(std::size_t offset, std::size_t size) const {
        return offset <= data_.size() && size <= data_.size() - offset;
    }
    USHORT U16(std::size_t offset) const {
        return static_cast<USHORT>(data_[offset] | (data_[offset + 1] << 8));
    }
    ULONG U32(std::size_t offset) const {
        return static_cast<ULONG>(U16(offset)) | (static_cast<ULONG>(U16(offset + 2)) << 16);
    }
    const BYTE* At(std::size_t offset) const { return data_.data() + offset; }

  private:
    const std::vector<BYTE>& data_;
};

// One image: its file header at offset, then the info header, the colour table, and the bits at
// offBits from the start of the file.
bool ReadOne(const Reader& r, std::size_t offset, USHORT& type, Bitmap& bitmap, LONG& xHotspot,
             LONG& yHotspot) {
    if (!r.Has(offset, kFileHeader + 4)) {
        return false;
    }
    type = r.U16(offset);
    xHotspot = static_cast<SHORT>(r.U16(offset + 6));
    yHotspot = static_cast<SHORT>(r.U16(offset + 8));
    const ULONG offBits = r.U32(offset + 10);
    const std::size_t info = offset + kFileHeader;
    const ULONG cbFix = r.U32(info);
    LONG cx;
    LONG cy;
    USHORT planes;
    USHORT bitCount;
    std::size_t entrySize;
    if (cbFix == 12) {
        if (!r.Has(info, 12)) {
            return false;
        }
        cx = r.U16(info + 4);
        cy = r.U16(info + 6);
        planes = r.U16(info + 8);
        bitCount = r.U16(info + 10);
        entrySize = 3;
    } else {
        if (cbFix < 16 || cbFix > 64 || !r.Has(info, cbFix)) {
            return false;
        }
        const ULONG wide = r.U32(info + 4);
        const ULONG high = r.U32(info + 8);
        if (wide > 0x7FFF || high > 0x7FFF) {
            return false;
        }
        cx = static_cast<LONG>(wide);
        cy = static_cast<LONG>(high);
        planes = r.U16(info + 12);
        bitCount = r.U16(info + 14);
        if (cbFix >= 20 && r.U32(info + 16) != 0) {
            return false;  // compressed bits are not read
        }
        entrySize = 4;
    }
    if (planes != 1 || !IsSupportedBitCount(bitCount) || cx <= 0 || cy <= 0) {
        return false;
    }
    bitmap.cx = cx;
    bitmap.cy = cy;
    bitmap.bitCount = bitCount;
    bitmap.palette.clear();
    if (bitCount <= 8) {
        const std::size_t entries = std::size_t{1} << bitCount;
        const std::size_t table = info + cbFix;
        if (!r.Has(table, entries * entrySize)) {
            return false;
        }
        for (std::size_t i = 0; i < entries; ++i) {
            const BYTE* e = r.At(table + i * entrySize);
            bitmap.palette.push_back(static_cast<ULONG>(e[0]) | (static_cast<ULONG>(e[1]) << 8) |
                                     (static_cast<ULONG>(e[2]) << 16));
        }
    }
    const std::size_t size = RowBytes(bitCount, cx) * static_cast<std::size_t>(cy);
    if (!r.Has(offBits, size)) {
        return false;
    }
    bitmap.bits.assign(r.At(offBits), r.At(offBits) + size);
    return true;
}

bool IsPointerType(USHORT type) {
    return type == kTypeIcon || type == kTypeColorIcon || type == kTypePointer ||
           type == kTypeColorPointer;
}

// The image of a bitmap or pointer file starting at offset (an array element's own header).
bool ReadImage(const Reader& r, std::size_t offset, ParsedImage& out) {
    if (!ReadOne(r, offset, out.type, out.image, out.xHotspot, out.yHotspot)) {
        return false;
    }
    if (out.type == kTypeBitmap) {
        return true;
    }
    if (!IsPointerType(out.type) || out.image.bitCount != 1 || out.image.cy % 2 != 0) {
        return false;
    }
    if (out.type == kTypeColorIcon || out.type == kTypeColorPointer) {
        // The colour bitmap's header follows the mask's header and colour table.
        const std::size_t info = offset + kFileHeader;
        const ULONG cbFix = r.U32(info);
        const std::size_t next = info + cbFix + 2 * (cbFix == 12 ? 3 : 4);
        USHORT type = 0;
        LONG x = 0;
        LONG y = 0;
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
    const Reader r(file);
    out = ParsedImage{};
    if (!r.Has(0, 2)) {
        return false;
    }
    if (r.U16(0) != kTypeArray) {
        return ReadImage(r, 0, out);
    }
    std::size_t element = 0;
    std::size_t chosen = 0;
    bool found = false;
    for (int count = 0; count < kMaxArrayElements; ++count) {
        if (!r.Has(element, kArrayHeader) || r.U16(element) != kTypeArray) {
            return false;
        }
        if (r.U16(element + 10) == screenCx && r.U16(element + 12) == screenCy) {
            chosen = element;
            found = true;
            break;
        }
        const ULONG next = r.U32(element + 6);
        if (next == 0) {
            break;
        }
        if (next <= element) {
            return false;  // a walk that does not go forward would never end
        }
        element = next;
    }
    return ReadImage(r, (found ? chosen : 0) + kArrayHeader, out);
}

}  // namespace pevrold::platform::gpi
