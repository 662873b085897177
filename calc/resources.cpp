// The program's dialog templates, bitmaps and icon.
#include "calc/resources.h"

#include <cmath>
#include <string>

#include "gui/controls/control_classes.h"
#include "platform/gpi/image_builder.h"

namespace {

using pevrold::platform::ControlDataOf;
using pevrold::platform::DialogItem;
using pevrold::platform::PresParamValue;
using pevrold::platform::TemplateControl;
using pevrold::platform::gpi::ArrayFile;
using pevrold::platform::gpi::ImageFile;
using pevrold::platform::gpi::ImageLayout;

// Builds the program's resources in memory and registers them under the numbers that windows and
// buttons look them up by. Dialogs are trees of control items. Bitmaps and icons are drawn pel by
// pel into packed, bottom-up image buffers, which are then turned into file bytes. The spin
// buttons in the main template refer to their bitmaps by number, so both sides must change
// together.
constexpr USHORT kTypeBitmap = 0x4D42;     // "BM"
constexpr USHORT kTypeColorIcon = 0x4943;  // "CI"

// The standard 16 colours in the order the bitmaps use: 0 black, 7 dark grey, 8 light grey,
// 15 white.
const std::vector<ULONG> kPalette = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                     0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                     0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// The height is fixed at 8 dialog units. The limit travels in the control data as the most
// characters the field takes, so the two d.o.f. fields, with a limit of 3, accept typed values up
// to 999.
DialogItem EntryField(ULONG id, PCSZ text, ULONG style, LONG x, LONG y, LONG cx, USHORT limit) {
    DialogItem item =
        TemplateControl(GUIENTRYFIELD, id, text, ES_MARGIN | ES_SBCS | style, x, y, cx, 8);
    item.controlData = ControlDataOf(ENTRYFDATA{sizeof(ENTRYFDATA), limit, 0, 0});
    return item;
}

DialogItem MainWindowTemplate() {
    constexpr ULONG label = SS_TEXT | DT_LEFT | DT_TOP | DT_MNEMONIC | SS_AUTOSIZE | WS_GROUP;
    // Among the radio buttons only "Normal (Z)" adds WS_GROUP. The others must follow it before
    // the next WS_GROUP control, or they would no longer clear one another when one is checked.
    constexpr ULONG radio = BS_AUTORADIOBUTTON | BS_AUTOSIZE | BS_NOPOINTERFOCUS;
    // The button text "#1000" or "#1001" names the bitmap resource to draw. These buttons start
    // disabled, as do the two d.o.f. entry fields they stand beside.
    constexpr ULONG spin = BS_PUSHBUTTON | BS_BITMAP | BS_NOPOINTERFOCUS | WS_DISABLED;
    // The client has no size of its own, because a frame fits its FID_CLIENT window to the space
    // inside its border. The controls are children of this client rather than of the frame.
    DialogItem client = TemplateControl("frPevroldWin", FID_CLIENT, "", 0, 0, 0, 0, 0);
    client.children = {
        TemplateControl(GUISTATIC, kIdDistributionBox, "Distribution", SS_GROUPBOX | WS_GROUP, 12,
                        29, 80, 80),
        TemplateControl(GUIBUTTON, kIdNormal, "Normal (Z)", radio | WS_GROUP | WS_TABSTOP, 20, 89,
                        -1, -1),
        TemplateControl(GUIBUTTON, kIdStudentT, "Student's t", radio, 20, 75, -1, -1),
        TemplateControl(GUIBUTTON, kIdTwoTailed, "two-tailed",
                        BS_AUTOCHECKBOX | BS_AUTOSIZE | BS_NOPOINTERFOCUS, 32, 61, -1, -1),
        TemplateControl(GUIBUTTON, kIdChiSquare, "Chi Square", radio, 20, 47, -1, -1),
        TemplateControl(GUIBUTTON, kIdFisherF, "Fisher's F", radio, 20, 33, -1, -1),
        TemplateControl(GUISTATIC, kIdParameterBox, "Parameter", SS_GROUPBOX | WS_GROUP, 104, 58,
                        129, 51),
        TemplateControl(GUISTATIC, kIdValueLabel, "Value", label, 113, 90, -1, -1),
        EntryField(kIdValue, "", WS_TABSTOP, 173, 90, 48, 11),
        TemplateControl(GUISTATIC, kIdNumeratorLabel, "d.o.f. (Numerator)", label, 113, 76, -1, -1),
        EntryField(kIdNumerator, "1", WS_TABSTOP | WS_DISABLED, 198, 76, 14, 3),
        TemplateControl(GUIBUTTON, kIdNumeratorUp, "#1000", spin, 214, 80, 9, 6),
        TemplateControl(GUIBUTTON, kIdNumeratorDown, "#1001", spin, 214, 74, 9, 6),
        TemplateControl(GUISTATIC, kIdDenominatorLabel, "d.o.f. (Denominator)", label, 113, 62, -1,
                        -1),
        EntryField(kIdDenominator, "1", WS_TABSTOP | WS_DISABLED, 198, 62, 14, 3),
        TemplateControl(GUIBUTTON, kIdDenominatorUp, "#1000", spin, 214, 66, 9, 6),
        TemplateControl(GUIBUTTON, kIdDenominatorDown, "#1001", spin, 214, 60, 9, 6),
        TemplateControl(GUISTATIC, kIdResultBox, "Result", SS_GROUPBOX | WS_GROUP, 104, 29, 129,
                        24),
        TemplateControl(GUISTATIC, kIdResultLabel, "Type I Error", label, 113, 34, -1, -1),
        EntryField(kIdResult, "", ES_READONLY, 178, 34, 43, 10),
        TemplateControl(GUIBUTTON, kIdAbout, "About",
                        BS_PUSHBUTTON | BS_NOPOINTERFOCUS | WS_GROUP | WS_TABSTOP, 55, 6, 40, 14),
        TemplateControl(GUIBUTTON, kIdExit, "Exit",
                        BS_PUSHBUTTON | BS_DEFAULT | BS_NOPOINTERFOCUS | WS_GROUP | WS_TABSTOP, 150,
                        6, 40, 14),
    };
    // The index is a position in the list above, not an identifier: counting from 0, item 19 is
    // the kIdResult field. Adding, removing or moving a control before it means changing this
    // number, or the grey background lands on another control.
    client.children[19].presParams = {PresParamValue::Rgb(PP_BACKGROUNDCOLOR, 0xCCCCCC)};

    DialogItem frame{
        .className = WC_FRAME,
        .id = kIdMainWindow,
        .text = "Pevrold",
        .style = WS_CLIPSIBLINGS | FS_ICON | FS_NOBYTEALIGN | FS_DLGBORDER | FS_SCREENALIGN,
        .x = 114,
        .y = 67,
        .cx = 245,
        .cy = 117};
    frame.controlData = ControlDataOf(FRAMECDATA{sizeof(FRAMECDATA), 0x5033, 0, 0});
    frame.children = {client};
    return frame;
}

// Unlike the main window, this dialog has no client window: its controls are direct children of
// the frame. Positions count from the bottom left, so the OK button at y 4 lies below the title at
// y 60.
DialogItem AboutBoxTemplate() {
    constexpr ULONG centred = SS_TEXT | DT_CENTER | DT_VCENTER | SS_AUTOSIZE;
    DialogItem italic =
        TemplateControl(GUISTATIC, 3027, "my first PM try ;-)", centred, 36, 23, -1, -1);
    italic.presParams = {PresParamValue::Text(PP_FONTNAMESIZE, "8.Helv Italic")};
    DialogItem frame{.className = WC_FRAME,
                     .id = kIdAboutBox,
                     .text = "",
                     .style = WS_CLIPSIBLINGS | FS_NOBYTEALIGN | FS_DLGBORDER,
                     .x = 65,
                     .y = 23,
                     .cx = 120,
                     .cy = 75};
    frame.controlData = ControlDataOf(FRAMECDATA{sizeof(FRAMECDATA), FCF_NOBYTEALIGN, 0, 0});
    frame.children = {
        TemplateControl(GUISTATIC, 3024, "Pevrold", centred | WS_GROUP, 13, 60, -1, -1),
        TemplateControl(GUISTATIC, 3025, "Version 1.0", centred, 38, 48, -1, -1),
        italic,
        TemplateControl(GUIBUTTON, 1, "OK", BS_PUSHBUTTON | WS_TABSTOP, 40, 4, 40, 14),
    };
    return frame;
}

// A 4-bit bitmap from rows of hexadecimal colour indexes, the top row first.
std::vector<BYTE> BitmapFile(const std::vector<std::string>& rows) {
    // The rows must not be empty, and none may be longer than the first, which sets the width and
    // so the room kept for each line.
    ImageLayout image;
    image.type = kTypeBitmap;
    image.cx = static_cast<LONG>(rows.front().size());
    image.cy = static_cast<LONG>(rows.size());
    image.bitCount = 4;
    image.palette = kPalette;
    // Each line is padded to a multiple of four bytes. A row of 9 pels needs 36 bits, (36 + 31) /
    // 32 gives 2 whole units, and the stride is 8 bytes.
    const std::size_t stride = (static_cast<std::size_t>(image.cx) * 4 + 31) / 32 * 4;
    image.bits.assign(stride * rows.size(), 0);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        BYTE* line = image.bits.data() + (rows.size() - 1 - row) * stride;  // bottom row first
        for (std::size_t x = 0; x < rows[row].size(); ++x) {
            const auto index = static_cast<BYTE>(std::stoi(rows[row].substr(x, 1), nullptr, 16));
            // Two pels share a byte, the left one in the high half. The OR relies on the buffer
            // having been zeroed; in a 9-pel row the last pel fills only the high half of byte 4.
            line[x / 2] |= static_cast<BYTE>(x % 2 == 0 ? index << 4 : index);
        }
    }
    return ImageFile(image);
}

// The icon's colour index at (x, y), y from the top; -1 where the screen shows through (the
// tile's rounded corners). A white tile with a grey edge holding a blue bell curve on a black
// axis, its upper tail beyond the critical value in red.
int IconPel(int size, int x, int y) {
    const int last = size - 1;
    const bool corner = (x == 0 || x == last) && (y == 0 || y == last);
    if (corner) {
        return -1;
    }
    if (x == 0 || y == 0 || x == last || y == last) {
        return 7;
    }
    // All measures scale with the size, so both icons show the same picture. At size 32 the margin
    // is 4, the axis is row 27, the centre 15.5, and the curve peaks near row 5.
    const double margin = size / 8.0;
    const double axis = last - margin;  // the baseline row
    const double centre = size / 2.0 - 0.5;
    const double sigma = size / 7.0;
    const double top = margin + 1;
    const double height = axis - top;
    const double dx = (x - centre) / sigma;
    // Rows grow downwards, so the bell's height is subtracted from the axis. At size 32, column 15
    // gives a curve row of about 5.13.
    const double curve = axis - height * std::exp(-dx * dx / 2);
    if (std::abs(y - axis) < 0.5 && x >= margin / 2 && x <= last - margin / 2) {
        return 0;  // the axis
    }
    // The outline is tested before the fill and so wins where both apply. The tolerance is
    // vertical: in column 15, rows 5 and 6 are both within 0.9 of 5.13 and turn black.
    if (y < axis && std::abs(y - curve) < 0.9) {
        return 0;  // the curve's outline
    }
    if (y < axis && y > curve) {
        // At size 32 the limit is 15.5 + 1.3 * 4.57, about 21.4, so the red starts at column 22.
        return x >= centre + 1.3 * sigma ? 9 : 12;  // the tail in red, the rest in blue
    }
    return 15;
}

// Returns the two images of a colour icon. The mask is twice as high as the icon because it stacks
// the XOR half and the AND half; the colour image has the icon's own size.
std::pair<ImageLayout, ImageLayout> Icon(int size) {
    ImageLayout mask;
    mask.type = kTypeColorIcon;
    mask.cx = size;
    mask.cy = 2 * size;
    mask.bitCount = 1;
    mask.xHotspot = size / 2;
    mask.yHotspot = size / 2;
    mask.palette = {0x000000, 0xFFFFFF};
    const std::size_t maskStride = (static_cast<std::size_t>(size) + 31) / 32 * 4;
    mask.bits.assign(maskStride * 2 * static_cast<std::size_t>(size), 0);
    ImageLayout color;
    color.type = kTypeColorIcon;
    color.cx = size;
    color.cy = size;
    color.bitCount = 4;
    color.palette = kPalette;
    const std::size_t stride = (static_cast<std::size_t>(size) * 4 + 31) / 32 * 4;
    color.bits.assign(stride * static_cast<std::size_t>(size), 0);
    for (int y = 0; y < size; ++y) {
        const auto row = static_cast<std::size_t>(size - 1 - y);  // bottom row first
        for (int x = 0; x < size; ++x) {
            const int pel = IconPel(size, x, y);
            if (pel < 0) {
                // AND 1 (upper half), XOR 0: the screen shows through.
                mask.bits[(row + static_cast<std::size_t>(size)) * maskStride +
                          static_cast<std::size_t>(x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
                // The colour pel stays 0, as the buffer was filled. Black under an AND bit of 1
                // leaves the screen unchanged, whereas another colour would alter it.
                continue;
            }
            // Here both mask bits stay 0, so the pel is opaque and the colour image alone decides
            // what is seen.
            color.bits[row * stride + static_cast<std::size_t>(x / 2)] |=
                static_cast<BYTE>(x % 2 == 0 ? pel << 4 : pel);
        }
    }
    return {mask, color};
}

}  // namespace

// Each entry pairs a display size with the icon drawn for it, so that a larger screen can get the
// 40-pel drawing instead of a stretched 32-pel one.
std::vector<BYTE> ProgramIconFile() {
    const auto [mask32, color32] = Icon(32);
    const auto [mask40, color40] = Icon(40);
    return ArrayFile({{640, 480, mask32, true, color32}, {1024, 768, mask40, true, color40}});
}

void RegisterPevroldResources() {
    using namespace pevrold::platform;
    RegisterDialogTemplate(0, kIdMainWindow, MainWindowTemplate());
    RegisterDialogTemplate(0, kIdAboutBox, AboutBoxTemplate());
    // Black triangles on light grey, the first pointing up and the second down. The numbers must
    // match the "#1000" and "#1001" texts in the main template.
    RegisterBitmapResource(
        0, 1000, BitmapFile({"888808888", "888000888", "880000088", "800000008", "000000000"}));
    RegisterBitmapResource(
        0, 1001, BitmapFile({"000000000", "800000008", "880000088", "888000888", "888808888"}));
    const std::vector<BYTE> icon = ProgramIconFile();
    // A frame with FS_ICON looks up its icon under its own identifier, so this number has to equal
    // the main window's.
    RegisterPointerResource(0, kIdMainWindow, icon);
    RegisterPointerResource(0, 1, icon);
}
