// The display's scale: 1.0 at 96 dots per inch. Fonts are made at 96 times the scale, dialog
// units follow the fonts, and the system's sizes in pels (title bar, borders, scroll bars,
// minimise and maximise buttons) grow with it, so that windows keep their proportions on
// high-density screens. A display sets it once, before windows are made.
#pragma once

namespace pevrold::platform::wm {

void ApplyDisplayScale(double scale);

}  // namespace pevrold::platform::wm
