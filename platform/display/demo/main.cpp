// pevrold_demo: the control demo dialog on the desktop (the display chosen as for every program:
// PEVROLD_DISPLAY, else X, else Wayland), or with --headless on the virtual screen with no input,
// where it ends as soon as it has been painted.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/display/demo/demo_dialog.h"
#include "platform/display/headless.h"
#include "platform/display/open_display.h"
#include "platform/gpi/fonts.h"
#include "platform/pm.h"

using namespace pevrold::platform;

namespace {

// Draws on whichever display main has put in place, so one must exist before the call. The result
// becomes the exit status, 1 when the dialog cannot be loaded.
int RunDemo() {
    const HWND dialog = demo::LoadDemoDialog();
    if (dialog == 0) {
        std::fprintf(stderr, "pevrold_demo: the demo dialog cannot be made\n");
        return 1;
    }
    SWCNTRL entry{};
    entry.hwnd = dialog;
    entry.uchVisibility = SWL_VISIBLE;
    entry.fbJump = SWL_JUMPABLE;
    std::snprintf(entry.szSwtitle, sizeof entry.szSwtitle, "%s", demo::kDemoTitle);
    const HSWITCH hsw = WinAddSwitchEntry(&entry);
    // Returns once the dialog is dismissed, but the window still exists then, so it is destroyed
    // here after its switch entry has gone.
    WinProcessDlg(dialog);
    WinRemoveSwitchEntry(hsw);
    WinDestroyWindow(dialog);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool headless = argc == 2 && std::strcmp(argv[1], "--headless") == 0;
    if (argc > 2 || (argc == 2 && !headless)) {
        std::fprintf(stderr, "usage: pevrold_demo [--headless]\n");
        return 2;
    }
    if (const auto missing = gpi::MissingFontMessage()) {
        std::fprintf(stderr, "pevrold_demo: %s\n", missing->c_str());
        return 1;
    }
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    int status = 0;
    if (headless) {
        HeadlessDisplay display;
        status = RunDemo();
    } else {
        std::string error;
        std::unique_ptr<DesktopDisplay> display = OpenDesktopDisplay(&error);
        if (display == nullptr) {
            std::fprintf(stderr, "pevrold_demo: cannot open a display: %s\n", error.c_str());
            status = 1;
        } else {
            display->OfferAccessibility();
            status = RunDemo();
        }
    }
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return status;
}
