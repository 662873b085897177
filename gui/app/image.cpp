/*
 * Keeps handles of pointers and bitmaps in a doubly linked list of counted entries, and makes,
 * looks up, counts and releases these under one re-entrant mutex. The factories put an entry in
 * the list through NewEntry or, for a handle already known, find it with FirstWith; copying and
 * destroying references go through AddUse and DropUse. Whichever call brings a count to 0 deletes
 * the handle by its kind and frees the entry. CopyBitmap and CopyPointer stand apart: they touch
 * neither list nor lock, and the caller owns what they return.
 */
#include "gui/app/image.h"

#include "gui/app/lock_guard.h"
#include "gui/app/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace pevrold::gui {
namespace {

// Newest entry first; read and changed only with the cache's lock held.
GuiImageEntry* gHead = nullptr;

// Returns a reference, so that SetImageCacheLockForTesting can swap the handle that later callers
// get.
HMTX& LockHandle() {
    static HMTX lock = CreateUnownedMutex();
    return lock;
}

// Made at program start, before any image, whatever the link order.
const HMTX kLockAtStart = ImageCacheLock();

}  // namespace

HMTX ImageCacheLock() {
    return LockHandle();
}

HMTX SetImageCacheLockForTesting(HMTX lock) {
    const HMTX previous = LockHandle();
    LockHandle() = lock;
    return previous;
}

int ImageCacheCount() {
    LockGuard guard(ImageCacheLock());
    int count = 0;
    // Held() is part of the condition, so without the lock the list is not walked and the count
    // stays 0.
    for (GuiImageEntry* entry = gHead; guard.Held() && entry != nullptr; entry = entry->pNext) {
        ++count;
    }
    return count;
}

}  // namespace pevrold::gui

namespace {

// Puts a new entry at the front with a count of 1, the cache's own use; a caller that hands out a
// reference must add another. On null the handle has not been taken over and is still the caller's
// to delete.
GuiImageEntry* NewEntry(ULONG kind, LHANDLE handle) {
    auto* entry = pevrold::gui::NewObject<GuiImageEntry>(LONG{1}, kind, handle, nullptr, nullptr);
    if (entry == nullptr) {
        return nullptr;
    }
    entry->ppPrevLink = &entry->pNext;
    pevrold::gui::LockGuard guard(pevrold::gui::ImageCacheLock());
    if (!guard.Held()) {
        pevrold::gui::DeleteObject(entry);
        return nullptr;
    }
    entry->pNext = pevrold::gui::gHead;
    if (entry->pNext != nullptr) {
        // The old first entry is now reached through the new one's pNext. Since ppPrevLink points
        // at a link and not at an entry, DropUse can unlink the head like any other entry.
        entry->pNext->ppPrevLink = &entry->pNext;
    }
    entry->ppPrevLink = &pevrold::gui::gHead;
    pevrold::gui::gHead = entry;
    return entry;
}

void DeleteHandle(ULONG kind, LHANDLE handle) {
    if (handle == 0) {
        return;
    }
    switch (kind) {
        case ImageIcon:
        case ImagePointer:
        case ImageSystemPointer:
        case ImageSystemIcon:
            WinDestroyPointer(handle);
            break;
        case ImageBitmap:
        case ImageSystemBitmap:
            GpiDeleteBitmap(handle);
            break;
        default:
            break;  // kinds beyond 6 are kept like kind 0
    }
}

// False for a null entry too, so copying an empty reference gives an empty one.
bool AddUse(GuiImageEntry* entry) {
    pevrold::gui::LockGuard guard(pevrold::gui::ImageCacheLock());
    if (!guard.Held() || entry == nullptr) {
        return false;
    }
    ++entry->cRef;
    return true;
}

// Drops one use; the last one deletes the handle and unlinks and releases the entry.
void DropUse(GuiImageEntry* entry) {
    if (entry == nullptr) {
        return;
    }
    pevrold::gui::LockGuard guard(pevrold::gui::ImageCacheLock());
    // Without the lock the test stops before the decrement, so the count is left as it was.
    if (!guard.Held() || --entry->cRef > 0) {
        return;
    }
    DeleteHandle(entry->ulKind, entry->lhImage);
    *entry->ppPrevLink = entry->pNext;
    if (entry->pNext != nullptr) {
        entry->pNext->ppPrevLink = entry->ppPrevLink;
    }
    pevrold::gui::DeleteObject(entry);
}

// The caller must hold the lock, and keep it for as long as it relies on the entry found. A null
// kind matches any kind; with several matches the newest wins.
GuiImageEntry* FirstWith(LHANDLE handle, const ULONG* kind) {
    for (GuiImageEntry* entry = pevrold::gui::gHead; entry != nullptr; entry = entry->pNext) {
        if (entry->lhImage == handle && (kind == nullptr || entry->ulKind == *kind)) {
            return entry;
        }
    }
    return nullptr;
}

LHANDLE Load(ULONG kind, ULONG id, HMODULE module) {
    switch (kind) {
        case ImageIcon:
        case ImagePointer:
            return WinLoadPointer(HWND_DESKTOP, module, id);
        case ImageBitmap: {
            const HPS hps = WinGetScreenPS(HWND_DESKTOP);
            const HBITMAP hbm = GpiLoadBitmap(hps, module, id, 0, 0);
            // The presentation space is needed only for loading; the bitmap outlives it.
            WinReleasePS(hps);
            return hbm;
        }
        case ImageSystemPointer:
        case ImageSystemIcon:
            // TRUE asks for a copy, which the entry owns: DeleteHandle can destroy it without
            // touching the system's own pointer.
            return WinQuerySysPointer(HWND_DESKTOP, static_cast<LONG>(id), TRUE);
        case ImageSystemBitmap:
            return WinGetSysBitmap(HWND_DESKTOP, id);
        default:
            return 0;
    }
}

}  // namespace

GuiImage::GuiImage(const GuiImage& other) {
    if (AddUse(other.pEntry_)) {
        pEntry_ = other.pEntry_;
    }
}

// The new entry gets its use before the old one is dropped, so that assigning a reference that
// shares the entry keeps it alive.
GuiImage& GuiImage::operator=(const GuiImage& other) {
    if (this != &other) {
        GuiImageEntry* incoming = AddUse(other.pEntry_) ? other.pEntry_ : nullptr;
        DropUse(pEntry_);
        pEntry_ = incoming;
    }
    return *this;
}

GuiImage::~GuiImage() {
    DropUse(pEntry_);
}

GuiImage GuiImage::FromHandle(ULONG kind, LHANDLE handle) {
    // Looked up and added under one hold of the (re-entrant) lock: two threads making an image of
    // the same new handle share one entry, so the handle is deleted once.
    pevrold::gui::LockGuard guard(pevrold::gui::ImageCacheLock());
    if (!guard.Held()) {
        return GuiImage();
    }
    // The kind must match as well, because it decides how the handle is deleted. A first call for
    // a handle leaves a count of 2 (cache and reference), a second finds the entry here and makes
    // it 3.
    if (GuiImageEntry* entry = FirstWith(handle, &kind)) {
        ++entry->cRef;
        return GuiImage(entry);
    }
    GuiImageEntry* entry = NewEntry(kind, handle);
    return entry != nullptr && AddUse(entry) ? GuiImage(entry) : GuiImage();
}

GuiImage GuiImage::FromResource(ULONG kind, ULONG id, HMODULE module) {
    GuiImageEntry* entry = NewEntry(kind, 0);
    if (entry == nullptr || !AddUse(entry)) {
        return GuiImage();
    }
    // Loaded without holding the lock, so other threads can use the cache meanwhile; until the
    // handle is stored below, the entry is in the list with handle 0.
    const LHANDLE handle = Load(kind, id, module);
    {
        pevrold::gui::LockGuard guard(pevrold::gui::ImageCacheLock());
        entry->lhImage = handle;
    }
    return GuiImage(entry);
}

GuiImage GuiImage::FromFile(const GuiString& name) {
    return FromFile(name.Text());
}

GuiImage GuiImage::FromFile(const char* name) {
    if (name == nullptr) {
        return Empty();
    }
    // Stays ImageNone when ReadImageFile does not recognise the type.
    ULONG kind = ImageNone;
    const LHANDLE handle = ReadImageFile(name, kind);
    GuiImageEntry* entry = NewEntry(kind, handle);
    if (entry == nullptr || !AddUse(entry)) {
        // With no entry nothing owns the handle, so it is deleted here; otherwise it belongs to
        // the entry.
        if (entry == nullptr) {
            DeleteHandle(kind, handle);
        }
        return GuiImage();
    }
    return GuiImage(entry);
}

GuiImage GuiImage::Empty() {
    static const GuiImage empty;
    return empty;
}

ULONG GuiImage::Kind() const noexcept {
    return pEntry_ != nullptr ? pEntry_->ulKind : ImageNone;
}

LHANDLE GuiImage::Handle() const noexcept {
    return pEntry_ != nullptr ? pEntry_->lhImage : 0;
}

void GuiImage::QuerySize(LONG& width, LONG& height) const {
    width = 0;
    height = 0;
    const LHANDLE handle = Handle();
    if (handle == 0) {
        return;
    }
    HBITMAP bitmap = 0;
    switch (Kind()) {
        case ImageBitmap:
        case ImageSystemBitmap:
            bitmap = handle;
            break;
        case ImageIcon:
        case ImagePointer:
        case ImageSystemPointer:
        case ImageSystemIcon: {
            POINTERINFO info{};
            if (WinQueryPointerInfo(handle, &info)) {
                // The colour bitmap has the image's real height, while the mask in hbmPointer is
                // twice as high: 32 by 64 for a 32 by 32 icon.
                bitmap = info.hbmColor;
            }
            break;
        }
        default:
            return;
    }
    BITMAPINFOHEADER header{};
    if (bitmap != 0 && GpiQueryBitmapParameters(bitmap, &header)) {
        width = header.cx;
        height = header.cy;
    }
}

// Takes away one use, whoever added it, so calls must balance the cache's own use and those added
// by HoldCachedImage.
bool ReleaseCachedImage(LHANDLE handle) {
    GuiImageEntry* entry;
    {
        pevrold::gui::LockGuard guard(pevrold::gui::ImageCacheLock());
        if (!guard.Held()) {
            return false;
        }
        entry = FirstWith(handle, nullptr);
        if (entry == nullptr) {
            return false;
        }
        // Dropped under the same hold as the search, so no other thread can free the entry in
        // between.
        DropUse(entry);  // the lock is re-entrant
    }
    return true;
}

bool HoldCachedImage(LHANDLE handle) {
    pevrold::gui::LockGuard guard(pevrold::gui::ImageCacheLock());
    GuiImageEntry* entry = guard.Held() ? FirstWith(handle, nullptr) : nullptr;
    if (entry == nullptr) {
        return false;
    }
    ++entry->cRef;
    return true;
}

// The lock is free again on return, so the entry stays valid only while the caller knows of a use
// that keeps it.
GuiImageEntry* FindCachedImage(LHANDLE handle) {
    pevrold::gui::LockGuard guard(pevrold::gui::ImageCacheLock());
    return guard.Held() ? FirstWith(handle, nullptr) : nullptr;
}

HBITMAP CopyBitmap(HBITMAP hbm) {
    if (hbm == 0) {
        return 0;
    }
    alignas(BITMAPINFOHEADER2) BYTE headerBytes[64] = {};
    auto* header = reinterpret_cast<BITMAPINFOHEADER2*>(headerBytes);
    header->cbFix = 64;
    if (!GpiQueryBitmapInfoHeader(hbm, header)) {
        return 0;
    }
    // Rows are padded to whole 4-byte units: 9 pels at 4 bits are 36 bits, (36 + 31) / 32 * 4 = 8
    // bytes, so 5 rows in one plane take 40.
    const std::size_t rowBytes =
        (static_cast<std::size_t>(header->cBitCount) * header->cx + 31) / 32 * 4;
    const std::size_t bitsSize = static_cast<std::size_t>(header->cPlanes) * header->cy * rowBytes;
    const std::size_t tableSize =
        (header->cBitCount >= 32 ? 0 : (std::size_t{1} << header->cBitCount) * 4) + 68;
    struct Release {
        void operator()(BYTE* block) const { pevrold::gui::ReleaseMemory(block); }
    };
    const std::unique_ptr<BYTE, Release> bits(
        static_cast<BYTE*>(pevrold::gui::AllocateMemory(std::max<std::size_t>(bitsSize, 1))));
    const std::unique_ptr<BYTE, Release> info(
        static_cast<BYTE*>(pevrold::gui::AllocateMemory(tableSize + 16)));
    // Tested before the device context is opened, so this return has only the two blocks to
    // release, which their owners do.
    if (bits == nullptr || info == nullptr) {
        return 0;
    }
    std::memset(bits.get(), 0, bitsSize);
    std::memset(info.get(), 0, tableSize + 16);
    const HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
    SIZEL size{static_cast<LONG>(header->cx), static_cast<LONG>(header->cy)};
    const HPS hps = GpiCreatePS(0, hdc, &size, PU_PELS | GPIA_ASSOC);
    const HBITMAP previous = GpiSetBitmap(hps, hbm);
    auto* query = reinterpret_cast<BITMAPINFO2*>(info.get());
    // The short header form, ending after cBitCount; the colour table that the query fills in
    // follows it, and GpiCreateBitmap reads both back.
    query->cbFix = 16;
    query->cPlanes = header->cPlanes;
    query->cBitCount = header->cBitCount;
    GpiQueryBitmapBits(hps, 0, static_cast<LONG>(header->cy), bits.get(), query);
    const HBITMAP copy = GpiCreateBitmap(hps, header, CBM_INIT, bits.get(), query);
    // Deselects hbm, which could otherwise not be deleted or selected elsewhere. The presentation
    // space is then detached and destroyed before its device context closes.
    GpiSetBitmap(hps, previous == HBM_ERROR ? 0 : previous);
    GpiAssociate(hps, 0);
    GpiDestroyPS(hps);
    DevCloseDC(hdc);
    return copy;
}

HPOINTER CopyPointer(HPOINTER hptr) {
    POINTERINFO info{};
    if (hptr == 0 || !WinQueryPointerInfo(hptr, &info)) {
        return 0;
    }
    // The new pointer gets its own copies of the bitmaps; those in info still belong to hptr and
    // must not be deleted here.
    return WinCreatePointerIndirect(HWND_DESKTOP, &info);
}
