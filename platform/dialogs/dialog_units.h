// Dialog units: a quarter of the default dialog font's average character width across, an eighth
// of its character height up. The font layer sets the metrics; until then a cell of 6 by 12 pels.
#pragma once

#include "platform/base/types.h"

namespace pevrold::platform {

void SetDialogFontMetrics(LONG averageCharWidth, LONG charHeight);
LONG DialogUnitsToPelsX(LONG units);
LONG DialogUnitsToPelsY(LONG units);

}  // namespace pevrold::platform
