// Presentation spaces, device contexts, colour tables and device capabilities.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "platform/gpi/objects.h"
#include "platform/gpi/space_view.h"

using namespace pevrold::platform;
using namespace pevrold::platform::gpi;

namespace {

// Returns a fresh copy, so GpiCreateLogColorTable can grow and overwrite a space's table without
// touching kDefaultColorTable or another space.
std::vector<ULONG> DefaultColorTable() {
    return std::vector<ULONG>(std::begin(kDefaultColorTable), std::end(kDefaultColorTable));
}

}  // namespace

// Needs no lock, because the space is not in the shared tables until AddSpace puts it there.
std::unique_ptr<PresentationSpace> pevrold::platform::gpi::NewSpace() {
    auto space = std::make_unique<PresentationSpace>();
    space->colorTable = DefaultColorTable();
    return space;
}

// Takes the graphics lock itself. std::mutex is not recursive, so a caller must not hold that lock
// already.
HPS pevrold::platform::gpi::AddSpace(std::unique_ptr<PresentationSpace> space) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    return objects.spaces.Add(std::move(space));
}

// Of the arguments, only the type is kept. The context starts out unassociated and belongs to the
// contexts table once it is added.
HDC DevOpenDC(HAB, LONG lType, PCSZ, LONG, PVOID, HDC) {
    auto context = std::make_unique<DeviceContext>();
    context->type = lType;
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    return objects.contexts.Add(std::move(context));
}

HMF DevCloseDC(HDC hdc) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    // While a context is associated, its space stores this handle in hdc. GpiAssociate or
    // GpiDestroyPS has to release it first, otherwise the space would be left naming a removed
    // context.
    DeviceContext* context = objects.contexts.Find(hdc);
    if (context == nullptr || context->associated != 0) {
        return HBM_ERROR;  // DEV_ERROR: unknown, or a space still associated
    }
    objects.contexts.Remove(hdc);
    return 0;
}

BOOL DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray) {
    // The range may end exactly at CAPS_COUNT, and a count of 0 is valid even with a null array.
    if (lStart < 0 || lCount < 0 || lStart + lCount > CAPS_COUNT ||
        (lCount > 0 && alArray == nullptr)) {
        return FALSE;
    }
    {
        // The lock covers the handle check alone and is released before the display's scale and
        // size are asked for.
        Objects& objects = TheObjects();
        std::lock_guard<std::mutex> lock(objects.mutex);
        if (objects.contexts.Find(hdc) == nullptr) {
            return FALSE;
        }
    }
    // An inch is 0.0254 m. At scale 1.0 this gives 96 dpi and 96 / 0.0254 = 3779.5, rounded to
    // 3780 pels per metre; at 1.5 it gives 144 and 5669.
    const LONG dpi = static_cast<LONG>(std::lround(96.0 * DisplayScale()));
    const LONG pelsPerMetre = static_cast<LONG>(std::lround(dpi / 0.0254));
    // Zeroed first, so a capability not set below reads as 0.
    LONG caps[CAPS_COUNT] = {};
    caps[CAPS_WIDTH] = ScreenSize().cx;
    caps[CAPS_HEIGHT] = ScreenSize().cy;
    caps[CAPS_HORIZONTAL_RESOLUTION] = pelsPerMetre;
    caps[CAPS_VERTICAL_RESOLUTION] = pelsPerMetre;
    caps[CAPS_COLORS] = 0x1000000;
    caps[CAPS_COLOR_PLANES] = 1;
    caps[CAPS_COLOR_BITCOUNT] = 24;
    caps[CAPS_PHYS_COLORS] = 0x1000000;
    caps[CAPS_MOUSE_BUTTONS] = 3;
    caps[CAPS_HORIZONTAL_FONT_RES] = dpi;
    caps[CAPS_VERTICAL_FONT_RES] = dpi;
    for (LONG i = 0; i < lCount; ++i) {
        alArray[i] = caps[lStart + i];
    }
    return TRUE;
}

HPS GpiCreatePS(HAB, HDC hdc, PSIZEL psizlSize, ULONG flOptions) {
    // AddSpace must come before the lock below, since it takes the same mutex. The lock is free
    // for a moment in between, which is why the space is looked up again by its handle.
    const HPS hps = AddSpace(NewSpace());
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    PresentationSpace* space = objects.spaces.Find(hps);
    if (space == nullptr) {
        return 0;
    }
    if (psizlSize != nullptr) {
        space->size = *psizlSize;
    }
    // Without GPIA_ASSOC the hdc argument is ignored and the space starts with no context.
    if (flOptions & GPIA_ASSOC) {
        DeviceContext* context = objects.contexts.Find(hdc);
        if (context == nullptr || context->associated != 0) {
            // The space is already in the table, so it has to be taken out again, or it would stay
            // there with no caller knowing its handle.
            objects.spaces.Remove(hps);
            return 0;
        }
        // The link is kept on both sides: the context names its space and the space names its
        // context. Code that changes one must change the other.
        context->associated = hps;
        space->hdc = hdc;
    }
    return hps;
}

BOOL GpiAssociate(HPS hps, HDC hdc) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    PresentationSpace* space = objects.spaces.Find(hps);
    // A space that belongs to a window cannot be given a device context.
    if (space == nullptr || space->hwnd != 0) {
        return FALSE;
    }
    // The old context is released before the new one is checked. This lets a space be associated
    // again with the context it already has, but a FALSE further down leaves the space with no
    // context.
    if (DeviceContext* old = objects.contexts.Find(space->hdc)) {
        old->associated = 0;
    }
    space->hdc = 0;
    if (hdc == 0) {
        return TRUE;
    }
    DeviceContext* context = objects.contexts.Find(hdc);
    if (context == nullptr || context->associated != 0) {
        return FALSE;
    }
    context->associated = hps;
    space->hdc = hdc;
    return TRUE;
}

BOOL GpiDestroyPS(HPS hps) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    PresentationSpace* space = objects.spaces.Find(hps);
    // Spaces that belong to a window are refused here as well.
    if (space == nullptr || space->hwnd != 0) {
        return FALSE;
    }
    // Both back references are cleared before the space goes. Otherwise the bitmap would still
    // count as selected in a dead handle, and DevCloseDC would refuse the context for good.
    if (Bitmap* bitmap = objects.bitmaps.Find(space->bitmap)) {
        bitmap->selectedIn = 0;
    }
    if (DeviceContext* context = objects.contexts.Find(space->hdc)) {
        context->associated = 0;
    }
    objects.spaces.Remove(hps);
    return TRUE;
}

HDC GpiQueryDevice(HPS hps) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    PresentationSpace* space = objects.spaces.Find(hps);
    if (space == nullptr) {
        return HBM_ERROR;  // HDC_ERROR
    }
    if (space->hdc == 0) {
        // A window's space draws on the screen: answer with a screen context made on first use.
        static HDC screen = 0;
        // Looked up rather than compared with 0: nothing here marks this context as associated, so
        // DevCloseDC can remove it, and the next query then makes a new one. The graphics lock
        // also guards the static handle.
        if (objects.contexts.Find(screen) == nullptr) {
            auto context = std::make_unique<DeviceContext>();
            context->type = OD_DIRECT;
            screen = objects.contexts.Add(std::move(context));
        }
        return screen;
    }
    return space->hdc;
}

BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount,
                            PLONG alTable) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    PresentationSpace* space = objects.spaces.Find(hps);
    if (space == nullptr || lCount < 0 || (lCount > 0 && alTable == nullptr)) {
        return FALSE;
    }
    switch (lFormat) {
        case LCOLF_RGB:
            // The table is left as it is, so a later LCOLF_CONSECRGB or LCOLF_INDRGB call without
            // LCOL_RESET builds on the old entries.
            space->rgbMode = true;
            return TRUE;
        case LCOLF_DEFAULT:
            space->rgbMode = false;
            space->colorTable = DefaultColorTable();
            return TRUE;
        case LCOLF_CONSECRGB:
        case LCOLF_INDRGB:
            break;
        default:
            return FALSE;
    }
    space->rgbMode = false;
    if (flOptions & LCOL_RESET) {
        space->colorTable = DefaultColorTable();
    }
    // Stores one entry, growing the table as needed and filling the gap with black. Setting index
    // 20 in a table of 16 entries makes it 21 long, with 16 to 19 black. The top byte of the
    // colour is dropped.
    auto set = [space](LONG index, LONG rgb) {
        if (index < 0 || index > 0xFFFF) {
            return false;
        }
        if (static_cast<std::size_t>(index) >= space->colorTable.size()) {
            space->colorTable.resize(static_cast<std::size_t>(index) + 1, 0);
        }
        space->colorTable[static_cast<std::size_t>(index)] = static_cast<ULONG>(rgb) & 0xFFFFFF;
        return true;
    };
    if (lFormat == LCOLF_CONSECRGB) {
        // A bad index stops the loop, but the entries set before it stay changed, here and in the
        // pair form below.
        for (LONG i = 0; i < lCount; ++i) {
            if (!set(lStart + i, alTable[i])) {
                return FALSE;
            }
        }
    } else {
        // The array holds pairs of index and colour. An odd last element is ignored: with a count
        // of 5, two pairs are read.
        for (LONG i = 0; i + 1 < lCount; i += 2) {
            if (!set(alTable[i], alTable[i + 1])) {
                return FALSE;
            }
        }
    }
    return TRUE;
}

// An index is a system colour (SYSCLR_*), one of the special CLR_ values, an entry of the
// space's table, or in RGB mode the colour itself.
LONG GpiQueryRGBColor(HPS hps, ULONG, LONG lColorIndex) {
    SpaceView view;
    if (!TakeView(hps, view)) {
        return GPI_ALTERROR;
    }
    const LONG rgb = ResolveColor(view, lColorIndex);
    return rgb < 0 ? GPI_ALTERROR : rgb;
}

LONG GpiQueryColorIndex(HPS hps, ULONG, LONG lRgbColor) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    PresentationSpace* space = objects.spaces.Find(hps);
    if (space == nullptr || lRgbColor < 0 || lRgbColor > 0xFFFFFF) {
        return GPI_ALTERROR;
    }
    if (space->rgbMode) {
        return lRgbColor;
    }
    // Finds the entry with the smallest sum of squared channel differences. For 0x0000F0, an entry
    // 0x0000FF is at 15 * 15 = 225 and 0x000080 at 112 * 112 = 12544, so the first wins. On a tie
    // the lower index stays, and an empty table gives 0.
    LONG best = 0;
    long bestDistance = -1;
    for (std::size_t i = 0; i < space->colorTable.size(); ++i) {
        long distance = 0;
        for (int shift : {0, 8, 16}) {
            const long d = static_cast<long>((space->colorTable[i] >> shift) & 0xFF) -
                           static_cast<long>((static_cast<ULONG>(lRgbColor) >> shift) & 0xFF);
            distance += d * d;
        }
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<LONG>(i);
        }
    }
    return best;
}

// The display shows every RGB colour.
LONG GpiQueryNearestColor(HPS hps, ULONG, LONG lRgbIn) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    if (objects.spaces.Find(hps) == nullptr || lRgbIn < 0 || lRgbIn > 0xFFFFFF) {
        return GPI_ALTERROR;
    }
    return lRgbIn;
}
