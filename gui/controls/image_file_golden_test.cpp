// Golden image: an image file of every kind read with GuiImage::FromFile and shown by a GUISTATIC
// and a GUIBUTTON in a small dialog on the headless display.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gui/app/image.h"
#include "gui/controls/control_classes.h"
#include "platform/gpi/image_builder.h"
#include "platform/gpi/objects.h"
#include "tests/support/golden.h"
#include "tests/support/scratch_files.h"
#include "tests/support/test_dialogs.h"

namespace {

using pevrold::platform::gpi::ArrayElement;
using pevrold::platform::gpi::ArrayFile;
using pevrold::platform::gpi::ImageFile;
using pevrold::platform::gpi::ImageLayout;
using pevrold::platform::gpi::RowBytes;

constexpr HMODULE kImageModule = 0x52;
constexpr ULONG kImageDialog = 4400;

// An image whose pel (x, y) has the table index or colour colour(x, y).
template <typename Colour>
ImageLayout Painted(USHORT type, LONG cx, LONG cy, USHORT bitCount, ULONG cbFix,
                    std::vector<ULONG> palette, Colour colour) {
    ImageLayout image;
    image.type = type;
    image.cx = cx;
    image.cy = cy;
    image.bitCount = bitCount;
    image.cbFix = cbFix;
    image.palette = std::move(palette);
    image.xHotspot = 7;  // not used by the reader
    image.yHotspot = 9;
    const std::size_t row = RowBytes(bitCount, cx);
    image.bits.assign(row * static_cast<std::size_t>(cy), 0);
    for (LONG y = 0; y < cy; ++y) {
        BYTE* line = image.bits.data() + static_cast<std::size_t>(y) * row;
        for (LONG x = 0; x < cx; ++x) {
            const ULONG value = colour(x, y);
            if (bitCount == 24) {
                line[3 * x] = static_cast<BYTE>(value);
                line[3 * x + 1] = static_cast<BYTE>(value >> 8);
                line[3 * x + 2] = static_cast<BYTE>(value >> 16);
            } else {
                const std::size_t bit = static_cast<std::size_t>(x) * bitCount;
                line[bit / 8] |= static_cast<BYTE>(value << (8 - bitCount - bit % 8));
            }
        }
    }
    return image;
}

// A 32 by 32 icon or pointer: a disc shown through the AND mask (XOR 0 everywhere), filled from
// the colour image: rings of table entries, or stripes of one bit.
std::vector<BYTE> DiscFile(USHORT type, USHORT bitCount, ULONG cbFix) {
    auto inside = [](LONG x, LONG y) { return (x - 16) * (x - 16) + (y - 16) * (y - 16) < 196; };
    const ImageLayout mask =
        Painted(type, 32, 64, 1, cbFix, {0x000000, 0xFFFFFF}, [&](LONG x, LONG y) {
            return y >= 32 && !inside(x, y - 32) ? 1u : 0u;  // the AND half is the upper one
        });
    std::vector<ULONG> palette;
    for (ULONG i = 0; i < (bitCount <= 8 ? (1u << bitCount) : 0u); ++i) {
        palette.push_back(((i * 67 + 40) & 0xFF) << 16 | ((i * 29 + 90) & 0xFF) << 8 |
                          ((i * 113 + 20) & 0xFF));
    }
    const ImageLayout color = Painted(type, 32, 32, bitCount, cbFix, palette, [&](LONG x, LONG y) {
        const ULONG ring = static_cast<ULONG>(((x - 16) * (x - 16) + (y - 16) * (y - 16)) / 24);
        return bitCount == 1 ? static_cast<ULONG>((x / 4 + y / 4) % 2)
                             : ring % (bitCount >= 8 ? 256u : (1u << bitCount));
    });
    return ImageFile(mask, &color);
}

ImageLayout Gradient(LONG cx, LONG cy, ULONG cbFix, ULONG tint) {
    return Painted(0x4D42, cx, cy, 24, cbFix, {}, [&](LONG x, LONG y) {
        return tint | static_cast<ULONG>(x * 255 / (cx - 1)) << 8 |
               static_cast<ULONG>(y * 255 / (cy - 1));
    });
}

// The images the dialog's user buttons show, by button.
std::vector<LHANDLE> gButtonImages;
std::vector<ULONG> gButtonKinds;

// Draws a user button: its face (darker while pressed), a dark edge and its image centred; a
// bitmap at its own size, a pointer at the icon size.
MRESULT ImageDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == BN_PAINT) {
        const auto* user = static_cast<const USERBUTTON*>(PVOIDFROMMP(mp2));
        const std::size_t i = SHORT1FROMMP(mp1) - 20u;
        RECTL rect{};
        WinQueryWindowRect(user->hwnd, &rect);
        WinFillRect(user->hps, &rect, CLR_DARKGRAY);
        RECTL face{rect.xLeft + 1, rect.yBottom + 1, rect.xRight - 1, rect.yTop - 1};
        WinFillRect(user->hps, &face,
                    (user->fsState & BDS_HILITED) ? SYSCLR_BUTTONDARK : SYSCLR_BUTTONMIDDLE);
        if (i < gButtonImages.size() && gButtonKinds[i] == ImageBitmap) {
            BITMAPINFOHEADER header{};
            GpiQueryBitmapParameters(gButtonImages[i], &header);
            POINTL at{(rect.xRight - header.cx) / 2, (rect.yTop - header.cy) / 2};
            WinDrawBitmap(user->hps, gButtonImages[i], nullptr, &at, 0, 0, DBM_NORMAL);
        } else if (i < gButtonImages.size()) {
            const LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXICON);
            const LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYICON);
            WinDrawPointer(user->hps, (rect.xRight - cx) / 2, (rect.yTop - cy) / 2,
                           gButtonImages[i], DP_NORMAL);
        }
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class ImageFileGolden : public pevrold::gui::testing::GuiTest {
  protected:
    std::string Write(const std::string& name, const std::vector<BYTE>& file) {
        return files_.Write(name, file);
    }
    pevrold::testing::ScratchFiles files_;
};

TEST_F(ImageFileGolden, EveryKindInAStaticAndAButton) {
    struct Shown {
        const char* name;
        std::vector<BYTE> file;
        ULONG kind;
    };
    // The array's version for 640x480 is red, the one for the 1024x768 screen (the one shown)
    // half as red.
    const Shown shown[] = {
        {"bm", ImageFile(Gradient(32, 24, 12, 0x000000)), ImageBitmap},
        {"ic", DiscFile(0x4349, 1, 12), ImageIcon},
        {"ci", DiscFile(0x4943, 4, 64), ImageIcon},
        {"pt", DiscFile(0x5450, 1, 64), ImagePointer},
        {"cp", DiscFile(0x5043, 8, 12), ImagePointer},
        {"ba",
         ArrayFile({ArrayElement{640, 480, Gradient(32, 24, 12, 0xFF0000)},
                    ArrayElement{1024, 768, Gradient(32, 24, 64, 0x800000)}}),
         ImageBitmap},
    };
    std::vector<GuiImage> images;
    for (const Shown& s : shown) {
        images.push_back(GuiImage::FromFile(Write(s.name, s.file).c_str()));
        ASSERT_NE(images.back().Handle(), 0u) << s.name;
        ASSERT_EQ(images.back().Kind(), s.kind) << s.name;
    }

    using pevrold::platform::ControlDataOf;
    using pevrold::platform::DialogItem;
    using pevrold::platform::TemplateControl;
    const FRAMECDATA frame{sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_DLGBORDER, 0, 0};
    DialogItem dialog{.className = WC_FRAME,
                      .id = kImageDialog,
                      .text = "Image files",
                      .style = FS_DLGBORDER,
                      .x = 20,
                      .y = 20,
                      .cx = 150,
                      .cy = 76};
    dialog.controlData = ControlDataOf(frame);
    for (std::size_t i = 0; i < std::size(shown); ++i) {
        const bool bitmap = shown[i].kind == ImageBitmap;
        const LONG x = 4 + static_cast<LONG>(i) * 24;
        const ULONG id = 10 + static_cast<ULONG>(i);
        dialog.children.push_back(
            TemplateControl(GUISTATIC, id, "", bitmap ? SS_BITMAP : SS_ICON, x, 36, 22, 22));
        // A GUIBUTTON shows a resource's image of its own; an image from a file it shows as a
        // user button, drawn by its owner.
        dialog.children.push_back(
            TemplateControl(GUIBUTTON, id + 10, "", BS_USERBUTTON | WS_TABSTOP, x, 6, 22, 24));
    }
    pevrold::platform::RegisterDialogTemplate(kImageModule, kImageDialog, dialog);

    for (const GuiImage& image : images) {
        gButtonImages.push_back(image.Handle());
        gButtonKinds.push_back(image.Kind());
    }
    const HWND hwnd = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, ImageDialogProc, kImageModule,
                                 kImageDialog, nullptr);
    ASSERT_NE(hwnd, 0u);
    for (std::size_t i = 0; i < std::size(shown); ++i) {
        WinSendMsg(WinWindowFromID(hwnd, 10 + static_cast<ULONG>(i)), SM_SETHANDLE,
                   MPFROMLONG(images[i].Handle()), nullptr);
    }
    pevrold::platform::Image actual;
    display_.Do([&] { actual = display_.Capture(hwnd); });
    WinProcessDlg(hwnd);
    WinDestroyWindow(hwnd);
    pevrold::platform::testing::ExpectMatchesGolden(PEVROLD_GOLDEN_DIR, "image_files", actual);

    gButtonImages.clear();
    gButtonKinds.clear();
    for (GuiImage& image : images) {
        const LHANDLE handle = image.Handle();
        image = GuiImage();
        EXPECT_TRUE(ReleaseCachedImage(handle));
    }
}

}  // namespace
