/*
 * Keeps a process-wide table from window to loaded images behind one mutex; an entry added at load
 * time is later moved out under the lock and destroyed, as pointer or bitmap, once the lock is
 * free.
 */
#include "gui/app/window_images.h"

#include <map>
#include <mutex>
#include <new>
#include <utility>

#include "gui/app/memory.h"

namespace {

struct KeptImage {
    LHANDLE image;
    bool pointer;
};

struct WindowImages {
    std::mutex mutex;
    std::multimap<HWND, KeptImage, std::less<HWND>,
                  pevrold::gui::FrameworkAllocator<std::pair<const HWND, KeptImage>>>
        images;
};

WindowImages& TheImages() {
    static WindowImages images;
    return images;
}

}  // namespace

bool KeepWindowImage(HWND hwnd, LHANDLE image, bool pointer) {
    WindowImages& kept = TheImages();
    std::lock_guard<std::mutex> lock(kept.mutex);
    try {
        kept.images.emplace(hwnd, KeptImage{image, pointer});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void ReleaseWindowImages(HWND hwnd) {
    std::multimap<HWND, KeptImage, std::less<HWND>,
                  pevrold::gui::FrameworkAllocator<std::pair<const HWND, KeptImage>>>
        released;
    {
        WindowImages& kept = TheImages();
        std::lock_guard<std::mutex> lock(kept.mutex);
        auto [from, to] = kept.images.equal_range(hwnd);
        while (from != to) {
            // The iterator steps on before its node is extracted, so it stays valid. Moving whole
            // nodes needs no memory, so a release cannot stop halfway for want of it.
            released.insert(kept.images.extract(from++));
        }
    }
    for (const auto& [window, kept] : released) {
        if (kept.pointer) {
            WinDestroyPointer(kept.image);
        } else {
            GpiDeleteBitmap(kept.image);
        }
    }
}
