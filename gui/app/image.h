// Shared images: bitmaps and pointers kept in one process-wide cache of use-counted entries,
// handed out as small references. The cache holds one use of every entry itself, so dropping all
// references never deletes an image; ReleaseCachedImage gives up the cache's use.
#pragma once

#include "platform/pm.h"
#include "text/gui_string.h"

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
    // A new entry with the handle and kind ReadImageFile gives (kind 0 and handle 0 for a file
    // that cannot be read or is of no known type). The empty reference for no name; an empty
    // name is tried like any other.
    static GuiImage FromFile(const GuiString& name);
    static GuiImage FromFile(const char* name);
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

// Image files: OS/2 bitmaps ("BM"), icons ("IC", "CI"), pointers ("PT", "CP") and bitmap arrays
// ("BA") of them. A file is read whole; from an array the version made for the screen's size is
// taken, else the first. Kind is set to ImageIcon, ImagePointer or ImageBitmap as soon as the type
// is known and left alone otherwise. Every malformed file gives 0; nothing is read outside the
// data. Pointers get their hot spot at (0, 0) whatever the file says.
LHANDLE ReadImageFile(const char* name, ULONG& kind);
// The same on a file's bytes in memory, for a screen of cx by cy pels.
LHANDLE ReadImageData(const BYTE* data, ULONG size, LONG screenCx, LONG screenCy, ULONG& kind);
// A bitmap from the image whose file header lies at offset header of the data; 0 when the bits
// are not all in the data.
HBITMAP CreateBitmapFromFile(const BYTE* data, ULONG size, ULONG header);
// A pointer (fPointer as pointer says) from the mask image whose file header lies at header and
// the colour image after it.
HPOINTER CreatePointerFromFile(const BYTE* data, ULONG size, ULONG header, BOOL pointer);

namespace pevrold::gui {

// The cache's lock, made before any image; tests may replace it (0: a lock that cannot be had).
HMTX ImageCacheLock();
HMTX SetImageCacheLockForTesting(HMTX lock);
// How many entries the cache holds (0 when its lock cannot be had).
int ImageCacheCount();

}  // namespace pevrold::gui
