// Painting helpers of the standard controls.
#include "platform/controls/paint.h"

#include <algorithm>
#include <cstring>

#include "platform/gpi/drawing.h"
#include "platform/gpi/gpi.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {

// Draws and measures for the standard controls, with colours given as 0xRRGGBB values. PaintScope
// opens the paint and switches its space to RGB, which the drawing helpers count on, and its
// destructor ends the paint. Outline, Bevel, the arrowheads and the scroll bar are built from
// Fill. Scroll bar painting and hit testing both work from ScrollGeometryOf, so a click finds the
// part that was drawn there. The measuring functions borrow a presentation space for the call and
// release it before returning.
PaintScope::PaintScope(HWND hwnd) : hps_(WinBeginPaint(hwnd, 0, nullptr)) {
    WinQueryWindowRect(hwnd, &rect_);
    // Without RGB mode the space would take the colour values as indexes into its colour table.
    GpiCreateLogColorTable(hps_, 0, LCOLF_RGB, 0, 0, nullptr);
}

PaintScope::~PaintScope() {
    WinEndPaint(hps_);
}

ULONG SysColor(LONG sysColor) {
    // The mask drops the high byte and leaves 0xRRGGBB.
    return static_cast<ULONG>(WinQuerySysColor(HWND_DESKTOP, sysColor, 0)) & 0xFFFFFF;
}

ULONG PresColor(HWND hwnd, ULONG id, ULONG indexId, LONG sysColor) {
    ULONG found = 0;
    ULONG value = 0;
    // Any length other than a full ULONG counts as not found and leads to the system colour.
    // QPF_ID2COLORINDEX has an index parameter returned as RGB.
    if (WinQueryPresParam(hwnd, id, indexId, &found, sizeof value, &value, QPF_ID2COLORINDEX) ==
        sizeof value) {
        return value & 0xFFFFFF;
    }
    return SysColor(sysColor);
}

void Fill(HPS hps, const RECTL& r, ULONG rgb) {
    RECTL copy = r;
    WinFillRect(hps, &copy, static_cast<LONG>(rgb));
}

void Outline(HPS hps, const RECTL& r, ULONG rgb) {
    // Rectangles leave out their top row and right column, so for yBottom 0 and yTop 10 the edges
    // are rows 0 and 9.
    Fill(hps, RECTL{r.xLeft, r.yBottom, r.xRight, r.yBottom + 1}, rgb);
    Fill(hps, RECTL{r.xLeft, r.yTop - 1, r.xRight, r.yTop}, rgb);
    Fill(hps, RECTL{r.xLeft, r.yBottom, r.xLeft + 1, r.yTop}, rgb);
    Fill(hps, RECTL{r.xRight - 1, r.yBottom, r.xRight, r.yTop}, rgb);
}

void Bevel(HPS hps, const RECTL& r, bool raised, LONG width) {
    const ULONG light = SysColor(SYSCLR_BUTTONLIGHT);
    const ULONG dark = SysColor(SYSCLR_BUTTONDARK);
    const ULONG topLeft = raised ? light : dark;
    const ULONG bottomRight = raised ? dark : light;
    // Each pass draws a ring one pel further in. The top right and bottom left corners go to the
    // top-left colour, since the other two edges stop short of them.
    for (LONG i = 0; i < width; ++i) {
        const RECTL b = Inset(r, i);
        Fill(hps, RECTL{b.xLeft, b.yTop - 1, b.xRight, b.yTop}, topLeft);
        Fill(hps, RECTL{b.xLeft, b.yBottom, b.xLeft + 1, b.yTop}, topLeft);
        Fill(hps, RECTL{b.xLeft + 1, b.yBottom, b.xRight, b.yBottom + 1}, bottomRight);
        Fill(hps, RECTL{b.xRight - 1, b.yBottom, b.xRight, b.yTop - 1}, bottomRight);
    }
}

void FocusFrame(HPS hps, const RECTL& r, ULONG rgb) {
    GpiSetColor(hps, static_cast<LONG>(rgb));
    // Steps of two give the dots, counted from the left for the rows and from the bottom for the
    // columns.
    for (LONG x = r.xLeft; x < r.xRight; x += 2) {
        POINTL bottom{x, r.yBottom};
        POINTL top{x, r.yTop - 1};
        GpiSetPel(hps, &bottom);
        GpiSetPel(hps, &top);
    }
    for (LONG y = r.yBottom; y < r.yTop; y += 2) {
        POINTL left{r.xLeft, y};
        POINTL right{r.xRight - 1, y};
        GpiSetPel(hps, &left);
        GpiSetPel(hps, &right);
    }
}

RECTL Inset(const RECTL& r, LONG by) {
    return RECTL{r.xLeft + by, r.yBottom + by, r.xRight - by, r.yTop - by};
}

// A vertical bar 16 wide and 100 high with range 0 to 10 and position 5 has arrows of 16, a track
// of 68 and a thumb of 16. The offset is 52 * 5 / 10 = 26, so the thumb runs from 42 to 58.
ScrollGeometry ScrollGeometryOf(const RECTL& rect, bool vertical, LONG position, LONG first,
                                LONG last) {
    const LONG length = vertical ? rect.yTop - rect.yBottom : rect.xRight - rect.xLeft;
    const LONG thickness = vertical ? rect.xRight - rect.xLeft : rect.yTop - rect.yBottom;
    // On a short bar the arrows share the length: 20 long and 16 thick gives two arrows of 10,
    // with no track or thumb.
    const LONG arrow = std::max<LONG>(std::min(thickness, length / 2), 0);
    const LONG track = std::max<LONG>(length - 2 * arrow, 0);
    const LONG thumb = std::min(track, std::max<LONG>(thickness, 8));
    LONG offset = 0;
    // An empty or reversed range leaves the thumb at the start of the track and avoids dividing by
    // zero.
    if (last > first) {
        const LONG clamped = std::clamp(position, first, last);
        offset = static_cast<LONG>(static_cast<long long>(track - thumb) * (clamped - first) /
                                   (last - first));
    }
    return ScrollGeometry{arrow, arrow + offset, arrow + offset + thumb, length};
}

// The arrows are tested first, and each end is exclusive. With arrows of 16, a thumb from 42 to 58
// and a length of 100, 41 is PageBack, 42 Thumb, 58 PageForward and 84 LineForward.
ScrollPart ScrollPartAt(const ScrollGeometry& g, LONG along) {
    if (along < g.arrow) {
        return ScrollPart::LineBack;
    }
    if (along >= g.length - g.arrow) {
        return ScrollPart::LineForward;
    }
    if (along < g.thumbStart) {
        return ScrollPart::PageBack;
    }
    if (along >= g.thumbEnd) {
        return ScrollPart::PageForward;
    }
    return ScrollPart::Thumb;
}

namespace {

// A solid triangle pointing back (left or up) or forward (right or down) inside r.
void Arrowhead(HPS hps, const RECTL& r, bool vertical, bool forward, ULONG rgb) {
    const LONG w = r.xRight - r.xLeft;
    const LONG h = r.yTop - r.yBottom;
    // A quarter of the shorter side, but at least 2: a button of 16 by 16 gets 4 rows, the last 7
    // pels wide.
    const LONG size = std::max<LONG>(std::min(w, h) / 4, 2);
    const LONG cx = r.xLeft + w / 2;
    const LONG cy = r.yBottom + h / 2;
    for (LONG i = 0; i < size; ++i) {
        // Row i of the triangle, from its point outwards.
        if (vertical) {
            // y grows upwards, so the forward arrow starts at its lowest row and widens going up.
            const LONG y = forward ? cy - size / 2 + i : cy + size / 2 - i;
            Fill(hps, RECTL{cx - i, y, cx + i + 1, y + 1}, rgb);
        } else {
            const LONG x = forward ? cx + size / 2 - i : cx - size / 2 + i;
            Fill(hps, RECTL{x, cy - i, x + 1, cy + i + 1}, rgb);
        }
    }
}

}  // namespace

void PaintScrollBar(HPS hps, const RECTL& rect, bool vertical, LONG position, LONG first, LONG last,
                    bool enabled) {
    const ScrollGeometry g = ScrollGeometryOf(rect, vertical, position, first, last);
    // A span along the axis as a rectangle of the bar.
    auto span = [&](LONG from, LONG to) {
        // Distances run down from the top while y grows upwards, so the ends swap: 0 to 16 in a
        // bar with yTop 100 is y 84 to 100.
        return vertical ? RECTL{rect.xLeft, rect.yTop - to, rect.xRight, rect.yTop - from}
                        : RECTL{rect.xLeft + from, rect.yBottom, rect.xLeft + to, rect.yTop};
    };
    Fill(hps, rect, SysColor(SYSCLR_SCROLLBAR));
    // With nothing to scroll the bar looks the same as a disabled one: dark arrows and no thumb.
    const ULONG ink =
        enabled && last > first ? SysColor(SYSCLR_WINDOWTEXT) : SysColor(SYSCLR_BUTTONDARK);
    for (bool forward : {false, true}) {
        const RECTL button = forward ? span(g.length - g.arrow, g.length) : span(0, g.arrow);
        Fill(hps, button, SysColor(SYSCLR_BUTTONMIDDLE));
        Bevel(hps, button, true);
        Arrowhead(hps, button, vertical, forward, ink);
    }
    if (enabled && last > first) {
        const RECTL thumb = span(g.thumbStart, g.thumbEnd);
        Fill(hps, thumb, SysColor(SYSCLR_BUTTONMIDDLE));
        Bevel(hps, thumb, true);
    }
}

void Text(HPS hps, const char* text, RECTL r, ULONG rgb, ULONG flags, bool disabled) {
    if (text == nullptr || *text == '\0') {
        return;
    }
    const ULONG color = disabled ? SysColor(SYSCLR_MENUDISABLEDTEXT) : rgb;
    // DT_ERASERECT is taken out so that the text goes over the background the caller has already
    // painted.
    WinDrawText(hps, -1, text, &r, static_cast<LONG>(color), 0, flags & ~DT_ERASERECT);
}

std::vector<LONG> PrefixWidths(HWND hwnd, const std::string& text) {
    std::vector<LONG> widths(text.size() + 1, 0);
    const HPS hps = WinGetPS(hwnd);
    // Each prefix is measured from the start of the text, one query per character; widths[0] stays
    // 0.
    for (std::size_t i = 1; i <= text.size(); ++i) {
        POINTL box[TXTBOX_COUNT] = {};
        GpiQueryTextBox(hps, static_cast<LONG>(i), text.data(), TXTBOX_COUNT, box);
        widths[i] = box[TXTBOX_CONCAT].x;
    }
    WinReleasePS(hps);
    return widths;
}

LONG LineHeight(HWND hwnd) {
    const HPS hps = WinGetPS(hwnd);
    POINTL box[TXTBOX_COUNT] = {};
    GpiQueryTextBox(hps, 1, "X", TXTBOX_COUNT, box);
    WinReleasePS(hps);
    return box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y;
}

SIZEL TextExtent(HWND hwnd, const char* text, bool mnemonic) {
    const HPS hps = WinGetPS(hwnd);
    // The rectangle starts large enough not to limit the text, and DT_QUERYEXTENT shrinks it to
    // the text's extent without drawing.
    RECTL r{0, 0, 0x7FFF, 0x7FFF};
    WinDrawText(hps, -1, text, &r, 0, 0, DT_QUERYEXTENT | (mnemonic ? DT_MNEMONIC : 0));
    WinReleasePS(hps);
    return SIZEL{r.xRight - r.xLeft, r.yTop - r.yBottom};
}

}  // namespace pevrold::platform::controls
