/*
 * Maps frame windows to their data in one record for the whole process, with a mutex around each
 * use of the map. Attaching enters a pointer, lookup returns it while the window itself still
 * holds the same one, and detaching hands it back. The map never frees the data.
 */
#include "gui/app/frame_data.h"

#include <map>
#include <mutex>
#include <new>
#include <utility>

#include "gui/app/memory.h"

namespace {

// The map's nodes come from the framework's allocation function like every block it keeps.
template <typename T>
struct FrameworkAllocator {
    using value_type = T;
    FrameworkAllocator() = default;
    template <typename U>
    FrameworkAllocator(const FrameworkAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        void* block = pevrold::gui::AllocateMemory(n * sizeof(T));
        if (block == nullptr) {
            // A container expects a throw, not null; AttachFrameData turns it into false.
            throw std::bad_alloc();
        }
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { pevrold::gui::ReleaseMemory(block); }
    template <typename U>
    bool operator==(const FrameworkAllocator<U>&) const noexcept {
        // The allocator has no state, so any copy may release another's block.
        return true;
    }
};

struct FrameDataRecord {
    std::mutex mutex;
    std::map<HWND, GuiFrameData*, std::less<HWND>,
             FrameworkAllocator<std::pair<const HWND, GuiFrameData*>>>
        windows;
};

FrameDataRecord& TheFrameData() {
    static FrameDataRecord record;
    return record;
}

}  // namespace

bool AttachFrameData(HWND hwnd, GuiFrameData* data) {
    FrameDataRecord& record = TheFrameData();
    std::lock_guard<std::mutex> lock(record.mutex);
    try {
        // A window attached twice keeps the later pointer.
        record.windows[hwnd] = data;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

GuiFrameData* DetachFrameData(HWND hwnd) {
    FrameDataRecord& record = TheFrameData();
    std::lock_guard<std::mutex> lock(record.mutex);
    auto it = record.windows.find(hwnd);
    if (it == record.windows.end()) {
        return nullptr;
    }
    // Read before the erase, which invalidates the iterator.
    GuiFrameData* data = it->second;
    record.windows.erase(it);
    return data;
}

GuiFrameData* FrameDataOf(HWND hwnd) {
    GuiFrameData* data = nullptr;
    {
        FrameDataRecord& record = TheFrameData();
        std::lock_guard<std::mutex> lock(record.mutex);
        auto it = record.windows.find(hwnd);
        if (it == record.windows.end()) {
            return nullptr;
        }
        data = it->second;
    }
    // Asked after the lock is released, so no window call runs under the mutex.
    return WinQueryWindowPtr(hwnd, QWL_USER) == data ? data : nullptr;
}
