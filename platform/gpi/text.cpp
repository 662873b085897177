// Text: drawing on the baseline, text boxes, WinDrawText's one-line layout and logical fonts.
#include "platform/gpi/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpi/drawing.h"
#include "platform/gpi/space_view.h"

namespace pevrold::platform::gpi {

const Font* FontForName(const std::string& name) {
    // The same resolution turns a baseline extent into points in GpiCreateLogFont, so the size
    // asked for there comes back here in pels.
    const int dpi = static_cast<int>(FontResolution());
    if (name.empty()) {
        return DefaultFont(dpi);
    }
    return OpenFont(ParseFontRequest(name), dpi);
}

LONG DrawTextAt(Canvas& canvas, const Font& font, LONG x, LONG y, std::string_view cp850,
                ULONG rgb) {
    ForEachGlyph(font, cp850, [&](const GlyphImage& glyph) {
        // Row 0 of the coverage lies on the pel row top - 1 above the baseline's row.
        canvas.Blend(x + glyph.penX + glyph.left, y + glyph.top - 1, glyph.width, glyph.height,
                     glyph.pitch, glyph.coverage, rgb);
    });
    // The lines span the measured width of the text. Rows count upwards from the baseline: with y
    // 20, underscoreTop -1 and underscoreSize 2, the rectangle runs from 17 to 19.
    const LONG width = TextWidth(font, cp850);
    const FontLinesPels lines = LinesOf(font);
    if (Underscore(font)) {
        canvas.FillRect(RECTL{x, y + lines.underscoreTop - lines.underscoreSize, x + width,
                              y + lines.underscoreTop},
                        rgb);
    }
    if (Strikeout(font)) {
        canvas.FillRect(RECTL{x, y + lines.strikeoutTop - lines.strikeoutSize, x + width,
                              y + lines.strikeoutTop},
                        rgb);
    }
    return width;
}

}  // namespace pevrold::platform::gpi

using namespace pevrold::platform;
using namespace pevrold::platform::gpi;

namespace {

// The result points into the caller's buffer and copies nothing. A negative count means a
// zero-terminated string; WinDrawText relies on that, while the Gpi calls refuse negative counts
// beforehand.
std::string_view TextOf(LONG count, PCCH text) {
    if (text == nullptr || count == 0) {
        return {};
    }
    if (count < 0) {
        return std::string_view(text);
    }
    return std::string_view(text, static_cast<std::size_t>(count));
}

// A text without its mnemonic marks: each "~" is dropped and the character after the first one
// is remembered (npos when there is none).
std::string StripMnemonic(std::string_view text, std::size_t& mnemonic) {
    std::string shown;
    mnemonic = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The position is counted in the shown text, not the source: "E~xit" becomes "Exit" with
        // mnemonic 1. A "~" at the very end has no character to mark and is kept.
        if (text[i] == '~' && i + 1 < text.size()) {
            if (mnemonic == std::string::npos) {
                mnemonic = shown.size();
            }
            continue;
        }
        shown.push_back(text[i]);
    }
    return shown;
}

// How much of the text fits in width at word boundaries; at least the first word when none does.
std::size_t FitWords(const Font& font, std::string_view text, LONG width) {
    if (TextWidth(font, text) <= width) {
        return text.size();
    }
    // Tries the prefix before each blank and keeps the last one that fits. At 10 pels a character
    // and a width of 60, "one two three" fits "one" (30) but not "one two" (70), so fit is 3; the
    // blank skipped below makes it 4, and the next line starts at "two".
    std::size_t fit = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            if (TextWidth(font, text.substr(0, i)) > width) {
                break;
            }
            fit = i;
        }
    }
    if (fit == 0) {
        const std::size_t space = text.find(' ');
        fit = space == std::string_view::npos ? text.size() : space;
    }
    // The blanks after the words drawn are taken as well.
    while (fit < text.size() && text[fit] == ' ') {
        ++fit;
    }
    return fit;
}

// Averages two colours channel by channel, rounding down: black and 0xCCCCCC give 0x666666. Each
// sum is halved before it is shifted, so it cannot spill into the neighbouring channel.
ULONG Mix(ULONG a, ULONG b) {
    ULONG out = 0;
    for (int shift : {0, 8, 16}) {
        out |= (((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2 << shift;
    }
    return out;
}

}  // namespace

LONG GpiCharStringAt(HPS hps, PPOINTL pptlPoint, LONG lCount, PCCH pchString) {
    SpaceView view;
    if (pptlPoint == nullptr || lCount < 0 || (lCount > 0 && pchString == nullptr) ||
        !TakeView(hps, view)) {
        return GPI_ERROR;
    }
    const Font* font = FontForName(view.fontName);
    if (font == nullptr) {
        return GPI_ERROR;
    }
    // A colour the space does not have resolves to -1 and is drawn as black. This must stay
    // outside the DrawOn callback, which runs under the graphics lock.
    const auto rgb = static_cast<ULONG>(std::max(ResolveColor(view, view.color), 0));
    const std::string_view text = TextOf(lCount, pchString);
    const POINTL at = *pptlPoint;
    // The result is not looked at: with nothing to draw on, the position still moves and the call
    // returns GPI_OK.
    DrawOn(hps,
           [&](Canvas& canvas, Objects&) { DrawTextAt(canvas, *font, at.x, at.y, text, rgb); });
    // The position ends up behind the text on the same baseline, so text 35 pels wide drawn at
    // (10, 20) leaves it at (45, 20).
    SetCurrentPosition(hps, POINTL{at.x + TextWidth(*font, text), at.y});
    return GPI_OK;
}

BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCCH pchString, LONG lCount2, PPOINTL aptlPoints) {
    SpaceView view;
    if (aptlPoints == nullptr || lCount1 < 0 || lCount2 < 0 ||
        (lCount1 > 0 && pchString == nullptr) || !TakeView(hps, view)) {
        return FALSE;
    }
    const Font* font = FontForName(view.fontName);
    if (font == nullptr) {
        return FALSE;
    }
    const FontMetricsPels metrics = MetricsOf(*font);
    const LONG width = TextWidth(*font, TextOf(lCount1, pchString));
    // The points are relative to the start of the baseline. With ascent 12, descent 3 and width 40
    // they are (0, 12), (0, -3), (40, 12), (40, -3) and, for where the next text would start, (40,
    // 0).
    const POINTL box[TXTBOX_COUNT] = {{0, metrics.ascent},
                                      {0, -metrics.descent},
                                      {width, metrics.ascent},
                                      {width, -metrics.descent},
                                      {width, 0}};
    // A smaller count gets just the first points; array elements beyond TXTBOX_COUNT are left
    // untouched.
    std::copy(box, box + std::min<LONG>(lCount2, TXTBOX_COUNT), aptlPoints);
    return TRUE;
}

LONG WinDrawText(HPS hps, LONG cchText, PCCH lpchText, PRECTL prcl, LONG clrFore, LONG clrBack,
                 ULONG flCmd) {
    SpaceView view;
    if (prcl == nullptr || (cchText != 0 && lpchText == nullptr) || !TakeView(hps, view)) {
        return 0;
    }
    const Font* font = FontForName(view.fontName);
    if (font == nullptr) {
        return 0;
    }
    std::string_view text = TextOf(cchText, lpchText);
    text = text.substr(0, std::min(text.find('\r'), text.find('\n')));  // one line
    const RECTL rect = *prcl;
    // Counts characters of the source, including "~" marks and the blanks FitWords skipped, so a
    // caller can go on from there. The line end cut off above is not counted.
    std::size_t taken = text.size();
    if (flCmd & DT_WORDBREAK) {
        taken = FitWords(*font, text, rect.xRight - rect.xLeft);
    }
    std::size_t mnemonic = std::string::npos;
    const std::string shown = (flCmd & DT_MNEMONIC) ? StripMnemonic(text.substr(0, taken), mnemonic)
                                                    : std::string(text.substr(0, taken));
    const FontMetricsPels metrics = MetricsOf(*font);
    const LONG width = TextWidth(*font, shown);
    const LONG height =
        metrics.height + ((flCmd & DT_EXTERNALLEADING) ? metrics.externalLeading : 0);
    LONG x = rect.xLeft;
    if (flCmd & DT_CENTER) {
        // In a rectangle from 0 to 100, text 40 wide starts at 30. Wider text sticks out on both
        // sides.
        x = rect.xLeft + (rect.xRight - rect.xLeft - width) / 2;
    } else if (flCmd & DT_RIGHT) {
        x = rect.xRight - width;
    }
    LONG baseline = rect.yTop - metrics.ascent;
    if (flCmd & DT_VCENTER) {
        // Centres the line height, then goes up from its bottom by the descent. For a rectangle
        // from 0 to 30, height 16 and descent 4, that is 7 + 4 = 11. DT_VCENTER wins when
        // DT_BOTTOM is set too.
        baseline = rect.yBottom + (rect.yTop - rect.yBottom - height) / 2 + metrics.descent;
    } else if (flCmd & DT_BOTTOM) {
        baseline = rect.yBottom + metrics.descent;
    }
    // A query replaces the caller's rectangle with the text's extent and returns before colours
    // are resolved or anything is drawn. In the other cases the rectangle is left alone.
    if (flCmd & DT_QUERYEXTENT) {
        *prcl = RECTL{x, baseline - metrics.descent, x + width, baseline + metrics.ascent};
        return static_cast<LONG>(taken);
    }
    LONG fore = ResolveColor(view, (flCmd & DT_TEXTATTRS) ? view.color : clrFore);
    const LONG back = ResolveColor(view, (flCmd & DT_TEXTATTRS) ? view.backColor : clrBack);
    fore = std::max(fore, 0);
    if (flCmd & DT_HALFTONE) {
        // Halftone text is drawn in the colour midway to the background, with a fixed grey
        // standing in when the background has no colour.
        fore = static_cast<LONG>(Mix(static_cast<ULONG>(fore), back < 0 ? 0xCCCCCC : back));
    }
    const FontLinesPels lines = LinesOf(*font);
    DrawOn(hps, [&](Canvas& canvas, Objects&) {
        // Fills the whole rectangle, not just the text's extent, and has to come before the text
        // or it would paint over it.
        if ((flCmd & DT_ERASERECT) && back >= 0) {
            canvas.FillRect(rect, static_cast<ULONG>(back));
        }
        const auto rgb = static_cast<ULONG>(fore);
        DrawTextAt(canvas, *font, x, baseline, shown, rgb);
        auto line = [&](LONG from, LONG to, LONG top, LONG size) {
            canvas.FillRect(RECTL{from, baseline + top - size, to, baseline + top}, rgb);
        };
        if (mnemonic != std::string::npos && mnemonic < shown.size()) {
            // The difference between two prefix widths places the line under the one character:
            // for "Exit" with mnemonic 1 it runs from the width of "E" to that of "Ex".
            const LONG from = x + TextWidth(*font, std::string_view(shown).substr(0, mnemonic));
            const LONG to = x + TextWidth(*font, std::string_view(shown).substr(0, mnemonic + 1));
            line(from, to, lines.underscoreTop, lines.underscoreSize);
        }
        // These two flags add lines to those DrawTextAt draws for a font that has them itself.
        if (flCmd & DT_UNDERSCORE) {
            line(x, x + width, lines.underscoreTop, lines.underscoreSize);
        }
        if (flCmd & DT_STRIKEOUT) {
            line(x, x + width, lines.strikeoutTop, lines.strikeoutSize);
        }
    });
    return static_cast<LONG>(taken);
}

// A logical font becomes a font name: its size from the baseline extent at the screen's
// resolution (8 points when none is given), its face and attributes.
LONG GpiCreateLogFont(HPS hps, PVOID, LONG lLcid, FATTRS* pfatAttrs) {
    // Identifier 0 is kept out because GpiSetCharSet uses it for no logical font.
    if (pfatAttrs == nullptr || lLcid < 1 || lLcid > 254) {
        return GPI_ERROR;
    }
    const LONG resolution = FontResolution();
    LONG points = 8;
    if (pfatAttrs->lMaxBaselineExt > 0 && resolution > 0) {
        // An extent of 16 pels is 12 points at 96 dpi and 9.6, rounded to 10, at 120 dpi.
        points = static_cast<LONG>(
            std::lround(static_cast<double>(pfatAttrs->lMaxBaselineExt) * 72.0 / resolution));
    }
    // Builds a name such as "12.Courier Bold.Underscore", which FontForName can parse. strnlen
    // bounds the face name, which may fill its array with no terminating zero.
    std::string name = std::to_string(points) + "." +
                       std::string(pfatAttrs->szFacename,
                                   strnlen(pfatAttrs->szFacename, sizeof pfatAttrs->szFacename));
    if (pfatAttrs->fsSelection & FATTR_SEL_BOLD) {
        name += " Bold";
    }
    if (pfatAttrs->fsSelection & FATTR_SEL_ITALIC) {
        name += " Italic";
    }
    if (pfatAttrs->fsSelection & FATTR_SEL_UNDERSCORE) {
        name += ".Underscore";
    }
    if (pfatAttrs->fsSelection & FATTR_SEL_STRIKEOUT) {
        name += ".Strikeout";
    }
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    PresentationSpace* space = objects.spaces.Find(hps);
    if (space == nullptr) {
        return GPI_ERROR;
    }
    // Using an identifier again replaces its font.
    space->logicalFonts[lLcid] = name;
    return 2;  // FONT_MATCH: some installed face always serves
}

BOOL GpiSetCharSet(HPS hps, LONG llcid) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    PresentationSpace* space = objects.spaces.Find(hps);
    // Together with the reset in GpiDeleteSetId, this keeps charSet either 0 or an identifier
    // present in logicalFonts.
    if (space == nullptr || (llcid != 0 && space->logicalFonts.count(llcid) == 0)) {
        return FALSE;
    }
    space->charSet = llcid;
    return TRUE;
}

BOOL GpiDeleteSetId(HPS hps, LONG lLcid) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    PresentationSpace* space = objects.spaces.Find(hps);
    if (space == nullptr || space->logicalFonts.erase(lLcid) == 0) {
        return FALSE;
    }
    // Deleting the selected font goes back to 0, so the space does not keep an identifier whose
    // entry is gone.
    if (space->charSet == lLcid) {
        space->charSet = 0;
    }
    return TRUE;
}
