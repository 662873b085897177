/*
 * Keeps a mutex-guarded map from window handles to framework data, which AttachFrameData fills,
 * DetachFrameData empties and FrameDataOf reads. The map holds plain pointers and never frees what
 * they point to.
 */
#include "gui/app/frame_data.h"

#include <map>
#include <mutex>
#include <new>
#include <utility>

#include "gui/app/memory.h"

namespace {

struct FrameDataRecord {
    std::mutex mutex;
    std::map<HWND, GuiFrameData*, std::less<HWND>,
             pevrold::gui::FrameworkAllocator<std::pair<const HWND, GuiFrameData*>>>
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
        // Attaching to a window already listed replaces its pointer without freeing the old data.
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
    // The attached pointer counts only while the user word still holds it, so a value the program
    // stored there is never taken for framework data.
    return WinQueryWindowPtr(hwnd, QWL_USER) == data ? data : nullptr;
}
