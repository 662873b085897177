// Shared images live with the framework's window protocol, which keeps a pointer image per
// window: see gui/app/image.h. This header stays for code that includes it by its old place.
#pragma once

#include "gui/app/image.h"
