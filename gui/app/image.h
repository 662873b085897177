// Shared images: bitmaps and pointers kept in one process-wide cache of use-counted entries,
// handed out as small references. The cache holds one use of every entry itself, so dropping all
// references never deletes an image; ReleaseCachedImage gives up the cache's use.
#pragma once

#include "platform/pm.h"

enum GuiImageKind : ULONG {
    ImageNone = 0,
    ImageIcon = 1,           // WinLoadPointer, or an icon file; WinDestroyPointer
    ImagePointer = 2,        // WinLoadPointer, or a pointer file; WinDestroyPointer
    ImageBitmap = 3,         // GpiLoadBitmap, or a bitmap file; GpiDeleteBitmap
    ImageSystemPointer = 4,  // WinQuerySysPointer with a copy; WinDestroyPointer
    ImageSystemIcon = 5,     // as 4
    ImageSystemBitmap = 6,   // WinGetSysBitmap; GpiDeleteBitmap
};

struct GuiImageEntry {
    LONG cRef;  // uses: the cache's own one plus one per reference
    ULONG ulKind;
    LHANDLE lhImage;  // 0: none
    GuiImageEntry* pNext;
    GuiImageEntry** ppPrevLink;  // the link pointing here; an unlinked entry points to its pNext
};

class GuiImage {
  public:
    GuiImage() noexcept = default;
    GuiImage(const GuiImage& other);
    GuiImage& operator=(const GuiImage& other);
    ~GuiImage();

    // A reference to the first entry with this kind and handle, or to a new entry that takes the
    // handle over. The empty reference when the cache cannot be had.
    static GuiImage FromHandle(ULONG kind, LHANDLE handle);
    // A new entry with the handle loaded as the kind says (handle 0 when loading fails).
    static GuiImage FromResource(ULONG kind, ULONG id, HMODULE module);
    // A copy of the shared empty reference.
    static GuiImage Empty();

    ULONG Kind() const noexcept;
    LHANDLE Handle() const noexcept;
    // The image's size in pels; 0 by 0 for no image (and for a pointer without a colour bitmap).
    void QuerySize(LONG& width, LONG& height) const;

    friend bool operator==(const GuiImage& a, const GuiImage& b) noexcept {
        return a.Handle() == b.Handle();
    }
    friend bool operator!=(const GuiImage& a, const GuiImage& b) noexcept { return !(a == b); }

    GuiImageEntry* Entry() const noexcept { return pEntry_; }

  private:
    explicit GuiImage(GuiImageEntry* entry) noexcept : pEntry_(entry) {}
    GuiImageEntry* pEntry_ = nullptr;
};

// Drops one use of the first entry holding handle; false when none does.
bool ReleaseCachedImage(LHANDLE handle);
// Adds one use to the first entry holding handle; false when none does.
bool HoldCachedImage(LHANDLE handle);
// The first entry holding handle, without changing a count.
GuiImageEntry* FindCachedImage(LHANDLE handle);

// Copies outside the cache: a new bitmap with the same bits; a new pointer of the same
// information. 0 on failure.
HBITMAP CopyBitmap(HBITMAP hbm);
HPOINTER CopyPointer(HPOINTER hptr);

namespace pevrold::gui {

// The cache's lock, made before any image; tests may replace it (0: a lock that cannot be had).
HMTX ImageCacheLock();
HMTX SetImageCacheLockForTesting(HMTX lock);

}  // namespace pevrold::gui
