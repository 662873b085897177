/*
 * Tries two texts and then a resolution, taking the first usable one; a text out of range is
 * dropped, while a resolution out of range is clamped.
 */
#include "platform/display/sdl/display_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pevrold::platform::sdl {
namespace {

constexpr double kMinScale = 1.0;
constexpr double kMaxScale = 4.0;
constexpr double kDesignDpi = 96.0;

std::optional<double> ScaleFromText(const char* text) {
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // Text left after the number ("2x" stops at the x) rejects it; NaN needs its own test, as it
    // passes both range comparisons.
    if (*end != '\0' || !std::isfinite(value) || value < kMinScale || value > kMaxScale) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

double ChooseDisplayScale(const char* pevroldScale, const char* gdkScale,
                          std::optional<double> hostDpi) {
    if (auto scale = ScaleFromText(pevroldScale)) {
        return *scale;
    }
    if (auto scale = ScaleFromText(gdkScale)) {
        return *scale;
    }
    if (!hostDpi || !std::isfinite(*hostDpi) || *hostDpi <= 0.0) {
        return kMinScale;
    }
    // 110 dpi gives 4.58 quarters, rounded to 5, so 1.25.
    const double quarters = std::round(*hostDpi / kDesignDpi * 4.0) / 4.0;
    return std::clamp(quarters, kMinScale, kMaxScale);
}

}  // namespace pevrold::platform::sdl
