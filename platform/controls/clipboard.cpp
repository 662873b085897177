/*
 * Passes clipboard text to the display host when there is one that takes it, and otherwise keeps
 * it in a string guarded by a lock.
 */
#include "platform/controls/clipboard.h"

#include <mutex>

#include "platform/base/display_host.h"

namespace pevrold::platform {
namespace {

std::mutex gLock;
std::string gText;  // while no display offers the host's clipboard

}  // namespace

void SetClipboardText(const std::string& text) {
    DisplayHost* host = TheDisplayHost();
    if (host != nullptr && host->SetClipboardText(text)) {
        return;
    }
    std::lock_guard<std::mutex> lock(gLock);
    gText = text;
}

std::string ClipboardText() {
    if (DisplayHost* host = TheDisplayHost()) {
        // An empty optional falls through to gText; an empty string is returned as the host's
        // answer.
        if (std::optional<std::string> text = host->ClipboardText()) {
            return *std::move(text);
        }
    }
    std::lock_guard<std::mutex> lock(gLock);
    return gText;
}

}  // namespace pevrold::platform
