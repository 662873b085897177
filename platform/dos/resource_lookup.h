// The stand-in's own lookup of the image files a module registered (GpiLoadBitmap,
// WinLoadPointer, bitmap and icon controls).
#pragma once

#include <vector>

#include "platform/base/types.h"

namespace pevrold::platform {

// Null when the module has no such resource. The result stays valid while the program runs
// unless the same resource is registered again.
const std::vector<BYTE>* FindBitmapResource(HMODULE hmod, ULONG id);
const std::vector<BYTE>* FindPointerResource(HMODULE hmod, ULONG id);

// The key of a module's resources: module 0 and the program file's own module handle name the
// same ones.
HMODULE ResourceModuleOf(HMODULE hmod);

}  // namespace pevrold::platform
