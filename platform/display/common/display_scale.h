// The display's scale: host pixels per pel of a 96-dpi design. Fonts and dialog units follow it.
//
// The desktop decides it; the sources are asked in this order and the first that gives a usable
// value wins:
//   PEVROLD_SCALE, the program's own (a number from 1 to 4, taken as it is);
//   on Wayland, the output's scale;
//   on X, Xft.dpi from the X resource database over 96 (what GNOME and KDE set);
//   on X, the XSETTINGS: Xft/DPI over 96, else Gdk/WindowScalingFactor;
//   GDK_SCALE times GDK_DPI_SCALE;
//   QT_SCALE_FACTOR, else the first of QT_SCREEN_SCALE_FACTORS;
//   else 1.
// All but the first are rounded to a quarter and kept within 1 to 4. The monitor's physical size
// is not asked: a laptop at the desktop's 100% stays at 1.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pevrold::platform::display {

struct ScaleSources {
    const char* pevroldScale = nullptr;  // null: not set
    std::optional<double> waylandOutputScale;
    std::optional<double> xftDpi;                // Xft.dpi of the X resource database
    std::optional<double> xsettingsXftDpi;       // Xft/DPI, in dots per inch
    std::optional<double> xsettingsWindowScale;  // Gdk/WindowScalingFactor
    const char* gdkScale = nullptr;
    const char* gdkDpiScale = nullptr;
    const char* qtScaleFactor = nullptr;
    const char* qtScreenScaleFactors = nullptr;
};

double ChooseDisplayScale(const ScaleSources& sources);

// The warning for a PEVROLD_SCALE that says something but is no number from 1 to 4, which
// ChooseDisplayScale passes over; empty when it is unset, blank or usable.
std::string ScaleSettingWarning(const char* pevroldScale);

// Xft.dpi from the text of an X resource database (the root window's RESOURCE_MANAGER).
std::optional<double> XftDpiOf(std::string_view resources);

// The integer settings of an XSETTINGS block (the _XSETTINGS_SETTINGS property), by name; an
// ill-formed block gives what could be read before the fault.
std::map<std::string, std::int32_t> XSettingsIntegers(const std::vector<unsigned char>& block);

}  // namespace pevrold::platform::display
