// Image files a module holds as resources: bitmaps, and pointers and icons, each kept as the bytes
// of an OS/2 bitmap, icon, pointer or bitmap-array file.
//
// A program registers its resources at start, for module 0 (its own program file, also known by
// its module handle). Registering the same identifier again replaces the file.
#pragma once

#include <vector>

#include "platform/base/types.h"

namespace pevrold::platform {

void RegisterBitmapResource(HMODULE hmod, ULONG id, std::vector<BYTE> file);
void RegisterPointerResource(HMODULE hmod, ULONG id, std::vector<BYTE> file);

}  // namespace pevrold::platform
