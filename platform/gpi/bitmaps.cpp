// Bitmaps: creation from bits in any supported format, reading back in any format.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "platform/base/handle_tags.h"
#include "platform/gpi/objects.h"

namespace pevrold::platform::gpi {
namespace {

// Stores bitmaps as padded rows of 1, 4, 8, 24 or 32 bits per pel, with a palette for the formats
// up to 8 bits, and converts between formats one pel at a time through 0xRRGGBB values.
// GpiCreateBitmap takes the caller's bits in through PixelRgb and SetPixelRgb, and
// GpiQueryBitmapBits sends stored bits out by the same pair. Bitmaps live in the one Objects
// instance behind TheObjects, whose mutex guards lookups and changes. Selection is recorded twice,
// as the space's bitmap and the bitmap's selectedIn, and both must change together.
constexpr ULONG kStandardColors[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                       0x808000, 0xCCCCCC, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                       0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

double g_scale = 1.0;
std::mutex g_screenMutex;
SIZEL g_screen{1024, 768};

// Compares squared channel distances with equal weight. The strict comparison lets the lowest
// index win a tie. In a black and white palette 0x808080 is 3 * 128 * 128 = 49152 from black and 3
// * 127 * 127 = 48387 from white, so it becomes index 1. An empty palette gives 0.
std::size_t PaletteIndexNearest(const std::vector<ULONG>& palette, ULONG rgb) {
    auto channel = [](ULONG c, int shift) { return static_cast<long>((c >> shift) & 0xFF); };
    std::size_t best = 0;
    long bestDistance = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        long distance = 0;
        for (int shift : {0, 8, 16}) {
            const long d = channel(palette[i], shift) - channel(rgb, shift);
            distance += d * d;
        }
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Where a pel's bits are: the byte and, below 8 bits per pel, the shift within it.
std::size_t Offset(const Bitmap& bitmap, LONG x, LONG y, int& shift) {
    const std::size_t row = static_cast<std::size_t>(y) * RowBytes(bitmap.bitCount, bitmap.cx);
    const std::size_t bit = static_cast<std::size_t>(x) * bitmap.bitCount;
    // The leftmost pel sits in the highest bits of a byte. At 1 bit per pel x = 10 is byte 1 with
    // shift 8 - 1 - 2 = 5; at 4 bits x = 3 is bit 12, so byte 1 with shift 0.
    shift = bitmap.bitCount < 8 ? 8 - bitmap.bitCount - static_cast<int>(bit % 8) : 0;
    return row + bit / 8;
}

// The colour table of an info structure: RGB entries after a first-form header (cbFix 12),
// RGB2 entries after any other.
std::vector<ULONG> ReadColorTable(const BITMAPINFO2* info, USHORT bitCount) {
    std::vector<ULONG> palette;
    if (bitCount > 8) {
        return palette;
    }
    std::size_t count = std::size_t{1} << bitCount;
    // cclrUsed is read only when the header is long enough to hold it. The minimum keeps a larger
    // count from reading more entries than the format can index.
    if (info->cbFix >= offsetof(BITMAPINFOHEADER2, cclrImportant) && info->cclrUsed != 0) {
        count = std::min<std::size_t>(count, info->cclrUsed);
    }
    const BYTE* table = reinterpret_cast<const BYTE*>(info) + info->cbFix;
    const std::size_t entry = info->cbFix == sizeof(BITMAPINFOHEADER) ? 3 : 4;
    for (std::size_t i = 0; i < count; ++i) {
        const BYTE* e = table + i * entry;
        palette.push_back(static_cast<ULONG>(e[0]) | (static_cast<ULONG>(e[1]) << 8) |
                          (static_cast<ULONG>(e[2]) << 16));
    }
    // A short table is filled up with black, so that any index the pel bits can form has an entry.
    // At 4 bits with cclrUsed 2, entries 2 to 15 become 0.
    palette.resize(std::size_t{1} << bitCount, 0);
    return palette;
}

// The size and format a header of either form gives.
bool ReadHeader(const BITMAPINFOHEADER2* header, LONG& cx, LONG& cy, USHORT& planes,
                USHORT& bitCount) {
    if (header == nullptr) {
        return false;
    }
    // Both forms begin with cbFix, but the first form's sizes are 16-bit fields at other offsets,
    // so the form must be settled before any other field is read.
    if (header->cbFix == sizeof(BITMAPINFOHEADER)) {
        const auto* old = reinterpret_cast<const BITMAPINFOHEADER*>(header);
        cx = old->cx;
        cy = old->cy;
        planes = old->cPlanes;
        bitCount = old->cBitCount;
        return true;
    }
    // The fields read below end at byte 16, which makes that the shortest usable second form.
    if (header->cbFix < 16 || header->cbFix > sizeof(BITMAPINFOHEADER2)) {
        return false;
    }
    if (header->cx > 0x7FFF || header->cy > 0x7FFF) {
        return false;  // larger than any screen; refused before the pixels are allocated
    }
    cx = static_cast<LONG>(header->cx);
    cy = static_cast<LONG>(header->cy);
    planes = header->cPlanes;
    bitCount = header->cBitCount;
    return true;
}

}  // namespace

// Rows are padded to whole 4-byte units. A 1-bit row of 33 pels is (33 + 31) / 32 * 4 = 8 bytes,
// and a 24-bit row of 3 pels is (72 + 31) / 32 * 4 = 12. Code that indexes bits directly must use
// this stride.
std::size_t RowBytes(USHORT bitCount, LONG cx) {
    return (static_cast<std::size_t>(bitCount) * static_cast<std::size_t>(cx) + 31) / 32 * 4;
}

// These are the formats the pel accessors can take apart. A 16-bit pel would fall into their
// three-byte branch, so callers check here first.
bool IsSupportedBitCount(USHORT bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32;
}

// Gives exactly as many entries as the bit count can index, and none for 24 and 32 bits, where a
// pel holds its colour itself.
std::vector<ULONG> DefaultPalette(USHORT bitCount) {
    switch (bitCount) {
        case 1:
            return {0x000000, 0xFFFFFF};
        case 4:
            return std::vector<ULONG>(std::begin(kStandardColors), std::end(kStandardColors));
        case 8: {
            std::vector<ULONG> palette(std::begin(kStandardColors), std::end(kStandardColors));
            for (ULONG r = 0; r < 6; ++r) {
                for (ULONG g = 0; g < 6; ++g) {
                    for (ULONG b = 0; b < 6; ++b) {
                        // The 6 by 6 by 6 cube follows the 16 standard colours, so it fills
                        // entries 16 to 231. Steps of 51 take each channel from 0 to 255.
                        palette.push_back((r * 51) << 16 | (g * 51) << 8 | (b * 51));
                    }
                }
            }
            while (palette.size() < 256) {
                // The last 24 entries are greys: entry 232 is 0, entry 233 is 10 in each channel,
                // and entry 255 is 230.
                const ULONG grey = static_cast<ULONG>((palette.size() - 232) * 10);
                palette.push_back(grey << 16 | grey << 8 | grey);
            }
            return palette;
        }
        default:
            return {};
    }
}

// The caller keeps x and y inside the bitmap, as nothing is checked here. Palette lookups also
// rely on the palette having one entry for each possible index.
ULONG PixelRgb(const Bitmap& bitmap, LONG x, LONG y) {
    int shift = 0;
    const std::size_t offset = Offset(bitmap, x, y, shift);
    const BYTE* p = bitmap.bits.data() + offset;
    switch (bitmap.bitCount) {
        case 1:
        case 4:
            return bitmap.palette[(p[0] >> shift) & ((1u << bitmap.bitCount) - 1)];
        case 8:
            return bitmap.palette[p[0]];
        default:  // 24 and 32: blue, green, red
            return static_cast<ULONG>(p[0]) | (static_cast<ULONG>(p[1]) << 8) |
                   (static_cast<ULONG>(p[2]) << 16);
    }
}

void SetPixelRgb(Bitmap& bitmap, LONG x, LONG y, ULONG rgb) {
    int shift = 0;
    const std::size_t offset = Offset(bitmap, x, y, shift);
    BYTE* p = bitmap.bits.data() + offset;
    if (bitmap.bitCount <= 8) {
        const auto index = static_cast<BYTE>(PaletteIndexNearest(bitmap.palette, rgb));
        const BYTE mask = static_cast<BYTE>(((1u << bitmap.bitCount) - 1) << shift);
        // Only the pel's own bits change, since its neighbours share the byte. At 4 bits with
        // shift 4, index 0xA written over 0x37 uses mask 0xF0 and gives 0xA7.
        p[0] = static_cast<BYTE>((p[0] & ~mask) | ((index << shift) & mask));
        return;
    }
    // The low byte is blue. At 32 bits the fourth byte of the pel is left as it was.
    p[0] = static_cast<BYTE>(rgb);
    p[1] = static_cast<BYTE>(rgb >> 8);
    p[2] = static_cast<BYTE>(rgb >> 16);
}

// The caller already holds objects.mutex, and locking it again here would hang. The copy starts
// unselected and not a system bitmap, whatever the source was, so it can be selected and deleted
// on its own.
HBITMAP CopyBitmapLocked(Objects& objects, HBITMAP hbm) {
    const Bitmap* source = objects.bitmaps.Find(hbm);
    if (source == nullptr) {
        return 0;
    }
    auto copy = std::make_unique<Bitmap>(*source);
    copy->selectedIn = 0;
    copy->system = false;
    return objects.bitmaps.Add(std::move(copy));
}

void SetDisplayScale(double scale) {
    // Zero, negative and NaN scales all fail this comparison and fall back to 1.0.
    g_scale = scale > 0.0 ? scale : 1.0;
}

double DisplayScale() {
    return g_scale;
}

void SetScreenSize(SIZEL size) {
    std::lock_guard<std::mutex> lock(g_screenMutex);
    g_screen = size;
}

SIZEL ScreenSize() {
    std::lock_guard<std::mutex> lock(g_screenMutex);
    return g_screen;
}

Objects::Objects()
    : bitmaps(tags::kBitmap),
      contexts(tags::kDeviceContext),
      spaces(tags::kPresentationSpace),
      pointers(tags::kPointer) {}

Objects& TheObjects() {
    // Built on the first call, and the language makes that first construction happen once even
    // when threads race for it.
    static Objects objects;
    return objects;
}

}  // namespace pevrold::platform::gpi

using namespace pevrold::platform;
using namespace pevrold::platform::gpi;

// Builds the bitmap completely before taking the lock, so a refused request leaves the shared
// tables untouched and a long conversion does not hold up other calls. The new bitmap's format
// comes from pbmpNew and that of the initial bits from pbmiInfoTable.
HBITMAP GpiCreateBitmap(HPS, PBITMAPINFOHEADER2 pbmpNew, ULONG flOptions, PBYTE pbInitData,
                        PBITMAPINFO2 pbmiInfoTable) {
    LONG cx = 0;
    LONG cy = 0;
    USHORT planes = 0;
    USHORT bitCount = 0;
    if (!ReadHeader(pbmpNew, cx, cy, planes, bitCount) || planes != 1 ||
        !IsSupportedBitCount(bitCount) || cx <= 0 || cy <= 0) {
        return 0;
    }
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->cx = cx;
    bitmap->cy = cy;
    bitmap->bitCount = bitCount;
    bitmap->bits.assign(RowBytes(bitCount, cx) * static_cast<std::size_t>(cy), 0);
    bitmap->palette = DefaultPalette(bitCount);
    if (flOptions & CBM_INIT) {
        // The bits are in the format of the info structure, which may differ from the new one.
        LONG dataCx = 0;
        LONG dataCy = 0;
        USHORT dataPlanes = 0;
        USHORT dataBitCount = 0;
        // ReadHeader refuses a null info structure, so the uses of pbmiInfoTable below need no
        // check of their own.
        if (pbInitData == nullptr ||
            !ReadHeader(reinterpret_cast<PBITMAPINFOHEADER2>(pbmiInfoTable), dataCx, dataCy,
                        dataPlanes, dataBitCount) ||
            !IsSupportedBitCount(dataBitCount) || dataPlanes != 1) {
            return 0;
        }
        Bitmap data;
        data.cx = cx;
        data.cy = cy;
        data.bitCount = dataBitCount;
        data.palette = ReadColorTable(pbmiInfoTable, dataBitCount);
        // The initial bits are measured with the new bitmap's width and height. The caller's
        // buffer must hold that many rows, each padded for the data's own bit count.
        data.bits.assign(pbInitData,
                         pbInitData + RowBytes(dataBitCount, cx) * static_cast<std::size_t>(cy));
        if (dataBitCount == bitCount) {
            // With equal formats the bits are taken unchanged, so the data's palette has to come
            // along: the stored indices mean nothing under another one.
            bitmap->bits = std::move(data.bits);
            if (bitCount <= 8) {
                bitmap->palette = data.palette;
            }
        } else {
            for (LONG y = 0; y < cy; ++y) {
                for (LONG x = 0; x < cx; ++x) {
                    // Goes by way of the colour, so into a format with a palette each pel lands on
                    // the nearest entry of the default palette.
                    SetPixelRgb(*bitmap, x, y, PixelRgb(data, x, y));
                }
            }
        }
    } else if (pbmiInfoTable != nullptr && bitCount <= 8) {
        bitmap->palette = ReadColorTable(pbmiInfoTable, bitCount);
    }
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    return objects.bitmaps.Add(std::move(bitmap));
}

BOOL GpiDeleteBitmap(HBITMAP hbm) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    Bitmap* bitmap = objects.bitmaps.Find(hbm);
    // A bitmap selected into a space, or a system bitmap, stays.
    if (bitmap == nullptr || bitmap->selectedIn != 0 || bitmap->system) {
        return FALSE;
    }
    objects.bitmaps.Remove(hbm);
    return TRUE;
}

// Passing 0 only takes the current bitmap out. A space with a window is refused, as is a bitmap
// selected into another space; choosing the bitmap already selected here is allowed.
HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    PresentationSpace* space = objects.spaces.Find(hps);
    if (space == nullptr || space->hwnd != 0) {
        return HBM_ERROR;
    }
    Bitmap* bitmap = hbm != 0 ? objects.bitmaps.Find(hbm) : nullptr;
    if (hbm != 0 && (bitmap == nullptr || (bitmap->selectedIn != 0 && bitmap->selectedIn != hps))) {
        return HBM_ERROR;
    }
    const HBITMAP previous = space->bitmap;
    // The old bitmap is released before the new one is marked. In the other order, selecting the
    // same bitmap again would leave its selectedIn at 0, and it could be deleted while in use.
    if (Bitmap* old = objects.bitmaps.Find(previous)) {
        old->selectedIn = 0;
    }
    space->bitmap = hbm;
    if (bitmap != nullptr) {
        bitmap->selectedIn = hps;
    }
    return previous;
}

BOOL GpiQueryBitmapParameters(HBITMAP hbm, PBITMAPINFOHEADER pbmpData) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    const Bitmap* bitmap = objects.bitmaps.Find(hbm);
    if (bitmap == nullptr || pbmpData == nullptr) {
        return FALSE;
    }
    *pbmpData = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), static_cast<USHORT>(bitmap->cx),
                                 static_cast<USHORT>(bitmap->cy), 1, bitmap->bitCount};
    return TRUE;
}

// Fills as much of the second-form header as its cbFix asks for (at least 16 bytes), or the first
// form for a cbFix of 12.
BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    const Bitmap* bitmap = objects.bitmaps.Find(hbm);
    if (bitmap == nullptr || pbmpData == nullptr) {
        return FALSE;
    }
    const ULONG cbFix = pbmpData->cbFix;
    if (cbFix == sizeof(BITMAPINFOHEADER)) {
        *reinterpret_cast<BITMAPINFOHEADER*>(pbmpData) =
            BITMAPINFOHEADER{cbFix, static_cast<USHORT>(bitmap->cx),
                             static_cast<USHORT>(bitmap->cy), 1, bitmap->bitCount};
        return TRUE;
    }
    if (cbFix < 16 || cbFix > sizeof(BITMAPINFOHEADER2)) {
        return FALSE;
    }
    // The whole header is built first and then cut to cbFix bytes, so a short caller structure is
    // not written past its stated end.
    BITMAPINFOHEADER2 full{};
    full.cbFix = cbFix;
    full.cx = static_cast<ULONG>(bitmap->cx);
    full.cy = static_cast<ULONG>(bitmap->cy);
    full.cPlanes = 1;
    full.cBitCount = bitmap->bitCount;
    full.cbImage = static_cast<ULONG>(bitmap->bits.size());
    full.cclrUsed = static_cast<ULONG>(bitmap->palette.size());
    std::memcpy(pbmpData, &full, cbFix);
    return TRUE;
}

// Copies rows out of the bitmap selected into hps, in the format pbmi asks for, and returns how
// many were copied. The caller provides room for the padded rows and, up to 8 bits per pel, for a
// full colour table after the header.
LONG GpiQueryBitmapBits(HPS hps, LONG lScanStart, LONG lScans, PBYTE pbBuffer, PBITMAPINFO2 pbmi) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    const PresentationSpace* space = objects.spaces.Find(hps);
    const Bitmap* bitmap = space != nullptr ? objects.bitmaps.Find(space->bitmap) : nullptr;
    if (bitmap == nullptr || pbmi == nullptr || pbBuffer == nullptr || lScanStart < 0 ||
        lScans < 0 || (pbmi->cbFix != sizeof(BITMAPINFOHEADER) && pbmi->cbFix < 16)) {
        return GPI_ALTERROR;
    }
    const bool oldForm = pbmi->cbFix == sizeof(BITMAPINFOHEADER);
    const USHORT bitCount =
        oldForm ? reinterpret_cast<BITMAPINFOHEADER*>(pbmi)->cBitCount : pbmi->cBitCount;
    if (!IsSupportedBitCount(bitCount)) {
        return GPI_ALTERROR;
    }
    // Cuts the request at the last row: with 100 rows, a start of 90 and 20 scans give 10.
    const LONG rows = std::max(0, std::min(lScans, bitmap->cy - lScanStart));
    Bitmap out;
    out.cx = bitmap->cx;
    out.cy = rows;
    out.bitCount = bitCount;
    // In the same format the indices are copied raw and need the bitmap's own palette. Otherwise
    // the default one is set before the loop, because SetPixelRgb searches it.
    out.palette = bitCount == bitmap->bitCount ? bitmap->palette : DefaultPalette(bitCount);
    if (bitCount == bitmap->bitCount) {
        const std::size_t row = RowBytes(bitCount, bitmap->cx);
        out.bits.assign(
            bitmap->bits.begin() + static_cast<std::ptrdiff_t>(row * lScanStart),
            bitmap->bits.begin() + static_cast<std::ptrdiff_t>(row * (lScanStart + rows)));
    } else {
        out.bits.assign(RowBytes(bitCount, out.cx) * static_cast<std::size_t>(rows), 0);
        for (LONG y = 0; y < rows; ++y) {
            for (LONG x = 0; x < out.cx; ++x) {
                SetPixelRgb(out, x, y, PixelRgb(*bitmap, x, lScanStart + y));
            }
        }
    }
    std::memcpy(pbBuffer, out.bits.data(), out.bits.size());
    // Written for 24 and 32 bits too, but there the palette is empty and the loop does nothing.
    BYTE* table = reinterpret_cast<BYTE*>(pbmi) + pbmi->cbFix;
    for (std::size_t i = 0; i < out.palette.size(); ++i) {
        BYTE* e = table + i * (oldForm ? 3 : 4);
        e[0] = static_cast<BYTE>(out.palette[i]);
        e[1] = static_cast<BYTE>(out.palette[i] >> 8);
        e[2] = static_cast<BYTE>(out.palette[i] >> 16);
        if (!oldForm) {
            e[3] = 0;
        }
    }
    return rows;
}
