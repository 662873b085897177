// Where DosBeep's sound goes. The display installs a sink; without one a beep is silent.
#pragma once

#include <functional>

#include "platform/base/types.h"

namespace pevrold::platform {

using BeepSink = std::function<void(ULONG frequency, ULONG duration)>;

// Installs the sink (an empty one silences beeps) and returns the previous one.
BeepSink SetBeepSink(BeepSink sink);

}  // namespace pevrold::platform
