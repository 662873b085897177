/*
 * Turns window-system pointer handles into X cursor ids and keeps each result, so that a handle
 * costs the server its work once. For() sorts out the arrow, looks in made_, then compares the
 * handle with the system pointers and passes it to Themed() or FromBitmaps(). Themed() asks the
 * cursor library first and falls back to a glyph of the server's cursor font. The destructor gives
 * cursors, theme context and font back through the same connection, which therefore has to outlive
 * the object.
 */
#include "platform/display/x11/cursors.h"

#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "platform/display/common/pointer_image.h"
#include "platform/gpi/gpi.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::x11 {
namespace {

// libxcb-cursor, reached through dlopen: it brings the rendering and image libraries of XCB with
// it, which a start that shows only the arrow does without.
struct CursorLibrary {
    int (*contextNew)(xcb_connection_t*, xcb_screen_t*, void**) = nullptr;
    xcb_cursor_t (*load)(void*, const char*) = nullptr;
    void (*contextFree)(void*) = nullptr;
};

// One attempt serves the whole process: a failed dlopen is remembered and not repeated. The module
// is never closed, so the function pointers stay valid until the process ends.
const CursorLibrary* LoadCursorLibrary() {
    static CursorLibrary library;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (void* module = dlopen("libxcb-cursor.so.0", RTLD_NOW | RTLD_LOCAL)) {
            library.contextNew = reinterpret_cast<decltype(library.contextNew)>(
                dlsym(module, "xcb_cursor_context_new"));
            library.load =
                reinterpret_cast<decltype(library.load)>(dlsym(module, "xcb_cursor_load_cursor"));
            library.contextFree = reinterpret_cast<decltype(library.contextFree)>(
                dlsym(module, "xcb_cursor_context_free"));
        }
    }
    // A library lacking one of the three functions counts as absent, so a caller with a non-null
    // result may call each of them unchecked.
    return library.contextNew != nullptr && library.load != nullptr &&
                   library.contextFree != nullptr
               ? &library
               : nullptr;
}

// The system pointers by the names cursor themes give them, and their glyphs in the server's
// cursor font (X11/cursorfont.h).
constexpr struct {
    LONG pointer;
    const char* name;
    // Index of the shape; its mask is the next glyph. The font has no crossed circle, so
    // SPTR_ILLEGAL falls back to glyph 0, the X shape.
    std::uint16_t glyph;
} kSystemPointers[] = {
    {SPTR_TEXT, "xterm", 152},
    {SPTR_WAIT, "watch", 150},
    {SPTR_MOVE, "fleur", 52},
    {SPTR_SIZE, "fleur", 52},
    {SPTR_SIZENWSE, "bottom_right_corner", 14},
    {SPTR_SIZENESW, "bottom_left_corner", 12},
    {SPTR_SIZEWE, "sb_h_double_arrow", 108},
    {SPTR_SIZENS, "sb_v_double_arrow", 116},
    {SPTR_ILLEGAL, "crossed_circle", 0},
};

// A bitmap of one bit a pel, in the server's order, as a pixmap of depth 1.
xcb_pixmap_t Bitmap(const Connection& x, int width, int height, const std::vector<bool>& bits) {
    const xcb_setup_t* setup = xcb_get_setup(x.get());
    const int pad = setup->bitmap_format_scanline_pad;
    // Rows are padded to the server's scanline pad: with a pad of 32, a width of 20 takes 4 bytes
    // and a width of 33 takes 8.
    const int stride = (width + pad - 1) / pad * pad / 8;
    const bool lsbFirst = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(stride) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int xx = 0; xx < width; ++xx) {
            if (bits[static_cast<std::size_t>(y) * width + xx]) {
                // Pel 10 of a row is in byte 1: mask 0x04 when the lowest bit comes first, 0x20
                // when the highest does.
                data[static_cast<std::size_t>(y) * stride + xx / 8] |=
                    static_cast<std::uint8_t>(lsbFirst ? 1 << (xx % 8) : 0x80 >> (xx % 8));
            }
        }
    }
    xcb_connection_t* c = x.get();
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 1, pixmap, x.Root(), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    xcb_put_image(c, XCB_IMAGE_FORMAT_XY_BITMAP, pixmap, gc, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(height), 0, 0, 0, 1,
                  static_cast<std::uint32_t>(data.size()), data.data());
    xcb_free_gc(c, gc);
    // The caller owns the pixmap and has to free it.
    return pixmap;
}

}  // namespace

Cursors::~Cursors() {
    for (const auto& [pointer, cursor] : made_) {
        if (cursor != XCB_CURSOR_NONE) {
            xcb_free_cursor(x_.get(), cursor);
        }
    }
    if (theme_ != nullptr) {
        // The library cannot be null here: theme_ is set only through a completely loaded one, and
        // that result is kept.
        LoadCursorLibrary()->contextFree(theme_);
    }
    if (glyphs_ != 0) {
        xcb_close_font(x_.get(), glyphs_);
    }
}

xcb_cursor_t Cursors::For(HPOINTER pointer) {
    if (pointer == 0 || pointer == WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE)) {
        return XCB_CURSOR_NONE;
    }
    // A stored XCB_CURSOR_NONE counts as found, so a pointer that could not be read is not read
    // again.
    if (auto it = made_.find(pointer); it != made_.end()) {
        return it->second;
    }
    xcb_cursor_t cursor = XCB_CURSOR_NONE;
    bool system = false;
    for (const auto& p : kSystemPointers) {
        // FALSE asks for the system pointer itself rather than a copy, so that the handles can be
        // compared.
        if (pointer == WinQuerySysPointer(HWND_DESKTOP, p.pointer, FALSE)) {
            cursor = Themed(p.name, p.glyph);
            system = true;
            break;
        }
    }
    if (!system) {
        cursor = FromBitmaps(pointer);
    }
    made_[pointer] = cursor;
    return cursor;
}

xcb_cursor_t Cursors::Themed(const char* name, std::uint16_t glyph) {
    if (!themeTried_) {
        themeTried_ = true;
        const CursorLibrary* library = LoadCursorLibrary();
        if (library != nullptr && library->contextNew(x_.get(), x_.Screen(), &theme_) < 0) {
            // Null after a failure sends this and later calls to the cursor font, and keeps the
            // destructor from freeing a context that was never made.
            theme_ = nullptr;
        }
    }
    if (theme_ != nullptr) {
        const xcb_cursor_t cursor = LoadCursorLibrary()->load(theme_, name);
        if (cursor != XCB_CURSOR_NONE) {
            return cursor;
        }
    }
    xcb_connection_t* c = x_.get();
    if (glyphs_ == 0) {
        glyphs_ = xcb_generate_id(c);
        xcb_open_font(c, glyphs_, 6, "cursor");
    }
    const xcb_cursor_t cursor = xcb_generate_id(c);
    xcb_create_glyph_cursor(c, cursor, glyphs_, glyphs_, glyph, glyph + 1, 0, 0, 0, 0xFFFF, 0xFFFF,
                            0xFFFF);
    return cursor;
}

// Light pels white, dark ones black; what the pointer does not cover shows through.
xcb_cursor_t Cursors::FromBitmaps(HPOINTER pointer) {
    display::PointerImage image;
    if (!display::ReadPointerImage(pointer, image) || image.width <= 0 || image.height <= 0) {
        return XCB_CURSOR_NONE;
    }
    const std::size_t count = image.argb.size();
    std::vector<bool> light(count);
    std::vector<bool> shown(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t pel = image.argb[i];
        // The weights 3, 6 and 1 add up to 10: pure green gives 1530 / 10 = 153 and counts as
        // light, pure red gives 76 and does not.
        const unsigned luma = ((pel >> 16) & 0xFF) * 3 + ((pel >> 8) & 0xFF) * 6 + (pel & 0xFF);
        shown[i] = (pel >> 24) != 0;
        light[i] = shown[i] && luma / 10 >= 128;
    }
    xcb_connection_t* c = x_.get();
    const xcb_pixmap_t source = Bitmap(x_, image.width, image.height, light);
    const xcb_pixmap_t mask = Bitmap(x_, image.width, image.height, shown);
    const xcb_cursor_t cursor = xcb_generate_id(c);
    xcb_create_cursor(c, cursor, source, mask, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0,
                      static_cast<std::uint16_t>(image.xHotspot),
                      static_cast<std::uint16_t>(image.yHotspot));
    // The server lets the pixmaps go at once; the cursor does not depend on them after its
    // creation.
    xcb_free_pixmap(c, source);
    xcb_free_pixmap(c, mask);
    return cursor;
}

}  // namespace pevrold::platform::x11
