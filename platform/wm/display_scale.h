// The display's scale: 1.0 at 96 dots per inch. Fonts are made at 96 times the scale, dialog
// units follow the fonts, and the system's sizes in pels (title bar, borders, scroll bars,
// minimise and maximise buttons) grow with it, so that windows keep their proportions on
// high-density screens. A display sets it before windows are made (ApplyDisplayScale), and again
// when the desktop's scale changes while they are shown (ChangeDisplayScale).
#pragma once

namespace pevrold::platform::wm {

void ApplyDisplayScale(double scale);

// The scale changed with windows on the screen: fonts and the system's sizes follow at once, and
// every window grows or shrinks with the scale, each top-level window about its top-left corner
// and each child within its parent, so that layouts made in dialog units stay as they were laid
// out; then everything is painted anew. Called on the thread that owns the windows.
void ChangeDisplayScale(double scale);

}  // namespace pevrold::platform::wm
