/*
 * Boils the scale hints a desktop leaves in several places down to one factor, and parses the two
 * X formats that carry some of them. ChooseDisplayScale takes an explicit setting first, then
 * walks a list of candidates that have each been through Usable, which drops what is not positive
 * and snaps the rest. Text hints become numbers through NumberOf. XftDpiOf and XSettingsIntegers
 * give raw values from which a caller can fill ScaleSources. No state is kept between calls.
 */
#include "platform/display/common/display_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pevrold::platform::display {
namespace {

constexpr double kMinScale = 1.0;
constexpr double kMaxScale = 4.0;
constexpr double kDesignDpi = 96.0;

// A whole text that is a finite number.
std::optional<double> NumberOf(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    // strtod skips leading blanks but not trailing ones, so "2 " would otherwise fail the end
    // check below.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    // On empty text strtod would stop at the terminator and give 0, which would pass as a number.
    if (text.empty()) {
        return std::nullopt;
    }
    // A view need not end in a null, and strtod reads until one: the "2" cut from "2;1" needs its
    // own copy.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // "2x" leaves end on the x; "nan" and "inf" parse to the end and are turned away as not
    // finite.
    if (*end != '\0' || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> NumberOf(const char* text) {
    return text != nullptr ? NumberOf(std::string_view(text)) : std::nullopt;
}

// A scale the desktop gave: rounded to a quarter, kept within 1 to 4; nothing for values that
// are no scale at all.
std::optional<double> Usable(std::optional<double> scale) {
    if (!scale || *scale <= 0.0) {
        return std::nullopt;
    }
    // 120 dpi gives 1.25 and stays; 1.3 becomes round(5.2) / 4 = 1.25; 72 dpi gives 0.75 and is
    // raised to 1.
    return std::clamp(std::round(*scale * 4.0) / 4.0, kMinScale, kMaxScale);
}

std::optional<double> FromDpi(std::optional<double> dpi) {
    return dpi ? Usable(*dpi / kDesignDpi) : std::nullopt;
}

// "2", "1.5;2" or "DP-1=2;HDMI-1=1": the first screen's factor.
std::optional<double> FirstScreenFactor(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string_view first(text);
    // Without a ';' find gives npos and substr keeps the whole text. "DP-1=2;HDMI-1=1" becomes
    // "DP-1=2", then "2".
    first = first.substr(0, first.find(';'));
    if (const auto equals = first.find('='); equals != std::string_view::npos) {
        first = first.substr(equals + 1);
    }
    return NumberOf(first);
}

}  // namespace

std::string ScaleSettingWarning(const char* pevroldScale) {
    if (pevroldScale == nullptr ||
        std::string_view(pevroldScale).find_first_not_of(" \t\r") == std::string_view::npos) {
        return {};
    }
    // The same test as in ChooseDisplayScale; the two must change together, or the warning will
    // not match the scale in use.
    if (const auto own = NumberOf(pevroldScale); own && *own >= kMinScale && *own <= kMaxScale) {
        return {};
    }
    return "PEVROLD_SCALE=\"" + std::string(pevroldScale) +
           "\" is not a number from 1 to 4; the desktop's scale is used";
}

double ChooseDisplayScale(const ScaleSources& s) {
    if (const auto own = NumberOf(s.pevroldScale); own && *own >= kMinScale && *own <= kMaxScale) {
        return *own;
    }
    std::optional<double> gdk;
    // GDK_DPI_SCALE counts only beside a readable GDK_SCALE. The product is rounded later, not its
    // factors.
    if (const auto scale = NumberOf(s.gdkScale)) {
        gdk = *scale * NumberOf(s.gdkDpiScale).value_or(1.0);
    }
    // Being set decides here, not being readable: a QT_SCALE_FACTOR that is no number still hides
    // the per-screen list.
    const std::optional<double> qt = s.qtScaleFactor != nullptr
                                         ? NumberOf(s.qtScaleFactor)
                                         : FirstScreenFactor(s.qtScreenScaleFactors);
    // The order of this list is the order of precedence.
    for (const std::optional<double> scale :
         {Usable(s.waylandOutputScale), FromDpi(s.xftDpi), FromDpi(s.xsettingsXftDpi),
          Usable(s.xsettingsWindowScale), Usable(gdk), Usable(qt)}) {
        if (scale) {
            return *scale;
        }
    }
    return kMinScale;
}

std::optional<double> XftDpiOf(std::string_view resources) {
    constexpr std::string_view kName = "Xft.dpi";
    while (!resources.empty()) {
        const std::size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        // The npos case needs its own branch: npos + 1 wraps to 0, and the loop would read the
        // same text forever.
        resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        // Only a prefix match: "Xft.dpix" gets past it and fails at the colon test below.
        if (line.substr(0, kName.size()) != kName) {
            continue;
        }
        line.remove_prefix(kName.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        if (!line.empty() && line.front() == ':') {
            return NumberOf(line.substr(1));
        }
    }
    return std::nullopt;
}

// The block: a byte order (0 little, 1 big endian), 3 bytes of padding, a serial and the count
// of settings (CARD32 each); then each setting: its type (0 integer, 1 string, 2 colour), a
// byte of padding, the name's length (CARD16), the name padded to 4 bytes, the serial of its
// last change (CARD32), and its value: an INT32, a length and the string padded to 4 bytes, or
// four CARD16 of a colour.
std::map<std::string, std::int32_t> XSettingsIntegers(const std::vector<unsigned char>& block) {
    std::map<std::string, std::int32_t> settings;
    std::size_t at = 0;
    if (block.size() < 12) {
        return settings;
    }
    const bool big = block[0] == 1;
    // Takes the most significant byte first in either order. It checks no bounds, so callers must
    // do so before reading.
    auto card = [&](std::size_t offset, std::size_t bytes) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            const std::uint32_t b = block[offset + (big ? i : bytes - 1 - i)];
            value = (value << 8) | b;
        }
        return value;
    };
    auto padded = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
    const std::uint32_t count = card(8, 4);
    at = 12;
    for (std::uint32_t n = 0; n < count; ++n) {
        if (at + 4 > block.size()) {
            break;
        }
        const unsigned type = block[at];
        const std::size_t nameLength = card(at + 2, 2);
        const std::size_t nameAt = at + 4;
        // The last 4 skips the setting's serial.
        const std::size_t valueAt = nameAt + padded(nameLength) + 4;
        if (valueAt > block.size()) {
            break;
        }
        const std::string name(reinterpret_cast<const char*>(block.data() + nameAt), nameLength);
        if (type == 0) {
            if (valueAt + 4 > block.size()) {
                break;
            }
            // Values stay raw: Xft/DPI is in 1024ths, so 196608 stands for 192 dots per inch.
            settings[name] = static_cast<std::int32_t>(card(valueAt, 4));
            at = valueAt + 4;
        } else if (type == 1) {
            if (valueAt + 4 > block.size()) {
                break;
            }
            at = valueAt + 4 + padded(card(valueAt, 4));
        } else if (type == 2) {
            // Nothing of the colour is read, so the check at the top of the next round is enough.
            at = valueAt + 8;
        } else {
            // The size of an unknown type's value is unknown, so the next setting cannot be found.
            break;
        }
    }
    return settings;
}

}  // namespace pevrold::platform::display
