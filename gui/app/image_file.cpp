// Bitmap and pointer files: the file read whole, the version for the screen chosen, and the
// bitmap or pointer made from it.
//
// The headers are read through the stand-in's reader of the formats (image_file.h), which the
// module resource loader uses too; the rules of the framework are kept here: the second header
// form only with cbFix 64, the size of the bits from cbImage in that form, a colour table of 3
// or 4 bytes an entry by the same test, the second header of an icon found through cbSize.
// Beyond these the reader also makes sure that what GpiCreateBitmap will read of a header, its
// colour table and its bits lies inside the data, and that an array's walk ends.
#include "gui/app/image.h"
#include "gui/app/memory.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

using pevrold::platform::gpi::ImageFileBytes;
using pevrold::platform::gpi::ImageFileHeader;
using pevrold::platform::gpi::ImageInfoHeader;
using pevrold::platform::gpi::kImageFileHeaderSize;

constexpr ULONG kSmallestFile = 26;  // a file header and a first-form info header
constexpr ULONG kSecondForm = 64;

// The info header with its colour table, copied out of the file so that GpiCreateBitmap reads it
// aligned: the largest header and a table of 256 four-byte entries.
struct InfoCopy {
    alignas(BITMAPINFO2) BYTE bytes[kSecondForm + 256 * 4];
};

// The size of the bits the file's header promises: cbImage in the second form, otherwise from the
// 16-bit fields of the first form (cPlanes aside). False when the header is not in the data.
bool PromisedImageSize(const ImageFileBytes& file, std::size_t info, std::uint64_t& size) {
    if (!file.Has(info, 12)) {
        return false;
    }
    if (file.U32(info) == kSecondForm) {
        if (!file.Has(info, kSecondForm)) {
            return false;
        }
        size = file.U32(info + 20);
        return true;
    }
    const std::uint64_t cx = file.U16(info + 4);
    const std::uint64_t cy = file.U16(info + 6);
    const std::uint64_t bitCount = file.U16(info + 10);
    size = cy * ((bitCount * cx + 31) / 32 * 4);
    return true;
}

// The bytes of the colour table after the first image of an icon or pointer file, by the same
// test of the header form: none for 24 bits per pel (in the second form only with neither
// cclrUsed nor cclrImportant set), none for a bit count above 31.
std::uint64_t FirstColorTableSize(const ImageFileBytes& file, std::size_t info) {
    const bool second = file.U32(info) == kSecondForm;
    const std::uint64_t planes = file.U16(info + (second ? 12 : 8));
    const std::uint64_t bitCount = file.U16(info + (second ? 14 : 10));
    if (bitCount > 31) {
        return 0;
    }
    if (planes * bitCount == 24 &&
        (!second || (file.U32(info + 32) == 0 && file.U32(info + 36) == 0))) {
        return 0;
    }
    return (second ? 4 : 3) * (std::uint64_t{1} << bitCount);
}

HBITMAP CreateBitmapOn(HPS hps, const BYTE* data, ULONG size, std::uint64_t header) {
    const ImageFileBytes file(data, size);
    ImageFileHeader fileHeader;
    if (header > size || !ReadImageFileHeader(file, header, fileHeader)) {
        return 0;
    }
    if (size <= fileHeader.offBits) {
        return 0;
    }
    const std::size_t info = header + kImageFileHeaderSize;
    std::uint64_t promised = 0;
    if (!PromisedImageSize(file, info, promised) ||
        fileHeader.offBits + promised > static_cast<std::uint64_t>(size)) {
        return 0;
    }
    // What the bitmap will be made from, as GpiCreateBitmap reads it, within the data.
    ImageInfoHeader read;
    if (!ReadImageInfoHeader(file, info, read) || read.cx <= 0 || read.cy <= 0) {
        return 0;
    }
    const std::size_t table = read.entries * read.entrySize;
    if (!file.Has(info, read.cbFix + table) || !file.Has(fileHeader.offBits, read.bitsSize)) {
        return 0;
    }
    // From the framework's allocator like every block it makes: a failure gives no bitmap rather
    // than an exception through the window system's callers.
    InfoCopy* copy = pevrold::gui::NewObject<InfoCopy>();
    if (copy == nullptr) {
        return 0;
    }
    std::memset(copy->bytes, 0, sizeof copy->bytes);
    std::memcpy(copy->bytes, file.At(info), read.cbFix + table);
    auto* infoTable = reinterpret_cast<PBITMAPINFO2>(copy->bytes);
    const HBITMAP hbm =
        GpiCreateBitmap(hps, reinterpret_cast<PBITMAPINFOHEADER2>(infoTable), CBM_INIT,
                        const_cast<PBYTE>(file.At(fileHeader.offBits)), infoTable);
    pevrold::gui::DeleteObject(copy);
    return hbm;
}

}  // namespace

HBITMAP CreateBitmapFromFile(const BYTE* data, ULONG size, ULONG header) {
    const HPS hps = WinGetPS(HWND_DESKTOP);
    const HBITMAP hbm = CreateBitmapOn(hps, data, size, header);
    WinReleasePS(hps);
    return hbm;
}

HPOINTER CreatePointerFromFile(const BYTE* data, ULONG size, ULONG header, BOOL pointer) {
    const HPS hps = WinGetPS(HWND_DESKTOP);
    const HBITMAP mask = CreateBitmapOn(hps, data, size, header);
    if (mask == 0) {
        WinReleasePS(hps);
        return 0;
    }
    // The mask was made, so its file header and its info header's fields are in the data.
    const ImageFileBytes file(data, size);
    const std::size_t info = header + kImageFileHeaderSize;
    const std::uint64_t second =
        std::uint64_t{header} + file.U32(header + 2) + FirstColorTableSize(file, info);
    const HBITMAP color = CreateBitmapOn(hps, data, size, second);
    WinReleasePS(hps);
    if (color == 0) {
        GpiDeleteBitmap(mask);
        return 0;
    }
    POINTERINFO pointerInfo{};
    pointerInfo.fPointer = pointer ? TRUE : FALSE;
    pointerInfo.xHotspot = 0;  // whatever the file holds
    pointerInfo.yHotspot = 0;
    pointerInfo.hbmPointer = mask;
    pointerInfo.hbmColor = color;
    const HPOINTER hptr = WinCreatePointerIndirect(HWND_DESKTOP, &pointerInfo);
    GpiDeleteBitmap(mask);
    GpiDeleteBitmap(color);
    return hptr;
}

LHANDLE ReadImageData(const BYTE* data, ULONG size, LONG screenCx, LONG screenCy, ULONG& kind) {
    if (data == nullptr || size < kSmallestFile) {
        return 0;
    }
    const ImageFileBytes file(data, size);
    std::size_t header = 0;
    ImageFileHeader fileHeader;
    if (!FindImageForScreen(file, screenCx, screenCy, false, header) ||
        !ReadImageFileHeader(file, header, fileHeader)) {
        return 0;
    }
    const auto at = static_cast<ULONG>(header);
    switch (fileHeader.usType) {
        case pevrold::platform::gpi::kTypeBitmap:
            kind = ImageBitmap;
            return CreateBitmapFromFile(data, size, at);
        case pevrold::platform::gpi::kTypeIcon:
        case pevrold::platform::gpi::kTypeColorIcon:
            kind = ImageIcon;
            return CreatePointerFromFile(data, size, at, FALSE);
        case pevrold::platform::gpi::kTypePointer:
            kind = ImagePointer;
            return CreatePointerFromFile(data, size, at, TRUE);
        case pevrold::platform::gpi::kTypeColorPointer:
            kind = ImagePointer;
            return CreatePointerFromFile(data, size, at, FALSE);
        default:
            return 0;
    }
}

LHANDLE ReadImageFile(const char* name, ULONG& kind) {
    if (name == nullptr) {
        return 0;
    }
    HFILE hf = 0;
    ULONG action = 0;
    if (DosOpen(name, &hf, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr) != 0) {
        return 0;
    }
    FILESTATUS3 status{};
    struct Release {
        void operator()(BYTE* block) const { pevrold::gui::ReleaseMemory(block); }
    };
    std::unique_ptr<BYTE, Release> data;
    ULONG read = 0;
    const bool whole = DosQueryFileInfo(hf, FIL_STANDARD, &status, sizeof status) == 0 &&
                       status.cbFile >= kSmallestFile &&
                       (data.reset(static_cast<BYTE*>(pevrold::gui::AllocateMemory(status.cbFile))),
                        data != nullptr) &&
                       DosRead(hf, data.get(), status.cbFile, &read) == 0 && read == status.cbFile;
    DosClose(hf);
    if (!whole) {
        return 0;
    }
    const LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    const LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    return ReadImageData(data.get(), status.cbFile, cx, cy, kind);
}
