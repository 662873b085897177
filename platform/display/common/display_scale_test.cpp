/*
 * Checks the choice of scale with a table of desktop setups, and the two X parsers and the warning
 * with literal inputs. Block builds an XSETTINGS block by hand in either byte order, holding a
 * string, an integer, a colour and a second integer, so the reader must step over each kind of
 * value to reach the last. The cut-short test reuses that block, trimming it at every length and
 * then corrupting a length field.
 */
#include "platform/display/common/display_scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using pevrold::platform::display::ChooseDisplayScale;
using pevrold::platform::display::ScaleSources;
using pevrold::platform::display::XftDpiOf;
using pevrold::platform::display::XSettingsIntegers;

// Sources a case does not name keep their defaults, null or empty, and so count as not set.
struct ScaleCase {
    const char* name;
    ScaleSources sources;
    double expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScaleCase; failures then show the case's name instead of raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.name;
}

class DesktopScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(DesktopScale, IsTakenFromTheFirstSourceThatGivesOne) {
    EXPECT_DOUBLE_EQ(ChooseDisplayScale(GetParam().sources), GetParam().expected);
}

// What desktops set: GNOME and KDE on X write Xft.dpi (192 at 200%) and XSETTINGS; GTK and Qt
// programs started by hand carry GDK_SCALE or QT_SCALE_FACTOR; Wayland compositors scale outputs.
INSTANTIATE_TEST_SUITE_P(
    Sources, DesktopScale,
    ::testing::Values(
        ScaleCase{"nothing set", {}, 1.0},
        ScaleCase{"the program's own first", {.pevroldScale = "1.5", .xftDpi = 192.0}, 1.5},
        ScaleCase{"the program's own, not a scale", {.pevroldScale = "9", .xftDpi = 192.0}, 2.0},
        ScaleCase{"the program's own, not a number", {.pevroldScale = "2x"}, 1.0},
        ScaleCase{"the program's own, blank", {.pevroldScale = "", .gdkScale = "2"}, 2.0},
        ScaleCase{"a Wayland output at 2", {.waylandOutputScale = 2.0, .xftDpi = 96.0}, 2.0},
        ScaleCase{"Xft.dpi 192", {.xftDpi = 192.0, .gdkScale = "3"}, 2.0},
        ScaleCase{"Xft.dpi 120", {.xftDpi = 120.0}, 1.25},
        ScaleCase{"Xft.dpi 96 over a toolkit's 2", {.xftDpi = 96.0, .gdkScale = "2"}, 1.0},
        ScaleCase{"Xft.dpi 72 is kept at 1", {.xftDpi = 72.0}, 1.0},
        ScaleCase{"Xft.dpi 1000 is kept at 4", {.xftDpi = 1000.0}, 4.0},
        ScaleCase{"XSETTINGS Xft/DPI", {.xsettingsXftDpi = 144.0, .xsettingsWindowScale = 2}, 1.5},
        ScaleCase{"XSETTINGS window scale", {.xsettingsWindowScale = 2.0}, 2.0},
        ScaleCase{"GDK_SCALE", {.gdkScale = "2"}, 2.0},
        ScaleCase{"GDK_SCALE times GDK_DPI_SCALE", {.gdkScale = "2", .gdkDpiScale = "0.75"}, 1.5},
        ScaleCase{"GDK_DPI_SCALE alone", {.gdkDpiScale = "2"}, 1.0},
        ScaleCase{"QT_SCALE_FACTOR", {.qtScaleFactor = "2"}, 2.0},
        ScaleCase{"QT_SCALE_FACTOR before the screens'",
                  {.qtScaleFactor = "1.5", .qtScreenScaleFactors = "2"},
                  1.5},
        ScaleCase{
            "QT_SCREEN_SCALE_FACTORS by name", {.qtScreenScaleFactors = "DP-1=2;HDMI-1=1"}, 2.0},
        ScaleCase{"QT_SCREEN_SCALE_FACTORS in order", {.qtScreenScaleFactors = "1.75;1"}, 1.75},
        ScaleCase{"nonsense everywhere",
                  {.pevroldScale = "abc",
                   .waylandOutputScale = -1.0,
                   .xftDpi = 0.0,
                   .gdkScale = "nan",
                   .qtScaleFactor = "x"},
                  1.0}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) {
        // GoogleTest takes only letters, digits and underscores in these names, and they must be
        // unique: "Xft.dpi 96" becomes "Xft_dpi_96", so two cases must not differ in punctuation
        // alone.
        std::string name;
        for (char c : std::string(info.param.name)) {
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(XResources, XftDpiIsReadFromTheDatabase) {
    // Covers an entry among others, blanks around the name, a last line without a newline, a
    // longer name that begins alike, and a value that is no number.
    const struct {
        const char* resources;
        std::optional<double> expected;
    } cases[] = {
        {"Xft.dpi:\t192\n", 192.0},
        {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0},
        {"  Xft.dpi : 120", 120.0},
        {"Xft.dpix:\t192\n", std::nullopt},
        {"Xft.dpi:\tlarge\n", std::nullopt},
        {"Xcursor.size:\t24\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XftDpiOf(c.resources), c.expected) << c.resources;
    }
}

// An XSETTINGS block as a settings manager writes it, little or big endian.
std::vector<unsigned char> Block(bool big) {
    std::vector<unsigned char> b;
    auto card = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            // For two bytes the shifts run 8, 0 in big endian and 0, 8 in little endian, so a name
            // length of 13 is written 00 0D or 0D 00.
            const int shift = 8 * (big ? bytes - 1 - i : i);
            b.push_back(static_cast<unsigned char>(value >> shift));
        }
    };
    auto name = [&](const std::string& text) {
        card(static_cast<std::uint32_t>(text.size()), 2);
        b.insert(b.end(), text.begin(), text.end());
        // Pads the whole block, not just the name. That comes to the same because each setting
        // starts at a multiple of 4 and has 4 bytes before its name.
        b.resize((b.size() + 3) & ~std::size_t{3}, 0);
    };
    b.insert(b.end(), {static_cast<unsigned char>(big ? 1 : 0), 0, 0, 0});
    card(7, 4);                 // serial
    // Must equal the number of settings appended below; with a smaller count the reader would stop
    // before Xft/DPI.
    card(4, 4);                 // settings
    b.insert(b.end(), {1, 0});  // a string
    name("Net/ThemeName");
    card(0, 4);
    card(7, 4);
    const std::string theme = "Adwaita";
    b.insert(b.end(), theme.begin(), theme.end());
    b.resize((b.size() + 3) & ~std::size_t{3}, 0);
    b.insert(b.end(), {0, 0});  // an integer
    name("Gdk/WindowScalingFactor");
    card(0, 4);
    card(2, 4);
    // Its value is 8 bytes long, and Xft/DPI behind it is found only if the reader skips exactly
    // that many.
    b.insert(b.end(), {2, 0});  // a colour
    name("Gtk/Color");
    card(0, 4);
    card(0x1111, 2);
    card(0x2222, 2);
    card(0x3333, 2);
    card(0xFFFF, 2);
    b.insert(b.end(), {0, 0});
    name("Xft/DPI");
    card(0, 4);
    card(196608, 4);  // 192 dots per inch, in 1024ths
    return b;
}

TEST(XSettings, IntegersAreReadInEitherByteOrder) {
    for (bool big : {false, true}) {
        const auto settings = XSettingsIntegers(Block(big));
        // Two of the four settings: the string and the colour are stepped over, not returned.
        EXPECT_EQ(settings.size(), 2u) << big;
        EXPECT_EQ(settings.at("Gdk/WindowScalingFactor"), 2) << big;
        EXPECT_EQ(settings.at("Xft/DPI"), 196608) << big;
    }
}

TEST(XSettings, ABlockCutShortGivesWhatCameBefore) {
    const std::vector<unsigned char> whole = Block(false);
    // The value of Xft/DPI takes the last four bytes, so every length tried here lacks at least
    // one of them. Lengths below 12 do not even hold the header.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const auto settings =
            XSettingsIntegers(std::vector<unsigned char>(whole.begin(), whole.begin() + length));
        EXPECT_LE(settings.size(), 1u) << length;  // never Xft/DPI, the last, never garbage
        if (!settings.empty()) {
            EXPECT_EQ(settings.begin()->second, 2) << length;
        }
    }
    // A string that claims to run past the end.
    std::vector<unsigned char> bad = whole;
    // 12 bytes of header, 4 of type, padding and name length, 16 for the 13 letters of
    // "Net/ThemeName" padded, and 4 of serial lead to offset 36, the theme string's length. With
    // all four bytes 0xFF it claims 4294967295 bytes. The string comes first, so no integer has
    // been read yet and the result is empty.
    bad[12 + 4 + 16 + 4] = 0xFF;
    bad[12 + 4 + 16 + 5] = 0xFF;
    bad[12 + 4 + 16 + 6] = 0xFF;
    bad[12 + 4 + 16 + 7] = 0xFF;
    EXPECT_TRUE(XSettingsIntegers(bad).empty());
}

}  // namespace

namespace {

TEST(ScaleSettingWarning, OnlyForASettingThatSaysSomethingUnusable) {
    using pevrold::platform::display::ScaleSettingWarning;
    // Unset, blank, both ends of the range, and numbers with blanks around them, which are trimmed
    // before parsing.
    for (const char* quiet :
         {static_cast<const char*>(nullptr), "", "  ", "1", "4", "2.5", " 2", "2 ", "1.25\t"}) {
        SCOPED_TRACE(quiet != nullptr ? quiet : "(unset)");
        EXPECT_EQ(ScaleSettingWarning(quiet), "");
    }
    // Numbers out of range, text, a number with a tail, and the words strtod accepts but the
    // finite check refuses. In the C locale "1,5" stops at the comma.
    for (const char* loud : {"0", "0.5", "5", "-2", "abc", "2x", "nan", "inf", "1,5"}) {
        SCOPED_TRACE(loud);
        EXPECT_EQ(ScaleSettingWarning(loud), std::string("PEVROLD_SCALE=\"") + loud +
                                                 "\" is not a number from 1 to 4; the "
                                                 "desktop's scale is used");
    }
}

}  // namespace
