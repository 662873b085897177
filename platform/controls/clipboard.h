// The text clipboard the entry fields cut to, copy to and paste from. It holds its text in
// memory until a display connects the host's clipboard.
#pragma once

#include <functional>
#include <string>

namespace pevrold::platform {

struct ClipboardHost {
    std::function<void(const std::string&)> setText;
    std::function<std::string()> getText;
};

// Connects a host clipboard (empty functions: the clipboard in memory again).
void SetClipboardHost(ClipboardHost host);
void SetClipboardText(const std::string& text);
std::string ClipboardText();

}  // namespace pevrold::platform
