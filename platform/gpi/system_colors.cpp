// The system colours.
#include <array>
#include <mutex>

#include "platform/gpi/objects.h"

namespace pevrold::platform::gpi {
namespace {

// The look of the system: a grey dialog background, white fields, a blue active title bar.
std::array<LONG, 50> DefaultSystemColors() {
    std::array<LONG, 50> colors{};
    auto set = [&colors](LONG index, LONG rgb) {
        // Shifts the negative SYSCLR_* indexes onto the array: -50 goes to element 0 and -1 to
        // element 49.
        colors[static_cast<std::size_t>(index + 50)] = rgb;
    };
    // Black is the starting value, so an index with no line of its own below still has a defined
    // colour.
    for (LONG i = -50; i < 0; ++i) {
        set(i, 0x000000);
    }
    set(SYSCLR_SHADOWHILITEBGND, 0x808080);
    set(SYSCLR_SHADOWHILITEFGND, 0xFFFFFF);
    set(SYSCLR_SHADOWTEXT, 0x808080);
    set(SYSCLR_ENTRYFIELD, 0xFFFFFF);
    set(SYSCLR_MENUDISABLEDTEXT, 0x808080);
    set(SYSCLR_MENUHILITE, 0xFFFFFF);
    set(SYSCLR_MENUHILITEBGND, 0x808080);
    set(SYSCLR_PAGEBACKGROUND, 0xFFFFFF);
    set(SYSCLR_FIELDBACKGROUND, 0xCCCCCC);
    set(SYSCLR_BUTTONLIGHT, 0xFFFFFF);
    set(SYSCLR_BUTTONMIDDLE, 0xCCCCCC);
    set(SYSCLR_BUTTONDARK, 0x808080);
    set(SYSCLR_BUTTONDEFAULT, 0x000000);
    set(SYSCLR_TITLEBOTTOM, 0x808080);
    set(SYSCLR_SHADOW, 0x808080);
    set(SYSCLR_ICONTEXT, 0xFFFFFF);
    set(SYSCLR_DIALOGBACKGROUND, 0xCCCCCC);
    set(SYSCLR_HILITEFOREGROUND, 0xFFFFFF);
    set(SYSCLR_HILITEBACKGROUND, 0x808080);
    set(SYSCLR_INACTIVETITLETEXTBGND, 0xCCCCCC);
    set(SYSCLR_ACTIVETITLETEXTBGND, 0x000080);
    set(SYSCLR_INACTIVETITLETEXT, 0x808080);
    set(SYSCLR_ACTIVETITLETEXT, 0xFFFFFF);
    set(SYSCLR_OUTPUTTEXT, 0x000000);
    set(SYSCLR_WINDOWSTATICTEXT, 0x000080);
    set(SYSCLR_SCROLLBAR, 0xEEEEEE);
    set(SYSCLR_BACKGROUND, 0x008080);
    set(SYSCLR_ACTIVETITLE, 0x000080);
    set(SYSCLR_INACTIVETITLE, 0xCCCCCC);
    set(SYSCLR_MENU, 0xCCCCCC);
    set(SYSCLR_WINDOW, 0xFFFFFF);
    set(SYSCLR_WINDOWFRAME, 0x000000);
    set(SYSCLR_MENUTEXT, 0x000000);
    set(SYSCLR_WINDOWTEXT, 0x000000);
    set(SYSCLR_TITLETEXT, 0xFFFFFF);
    set(SYSCLR_ACTIVEBORDER, 0xCCCCCC);
    set(SYSCLR_INACTIVEBORDER, 0xCCCCCC);
    set(SYSCLR_APPWORKSPACE, 0xFFFFE0);
    set(SYSCLR_HELPBACKGROUND, 0xFFFFFF);
    set(SYSCLR_HELPTEXT, 0x000080);
    set(SYSCLR_HELPHILITE, 0x008080);
    return colors;
}

// The colours have a mutex of their own, apart from the graphics lock, and the array is read and
// written under it.
struct SystemColors {
    std::mutex mutex;
    std::array<LONG, 50> rgb = DefaultSystemColors();  // index: SYSCLR_* + 50
};

// A function-local static is built on first use, and C++ makes that initialisation thread-safe, so
// the defaults are in place before a caller can lock the mutex.
SystemColors& TheSystemColors() {
    static SystemColors colors;
    return colors;
}

}  // namespace

// An index outside -50 to -1 answers 0, which a caller cannot tell from a colour that is really
// black.
LONG SystemColor(LONG sysclr) {
    if (sysclr < -50 || sysclr > -1) {
        return 0;
    }
    SystemColors& colors = TheSystemColors();
    std::lock_guard<std::mutex> lock(colors.mutex);
    return colors.rgb[static_cast<std::size_t>(sysclr + 50)];
}

bool SetSystemColors(LONG first, const LONG* rgb, ULONG count) {
    // The run must end at index -1 at the latest. From -3, a count of 3 gives 0 and passes,
    // filling elements 47 to 49; a count of 4 gives 1 and is refused before anything is written.
    if (rgb == nullptr || first < -50 || first + static_cast<LONG>(count) > 0) {
        return false;
    }
    SystemColors& colors = TheSystemColors();
    // Held over the whole loop, so a reader cannot run between two entries of one change. Two
    // separate SystemColor calls may still see different states.
    std::lock_guard<std::mutex> lock(colors.mutex);
    for (ULONG i = 0; i < count; ++i) {
        colors.rgb[static_cast<std::size_t>(first + 50) + i] = rgb[i];
    }
    return true;
}

}  // namespace pevrold::platform::gpi
