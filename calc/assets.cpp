// pevrold_assets: what the build makes of the program for the desktop and the documentation.
//
//   pevrold_assets icon <file.png>        the program icon (40 x 40) with its transparency
//   pevrold_assets screenshot <file.png>  the main window with a Student's t result, rendered
//                                         headless
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "calc/main_window.h"
#include "calc/program.h"
#include "calc/resources.h"
#include "platform/display/headless.h"
#include "platform/pm.h"
#include "platform/wm/input.h"

using namespace pevrold::platform;

namespace {

// The icon drawn on a background colour, read back as 0x00RRGGBB pels, the top row first.
std::vector<ULONG> IconOn(HAB hab, HPOINTER icon, LONG size, ULONG background) {
    const HDC hdc = DevOpenDC(hab, OD_MEMORY, "*", 0, nullptr, 0);
    SIZEL page{0, 0};
    const HPS hps = GpiCreatePS(hab, hdc, &page, PU_PELS | GPIA_ASSOC);
    BITMAPINFOHEADER2 header{sizeof header, static_cast<ULONG>(size), static_cast<ULONG>(size), 1,
                             24};
    const HBITMAP hbm = GpiCreateBitmap(hps, &header, 0, nullptr, nullptr);
    GpiSetBitmap(hps, hbm);
    // Puts the presentation space in RGB mode. Without it the background and the values from
    // GpiQueryPel would be colour table indices, not 0x00RRGGBB.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL all{0, 0, size, size};
    WinFillRect(hps, &all, static_cast<LONG>(background));
    WinDrawPointer(hps, 0, 0, icon, DP_NORMAL);
    std::vector<ULONG> pels(static_cast<std::size_t>(size * size));
    for (LONG y = 0; y < size; ++y) {
        for (LONG x = 0; x < size; ++x) {
            // PM counts y upwards from the bottom edge, so the rows are flipped: with size 40,
            // output row 0 is read at y = 39.
            POINTL at{x, size - 1 - y};
            pels[static_cast<std::size_t>(y * size + x)] =
                static_cast<ULONG>(GpiQueryPel(hps, &at));
        }
    }
    // A bitmap still selected into a device context cannot be deleted, so it is deselected first.
    GpiSetBitmap(hps, 0);
    GpiDeleteBitmap(hbm);
    GpiDestroyPS(hps);
    DevCloseDC(hdc);
    return pels;
}

// Where the icon shows the screen through, the pel drawn on black differs from the one drawn
// on white: there the PNG is transparent.
int WriteIcon(const char* path) {
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    RegisterPevroldResources();
    const HPOINTER icon = WinLoadPointer(HWND_DESKTOP, 0, kIdMainWindow);
    POINTERINFO info{};
    BITMAPINFOHEADER header{};
    if (icon == 0 || !WinQueryPointerInfo(icon, &info) ||
        !GpiQueryBitmapParameters(info.hbmPointer, &header)) {
        std::fprintf(stderr, "pevrold_assets: the icon resource cannot be loaded\n");
        return 1;
    }
    // The width serves for both sides, as the image is taken to be square.
    const LONG size = header.cx;
    const std::vector<ULONG> onBlack = IconOn(hab, icon, size, 0x000000);
    const std::vector<ULONG> onWhite = IconOn(hab, icon, size, 0xFFFFFF);
    std::vector<png_byte> rgba;
    for (std::size_t i = 0; i < onBlack.size(); ++i) {
        // A see-through pel reads 0x000000 on black and 0xFFFFFF on white, so it gets alpha 0; an
        // opaque red one reads 0xFF0000 both times and gets alpha 255.
        const bool clear = onBlack[i] != onWhite[i];
        rgba.push_back(static_cast<png_byte>(onBlack[i] >> 16));
        rgba.push_back(static_cast<png_byte>(onBlack[i] >> 8));
        rgba.push_back(static_cast<png_byte>(onBlack[i]));
        rgba.push_back(clear ? 0 : 255);
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(size);
    png.height = static_cast<png_uint_32>(size);
    png.format = PNG_FORMAT_RGBA;
    // The row stride of 0 tells libpng that the rows are packed, here size * 4 bytes each.
    const bool written = png_image_write_to_file(&png, path, 0, rgba.data(), 0, nullptr) != 0;
    WinDestroyPointer(icon);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    if (!written) {
        std::fprintf(stderr, "pevrold_assets: %s cannot be written\n", path);
        return 1;
    }
    return 0;
}

// Lays down the whole session as steps first, then lets PevroldMain play it, since the windows
// exist only while the program runs. Handles are therefore looked up inside the steps, and the
// outcome is tested after PevroldMain returns.
int WriteScreenshot(const char* path) {
    HeadlessDisplay display;
    auto click = [&display](ULONG id) {
        // The id is captured by value because the step can run after this call of click has
        // returned.
        display.Do([id] {
            SWP swp{};
            const HWND control = WinWindowFromID(MainWindow().hwndClient, id);
            WinQueryWindowPos(control, &swp);
            POINTL centre{swp.cx / 2, swp.cy / 2};
            WinMapWindowPoints(control, HWND_DESKTOP, &centre, 1);
            PostButton(1, true, centre.x, centre.y, 0);
            PostButton(1, false, centre.x, centre.y, 0);
        });
    };
    // Student's t comes first, as the numerator field is enabled only for distributions that use
    // it.
    click(kIdStudentT);
    click(kIdTwoTailed);
    click(kIdNumerator);
    display.Key(VK_END);
    display.Key(VK_BACKSPACE);  // the field shows 1 again at once
    // Home and Shift+End select the 1 that has come back, so typing 12 replaces it; otherwise the
    // digits would join it, as in 112.
    display.Key(VK_HOME);
    display.Key(VK_END, KC_SHIFT);
    display.Type("12");
    click(kIdValue);
    // With 12 degrees of freedom 2.179 is the two-tailed 5 % point of t, so the picture shows a
    // result close to 0.05.
    display.Type("2.179");
    bool saved = false;
    // The picture must be taken before Alt+F4 closes the window and lets PevroldMain return.
    display.Do([&] { saved = display.SavePng(path, MainWindow().hwnd); });
    display.Key(VK_F4, KC_ALT);
    char name[] = "pevrold";
    char* argv[] = {name, nullptr};
    PevroldMain(1, argv);
    if (!saved) {
        std::fprintf(stderr, "pevrold_assets: %s cannot be written\n", path);
        return 1;
    }
    return 0;
}

}  // namespace

// Exit status 0 means the file was written, 1 that the work failed and 2 that the arguments were
// wrong.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "icon") == 0) {
        return WriteIcon(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "screenshot") == 0) {
        return WriteScreenshot(argv[2]);
    }
    std::fprintf(stderr, "usage: pevrold_assets icon|screenshot <file.png>\n");
    return 2;
}
