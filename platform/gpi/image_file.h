// The OS/2 bitmap file formats read in place, for every reader of image files: the module
// resource loader below (bitmap_file.h) and programs that read files of their own. Every read is
// checked against the size of the data; nothing here allocates.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

namespace pevrold::platform::gpi {

inline constexpr std::size_t kImageFileHeaderSize = 14;   // BITMAPFILEHEADER
inline constexpr std::size_t kImageArrayHeaderSize = 14;  // BITMAPARRAYFILEHEADER, before its file

inline constexpr USHORT kTypeBitmap = 0x4D42;        // "BM"
inline constexpr USHORT kTypeArray = 0x4142;         // "BA"
inline constexpr USHORT kTypeIcon = 0x4349;          // "IC"
inline constexpr USHORT kTypeColorIcon = 0x4943;     // "CI"
inline constexpr USHORT kTypePointer = 0x5450;       // "PT"
inline constexpr USHORT kTypeColorPointer = 0x5043;  // "CP"

// Little-endian fields of a block of bytes.
class ImageFileBytes {
  public:
    ImageFileBytes(const BYTE* data, std::size_t size) : data_(data), size_(data ? size : 0) {}
    std::size_t Size() const { return size_; }
    bool Has(std::size_t offset, std::size_t size) const {
        return offset <= size_ && size <= size_ - offset;
    }
    // The callers check with Has first.
    USHORT U16(std::size_t offset) const {
        return static_cast<USHORT>(data_[offset] | (data_[offset + 1] << 8));
    }
    ULONG U32(std::size_t offset) const {
        return static_cast<ULONG>(U16(offset)) | (static_cast<ULONG>(U16(offset + 2)) << 16);
    }
    const BYTE* At(std::size_t offset) const { return data_ + offset; }

  private:
    const BYTE* data_;
    std::size_t size_;
};

// A BITMAPFILEHEADER: the type, cbSize (this header with its info header), the hot spot and
// where the bits are from the start of the file.
struct ImageFileHeader {
    USHORT usType = 0;
    ULONG cbSize = 0;
    SHORT xHotspot = 0;
    SHORT yHotspot = 0;
    ULONG offBits = 0;
};
bool ReadImageFileHeader(const ImageFileBytes& file, std::size_t offset, ImageFileHeader& out);

// An info header as GpiCreateBitmap reads it: cbFix 12 is the first form (16-bit sizes), 16 to
// 64 a prefix of the second (32-bit sizes, at most 0x7FFF pels). False for any other cbFix, a
// header past the end, or larger sizes.
struct ImageInfoHeader {
    ULONG cbFix = 0;
    LONG cx = 0;
    LONG cy = 0;
    USHORT cPlanes = 0;
    USHORT cBitCount = 0;
    ULONG ulCompression = 0;    // 0 where the header is too short to hold it
    ULONG cbImage = 0;          // likewise
    ULONG cclrUsed = 0;         // likewise
    ULONG cclrImportant = 0;    // likewise
    std::size_t entrySize = 0;  // of a colour-table entry: 3 (first form) or 4
    std::size_t entries = 0;    // colour-table entries GpiCreateBitmap reads (none above 8 bits)
    std::size_t bitsSize = 0;   // bytes of bits: rows padded to four bytes, times cy
};
bool ReadImageInfoHeader(const ImageFileBytes& file, std::size_t offset, ImageInfoHeader& out);

// Where the file header of the image for a screen of cx by cy pels is. A bitmap array gives the
// first element made for that screen, else its first element; any other file its start. False
// when the array's walk leaves the data, goes backwards (which would never end) or runs past 256
// elements; with everyElementMarked, also when an element other than the first is not marked
// "BA".
bool FindImageForScreen(const ImageFileBytes& file, LONG screenCx, LONG screenCy,
                        bool everyElementMarked, std::size_t& fileHeader);

}  // namespace pevrold::platform::gpi
