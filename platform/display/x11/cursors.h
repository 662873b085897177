// The window system's pointers as X cursors, made the first time each is shown: the system
// pointers from the desktop's cursor theme (libxcb-cursor, loaded only then; without it the
// server's own cursor font), and a program's own pointers from their bitmaps, in two colours.
// The arrow is the desktop's own: a window without a cursor shows the root window's.
#pragma once

#include <xcb/xcb.h>

#include <map>

#include "platform/base/types.h"
#include "platform/display/x11/connection.h"

namespace pevrold::platform::x11 {

class Cursors {
  public:
    explicit Cursors(const Connection& x) : x_(x) {}
    ~Cursors();
    Cursors(const Cursors&) = delete;
    Cursors& operator=(const Cursors&) = delete;

    // The cursor of a pointer; XCB_CURSOR_NONE for the arrow and for a pointer that cannot be
    // read.
    xcb_cursor_t For(HPOINTER pointer);

  private:
    xcb_cursor_t Themed(const char* name, std::uint16_t glyph);
    xcb_cursor_t FromBitmaps(HPOINTER pointer);

    const Connection& x_;
    std::map<HPOINTER, xcb_cursor_t> made_;
    void* theme_ = nullptr;  // libxcb-cursor's context, once loaded
    bool themeTried_ = false;
    xcb_font_t glyphs_ = 0;
};

}  // namespace pevrold::platform::x11
