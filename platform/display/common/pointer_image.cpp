// The pointer's bitmaps are read through a memory presentation space, as any program would.
#include "platform/display/common/pointer_image.h"

#include <cstddef>

#include "platform/gpi/gpi.h"

namespace pevrold::platform::display {
namespace {

// A bitmap's pels as 0x00RRGGBB, rows from the bottom up as the bitmap keeps them.
class BitmapPels {
  public:
    bool Read(HBITMAP hbm) {
        BITMAPINFOHEADER2 header{};
        header.cbFix = sizeof header;
        if (!GpiQueryBitmapInfoHeader(hbm, &header) || header.cx == 0 || header.cy == 0) {
            return false;
        }
        cx_ = static_cast<LONG>(header.cx);
        cy_ = static_cast<LONG>(header.cy);
        const HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
        SIZEL size{cx_, cy_};
        const HPS hps = GpiCreatePS(0, hdc, &size, PU_PELS | GPIA_ASSOC);
        bool read = false;
        if (hps != 0 && GpiSetBitmap(hps, hbm) != HBM_ERROR) {
            stride_ = (static_cast<std::size_t>(cx_) * 3 + 3) / 4 * 4;
            bits_.assign(stride_ * static_cast<std::size_t>(cy_), 0);
            // Room for the colour table the call fills, which a 24-bit read leaves empty.
            std::vector<BYTE> info(sizeof(BITMAPINFO2) + 256 * sizeof(RGB2), 0);
            auto* bmi = reinterpret_cast<PBITMAPINFO2>(info.data());
            bmi->cbFix = 16;
            bmi->cx = header.cx;
            bmi->cy = header.cy;
            bmi->cPlanes = 1;
            bmi->cBitCount = 24;
            read = GpiQueryBitmapBits(hps, 0, cy_, bits_.data(), bmi) == cy_;
            GpiSetBitmap(hps, 0);
        }
        if (hps != 0) {
            GpiDestroyPS(hps);
        }
        DevCloseDC(hdc);
        return read;
    }

    LONG cx() const { return cx_; }
    LONG cy() const { return cy_; }
    // y counts from the bottom row.
    std::uint32_t At(LONG x, LONG y) const {
        const BYTE* p =
            bits_.data() + static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x) * 3;
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16);
    }

  private:
    LONG cx_ = 0;
    LONG cy_ = 0;
    std::size_t stride_ = 0;
    std::vector<BYTE> bits_;
};

constexpr std::uint32_t kOpaque = 0xFF000000u;

}  // namespace

bool ReadPointerImage(HPOINTER hptr, PointerImage& out) {
    POINTERINFO info{};
    BitmapPels mask;
    if (!WinQueryPointerInfo(hptr, &info) || !mask.Read(info.hbmPointer) || mask.cy() % 2 != 0) {
        return false;
    }
    const LONG cx = mask.cx();
    const LONG cy = mask.cy() / 2;  // the AND mask is the upper half, the XOR mask the lower
    BitmapPels color;
    const bool hasColor = info.hbmColor != 0 && color.Read(info.hbmColor);
    if (hasColor && (color.cx() < cx || color.cy() < cy)) {
        return false;
    }
    out.width = cx;
    out.height = cy;
    out.xHotspot = info.xHotspot;
    out.yHotspot = cy - 1 - info.yHotspot;
    out.argb.assign(static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy), 0);
    for (LONG row = 0; row < cy; ++row) {
        const LONG y = cy - 1 - row;  // bitmap rows count from the bottom
        for (LONG x = 0; x < cx; ++x) {
            const bool andBit = mask.At(x, cy + y) != 0;
            const bool xorBit = mask.At(x, y) != 0;
            std::uint32_t pel = 0;  // transparent
            if (!andBit) {
                pel = kOpaque | (hasColor ? color.At(x, y) : (xorBit ? 0xFFFFFFu : 0u));
            } else if (xorBit) {
                pel = kOpaque;
            }
            out.argb[static_cast<std::size_t>(row) * cx + x] = pel;
        }
    }
    return true;
}

}  // namespace pevrold::platform::display
