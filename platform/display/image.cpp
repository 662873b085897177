// Captures of surfaces and PNG files through libpng's simplified interface.
#include "platform/display/image.h"

#include <png.h>

#include <algorithm>

#include "platform/gpi/surfaces.h"
#include "platform/wm/placement.h"
#include "platform/wm/wm.h"

namespace pevrold::platform {

bool CaptureWindow(HWND top, Image& out) {
    return gpi::WithSurface(top, [&](gpi::Surface& surface) {
        out.width = surface.Width();
        out.height = surface.Height();
        // The product is taken in size_t rather than LONG, and assign discards whatever picture
        // the caller's image held before.
        out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
        for (LONG row = 0; row < out.height; ++row) {
            // Copied row by row through Row, so nothing here depends on how the surface spaces its
            // rows in memory.
            std::copy_n(surface.Row(row), out.width, out.pixels.begin() + row * out.width);
        }
    });
}

Image CaptureScreen(LONG cx, LONG cy) {
    Image screen;
    // A negative size becomes 0, which gives an empty picture instead of a huge allocation.
    screen.width = std::max<LONG>(cx, 0);
    screen.height = std::max<LONG>(cy, 0);
    const auto desktop =
        static_cast<std::uint32_t>(WinQuerySysColor(HWND_DESKTOP, SYSCLR_BACKGROUND, 0));
    screen.pixels.assign(static_cast<std::size_t>(screen.width) * screen.height, desktop);
    // The copy below is opaque and tests no depth: a later window simply overwrites an earlier
    // one, so the stacking comes out right only because the windows arrive back to front.
    for (HWND top : wm::TopLevelWindows()) {
        SWP swp{};
        Image window;
        if (!WinQueryWindowPos(top, &swp) || !CaptureWindow(top, window)) {
            continue;
        }
        // The window's top row lies at screen row height - (y + cy).
        const LONG firstRow = screen.height - (swp.y + window.height);
        // Window positions count up from the bottom, picture rows down from the top. On a screen
        // 768 high, a window at y 100 and 200 high starts at row 768 - 300 = 468 and ends at row
        // 667.
        for (LONG row = 0; row < window.height; ++row) {
            const LONG sy = firstRow + row;
            if (sy < 0 || sy >= screen.height) {
                continue;
            }
            for (LONG col = 0; col < window.width; ++col) {
                const LONG sx = swp.x + col;
                // A window may hang over any edge, so each column is tested as each row was; an
                // unchecked negative sx would land in the row above.
                if (sx >= 0 && sx < screen.width) {
                    screen.pixels[static_cast<std::size_t>(sy) * screen.width + sx] =
                        window.pixels[static_cast<std::size_t>(row) * window.width + col];
                }
            }
        }
    }
    return screen;
}

bool WritePng(const std::string& path, const Image& image, std::string* error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb;
    rgb.reserve(image.pixels.size() * 3);
    // The order must match PNG_FORMAT_RGB: 0x00336699 becomes the bytes 33, 66, 99, and the top
    // byte is dropped.
    for (std::uint32_t p : image.pixels) {
        rgb.push_back(static_cast<png_byte>(p >> 16));
        rgb.push_back(static_cast<png_byte>(p >> 8));
        rgb.push_back(static_cast<png_byte>(p));
    }
    // The size is tested first, so an empty image never reaches libpng and png.message is not
    // filled in; that case needs its own error text. The stride of 0 tells libpng that the rows
    // are tightly packed.
    if (image.width <= 0 || image.height <= 0 ||
        !png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        if (error != nullptr) {
            *error = image.width <= 0 || image.height <= 0 ? "the image is empty" : png.message;
        }
        png_image_free(&png);
        return false;
    }
    return true;
}

// The caller's image is changed only after decoding has succeeded, so a failed read leaves it as
// it was.
bool ReadPng(const std::string& path, Image& image, std::string* error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        if (error != nullptr) {
            *error = png.message;
        }
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which computes from it. It also makes libpng convert
    // other kinds of PNG to 8-bit RGB; with no background given, transparent pels are blended over
    // the zeroed buffer, that is, over black.
    png.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
        if (error != nullptr) {
            *error = png.message;
        }
        png_image_free(&png);
        return false;
    }
    image.width = static_cast<LONG>(png.width);
    image.height = static_cast<LONG>(png.height);
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] =
            static_cast<std::uint32_t>(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
    }
    return true;
}

}  // namespace pevrold::platform
