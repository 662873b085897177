#include "platform/display/sdl/display_scale.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using pevrold::platform::sdl::ChooseDisplayScale;

struct ScaleCase {
    const char* pevroldScale;
    const char* gdkScale;
    std::optional<double> dpi;
    double expected;
};

TEST(DisplayScaleTest, ChoosesTheFirstUsableSource) {
    const ScaleCase cases[] = {
        // The program's own variable wins, then the toolkit's, then the host's resolution.
        {"2", "3", 288.0, 2.0},
        {"1.5", nullptr, 96.0, 1.5},
        {nullptr, "2", 96.0, 2.0},
        {"", "3", 96.0, 3.0},
        // Values that are no number from 1 to 4 are passed over.
        {"0.5", "2", 96.0, 2.0},
        {"5", nullptr, 192.0, 2.0},
        {"2x", nullptr, 96.0, 1.0},
        {"abc", "nan", 144.0, 1.5},
        {nullptr, "0", 96.0, 1.0},
        // Dots per inch over 96, to the nearest quarter, kept within 1 and 4.
        {nullptr, nullptr, 96.0, 1.0},
        {nullptr, nullptr, 120.0, 1.25},
        {nullptr, nullptr, 110.0, 1.25},
        {nullptr, nullptr, 107.0, 1.0},
        {nullptr, nullptr, 144.0, 1.5},
        {nullptr, nullptr, 192.0, 2.0},
        {nullptr, nullptr, 72.0, 1.0},
        {nullptr, nullptr, 600.0, 4.0},
        // An unknown resolution, or a nonsensical one, is the design's.
        {nullptr, nullptr, std::nullopt, 1.0},
        {nullptr, nullptr, 0.0, 1.0},
        {nullptr, nullptr, -96.0, 1.0},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "PEVROLD_SCALE=" << (c.pevroldScale ? c.pevroldScale : "(unset)")
                     << " GDK_SCALE=" << (c.gdkScale ? c.gdkScale : "(unset)")
                     << " dpi=" << (c.dpi ? *c.dpi : -1.0));
        EXPECT_DOUBLE_EQ(ChooseDisplayScale(c.pevroldScale, c.gdkScale, c.dpi), c.expected);
    }
}

}  // namespace
