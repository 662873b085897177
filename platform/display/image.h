// Pictures of windows and of the screen, and PNG files of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace pevrold::platform {

// Pels as 0x00RRGGBB, the top row first.
struct Image {
    LONG width = 0;
    LONG height = 0;
    std::vector<std::uint32_t> pixels;
    bool operator==(const Image&) const = default;
};

// The pels of a top-level window as last painted; false when it has never been drawn.
bool CaptureWindow(HWND top, Image& out);
// The screen of cx by cy pels: the desktop colour with every visible top-level window at its
// place, back to front.
Image CaptureScreen(LONG cx, LONG cy);

// 8-bit RGB PNG files. The error text says what went wrong when a call fails.
bool WritePng(const std::string& path, const Image& image, std::string* error = nullptr);
bool ReadPng(const std::string& path, Image& image, std::string* error = nullptr);

}  // namespace pevrold::platform
