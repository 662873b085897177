/*
 * Works out where a multi-line field's text and bars go, scrolls it, turns points into text
 * positions and paints it. The functions share MleState and start from LayoutOf, which rebuilds
 * the areas and the table of lines only when the basis (text revision, size, style, font height,
 * bar widths) has changed. A scroll by command, by the cursor or after a resize ends in ScrollTo,
 * which clamps the view, asks for a repaint and tells the bars. An edit must therefore change the
 * revision before anything here is called, and bars must be made before they are placed.
 */
#include "platform/controls/mle_view.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/rect.h"
#include "platform/controls/control_procs.h"
#include "platform/controls/paint.h"
#include "platform/gpi/raster.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {
namespace {

// Only these style bits enter the layout basis, so a change of another bit does not break the
// lines anew.
constexpr ULONG kLayoutStyles = MLS_BORDER | MLS_WORDWRAP | MLS_VSCROLL | MLS_HSCROLL;

// The width of the first n characters of text in the window's font.
LONG Width(HWND hwnd, const std::string& text, std::size_t n) {
    return n == 0 ? 0 : TextExtent(hwnd, text.substr(0, n).c_str(), false).cx;
}

// A line is the half-open range from start to end; the newline or the blank it was broken at is
// not part of it.
std::string Content(const MleState& s, const MleLine& line) {
    return s.text.substr(line.start, line.end - line.start);
}

LONG CaretWidth(const MleLayout& layout) {
    // A twelfth of the line height, so the caret grows with the font: 1 pel for a line of 16, 2
    // for one of 24.
    return std::max<LONG>(1, layout.line / 12);
}

LONG TextWidth(const MleLayout& layout) {
    // The text area can come out with a negative width in a very small window; callers can rely on
    // at least 1.
    return std::max<LONG>(layout.text.xRight - layout.text.xLeft, 1);
}

std::size_t LastTop(const MleLayout& layout) {
    // Compared before subtracting, because the sizes are unsigned and three lines in a view of
    // five would wrap around. Twenty lines with five visible give 15.
    return layout.lines.size() > layout.visible ? layout.lines.size() - layout.visible : 0;
}

LONG LastLeft(const MleLayout& layout) {
    // With word wrap, widest stays 0, so the result is 0 and a wrapped field never scrolls
    // sideways.
    return std::max<LONG>(layout.widest - TextWidth(layout), 0);
}

MleLayoutBasis BasisOf(HWND hwnd, const MleState& s) {
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE) & kLayoutStyles;
    // Bar widths are 0 without the style, and are read from the system each time, so a change of
    // display scale shows up as a new basis. The line height is at least 1 because PlaceAreas
    // divides by it.
    return MleLayoutBasis{s.revision,
                          rect.xRight,
                          rect.yTop,
                          style,
                          std::max<LONG>(LineHeight(hwnd), 1),
                          (style & MLS_VSCROLL) ? WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL) : 0,
                          (style & MLS_HSCROLL) ? WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL) : 0};
}

// Inside the border: the vertical bar along the right, the horizontal one along the bottom
// (leaving the corner between them empty), and the text in the rest, within a small margin.
void PlaceAreas(const MleLayoutBasis& b, MleLayout& layout) {
    const LONG border = (b.style & MLS_BORDER) ? 2 : 0;
    // A window narrower than its border yields an empty inner area here instead of an inverted
    // one.
    const RECTL inner{border, border, std::max(border, b.cx - border),
                      std::max(border, b.cy - border)};
    const LONG cxBar = std::min(b.cxBar, inner.xRight - inner.xLeft);
    const LONG cyBar = std::min(b.cyBar, inner.yTop - inner.yBottom);
    layout.vertical =
        cxBar > 0 ? RECTL{inner.xRight - cxBar, inner.yBottom + cyBar, inner.xRight, inner.yTop}
                  : RECTL{};
    layout.horizontal =
        cyBar > 0 ? RECTL{inner.xLeft, inner.yBottom, inner.xRight - cxBar, inner.yBottom + cyBar}
                  : RECTL{};
    // For 200 by 100, no border and both bars of 16, the vertical bar is 184 to 200 across and 16
    // to 100 up, and the text gets 2 to 182 across and 17 to 99 up.
    layout.text =
        RECTL{inner.xLeft + 2, inner.yBottom + cyBar + 1, inner.xRight - cxBar - 2, inner.yTop - 1};
    layout.line = b.line;
    // Only whole lines count, so 82 pels at 16 a line show five. At least one is kept, however low
    // the field, so that paging still moves.
    layout.visible = static_cast<std::size_t>(
        std::max<LONG>((layout.text.yTop - layout.text.yBottom) / layout.line, 1));
}

// One paragraph, text[from, to), broken into lines of at most width pels: at the last blank
// that keeps a line inside, or inside a word too long for a line, after one character at least.
void BreakParagraph(HWND hwnd, const std::string& text, std::size_t from, std::size_t to,
                    LONG width, std::vector<MleLine>& out) {
    // Measured once for the paragraph: the width of any stretch is the difference of two entries,
    // with no need to measure each candidate line.
    const std::vector<LONG> widths = PrefixWidths(hwnd, text.substr(from, to - from));
    const std::size_t n = to - from;
    std::size_t start = 0;
    while (start < n && widths[n] - widths[start] > width) {
        std::size_t cut = start;
        // Starts one past the line's start, so a leading blank is no place to break and each round
        // makes progress. The last blank that fits wins: at one pel a character and a width of 5,
        // "ab cd ef" breaks at 5 and not at 2.
        for (std::size_t i = start + 1; i < n && widths[i] - widths[start] <= width; ++i) {
            if (text[from + i] == ' ') {
                cut = i;
            }
        }
        const bool atBlank = cut != start;
        if (!atBlank) {
            // One character is taken even if it is wider than the field; otherwise the outer loop
            // would never end.
            cut = start + 1;
            while (cut < n && widths[cut + 1] - widths[start] <= width) {
                ++cut;
            }
        }
        out.push_back({from + start, from + cut});
        // The blank is skipped and shows on neither line, while a break inside a word loses
        // nothing.
        start = atBlank ? cut + 1 : cut;
    }
    // An empty paragraph still gives a line. So does one whose final blank was the break: an empty
    // line at its end, where the cursor can stand.
    out.push_back({from + std::min(start, n), to});
}

void BreakLines(HWND hwnd, const MleState& s, bool wrap, MleLayout& layout) {
    layout.lines.clear();
    layout.widest = 0;
    std::size_t start = 0;
    // Runs at least once, so the table never is empty and callers may take its last line. A text
    // ending in a newline gets an empty last line: "ab\n" gives 0 to 2 and 3 to 3.
    while (true) {
        const std::size_t end = std::min(s.text.find('\n', start), s.text.size());
        if (wrap) {
            BreakParagraph(hwnd, s.text, start, end, TextWidth(layout), layout.lines);
        } else {
            layout.lines.push_back({start, end});
            // Includes the caret, so that at the far right there is still room to show it after
            // the last character.
            layout.widest = std::max(
                layout.widest,
                Width(hwnd, s.text.substr(start, end - start), end - start) + CaretWidth(layout));
        }
        if (end >= s.text.size()) {
            break;
        }
        start = end + 1;
    }
}

void TellScrollBar(HWND bar, LONG position, LONG last, LONG shown, LONG total) {
    if (bar == 0) {
        return;
    }
    // The scroll bar messages carry 16-bit signed values; larger ones are held at 0x7FFF instead
    // of wrapping to negative.
    auto clamp = [](LONG value) { return static_cast<USHORT>(std::clamp<LONG>(value, 0, 0x7FFF)); };
    WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(clamp(position)), MPFROM2SHORT(0, clamp(last)));
    WinSendMsg(bar, SBM_SETTHUMBSIZE, MPFROM2SHORT(clamp(shown), clamp(total)), nullptr);
}

void TellScrollBars(const MleState& s, const MleLayout& layout) {
    TellScrollBar(s.vertical, static_cast<LONG>(s.firstLine), static_cast<LONG>(LastTop(layout)),
                  static_cast<LONG>(layout.visible), static_cast<LONG>(layout.lines.size()));
    TellScrollBar(s.horizontal, s.left, LastLeft(layout), TextWidth(layout),
                  std::max(layout.widest, TextWidth(layout)));
}

void Place(HWND bar, const RECTL& r) {
    if (bar != 0) {
        WinSetWindowPos(bar, 0, r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom,
                        SWP_MOVE | SWP_SIZE | SWP_NOADJUST);
    }
}

struct Ink {
    ULONG back;
    ULONG text;
    bool selection;  // the selection and the caret show while the field has the focus
    bool caret;
};

// The field's colours are indexes (or system colours) of the default colour table.
Ink InkOf(HWND hwnd, HPS hps, const MleState& s) {
    // A failed lookup returns a negative value, which is painted as 0, black.
    auto rgb = [&](LONG color) {
        const LONG value = GpiQueryRGBColor(hps, 0, color);
        return static_cast<ULONG>(value < 0 ? 0 : value);
    };
    const bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
    const bool enabled = WinIsWindowEnabled(hwnd) != FALSE;
    // The default table has to be in force while the indexes are looked up. The switch to
    // LCOLF_RGB comes after, because the painting passes the resulting RGB values as colours.
    GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_CONSECRGB, 0, 0, nullptr);
    const Ink ink{rgb(s.backColor), enabled ? rgb(s.textColor) : SysColor(SYSCLR_MENUDISABLEDTEXT),
                  focused, focused && enabled};
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    return ink;
}

void PaintLine(HWND hwnd, HPS hps, const MleState& s, const MleLayout& layout, std::size_t i,
               const Ink& ink) {
    const MleLine& line = layout.lines[i];
    // Needs i to be no smaller than firstLine, since the difference is unsigned; the loop in
    // PaintMle starts there.
    const LONG top = layout.text.yTop - static_cast<LONG>(i - s.firstLine) * layout.line;
    const LONG x0 = layout.text.xLeft - s.left;
    const std::string content = Content(s, line);
    const std::size_t from = ink.selection ? std::min(s.anchor, s.cursor) : 0;
    const std::size_t to = ink.selection ? std::max(s.anchor, s.cursor) : 0;
    // Clips the selection to this line. A selection of 10 to 30 on a line from 16 to 23 gives 0 to
    // 7; one wholly outside gives a equal to b, and nothing is highlighted.
    const std::size_t a = std::clamp(from, line.start, line.end) - line.start;
    const std::size_t b = std::clamp(to, line.start, line.end) - line.start;
    const LONG xa = x0 + Width(hwnd, content, a);
    const LONG xb = x0 + Width(hwnd, content, b);
    if (a < b) {
        Fill(hps, Intersection(RECTL{xa, top - layout.line, xb, top}, layout.text),
             SysColor(SYSCLR_HILITEBACKGROUND));
    }
    auto piece = [&](std::size_t start, std::size_t end, LONG x, ULONG color) {
        if (start < end) {
            RECTL where{x, top - layout.line, layout.text.xRight, top};
            WinDrawText(hps, static_cast<LONG>(end - start), content.data() + start, &where,
                        static_cast<LONG>(color), 0, DT_LEFT | DT_TOP);
        }
    };
    piece(0, a, x0, ink.text);
    piece(a, b, xa, SysColor(SYSCLR_HILITEFOREGROUND));
    piece(b, content.size(), xb, ink.text);
    // LineOf picks a single line for the cursor, so the caret is not drawn twice where lines meet.
    if (ink.caret && LineOf(layout, s.cursor) == i) {
        const LONG x = x0 + Width(hwnd, content, std::min(s.cursor - line.start, content.size()));
        Fill(hps, RECTL{x, top - layout.line, x + CaretWidth(layout), top}, ink.text);
    }
}

// Lines scrolled sideways, or longer than the field, reach over its margins: the margins, the
// corner between the bars and the border are drawn over them. The bars paint themselves after.
void PaintFrame(HPS hps, const RECTL& rect, const MleLayout& layout, ULONG style, ULONG back) {
    Fill(hps, RECTL{0, 0, layout.text.xLeft, rect.yTop}, back);
    Fill(hps, RECTL{layout.text.xRight, 0, rect.xRight, rect.yTop}, back);
    if (!IsEmpty(layout.vertical) && !IsEmpty(layout.horizontal)) {
        Fill(hps,
             RECTL{layout.vertical.xLeft, layout.horizontal.yBottom, layout.vertical.xRight,
                   layout.horizontal.yTop},
             SysColor(SYSCLR_DIALOGBACKGROUND));
    }
    if (style & MLS_BORDER) {
        Bevel(hps, rect, false);
        Outline(hps, Inset(rect, 1), SysColor(SYSCLR_WINDOWFRAME));
    }
}

}  // namespace

// The returned reference is to the copy kept in s, which a later call rebuilds in place when the
// basis has changed.
const MleLayout& LayoutOf(HWND hwnd, MleState& s) {
    const MleLayoutBasis basis = BasisOf(hwnd, s);
    if (basis != s.basis) {
        // Areas come first: the line breaks need the text width, and the caret's share of widest
        // needs the line height.
        PlaceAreas(basis, s.layout);
        BreakLines(hwnd, s, (basis.style & MLS_WORDWRAP) != 0, s.layout);
        s.basis = basis;
    }
    return s.layout;
}

std::size_t LineOf(const MleLayout& layout, std::size_t at) {
    const auto after =
        std::upper_bound(layout.lines.begin(), layout.lines.end(), at,
                         [](std::size_t point, const MleLine& line) { return point < line.start; });
    return after == layout.lines.begin()
               ? 0
               : static_cast<std::size_t>(after - layout.lines.begin()) - 1;
}

// Measured from the start of the line, without the sideways scroll. A position outside the line
// counts as its nearer end.
LONG XOnLine(HWND hwnd, const MleState& s, const MleLine& line, std::size_t at) {
    const std::string content = Content(s, line);
    return Width(hwnd, content, std::clamp(at, line.start, line.end) - line.start);
}

// The pen positions grow with each character: the first at or right of x is found by halving,
// and the one before it may be nearer (the earlier wins a tie).
std::size_t NearestOnLine(HWND hwnd, const MleState& s, const MleLine& line, LONG x) {
    const std::string content = Content(s, line);
    std::size_t low = 0;
    std::size_t high = content.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (Width(hwnd, content, middle) < x) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // With pens at 0, 10, 20 and 30 and x = 14, the search stops at 20, but 10 is only 4 away
    // against 6, so position 1 is taken.
    if (low > 0 && x - Width(hwnd, content, low - 1) <= Width(hwnd, content, low) - x) {
        --low;
    }
    return line.start + low;
}

std::size_t PositionAt(HWND hwnd, MleState& s, POINTL point) {
    const MleLayout& layout = LayoutOf(hwnd, s);
    const LONG below = layout.text.yTop - 1 - point.y;
    // Points above the text are set to row -1 explicitly, since division would round a small
    // negative distance to row 0. Points far below count as the row just past the view, so a drag
    // there reaches one new line at a time.
    const LONG row =
        below < 0 ? -1 : std::min<LONG>(below / layout.line, static_cast<LONG>(layout.visible));
    const LONG line = std::clamp<LONG>(static_cast<LONG>(s.firstLine) + row, 0,
                                       static_cast<LONG>(layout.lines.size()) - 1);
    return NearestOnLine(hwnd, s, layout.lines[static_cast<std::size_t>(line)],
                         point.x - layout.text.xLeft + s.left);
}

void MakeScrollBars(HWND hwnd, MleState& s, ULONG style) {
    // Made without a size; PlaceScrollBars gives them one. The field is both parent and owner, and
    // a handle for a bar not asked for is left as it was.
    auto make = [hwnd](ULONG barStyle, USHORT id) {
        return WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | barStyle, 0, 0, 0, 0, hwnd,
                               HWND_TOP, id, nullptr, nullptr);
    };
    if (style & MLS_VSCROLL) {
        s.vertical = make(SBS_VERT, FID_VERTSCROLL);
    }
    if (style & MLS_HSCROLL) {
        s.horizontal = make(SBS_HORZ, FID_HORZSCROLL);
    }
}

void PlaceScrollBars(HWND hwnd, MleState& s) {
    const MleLayout& layout = LayoutOf(hwnd, s);
    Place(s.vertical, layout.vertical);
    Place(s.horizontal, layout.horizontal);
    // A larger field can show more lines, which lowers the last allowed top line, so the view is
    // clamped again after each placing.
    KeepInView(hwnd, s);
}

void ScrollTo(HWND hwnd, MleState& s, LONG top, LONG left) {
    const MleLayout& layout = LayoutOf(hwnd, s);
    const auto line =
        static_cast<std::size_t>(std::clamp<LONG>(top, 0, static_cast<LONG>(LastTop(layout))));
    left = std::clamp<LONG>(left, 0, LastLeft(layout));
    if (line != s.firstLine || left != s.left) {
        s.firstLine = line;
        s.left = left;
        WinInvalidateRect(hwnd, nullptr, FALSE);
    }
    // Told even when the view has not moved, because the number of lines or the size of the page
    // may have changed.
    TellScrollBars(s, layout);
}

void KeepInView(HWND hwnd, MleState& s) {
    ScrollTo(hwnd, s, static_cast<LONG>(s.firstLine), s.left);
}

// A line of the vertical bar is a line of text, of the horizontal one a character's width; a
// page is what the view shows.
void ScrollByCommand(HWND hwnd, MleState& s, bool vertical, USHORT command, SHORT position) {
    const MleLayout& layout = LayoutOf(hwnd, s);
    const LONG line = vertical ? 1 : std::max<LONG>(TextExtent(hwnd, "x", false).cx, 1);
    const LONG page = vertical ? static_cast<LONG>(layout.visible) : TextWidth(layout);
    LONG at = vertical ? static_cast<LONG>(s.firstLine) : s.left;
    switch (command) {
        case SB_LINEUP:
            at -= line;
            break;
        case SB_LINEDOWN:
            at += line;
            break;
        case SB_PAGEUP:
            at -= page;
            break;
        case SB_PAGEDOWN:
            at += page;
            break;
        case SB_SLIDERTRACK:
        case SB_SLIDERPOSITION:
            // The bar sends an absolute position here, not a step. Like the steps above it may lie
            // out of range, which ScrollTo corrects.
            at = position;
            break;
        default:
            return;
    }
    if (vertical) {
        ScrollTo(hwnd, s, at, s.left);
    } else {
        ScrollTo(hwnd, s, static_cast<LONG>(s.firstLine), at);
    }
}

void ShowCursor(HWND hwnd, MleState& s) {
    const MleLayout& layout = LayoutOf(hwnd, s);
    const std::size_t line = LineOf(layout, s.cursor);
    std::size_t top = s.firstLine;
    if (line < top) {
        top = line;
    } else if (line >= top + layout.visible) {
        top = line - layout.visible + 1;
    }
    const LONG x = XOnLine(hwnd, s, layout.lines[line], s.cursor);
    // Keeps the caret's own width free at the right edge, so that a caret at the end of a long
    // line is not cut off.
    const LONG room = TextWidth(layout) - CaretWidth(layout);
    LONG left = s.left;
    if (x < left) {
        left = x;
    } else if (x > left + room) {
        left = x - room;
    }
    ScrollTo(hwnd, s, static_cast<LONG>(top), left);
}

std::size_t FirstCharInView(HWND hwnd, MleState& s) {
    const MleLayout& layout = LayoutOf(hwnd, s);
    // firstLine may still point past the end just after text was deleted, before the view is
    // clamped, so the last line stands in for it.
    return NearestOnLine(hwnd, s, layout.lines[std::min(s.firstLine, layout.lines.size() - 1)],
                         s.left);
}

void PaintMle(HWND hwnd, MleState& s) {
    PaintScope paint(hwnd);
    const HPS hps = paint.hps();
    const Ink ink = InkOf(hwnd, hps, s);
    const MleLayout& layout = LayoutOf(hwnd, s);
    Fill(hps, paint.rect(), ink.back);
    // Stops at the end of the text or of the view, whichever comes first; a firstLine past the
    // text draws no lines.
    const std::size_t end = std::min(layout.lines.size(), s.firstLine + layout.visible);
    for (std::size_t i = s.firstLine; i < end; ++i) {
        PaintLine(hwnd, hps, s, layout, i, ink);
    }
    // Comes after the lines, because it paints over what they leave in the margins.
    PaintFrame(hps, paint.rect(), layout, WinQueryWindowULong(hwnd, QWL_STYLE), ink.back);
}

}  // namespace pevrold::platform::controls
