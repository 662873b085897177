// Fuzz target for the framework's reader of image files: any bytes, read for two screen sizes,
// give a bitmap or pointer of the kind the type names, or nothing; what is made is drawn into a
// memory presentation space in each mode and deleted. Bytes reach the reader in an allocation of
// their own size, so a read past them is caught.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "gui/app/image.h"

namespace {

struct Target {
    HAB hab = 0;
    HPS hps = 0;
    HBITMAP hbm = 0;
};

const Target& TheTarget() {
    static const Target target = [] {
        Target t;
        t.hab = WinInitialize(0);
        WinCreateMsgQueue(t.hab, 0);
        t.hps = GpiCreatePS(t.hab, DevOpenDC(t.hab, OD_MEMORY, "*", 0, nullptr, 0), nullptr,
                            PU_PELS | GPIA_ASSOC);
        BITMAPINFOHEADER2 header{sizeof header, 48, 40, 1, 24};
        t.hbm = GpiCreateBitmap(t.hps, &header, 0, nullptr, nullptr);
        GpiSetBitmap(t.hps, t.hbm);
        return t;
    }();
    return target;
}

void Draw(const Target& target, ULONG kind, LHANDLE handle) {
    if (kind == ImageBitmap) {
        BITMAPINFOHEADER header{};
        if (!GpiQueryBitmapParameters(handle, &header) || header.cx == 0 || header.cy == 0) {
            std::abort();  // a bitmap was made, so it has a size
        }
        POINTL at{3, 2};
        for (ULONG mode : {DBM_NORMAL, DBM_INVERT, DBM_HALFTONE, DBM_IMAGEATTRS}) {
            WinDrawBitmap(target.hps, handle, nullptr, &at, CLR_RED, CLR_BLUE, mode);
        }
        RECTL to{0, 0, 31, 17};
        WinDrawBitmap(target.hps, handle, nullptr, reinterpret_cast<PPOINTL>(&to), 0, 0,
                      DBM_STRETCH);
        GpiDeleteBitmap(handle);
        return;
    }
    POINTERINFO info{};
    if (!WinQueryPointerInfo(handle, &info) || info.xHotspot != 0 || info.yHotspot != 0 ||
        (kind == ImageIcon && info.fPointer)) {
        std::abort();
    }
    for (ULONG mode : {DP_NORMAL, DP_HALFTONED, DP_INVERTED}) {
        WinDrawPointer(target.hps, 5, 4, handle, mode);
    }
    WinDestroyPointer(handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Target& target = TheTarget();
    if (size > 0xFFFFFFFFu) {
        return 0;
    }
    auto bytes = std::make_unique<BYTE[]>(size);
    if (size != 0) {
        std::memcpy(bytes.get(), data, size);
    }
    const LONG screens[][2] = {{640, 480}, {1024, 768}};
    for (const auto& screen : screens) {
        ULONG kind = 77;
        const LHANDLE handle =
            ReadImageData(bytes.get(), static_cast<ULONG>(size), screen[0], screen[1], kind);
        if (kind != 77 && kind != ImageIcon && kind != ImagePointer && kind != ImageBitmap) {
            std::abort();
        }
        if (handle != 0) {
            if (kind == 77) {
                std::abort();  // an image of no known type
            }
            Draw(target, kind, handle);
        }
    }
    return 0;
}
