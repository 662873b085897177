#include "gui/app/frame_data.h"

#include <map>
#include <mutex>

namespace {

struct FrameDataRecord {
    std::mutex mutex;
    std::map<HWND, GuiFrameData*> windows;
};

FrameDataRecord& TheFrameData() {
    static FrameDataRecord record;
    return record;
}

}  // namespace

void AttachFrameData(HWND hwnd, GuiFrameData* data) {
    FrameDataRecord& record = TheFrameData();
    std::lock_guard<std::mutex> lock(record.mutex);
    record.windows[hwnd] = data;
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
    return WinQueryWindowPtr(hwnd, QWL_USER) == data ? data : nullptr;
}
