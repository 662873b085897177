// The fonts of the renderer: FreeType faces found through fontconfig, rendered as anti-aliased
// grey coverage and kept for the life of the process.
//
// Text is in code page 850. Sizes are in points at a device resolution in dots per inch (96 at a
// display scale of 1.0); a font of p points at d dots per inch is p * d / 72 pels high. The
// classic face names map to metric-compatible faces: "Helv", "Helvetica", "WarpSans", "System
// Proportional" and "Swiss" to Liberation Sans, "Tms Rmn" and "Times New Roman" to Liberation
// Serif, "Courier", "System Monospaced" and "System VIO" to Liberation Mono. Any other name is
// looked up as it is, and fontconfig falls back to its sans serif for a face it does not know.
//
// Every function here may be called from any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"
#include "platform/gpi/font_api.h"

namespace pevrold::platform::gpi {

// A font named by a presentation parameter: "<points>.<face>[.Underscore][.Strikeout][.Outline]",
// e.g. "8.Helv", "8.Helv Italic", "9.WarpSans Bold", "10.Helv.Underscore". The words "Bold" and
// "Italic" ending the face name are attributes, not part of the face looked up.
struct FontRequest {
    std::string face;
    int points = 0;
    bool bold = false;
    bool italic = false;
    bool underscore = false;
    bool strikeout = false;
};

// points is 0 when the name does not start with digits; the face is then the text up to the
// first '.'.
FontRequest ParseFontRequest(std::string_view name);

class Font;

// The font for a request at a resolution, made on first use and kept until the process ends.
// Points of 0 or less mean the default size (8), an empty face the default face; sizes are capped
// at 1024 pels. Returns nullptr only when no font at all can be loaded.
const Font* OpenFont(const FontRequest& request, int dpi);
// "8.Helv".
const Font* DefaultFont(int dpi);

// Keeps fontconfig's answers in a file between runs (see face_memory.h), so that a program's start
// need not start fontconfig; an empty name turns that off, as it is until a program asks for it.
// Call before the first font is opened.
void RememberFaceMatchesIn(const std::string& file);

// Nothing when text can be drawn; else one line for the user naming the face the window system's
// text needs and how to get it. A program checks this before it shows a window: without any font
// every window would come up without a word in it.
std::optional<std::string> MissingFontMessage();

struct FontMetricsPels {
    int ascent;
    int descent;  // below the baseline, positive
    int height;   // ascent + descent
    int externalLeading;
    int averageCharWidth;
    int maxCharWidth;
    int emHeight;
};
FontMetricsPels MetricsOf(const Font& font);

// Where the lines of underscored and struck-out text go: the top of each line in pels above the
// baseline (negative below it) and its thickness, at least 1.
struct FontLinesPels {
    int underscoreTop;
    int underscoreSize;
    int strikeoutTop;
    int strikeoutSize;
};
FontLinesPels LinesOf(const Font& font);

bool Underscore(const Font& font);
bool Strikeout(const Font& font);
// The family and style of the face the font was made from, e.g. "Liberation Sans" and "Italic".
std::string FamilyOf(const Font& font);
std::string StyleOf(const Font& font);

// The width of a text laid out from pen position 0: the sum of the glyphs' advances, each rounded
// to whole pels. No kerning.
int TextWidth(const Font& font, std::string_view cp850);

// A rendered glyph placed on the baseline. Row 0 of the coverage is `top` pels above the baseline
// and its first pel `left` pels right of the pen position penX. Coverage is 8-bit alpha, `height`
// rows of `width` pels `pitch` bytes apart, top row first; it lives as long as the font.
struct GlyphImage {
    int penX;
    int left;
    int top;
    int width;
    int height;
    int pitch;
    const unsigned char* coverage;
};

// Lays the text out like TextWidth and calls draw for each glyph with pels, left to right; blank
// glyphs (spaces) only move the pen. draw may call back into this layer.
void ForEachGlyph(const Font& font, std::string_view cp850,
                  const std::function<void(const GlyphImage&)>& draw);

// The resolution fonts are listed at: 96 dots per inch times the display's scale.
LONG FontResolution();

// The fonts GpiQueryFonts lists at a resolution: the classic face names first, then the bitmap
// fonts (the screen's set, then the sets for other screens), then the installed outline faces by
// face name. Made once for each resolution.
const std::vector<FONTMETRICS>& InstalledFonts(LONG resolution);

}  // namespace pevrold::platform::gpi
