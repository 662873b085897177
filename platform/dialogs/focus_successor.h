// Where the focus goes when the window holding it can no longer take it: the next tab item of
// its dialog or client window, as Tab would find it, or 0 when there is none.
#pragma once

#include "platform/base/types.h"

namespace pevrold::platform {

HWND NextFocusAfter(HWND lost);

}  // namespace pevrold::platform
