// The text clipboard the entry fields cut to, copy to and paste from. It holds its text in
// memory while the installed display offers no host clipboard.
#pragma once

#include <string>

namespace pevrold::platform {

void SetClipboardText(const std::string& text);
std::string ClipboardText();

}  // namespace pevrold::platform
