// XCB's XKEYBOARD requests. Its header names a field "explicit", a keyword of C++, so it is read
// with that name changed.
#pragma once

#include <xcb/xcb.h>

#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
