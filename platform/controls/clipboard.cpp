#include "platform/controls/clipboard.h"

#include <mutex>
#include <utility>

namespace pevrold::platform {
namespace {

std::mutex gLock;
ClipboardHost gHost;
std::string gText;

}  // namespace

void SetClipboardHost(ClipboardHost host) {
    std::lock_guard<std::mutex> lock(gLock);
    gHost = std::move(host);
}

void SetClipboardText(const std::string& text) {
    std::lock_guard<std::mutex> lock(gLock);
    if (gHost.setText) {
        gHost.setText(text);
    } else {
        gText = text;
    }
}

std::string ClipboardText() {
    std::lock_guard<std::mutex> lock(gLock);
    return gHost.getText ? gHost.getText() : gText;
}

}  // namespace pevrold::platform
