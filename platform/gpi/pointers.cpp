// Pointers and icons, system pointers and bitmaps, and images loaded from module resources.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/resource_lookup.h"
#include "platform/gpi/bitmap_file.h"
#include "platform/gpi/objects.h"

using namespace pevrold::platform;
using namespace pevrold::platform::gpi;

namespace {

// Makes pointers and icons from three sources: bitmaps the caller supplies, images in module
// resources, and shapes drawn here as rows of characters. Each route ends in AddPointer, which
// stores a POINTERINFO whose bitmap handles belong to that pointer, and WinDestroyPointer releases
// them with it. The tables and the list of shared system pointers live in Objects, so the helpers
// that take an Objects& run with its mutex already held by the entry points. Resource files are
// found and parsed before that lock is taken. Plain bitmaps, with no pointer around them, are
// loaded and made here too.
constexpr LONG kPointerSize = 32;
// The highest index WinQuerySysPointer accepts; with 1 as the lowest, slot 0 of the shared list is
// never used.
constexpr LONG kLastSystemPointer = 22;

// Releases a pointer's own bitmaps. Under the lock.
void DeletePointerBitmaps(Objects& objects, const POINTERINFO& info) {
    // Pictures a pointer does not have are 0 in its info and go through Remove like the rest, so
    // Remove must accept a handle that names nothing.
    for (HBITMAP hbm : {info.hbmPointer, info.hbmColor, info.hbmMiniPointer, info.hbmMiniColor}) {
        objects.bitmaps.Remove(hbm);
    }
}

// Takes over the bitmaps named in info: the handles are stored as they are, so they must not
// belong to anything else.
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
    // Rows and columns that the shape leaves out read as ' ', so a shape need not be padded to 32
    // by 32; it sits in the upper left corner.
    for (LONG y = 0; y < kPointerSize; ++y) {
        for (LONG x = 0; x < kPointerSize; ++x) {
            // rows[0] is the top row; the AND mask is the upper half of the bitmap.
            const char c =
                static_cast<std::size_t>(y) < rows.size() &&
                        static_cast<std::size_t>(x) < rows[static_cast<std::size_t>(y)].size()
                    ? rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]
                    : ' ';
            // Shapes run from the top, bitmap rows from the bottom: y = 0 gives row 31, so its XOR
            // pel is in row 31 and its AND pel in row 63.
            const LONG row = kPointerSize - 1 - y;
            SetPixelRgb(mask, x, kPointerSize + row, c == ' ' ? 0xFFFFFF : 0x000000);  // AND
            // Any character other than ' ' and '.' comes out black, with AND 0 and XOR 0.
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
    // The first and last rows become solid and close the frame, whose sides are the '#' at both
    // ends of every row.
    rows.front() = rows.back() = std::string(24, '#');
    return rows;
}

// The message-box icons, drawn in colour: a blue disc with "i" for information, a green one
// with "?" for a question, a red one with a cross for an error and a yellow triangle with "!"
// for a warning. Each row is a string of colour codes; ' ' shows the screen.
std::vector<std::string> IconOf(LONG iptr) {
    // The full 32 by 32 grid is made at once, because the loops and paint below index it without
    // checking.
    std::vector<std::string> rows(kPointerSize, std::string(kPointerSize, ' '));
    // The middle lies between pels 15 and 16, which makes the disc symmetric: columns 0 and 31 are
    // both 15.5 away.
    const double c = 15.5;
    const char fill = iptr == SPTR_ICONINFORMATION ? 'b'
                      : iptr == SPTR_ICONQUESTION  ? 'g'
                      : iptr == SPTR_ICONERROR     ? 'r'
                                                   : 'y';
    for (LONG y = 0; y < kPointerSize; ++y) {
        for (LONG x = 0; x < kPointerSize; ++x) {
            char& pel = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            if (iptr == SPTR_ICONWARNING) {
                // A triangle pointing up, its base on row 29.
                const double half = (y - 2) * 0.55;
                // At y = 10 half is 4.4, so columns 11 to 20 (dx up to 4.5) belong to the
                // triangle. Those with dx above 3.4, which are 11, 12, 19 and 20, form the
                // outline, and 13 to 18 are filled.
                const double dx = std::abs(x - c);
                if (y >= 2 && y <= 29 && dx <= half + 0.5) {
                    pel = (y == 29 || dx > half - 1.0) ? '#' : fill;
                }
                continue;
            }
            const double d = std::hypot(x - c, y - c);
            // In row 15, column 0 is more than 15 away and stays blank, column 1 (about 14.5) is
            // outline and column 2 (about 13.5) is already fill.
            if (d <= 15.0) {
                pel = d > 13.8 ? '#' : fill;
            }
        }
    }
    // The sign in the middle, 4 pels wide strokes.
    auto paint = [&](LONG x0, LONG y0, LONG x1, LONG y1, char colour) {
        // The far corner is excluded and nothing is clipped, so coordinates must stay within 0 to
        // 32. Here y counts from the top.
        for (LONG y = y0; y < y1; ++y) {
            for (LONG x = x0; x < x1; ++x) {
                rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = colour;
            }
        }
    };
    switch (iptr) {
        case SPTR_ICONINFORMATION:
            // The dot covers columns 14 to 17 and rows 7 to 10; the stem follows after two free
            // rows.
            paint(14, 7, 18, 11, 'w');
            paint(14, 13, 18, 25, 'w');
            break;
        case SPTR_ICONQUESTION:
            // The top bar, the right side going down, the turn back to the middle and the short
            // stem; rows 21 and 22 stay free above the dot.
            paint(11, 7, 21, 10, 'w');
            paint(18, 10, 21, 16, 'w');
            paint(14, 15, 21, 18, 'w');
            paint(14, 18, 17, 21, 'w');
            paint(14, 23, 17, 26, 'w');
            break;
        case SPTR_ICONERROR:
            // Two diagonals, three pels wide in each row: row 9 gets columns 9 to 11 and 19 to 21,
            // and in row 14 both cover 14 to 16, where they cross.
            for (LONG i = 9; i < 23; ++i) {
                paint(i, i, i + 3, i + 1, 'w');
                paint(31 - i - 3, i, 31 - i, i + 1, 'w');
            }
            break;
        default:  // the warning's exclamation mark
            paint(15, 11, 18, 22, '#');
            paint(15, 24, 18, 27, '#');
            break;
    }
    return rows;
}

bool IsMessageIcon(LONG iptr) {
    // A range test, which needs the four icon indexes to be consecutive, with information first
    // and warning last.
    return iptr >= SPTR_ICONINFORMATION && iptr <= SPTR_ICONWARNING;
}

// Each call makes a new pointer with its own bitmaps, not marked as system; WinQuerySysPointer
// sets that mark on the ones it shares. Under the lock.
HPOINTER MakeSystemPointer(Objects& objects, LONG iptr) {
    POINTERINFO info{};
    // Indexes below SPTR_APPICON are mouse pointers, those from it on are icons.
    info.fPointer = iptr < SPTR_APPICON ? TRUE : FALSE;
    // Hot spots count y from the bottom: the arrow's tip is the first character of its top row,
    // which is x = 0, y = 31.
    info.yHotspot = iptr == SPTR_ARROW ? kPointerSize - 1 : kPointerSize / 2;
    info.xHotspot = iptr == SPTR_ARROW ? 0 : kPointerSize / 2;
    if (IsMessageIcon(iptr)) {
        const std::vector<std::string> rows = IconOf(iptr);
        std::vector<std::string> shape;
        for (const std::string& row : rows) {
            // The mask needs only the area the icon covers, so every colour code becomes '#'; the
            // colours themselves go into hbmColor.
            std::string mask = row;
            std::replace_if(
                mask.begin(), mask.end(), [](char ch) { return ch != ' '; }, '#');
            shape.push_back(mask);
        }
        auto color = std::make_unique<Bitmap>();
        color->cx = kPointerSize;
        // The colour bitmap has the pointer's single height, while the mask is twice as high.
        color->cy = kPointerSize;
        color->bitCount = 24;
        color->bits.assign(RowBytes(24, kPointerSize) * kPointerSize, 0);
        for (LONG y = 0; y < kPointerSize; ++y) {
            for (LONG x = 0; x < kPointerSize; ++x) {
                ULONG rgb = 0x000000;
                switch (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) {
                    case 'b':
                        rgb = 0x0050C8;
                        break;
                    case 'g':
                        rgb = 0x00A040;
                        break;
                    case 'r':
                        rgb = 0xD02020;
                        break;
                    case 'y':
                        rgb = 0xF0D000;
                        break;
                    case 'w':
                        rgb = 0xFFFFFF;
                        break;
                    // The outline '#' stays black, and so does ' ', where the mask leaves the
                    // screen as it is.
                    default:
                        break;
                }
                SetPixelRgb(*color, x, kPointerSize - 1 - y, rgb);
            }
        }
        info.hbmPointer = objects.bitmaps.Add(std::make_unique<Bitmap>(MaskOf(shape)));
        info.hbmColor = objects.bitmaps.Add(std::move(color));
        return AddPointer(objects, info, false);
    }
    // The remaining shapes are black and white: hbmColor stays 0.
    auto mask = std::make_unique<Bitmap>(MaskOf(ShapeOf(iptr)));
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
    // The mask holds the AND half above the XOR half, so it must be 1 bit per pel and of even
    // height.
    if (mask == nullptr || mask->bitCount != 1 || mask->cy % 2 != 0) {
        return 0;
    }
    // A colour bitmap is optional, but a handle that is given must exist.
    if (pptri->hbmColor != 0 && objects.bitmaps.Find(pptri->hbmColor) == nullptr) {
        return 0;
    }
    // The hot spot and the kind are taken over unchanged; the handles are replaced by copies, so
    // the caller still owns the bitmaps it passed in.
    POINTERINFO own = *pptri;
    own.hbmPointer = CopyBitmapLocked(objects, pptri->hbmPointer);
    own.hbmColor = CopyBitmapLocked(objects, pptri->hbmColor);
    own.hbmMiniPointer = CopyBitmapLocked(objects, pptri->hbmMiniPointer);
    own.hbmMiniColor = CopyBitmapLocked(objects, pptri->hbmMiniColor);
    const HPOINTER hptr = AddPointer(objects, own, false);
    if (hptr == 0) {
        // Without a pointer nothing would own the copies, so they are released here.
        DeletePointerBitmaps(objects, own);
    }
    return hptr;
}

BOOL WinQueryPointerInfo(HPOINTER hptr, PPOINTERINFO pPointerInfo) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    // The handles in the returned info are the pointer's own, not copies: they end with the
    // pointer, and the caller must not delete them.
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
    // Shared system pointers are refused, since other callers hold the same handle.
    if (pointer == nullptr || pointer->system) {
        return FALSE;
    }
    // The bitmaps go first, because info is read through the table entry that Remove takes away.
    DeletePointerBitmaps(objects, pointer->info);
    objects.pointers.Remove(hptr);
    return TRUE;
}

HPOINTER WinLoadPointer(HWND, HMODULE hmod, ULONG idres) {
    // The screen size goes to the parser because a file may hold one image per screen size. A file
    // that holds a plain bitmap is refused; GpiLoadBitmap takes those.
    const std::vector<BYTE>* file = FindPointerResource(hmod, idres);
    ParsedImage image;
    if (file == nullptr || !ParseImageFile(*file, ScreenSize().cx, ScreenSize().cy, image) ||
        image.type == kTypeBitmap) {
        return 0;
    }
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    POINTERINFO info{};
    info.fPointer = image.type == kTypePointer || image.type == kTypeColorPointer;
    info.xHotspot = image.xHotspot;
    info.yHotspot = image.yHotspot;
    // The pixels are moved out of the parsed image, not copied, so image.image must not be used
    // after this.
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
    // A copy is new on every call and not marked as system, so its caller can and should destroy
    // it.
    if (fCopy) {
        return MakeSystemPointer(objects, iptr);
    }
    auto& shared = objects.systemPointers;
    // The list grows only as far as needed: asking for index 5 first gives six slots, with 0 in
    // those not made yet.
    if (shared.size() <= static_cast<std::size_t>(iptr)) {
        shared.resize(static_cast<std::size_t>(iptr) + 1, 0);
    }
    // This covers both a slot that was never filled and a handle that is no longer in the table.
    if (objects.pointers.Find(shared[static_cast<std::size_t>(iptr)]) == nullptr) {
        const HPOINTER hptr = MakeSystemPointer(objects, iptr);
        if (Pointer* pointer = objects.pointers.Find(hptr)) {
            // From here on WinDestroyPointer refuses this handle.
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
    if (file == nullptr || !ParseImageFile(*file, ScreenSize().cx, ScreenSize().cy, image) ||
        image.type != kTypeBitmap) {
        return 0;
    }
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    // The space only has to exist; the bitmap is not selected into it. The check waits until here
    // because the table of spaces needs the lock.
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
    // One value for every byte makes red, green and blue equal, so each pel is 0xCCCCCC whatever
    // the byte order.
    bitmap->bits.assign(RowBytes(24, 16) * 16, 0xCC);  // the button face
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    return objects.bitmaps.Add(std::move(bitmap));
}
