// Dialog units: a quarter of the default dialog font's average character width across, an eighth
// of its character height up. The default dialog font is "8.Helv" at the display's resolution;
// SetDialogFontMetrics fixes another cell (0 returns to the font's).
#pragma once

#include "platform/base/types.h"

namespace pevrold::platform {

void SetDialogFontMetrics(LONG averageCharWidth, LONG charHeight);
LONG DialogUnitsToPelsX(LONG units);
LONG DialogUnitsToPelsY(LONG units);

}  // namespace pevrold::platform
