// Pointers and icons, system pointers and bitmaps, and images loaded from module resources.
#include <memory>
#include <string>
#include <vector>

#include "platform/gpi/bitmap_file.h"
#include "platform/gpi/objects.h"
#include "platform/wm/resources.h"
#include "platform/wm/wm.h"

using namespace pevrold::platform;
using namespace pevrold::platform::gpi;

namespace {

constexpr LONG kPointerSize = 32;
constexpr LONG kLastSystemPointer = 22;

// Releases a pointer's own bitmaps. Under the lock.
void DeletePointerBitmaps(Objects& objects, const POINTERINFO& info) {
    for (HBITMAP hbm : {info.hbmPointer, info.hbmColor, info.hbmMiniPointer, info.hbmMiniColor}) {
        objects.bitmaps.Remove(hbm);
    }
}

HPOINTER AddPointer(Objects& objects, const POINTERINFO& info, bool system) {
    auto pointer = std::make_unique<Pointer>();
    pointer->info = info;
    pointer->system = system;
    return objects.pointers.Add(std::move(pointer));
}

// A 1-bit mask of twice the pointer's height: where the shape is, AND 0 and XOR as given
// (1 white, 0 black); elsewhere AND 1 and XOR 0, which leaves the screen as it is.
Bitmap MaskOf(const std::vector<std::string>& rows) {
    Bitmap mask;
    mask.cx = kPointerSize;
    mask.cy = 2 * kPointerSize;
    mask.bitCount = 1;
    mask.palette = DefaultPalette(1);
    mask.bits.assign(RowBytes(1, mask.cx) * static_cast<std::size_t>(mask.cy), 0);
    for (LONG y = 0; y < kPointerSize; ++y) {
        for (LONG x = 0; x < kPointerSize; ++x) {
            // rows[0] is the top row; the AND mask is the upper half of the bitmap.
            const char c =
                static_cast<std::size_t>(y) < rows.size() &&
                        static_cast<std::size_t>(x) < rows[static_cast<std::size_t>(y)].size()
                    ? rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]
                    : ' ';
            const LONG row = kPointerSize - 1 - y;
            SetPixelRgb(mask, x, kPointerSize + row, c == ' ' ? 0xFFFFFF : 0x000000);  // AND
            SetPixelRgb(mask, x, row, c == '.' ? 0xFFFFFF : 0x000000);                 // XOR
        }
    }
    return mask;
}

std::vector<std::string> ShapeOf(LONG iptr) {
    if (iptr == SPTR_ARROW) {
        return {"#",        "##",       "#.#",       "#..#",       "#...#",      "#....#",
                "#.....#",  "#......#", "#.......#", "#........#", "#.....####", "#..#..#",
                "#.# #..#", "##  #..#", "#    #..#", "     #..#",  "      ##"};
    }
    if (iptr == SPTR_TEXT) {
        return {"###.###", "   #", "   #", "   #", "   #", "   #", "   #",   "   #",
                "   #",    "   #", "   #", "   #", "   #", "   #", "###.###"};
    }
    // Every other system pointer and icon: a framed square.
    std::vector<std::string> rows(24, "#......................#");
    rows.front() = rows.back() = std::string(24, '#');
    return rows;
}

HPOINTER MakeSystemPointer(Objects& objects, LONG iptr) {
    auto mask = std::make_unique<Bitmap>(MaskOf(ShapeOf(iptr)));
    POINTERINFO info{};
    info.fPointer = iptr < SPTR_APPICON ? TRUE : FALSE;
    info.yHotspot = iptr == SPTR_ARROW ? kPointerSize - 1 : kPointerSize / 2;
    info.xHotspot = iptr == SPTR_ARROW ? 0 : kPointerSize / 2;
    info.hbmPointer = objects.bitmaps.Add(std::move(mask));
    return AddPointer(objects, info, false);
}

}  // namespace

HPOINTER WinCreatePointerIndirect(HWND, PPOINTERINFO pptri) {
    if (pptri == nullptr) {
        return 0;
    }
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    const Bitmap* mask = objects.bitmaps.Find(pptri->hbmPointer);
    if (mask == nullptr || mask->bitCount != 1 || mask->cy % 2 != 0) {
        return 0;
    }
    if (pptri->hbmColor != 0 && objects.bitmaps.Find(pptri->hbmColor) == nullptr) {
        return 0;
    }
    POINTERINFO own = *pptri;
    own.hbmPointer = CopyBitmapLocked(objects, pptri->hbmPointer);
    own.hbmColor = CopyBitmapLocked(objects, pptri->hbmColor);
    own.hbmMiniPointer = CopyBitmapLocked(objects, pptri->hbmMiniPointer);
    own.hbmMiniColor = CopyBitmapLocked(objects, pptri->hbmMiniColor);
    const HPOINTER hptr = AddPointer(objects, own, false);
    if (hptr == 0) {
        DeletePointerBitmaps(objects, own);
    }
    return hptr;
}

BOOL WinQueryPointerInfo(HPOINTER hptr, PPOINTERINFO pPointerInfo) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    const Pointer* pointer = objects.pointers.Find(hptr);
    if (pointer == nullptr || pPointerInfo == nullptr) {
        return FALSE;
    }
    *pPointerInfo = pointer->info;
    return TRUE;
}

BOOL WinDestroyPointer(HPOINTER hptr) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    const Pointer* pointer = objects.pointers.Find(hptr);
    if (pointer == nullptr || pointer->system) {
        return FALSE;
    }
    DeletePointerBitmaps(objects, pointer->info);
    objects.pointers.Remove(hptr);
    return TRUE;
}

HPOINTER WinLoadPointer(HWND, HMODULE hmod, ULONG idres) {
    const std::vector<BYTE>* file = FindPointerResource(hmod, idres);
    ParsedImage image;
    if (file == nullptr ||
        !ParseImageFile(*file, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
                        WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), image) ||
        image.type == kTypeBitmap) {
        return 0;
    }
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    POINTERINFO info{};
    info.fPointer = image.type == kTypePointer || image.type == kTypeColorPointer;
    info.xHotspot = image.xHotspot;
    info.yHotspot = image.yHotspot;
    info.hbmPointer = objects.bitmaps.Add(std::make_unique<Bitmap>(std::move(image.image)));
    if (image.hasColor) {
        info.hbmColor = objects.bitmaps.Add(std::make_unique<Bitmap>(std::move(image.color)));
    }
    return AddPointer(objects, info, false);
}

HPOINTER WinQuerySysPointer(HWND, LONG iptr, BOOL fCopy) {
    if (iptr < 1 || iptr > kLastSystemPointer) {
        return 0;
    }
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    if (fCopy) {
        return MakeSystemPointer(objects, iptr);
    }
    auto& shared = objects.systemPointers;
    if (shared.size() <= static_cast<std::size_t>(iptr)) {
        shared.resize(static_cast<std::size_t>(iptr) + 1, 0);
    }
    if (objects.pointers.Find(shared[static_cast<std::size_t>(iptr)]) == nullptr) {
        const HPOINTER hptr = MakeSystemPointer(objects, iptr);
        if (Pointer* pointer = objects.pointers.Find(hptr)) {
            pointer->system = true;
        }
        shared[static_cast<std::size_t>(iptr)] = hptr;
    }
    return shared[static_cast<std::size_t>(iptr)];
}

// Bitmaps are loaded at their own size; a requested size other than 0 by 0 is not scaled to.
HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG id, LONG, LONG) {
    const std::vector<BYTE>* file = FindBitmapResource(hmod, id);
    ParsedImage image;
    if (file == nullptr ||
        !ParseImageFile(*file, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
                        WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), image) ||
        image.type != kTypeBitmap) {
        return 0;
    }
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    if (objects.spaces.Find(hps) == nullptr) {
        return 0;
    }
    return objects.bitmaps.Add(std::make_unique<Bitmap>(std::move(image.image)));
}

// A new 16 by 16 bitmap of the system's look for each call; the caller deletes it.
HBITMAP WinGetSysBitmap(HWND, ULONG ibm) {
    if (ibm != SBMP_SYSMENU && ibm != SBMP_MINBUTTON && ibm != SBMP_MAXBUTTON &&
        ibm != SBMP_RESTOREBUTTON && ibm != SBMP_CHECKBOXES) {
        return 0;
    }
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->cx = 16;
    bitmap->cy = 16;
    bitmap->bitCount = 24;
    bitmap->bits.assign(RowBytes(24, 16) * 16, 0xCC);  // the button face
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    return objects.bitmaps.Add(std::move(bitmap));
}
