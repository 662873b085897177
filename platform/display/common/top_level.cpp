#include "platform/display/common/top_level.h"

#include <cstring>
#include <optional>

#include "platform/accessibility/accessible_tree.h"
#include "platform/dialogs/dialogs.h"
#include "platform/gpi/codepage850.h"
#include "platform/gpi/gpi.h"
#include "platform/wm/constants.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::display {
namespace {

bool IsOfClass(HWND hwnd, const char* name) {
    char className[8] = {};
    return hwnd != 0 && WinQueryClassName(hwnd, sizeof className, className) > 0 &&
           std::strcmp(className, name) == 0;
}

}  // namespace

std::string TitleOf(HWND top) {
    SWCNTRL entry{};
    const HSWITCH hsw = WinQuerySwitchHandle(top, 0);
    if (hsw != 0 && WinQuerySwitchEntry(hsw, &entry) == 0) {
        return gpi::Cp850ToUtf8(entry.szSwtitle);
    }
    char text[256] = {};
    WinQueryWindowText(top, sizeof text, text);
    if (text[0] != '\0') {
        return gpi::Cp850ToUtf8(text);
    }
    // A window without a title (a dialog with no title bar, as the About box) goes in the
    // desktop's window lists by the name a screen reader hears for it: its first words.
    const std::optional<accessibility::Description> described = accessibility::Describe({top});
    return described ? described->name : std::string();
}

bool IsMenuPopup(HWND hwnd) {
    return IsOfClass(hwnd, WC_MENU);
}

bool HasOwnMinMax(HWND top) {
    return WinWindowFromID(top, FID_MINMAX) != 0;
}

bool IsTitleBar(HWND hwnd) {
    return IsOfClass(hwnd, WC_TITLEBAR);
}

std::uint32_t DesktopColour() {
    return static_cast<std::uint32_t>(WinQuerySysColor(HWND_DESKTOP, SYSCLR_BACKGROUND, 0)) &
           0xFFFFFF;
}

}  // namespace pevrold::platform::display
