/*
 * Runs the text layer from bytes up to font lists: code page 850 conversion, parsing of font
 * names, opening, measuring and rendering of fonts, and the records GpiQueryFonts returns. Most
 * font tests go through Open, which parses a name and asks for the font kept for that request, so
 * two fonts can be compared by address. Draw copies rendered glyphs so that their pels can be
 * compared by value. The FontList tests hold a screen presentation space and may change the
 * display scale, which outlives a test and is therefore put back to 1.0 in TearDown. Family checks
 * expect the Liberation faces to be installed.
 */
#include "platform/gpi/fonts.h"
#include "tests/support/message_queue_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpi/codepage850.h"
#include "platform/gpi/font_api.h"
#include "platform/gpi/objects.h"
#include "platform/pm.h"

namespace {

namespace gpi = pevrold::platform::gpi;

// ---- Code page 850 ----

TEST(Codepage850, EveryCodeRoundTripsThroughUnicodeAndUtf8) {
    // One pass feeds two checks: `seen` shows that the mapping is one to one, and `all` collects
    // the 256 bytes for the UTF-8 trip. Its first byte is NUL, so the conversions must go by
    // length and not stop at a terminator.
    std::set<char32_t> seen;
    std::string all;
    for (int code = 0; code < 256; ++code) {
        const char32_t u = gpi::Cp850ToUnicode(static_cast<unsigned char>(code));
        EXPECT_EQ(gpi::UnicodeToCp850(u), code) << "code " << code;
        seen.insert(u);
        all += static_cast<char>(code);
    }
    EXPECT_EQ(seen.size(), 256u);  // no two codes share a character

    // Starts false so that the check below fails if the call never sets it.
    bool allConverted = false;
    EXPECT_EQ(gpi::Utf8ToCp850(gpi::Cp850ToUtf8(all), &allConverted), all);
    EXPECT_TRUE(allConverted);
}

// The round trip above would pass for any one-to-one table, so this one pins chosen codes to their
// characters. The soft hyphen (0xF0) and the no-break space (0xFF) are written as numbers because
// they cannot be told apart on the page.
TEST(Codepage850, KnownCharacters) {
    struct Case {
        unsigned char code;
        char32_t character;
        const char* utf8;
    };
    const Case cases[] = {
        {0x0A, U'\n', "\n"}, {0x41, U'A', "A"},      {0x7F, 0x7F, "\x7F"},   {0x80, U'Ç', "Ç"},
        {0x81, U'ü', "ü"},   {0x9B, U'ø', "ø"},      {0x9C, U'£', "£"},      {0x9D, U'Ø', "Ø"},
        {0x9F, U'ƒ', "ƒ"},   {0xB0, U'░', "░"},      {0xC9, U'╔', "╔"},      {0xCF, U'¤', "¤"},
        {0xD5, U'ı', "ı"},   {0xE1, U'ß', "ß"},      {0xF0, 0xAD, "\u00AD"}, {0xF2, U'‗', "‗"},
        {0xFE, U'■', "■"},   {0xFF, 0xA0, "\u00A0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(gpi::Cp850ToUnicode(c.code), c.character);
        EXPECT_EQ(gpi::UnicodeToCp850(c.character), c.code);
        const std::string byte(1, static_cast<char>(c.code));
        EXPECT_EQ(gpi::Cp850ToUtf8(byte), c.utf8);
        // The flag is optional: null is passed when the caller does not care whether something was
        // dropped.
        EXPECT_EQ(gpi::Utf8ToCp850(c.utf8, nullptr), byte);
    }
}

// A character without a code leaves no substitute behind and does not stop the conversion: what
// follows it is still converted. Malformed UTF-8 is treated the same way.
TEST(Codepage850, CharactersWithoutACodeAreDroppedAndReported) {
    struct Case {
        const char* utf8;
        const char* cp850;
        bool allConverted;
    };
    // The final 'e' of "Grüße" is written \x65 because a hex escape takes in every hex digit after
    // it; "\xE1e" would be read as one number too large for a char.
    const Case cases[] = {
        {"", "", true},
        {"Grüße", "Gr\x81\xE1\x65", true},
        {"5 €", "5 ", false},             // the euro came after this code page
        {"a漢b", "ab", false},            // three bytes
        {"x😀y", "xy", false},             // four bytes
        {"ab\xC3", "ab", false},          // cut short
        {"\xC0\xAF!", "!", false},        // an overlong '/'
        {"\xED\xA0\x80z", "z", false},    // a surrogate
        {"\xF4\x90\x80\x80", "", false},  // beyond U+10FFFF
        {"\x80q", "q", false},            // a continuation byte alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        // Preset to the opposite of the expected answer, so a call that leaves the flag alone
        // fails in the true and the false cases alike.
        bool allConverted = !c.allConverted;
        EXPECT_EQ(gpi::Utf8ToCp850(c.utf8, &allConverted), c.cp850);
        EXPECT_EQ(allConverted, c.allConverted);
    }
    // The single-character form reports failure as -1, which no code from 0 to 255 can be.
    // 0x110000 is the first value past the end of Unicode.
    EXPECT_EQ(gpi::UnicodeToCp850(U'€'), -1);
    EXPECT_EQ(gpi::UnicodeToCp850(0x110000), -1);
}

// ---- Font names ----

TEST(FontRequests, ParsePresentationParameterNames) {
    struct Case {
        const char* name;
        const char* face;
        int points;
        bool bold;
        bool italic;
        bool underscore;
        bool strikeout;
    };
    // Beyond the plain forms, these fix four rules: the suffixes are matched without regard to
    // case, "Bold" and "Italic" may come in either order, "Outline" is accepted but sets no field,
    // and an attribute word counts as one only after a face name, so "8.Bold" keeps "Bold" as its
    // face.
    const Case cases[] = {
        {"8.Helv", "Helv", 8, false, false, false, false},
        {"8.Helv Italic", "Helv", 8, false, true, false, false},
        {"9.WarpSans Bold", "WarpSans", 9, true, false, false, false},
        {"10.Helv.Underscore.Strikeout", "Helv", 10, false, false, true, true},
        {"10.Helv.strikeout", "Helv", 10, false, false, false, true},
        {"Helv", "Helv", 0, false, false, false, false},
        {"12.Tms Rmn Bold Italic", "Tms Rmn", 12, true, true, false, false},
        {"12.Tms Rmn Italic Bold", "Tms Rmn", 12, true, true, false, false},
        {"10.System Proportional.Outline", "System Proportional", 10, false, false, false, false},
        {"8.Bold", "Bold", 8, false, false, false, false},  // a face named like an attribute
        {"8.Boldface", "Boldface", 8, false, false, false, false},
        {"", "", 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gpi::FontRequest request = gpi::ParseFontRequest(c.name);
        EXPECT_EQ(request.face, c.face);
        EXPECT_EQ(request.points, c.points);
        EXPECT_EQ(request.bold, c.bold);
        EXPECT_EQ(request.italic, c.italic);
        EXPECT_EQ(request.underscore, c.underscore);
        EXPECT_EQ(request.strikeout, c.strikeout);
    }
}

// ---- Fonts ----

const gpi::Font& Open(const char* name, int dpi = 96) {
    // GoogleTest's ASSERT macros return void and cannot be used in a function with a result. So
    // the EXPECT records the name that failed and the throw ends the calling test before a null
    // pointer is dereferenced. Returning a reference is sound because fonts are kept until the
    // process ends.
    const gpi::Font* font = gpi::OpenFont(gpi::ParseFontRequest(name), dpi);
    EXPECT_NE(font, nullptr) << name;
    if (font == nullptr) {
        throw std::runtime_error("no font");
    }
    return *font;
}

bool Contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

TEST(Fonts, ClassicFacesOpenTheirStandIns) {
    struct Case {
        const char* name;
        const char* family;
        bool bold;
        bool italic;
    };
    // The lower-case "helvetica" checks that face names are mapped without regard to case.
    const Case cases[] = {
        {"8.Helv", "Liberation Sans", false, false},
        {"8.Helv Italic", "Liberation Sans", false, true},
        {"9.WarpSans Bold", "Liberation Sans", true, false},
        {"10.helvetica Bold Italic", "Liberation Sans", true, true},
        {"10.Tms Rmn", "Liberation Serif", false, false},
        {"10.Times New Roman Italic", "Liberation Serif", false, true},
        {"10.Courier", "Liberation Mono", false, false},
        {"10.System VIO", "Liberation Mono", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gpi::Font& font = Open(c.name);
        EXPECT_EQ(gpi::FamilyOf(font), c.family);
        // The style comes from the face that was loaded, not from the request, so this shows that
        // a real bold or italic face was found. Both words are checked in both directions: a plain
        // request must not get a bold face either.
        const std::string style = gpi::StyleOf(font);
        EXPECT_EQ(Contains(style, "Bold"), c.bold) << style;
        EXPECT_EQ(Contains(style, "Italic"), c.italic) << style;
    }
    EXPECT_EQ(gpi::FamilyOf(*gpi::DefaultFont(96)), "Liberation Sans");
}

TEST(Fonts, AnyRequestGetsAFontAndTheSameRequestTheSameFont) {
    const gpi::Font& unknown = Open("8.No Such Face Anywhere");
    // Which face replaces an unknown one depends on the fonts installed, so the test asks only for
    // a named face with usable widths.
    EXPECT_FALSE(gpi::FamilyOf(unknown).empty());
    EXPECT_GT(gpi::TextWidth(unknown, "abc"), 0);

    // No size, no face: the default size of the default face.
    const gpi::Font& bare = Open("");
    // Equal addresses mean that the missing parts are filled in before the font is looked up: "",
    // "Helv" and "8.Helv" end at one font. A resolution of 0 likewise gives the font for 96 dots
    // per inch.
    EXPECT_EQ(&bare, gpi::DefaultFont(96));
    EXPECT_EQ(&Open("Helv"), gpi::DefaultFont(96));
    EXPECT_EQ(&Open("8.Helv", 0), gpi::DefaultFont(96));

    const gpi::Font& plain = Open("10.Helv");
    const gpi::Font& lined = Open("10.Helv.Underscore");
    EXPECT_EQ(&Open("10.Helv"), &plain);
    // Underscore belongs to what identifies a font, so the lined font is an object of its own
    // although its height is that of the plain one.
    EXPECT_NE(&lined, &plain);
    EXPECT_FALSE(gpi::Underscore(plain));
    EXPECT_TRUE(gpi::Underscore(lined));
    EXPECT_FALSE(gpi::Strikeout(lined));
    EXPECT_TRUE(gpi::Strikeout(Open("10.Helv.Strikeout")));
    EXPECT_EQ(gpi::MetricsOf(lined).height, gpi::MetricsOf(plain).height);

    // An absurd size is capped rather than rendered.
    const gpi::FontMetricsPels huge = gpi::MetricsOf(Open("99999.Helv"));
    // 99999 points at 96 dots per inch would be 133332 pels. The lower bound of 500 tells a capped
    // size from a fall back to the small default.
    EXPECT_LE(huge.emHeight, 1024);
    EXPECT_GT(huge.emHeight, 500);
}

TEST(Fonts, MetricsFollowPointsAndResolution) {
    const gpi::FontMetricsPels small = gpi::MetricsOf(Open("8.Helv", 96));
    const gpi::FontMetricsPels large = gpi::MetricsOf(Open("8.Helv", 192));
    const gpi::FontMetricsPels points16 = gpi::MetricsOf(Open("16.Helv", 96));
    for (const gpi::FontMetricsPels& m : {small, large, points16}) {
        EXPECT_EQ(m.height, m.ascent + m.descent);
        EXPECT_GT(m.descent, 0);
        EXPECT_GT(m.ascent, 2 * m.descent);
        EXPECT_GE(m.externalLeading, 0);
        EXPECT_GT(m.averageCharWidth, 0);
        EXPECT_GT(m.maxCharWidth, m.averageCharWidth);
    }
    // 8 points at 96 dots per inch are 10.7 pels.
    EXPECT_GE(small.emHeight, 10);
    EXPECT_LE(small.emHeight, 11);
    // Each size is rounded to whole pels by itself, so doubling is not exact: 10.7 pels may become
    // 11, and twice that is 22, while 8 points at 192 are 21.3 and may become 21. Hence the
    // tolerance of 2.
    EXPECT_NEAR(large.emHeight, 2 * small.emHeight, 2);
    EXPECT_NEAR(large.height, 2 * small.height, 2);
    EXPECT_NEAR(large.averageCharWidth, 2 * small.averageCharWidth, 2);
    // Exact this time, because 8 * 192 and 16 * 96 are both 1536: the two requests come to the
    // same size in pels before any rounding.
    EXPECT_EQ(points16.emHeight, large.emHeight);
    EXPECT_EQ(points16.height, large.height);
}

TEST(Fonts, AverageWidthOfAMonospacedFaceIsItsAdvance) {
    const gpi::Font& courier = Open("10.Courier");
    const gpi::FontMetricsPels m = gpi::MetricsOf(courier);
    // Holds without tolerance because advances are whole pels: four times a rounded advance is
    // exactly the width of four letters.
    EXPECT_EQ(gpi::TextWidth(courier, "xxxx"), 4 * m.averageCharWidth);
    EXPECT_EQ(gpi::TextWidth(courier, "iiii"), gpi::TextWidth(courier, "WWWW"));
    EXPECT_EQ(m.maxCharWidth, m.averageCharWidth);
}

TEST(Fonts, TextWidthAddsWholePelAdvances) {
    const gpi::Font& helv = Open("8.Helv");
    EXPECT_EQ(gpi::TextWidth(helv, ""), 0);
    EXPECT_LT(gpi::TextWidth(helv, "iiii"), gpi::TextWidth(helv, "WWWW"));
    EXPECT_GT(gpi::TextWidth(helv, " "), 0);
    // No kerning: "AV" is as wide as its letters apart.
    EXPECT_EQ(gpi::TextWidth(helv, "AV"), gpi::TextWidth(helv, "A") + gpi::TextWidth(helv, "V"));
    // Characters of the upper half are drawn as themselves, not as a missing glyph.
    EXPECT_LT(gpi::TextWidth(helv, "\x81"), gpi::TextWidth(helv, "\x9A"));  // ü, Ü
    EXPECT_EQ(gpi::TextWidth(helv, "\x81"), gpi::TextWidth(helv, "u"));
}

// A glyph together with a packed copy of its coverage, width * height bytes without the padding
// between rows, so that two glyphs can be compared with ==.
struct Drawn {
    gpi::GlyphImage image;
    std::vector<unsigned char> pels;
};

// Gathers what ForEachGlyph hands out, in its order. Blank glyphs are not handed out, so the size
// of the result counts visible glyphs and not characters.
std::vector<Drawn> Draw(const gpi::Font& font, std::string_view text) {
    std::vector<Drawn> drawn;
    gpi::ForEachGlyph(font, text, [&](const gpi::GlyphImage& image) {
        Drawn d{image, {}};
        for (int row = 0; row < image.height; ++row) {
            // Rows start pitch bytes apart but hold only width pels: with a width of 5 and a pitch
            // of 8, row 2 starts at byte 16 and 5 bytes are taken. Copying whole pitches would
            // bring padding into the comparisons.
            const unsigned char* line = image.coverage + row * image.pitch;
            d.pels.insert(d.pels.end(), line, line + image.width);
        }
        drawn.push_back(std::move(d));
    });
    return drawn;
}

TEST(Fonts, GlyphsAreLaidOutOnTheBaselineInGrey) {
    const gpi::Font& helv = Open("8.Helv");
    const gpi::FontMetricsPels m = gpi::MetricsOf(helv);

    const std::vector<Drawn> hi = Draw(helv, "Hi");
    ASSERT_EQ(hi.size(), 2u);
    EXPECT_EQ(hi[0].image.penX, 0);
    // The pen of the second glyph stands where the measured text before it ends, which ties
    // drawing to TextWidth.
    EXPECT_EQ(hi[1].image.penX, gpi::TextWidth(helv, "H"));
    // `top` counts the rows above the baseline, so height - top is the part below it: 8 rows with
    // a top of 8 end exactly on the baseline, and a negative result would mean a glyph floating
    // above it.
    for (const Drawn& d : hi) {
        EXPECT_GT(d.image.width, 0);
        EXPECT_GE(d.image.pitch, d.image.width);
        EXPECT_GT(d.image.top, 0);
        EXPECT_LE(d.image.top, m.ascent);
        EXPECT_GE(d.image.height - d.image.top, 0);  // sits on the baseline
        EXPECT_TRUE(std::any_of(d.pels.begin(), d.pels.end(), [](unsigned char v) { return v; }));
    }

    // Spaces move the pen without drawing.
    const std::vector<Drawn> spaced = Draw(helv, "H  i");
    // Four characters, two images.
    ASSERT_EQ(spaced.size(), 2u);
    EXPECT_EQ(spaced[1].image.penX, gpi::TextWidth(helv, "H  "));
    // The 'i' has the same pels at another pen position: glyphs are placed on whole pels and not
    // rendered anew for fractions of one.
    EXPECT_EQ(spaced[1].pels, hi[1].pels);

    // Round letters are anti-aliased, and 'g' reaches below the baseline.
    const std::vector<Drawn> og = Draw(helv, "og");
    ASSERT_EQ(og.size(), 2u);
    // Values strictly between 0 and 255 are the partly covered edges; a pure black and white
    // rendering would have none.
    EXPECT_TRUE(std::any_of(og[0].pels.begin(), og[0].pels.end(),
                            [](unsigned char v) { return v > 0 && v < 255; }));
    EXPECT_GT(og[1].image.height - og[1].image.top, 0);
    EXPECT_LE(og[1].image.height - og[1].image.top, m.descent);

    EXPECT_TRUE(Draw(helv, "").empty());
    EXPECT_TRUE(Draw(helv, "   ").empty());
}

// The callback measures with the very font being drawn and opens a second one at a size the other
// tests here do not use. If the layer held a non-recursive lock while calling draw, this would
// hang rather than fail.
TEST(Fonts, DrawingMayMeasureMeanwhile) {
    const gpi::Font& helv = Open("8.Helv");
    int widths = 0;
    gpi::ForEachGlyph(helv, "ab", [&](const gpi::GlyphImage&) {
        widths += gpi::TextWidth(helv, "W");
        widths += gpi::TextWidth(Open("13.Helv"), "W");
    });
    EXPECT_GT(widths, 0);
}

TEST(Fonts, LinesOfUnderscoreAndStrikeout) {
    for (const int dpi : {96, 192}) {
        SCOPED_TRACE(dpi);
        const gpi::Font& font = Open("10.Helv.Underscore.Strikeout", dpi);
        const gpi::FontMetricsPels m = gpi::MetricsOf(font);
        const gpi::FontLinesPels lines = gpi::LinesOf(font);
        EXPECT_LE(lines.underscoreTop, 0);
        // top - size is the lower edge of the line, and for whole numbers > -descent - 1 means >=
        // -descent: the underscore must not leave the font's cell. With a top of -1, a size of 1
        // and a descent of 3, the edge is -2, which is above -4.
        EXPECT_GT(lines.underscoreTop - lines.underscoreSize, -m.descent - 1);
        EXPECT_GT(lines.strikeoutTop, 0);
        EXPECT_LT(lines.strikeoutTop, m.ascent);
        EXPECT_GE(lines.underscoreSize, 1);
        EXPECT_GE(lines.strikeoutSize, 1);
    }
}

// No other test here opens this face at this size and resolution, so both threads may meet a font
// not yet made and glyphs not yet rendered.
TEST(Fonts, TwoThreadsRenderingOneNewFontSeeTheSameGlyphs) {
    std::string all;
    for (int code = 1; code < 256; ++code) {
        all += static_cast<char>(code);
    }
    // The lambda returns nothing, which ASSERT_NE requires. A failed assert leaves only the
    // lambda; the sum then stays 0 and is caught by the check after the join.
    const auto render = [&all](long& sum, int& width) {
        const gpi::Font* font = gpi::OpenFont(gpi::ParseFontRequest("11.Tms Rmn Italic"), 120);
        ASSERT_NE(font, nullptr);
        width = gpi::TextWidth(*font, all);
        gpi::ForEachGlyph(*font, all, [&sum](const gpi::GlyphImage& image) {
            for (int row = 0; row < image.height; ++row) {
                for (int x = 0; x < image.width; ++x) {
                    // Each pel is weighted by its column, so the right glyphs at wrong positions
                    // change the sum too: coverage 255 at pen 10, column 2 adds 255 * 13 = 3315.
                    // The + 1 keeps column 0 of the first glyph from counting as nothing.
                    sum += image.coverage[row * image.pitch + x] * (image.penX + x + 1);
                }
            }
        });
    };
    long sums[2] = {};
    int widths[2] = {};
    // std::thread copies its arguments, so std::ref is needed for the results to reach these
    // arrays. Each thread writes its own elements, and they are read only after join, so no lock
    // is needed.
    std::thread other(render, std::ref(sums[1]), std::ref(widths[1]));
    render(sums[0], widths[0]);
    other.join();
    EXPECT_GT(sums[0], 0);
    EXPECT_EQ(sums[0], sums[1]);
    EXPECT_EQ(widths[0], widths[1]);
}

// ---- The font list ----

class FontList : public pevrold::platform::testing::MessageQueueTest {
  protected:
    // The base class is set up first and torn down last, so the presentation space is taken and
    // released within its span.
    void SetUp() override {
        MessageQueueTest::SetUp();
        hps_ = WinGetScreenPS(HWND_DESKTOP);
        ASSERT_NE(hps_, 0u);
    }
    void TearDown() override {
        // Done here and not at the end of a test, so that the scale is restored even when an
        // assertion leaves the test early.
        gpi::SetDisplayScale(1.0);
        EXPECT_TRUE(WinReleasePS(hps_));
        MessageQueueTest::TearDown();
    }

    // Fetches the list in two calls: with a count of 0 and no buffer the return value is the
    // number of fonts, which then sizes the buffer. A null face asks for the fonts of every face.
    std::vector<FONTMETRICS> All(PCSZ face = nullptr) {
        LONG count = 0;
        const LONG total =
            GpiQueryFonts(hps_, QF_PUBLIC | QF_PRIVATE, face, &count, sizeof(FONTMETRICS), nullptr);
        EXPECT_GE(total, 0);
        // EXPECT_GE does not stop the function, and an error result of -1 turned into size_t would
        // ask for an enormous vector.
        std::vector<FONTMETRICS> fonts(static_cast<std::size_t>(std::max<LONG>(total, 0)));
        // The count goes in as the room in the buffer and comes back as the records filled in; the
        // return value is the number that did not fit.
        count = total;
        EXPECT_EQ(GpiQueryFonts(hps_, QF_PUBLIC, face, &count, sizeof(FONTMETRICS), fonts.data()),
                  0);
        EXPECT_EQ(count, total);
        return fonts;
    }

    // Returns the first exact, case-sensitive match, so for "Helv" the outline entry ahead of the
    // bitmap ones. The pointer leads into the caller's vector and is valid only while that is
    // neither changed nor destroyed.
    const FONTMETRICS* Find(const std::vector<FONTMETRICS>& fonts, const char* face) {
        for (const FONTMETRICS& fm : fonts) {
            if (std::strcmp(fm.szFacename, face) == 0) {
                return &fm;
            }
        }
        return nullptr;
    }

    HPS hps_ = 0;
};

TEST_F(FontList, CountThenFetch) {
    LONG count = 0;
    const LONG total =
        GpiQueryFonts(hps_, QF_PUBLIC, nullptr, &count, sizeof(FONTMETRICS), nullptr);
    // The count stays 0 because no record was written; the total comes only through the return
    // value.
    EXPECT_EQ(count, 0);
    ASSERT_GT(total, 9);

    std::vector<FONTMETRICS> all(static_cast<std::size_t>(total));
    count = total;
    // An empty face name selects the same fonts as a null one.
    EXPECT_EQ(GpiQueryFonts(hps_, QF_PUBLIC, "", &count, sizeof(FONTMETRICS), all.data()), 0);
    EXPECT_EQ(count, total);

    // Fewer than there are: the first ones, and how many were left out.
    std::vector<FONTMETRICS> some(3);
    // Room for three: of 50 fonts, the call would return 47 and leave the count at 3.
    count = 3;
    EXPECT_EQ(GpiQueryFonts(hps_, QF_PUBLIC, nullptr, &count, sizeof(FONTMETRICS), some.data()),
              total - 3);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::memcmp(some.data(), all.data(), 3 * sizeof(FONTMETRICS)), 0);

    // More room than fonts.
    std::vector<FONTMETRICS> more(static_cast<std::size_t>(total) + 2);
    count = total + 2;
    EXPECT_EQ(GpiQueryFonts(hps_, QF_PUBLIC, nullptr, &count, sizeof(FONTMETRICS), more.data()), 0);
    EXPECT_EQ(count, total);

    // No font is private to the program.
    count = 0;
    EXPECT_EQ(GpiQueryFonts(hps_, QF_PRIVATE, nullptr, &count, sizeof(FONTMETRICS), nullptr), 0);
}

// The outline fonts: the classic names first, then the installed faces by name; the bitmap
// fonts stand between them.
TEST_F(FontList, ClassicNamesFirstThenInstalledFacesByName) {
    std::vector<FONTMETRICS> fonts = All();
    const char* classic[] = {
        "Helv",          "Helv Bold", "Helv Italic", "Helv Bold Italic",   "WarpSans",
        "WarpSans Bold", "Courier",   "Tms Rmn",     "System Proportional"};
    ASSERT_GT(fonts.size(), std::size(classic));
    for (std::size_t i = 0; i < std::size(classic); ++i) {
        EXPECT_STREQ(fonts[i].szFacename, classic[i]);
    }
    // The list has three runs: outline fonts with classic names, bitmap fonts, installed outline
    // fonts. The two searches find where the second and the third begin; the all_of check then
    // shows that no bitmap font stands among the installed ones.
    const auto firstBitmap = std::find_if(fonts.begin(), fonts.end(), [](const FONTMETRICS& fm) {
        return !(fm.fsDefn & FM_DEFN_OUTLINE);
    });
    EXPECT_EQ(firstBitmap - fonts.begin(), static_cast<std::ptrdiff_t>(std::size(classic)));
    const auto firstInstalled = std::find_if(firstBitmap, fonts.end(), [](const FONTMETRICS& fm) {
        return (fm.fsDefn & FM_DEFN_OUTLINE) != 0;
    });
    EXPECT_TRUE(std::all_of(firstInstalled, fonts.end(), [](const FONTMETRICS& fm) {
        return (fm.fsDefn & FM_DEFN_OUTLINE) != 0;
    }));
    // With the bitmap run cut out, the entries from index 9 on are the installed faces. erase
    // invalidates both iterators, so neither is used after this.
    fonts.erase(firstBitmap, firstInstalled);

    std::vector<std::string> rest;
    for (std::size_t i = std::size(classic); i < fonts.size(); ++i) {
        rest.emplace_back(fonts[i].szFacename);
    }
    EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
    // In a sorted list equal names are neighbours, so looking at adjacent pairs is enough to find
    // any duplicate.
    EXPECT_EQ(std::adjacent_find(rest.begin(), rest.end()), rest.end());

    for (const FONTMETRICS& fm : fonts) {
        SCOPED_TRACE(fm.szFacename);
        // Point sizes in these records are in tenths: 120 is 12 points.
        EXPECT_EQ(fm.sNominalPointSize, 120);
        EXPECT_EQ(fm.sXDeviceRes, 96);
        EXPECT_EQ(fm.sYDeviceRes, 96);
        EXPECT_EQ(fm.usCodePage, 850);
        EXPECT_EQ(fm.lMaxBaselineExt, fm.lMaxAscender + fm.lMaxDescender);
        EXPECT_GT(fm.lAveCharWidth, 0);
        // The terminator lies within the field, so the string functions used on the name stay
        // inside it.
        EXPECT_NE(std::memchr(fm.szFacename, 0, FACESIZE), nullptr);
    }

    const FONTMETRICS* bold = Find(fonts, "Liberation Sans Bold");
    ASSERT_NE(bold, nullptr);
    EXPECT_STREQ(bold->szFamilyname, "Liberation Sans");
    EXPECT_TRUE(bold->fsSelection & FM_SEL_BOLD);
    EXPECT_GE(bold->usWeightClass, 700);
    ASSERT_NE(Find(fonts, "Liberation Sans"), nullptr);  // "Regular" is not named
    EXPECT_EQ(Find(fonts, "Liberation Sans Regular"), nullptr);
    const FONTMETRICS* mono = Find(fonts, "Liberation Mono");
    ASSERT_NE(mono, nullptr);
    EXPECT_TRUE(mono->fsType & FM_TYPE_FIXED);
}

// The bitmap fonts of a face, as "<resolution>:<points>" in the order listed.
std::vector<std::string> BitmapSizes(const std::vector<FONTMETRICS>& fonts) {
    std::vector<std::string> sizes;
    for (const FONTMETRICS& fm : fonts) {
        if (!(fm.fsDefn & FM_DEFN_OUTLINE)) {
            // Built from the resolution and the size in tenths of a point: a record with 96 and 80
            // becomes "96:8".
            sizes.push_back(std::to_string(fm.sXDeviceRes) + ":" +
                            std::to_string(fm.sNominalPointSize / 10));
        }
    }
    return sizes;
}

TEST_F(FontList, BitmapFontsAtTheirFixedSizesForTheScreenThenForOtherScreens) {
    using Sizes = std::vector<std::string>;
    EXPECT_EQ(BitmapSizes(All("Helv")),
              (Sizes{"96:8", "96:10", "96:12", "96:14", "96:18", "96:24", "120:8", "120:10",
                     "120:12", "120:14", "120:18", "120:24"}));
    EXPECT_EQ(BitmapSizes(All("Tms Rmn")).size(), 12u);
    EXPECT_EQ(BitmapSizes(All("Courier")),
              (Sizes{"96:8", "96:10", "96:12", "120:8", "120:10", "120:12"}));
    EXPECT_EQ(BitmapSizes(All("System Proportional")), (Sizes{"96:10", "120:10"}));
    // Bitmap fonts are listed under the plain classic names, not under their bold variants or the
    // names of the installed faces.
    EXPECT_TRUE(BitmapSizes(All("Helv Bold")).empty());
    EXPECT_TRUE(BitmapSizes(All("Liberation Sans")).empty());

    // A screen of 120 dots per inch lists its own set first; a scaled one gets a set of its own.
    gpi::SetDisplayScale(1.25);
    // A scale of 1.25 gives 96 * 1.25 = 120 dots per inch, which is one of the two fixed sets: it
    // moves to the front and is not listed twice.
    EXPECT_EQ(BitmapSizes(All("Courier")),
              (Sizes{"120:8", "120:10", "120:12", "96:8", "96:10", "96:12"}));
    gpi::SetDisplayScale(2.0);
    // 192 matches neither fixed set, so a third one is made for it and the other two follow.
    EXPECT_EQ(BitmapSizes(All("System Proportional")), (Sizes{"192:10", "96:10", "120:10"}));
}

// A bitmap font is the face its name maps to at its one size: a presentation parameter naming it
// gets the font listed.
TEST_F(FontList, BitmapFontsDescribeTheFontTheirNameOpens) {
    struct Case {
        const char* face;
        int points;
        LONG resolution;
    };
    const Case cases[] = {
        {"Helv", 8, 96},     {"Helv", 24, 96},     {"Tms Rmn", 14, 96},
        {"Courier", 10, 96}, {"Courier", 12, 120}, {"System Proportional", 10, 96},
        {"Helv", 18, 120},
    };
    const std::vector<FONTMETRICS> fonts = All();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.points) + " at " +
                     std::to_string(c.resolution));
        // The outline entry has the same face name, so it must be excluded; size and resolution
        // then single out one bitmap font.
        const auto listed = std::find_if(fonts.begin(), fonts.end(), [&](const FONTMETRICS& fm) {
            return !(fm.fsDefn & FM_DEFN_OUTLINE) && std::strcmp(fm.szFacename, c.face) == 0 &&
                   fm.sNominalPointSize == c.points * 10 && fm.sXDeviceRes == c.resolution;
        });
        ASSERT_NE(listed, fonts.end());
        // The family is the classic name too, although the metrics compared below are those of the
        // face it maps to.
        EXPECT_STREQ(listed->szFamilyname, c.face);
        EXPECT_EQ(listed->sYDeviceRes, c.resolution);
        EXPECT_EQ(listed->sMinimumPointSize, c.points * 10);
        EXPECT_EQ(listed->sMaximumPointSize, c.points * 10);
        const gpi::FontMetricsPels m =
            gpi::MetricsOf(Open((std::to_string(c.points) + "." + c.face).c_str(), c.resolution));
        EXPECT_EQ(listed->lEmHeight, m.emHeight);
        EXPECT_EQ(listed->lMaxAscender, m.ascent);
        EXPECT_EQ(listed->lMaxDescender, m.descent);
        EXPECT_EQ(listed->lMaxBaselineExt, m.height);
        EXPECT_EQ(listed->lAveCharWidth, m.averageCharWidth);
        // Adding 36, half of 72, rounds to the nearest pel: 8 points at 96 dots per inch give (768
        // + 36) / 72 = 11, where plain integer division would give 10.
        EXPECT_EQ(listed->lEmHeight, (c.points * c.resolution + 36) / 72);
    }
}

TEST_F(FontList, ClassicNamesDescribeTheirStandIns) {
    // The face filter ignores case, while the record keeps the listed spelling.
    const std::vector<FONTMETRICS> helv = All("HELV");
    ASSERT_FALSE(helv.empty());
    EXPECT_STREQ(helv[0].szFacename, "Helv");
    EXPECT_TRUE(helv[0].fsDefn & FM_DEFN_OUTLINE);

    const std::vector<FONTMETRICS> all = All();
    const FONTMETRICS* sans = Find(all, "Liberation Sans");
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(helv[0].lEmHeight, sans->lEmHeight);
    EXPECT_EQ(helv[0].lMaxBaselineExt, sans->lMaxBaselineExt);
    EXPECT_EQ(helv[0].lAveCharWidth, sans->lAveCharWidth);

    // The listed metrics are those of the font opened at its nominal size.
    const gpi::FontMetricsPels m = gpi::MetricsOf(Open("12.Helv", 96));
    EXPECT_EQ(helv[0].lMaxAscender, m.ascent);
    EXPECT_EQ(helv[0].lMaxDescender, m.descent);
    EXPECT_EQ(helv[0].lAveCharWidth, m.averageCharWidth);
    EXPECT_EQ(helv[0].lEmHeight, m.emHeight);

    const FONTMETRICS* helvBoldItalic = Find(all, "Helv Bold Italic");
    ASSERT_NE(helvBoldItalic, nullptr);
    // The mask leaves out other selection flags, so both bits must be set whatever else is.
    EXPECT_EQ(helvBoldItalic->fsSelection & (FM_SEL_BOLD | FM_SEL_ITALIC),
              FM_SEL_BOLD | FM_SEL_ITALIC);

    // Listing does not fall back to another face as OpenFont does: an unknown name gives no
    // records.
    EXPECT_TRUE(All("No Such Face").empty());
}

TEST_F(FontList, ShortRecordsGetTheirLeadingPart) {
    // Just enough of a record to reach the end of szFacename, which starts at FACESIZE. The buffer
    // has room for three such records but two are asked for, so the third keeps its 'x' bytes and
    // shows any write too far.
    constexpr LONG kNamesOnly = 2 * FACESIZE;
    std::vector<CHAR> names(3 * kNamesOnly, 'x');
    LONG count = 2;
    EXPECT_GT(GpiQueryFonts(hps_, QF_PUBLIC, nullptr, &count, kNamesOnly,
                            reinterpret_cast<PFONTMETRICS>(names.data())),
              0);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(names.data() + FACESIZE, "Helv");
    // The second record starts after the length the caller passed, not after sizeof(FONTMETRICS).
    EXPECT_STREQ(names.data() + kNamesOnly + FACESIZE, "Helv Bold");
    EXPECT_EQ(names[2 * kNamesOnly], 'x');  // nothing beyond the records asked for
}

TEST_F(FontList, ListedAtTheDisplayResolution) {
    gpi::SetDisplayScale(2.0);
    EXPECT_EQ(gpi::FontResolution(), 192);
    const std::vector<FONTMETRICS> fonts = All("Helv");
    ASSERT_FALSE(fonts.empty());
    EXPECT_EQ(fonts[0].sXDeviceRes, 192);
    EXPECT_EQ(fonts[0].lEmHeight, gpi::MetricsOf(Open("12.Helv", 192)).emHeight);
    gpi::SetDisplayScale(1.0);
    // Lists are kept for each resolution, so going back to a scale of 1.0 must bring the 96 list
    // again and not the one just made for 192.
    EXPECT_EQ(All("Helv")[0].sXDeviceRes, 96);
}

TEST_F(FontList, Errors) {
    FONTMETRICS fm{};
    struct Case {
        const char* what;
        HPS hps;
        ULONG options;
        LONG count;
        bool nullCount;
        LONG length;
        PFONTMETRICS buffer;
    };
    // Each case spoils one argument of a call that would otherwise be valid. A count of 0 with no
    // buffer is the normal way to ask for the total, so the null buffer is wrong only in the "no
    // buffer" case, where the count is 1.
    const Case cases[] = {
        {"no space", 0, QF_PUBLIC, 0, false, sizeof(FONTMETRICS), nullptr},
        {"unknown space", 0x7654321, QF_PUBLIC, 0, false, sizeof(FONTMETRICS), nullptr},
        {"no count", hps_, QF_PUBLIC, 0, true, sizeof(FONTMETRICS), nullptr},
        {"negative count", hps_, QF_PUBLIC, -1, false, sizeof(FONTMETRICS), &fm},
        {"no buffer", hps_, QF_PUBLIC, 1, false, sizeof(FONTMETRICS), nullptr},
        {"no record length", hps_, QF_PUBLIC, 1, false, 0, &fm},
        {"unknown option", hps_, 0x100, 0, false, sizeof(FONTMETRICS), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy for each case, so that the check after the call can show that a refused call
        // leaves the caller's count as it was.
        LONG count = c.count;
        EXPECT_EQ(GpiQueryFonts(c.hps, c.options, nullptr, c.nullCount ? nullptr : &count, c.length,
                                c.buffer),
                  GPI_ALTERROR);
        EXPECT_EQ(count, c.count);
    }
}

}  // namespace
