// The program's window records.
#include "calc/window_records.h"

namespace {

// Made before the entry runs, the main window first, and destroyed after it, the About box
// first.
GuiWindow gMainWindow;
GuiWindow gAboutBox;

}  // namespace

GuiWindow& MainWindow() {
    return gMainWindow;
}

GuiWindow& AboutBox() {
    return gAboutBox;
}
