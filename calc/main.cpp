// pevrold: the calculator on the desktop.
#include <cstdio>
#include <memory>
#include <string>

#include "calc/program.h"
#include "platform/display/open_display.h"
#include "platform/dos/cache_directory.h"
#include "platform/gpi/fonts.h"

int main(int argc, char** argv) {
    // fontconfig's answers kept from the last run spare the start its configuration.
    if (const std::string cache = pevrold::platform::ProgramCacheDirectory("pevrold");
        !cache.empty()) {
        pevrold::platform::gpi::RememberFaceMatchesIn(cache + "/faces");
    }
    if (const auto missing = pevrold::platform::gpi::MissingFontMessage()) {
        std::fprintf(stderr, "pevrold: %s\n", missing->c_str());
        return 1;
    }
    std::string error;
    const std::unique_ptr<pevrold::platform::DesktopDisplay> display =
        pevrold::platform::OpenDesktopDisplay(&error);
    if (display == nullptr) {
        std::fprintf(stderr, "pevrold: cannot open a display: %s\n", error.c_str());
        return 1;
    }
    // Screen readers reach the program through the accessibility bus, from its first frame on.
    display->OfferAccessibility();
    return PevroldMain(argc, argv);
}
