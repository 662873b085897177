// Fonts and colours: the usable fonts by name, font names read into attributes, and a window's
// font and colours through its handle.
#include "gui/app/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gui/app/application.h"
#include "gui/app/framework.h"
#include "gui/app/window_descriptor.h"
#include "gui/app/window_record.h"
#include "platform/gpi/objects.h"
#include "tests/support/golden.h"
#include "tests/support/test_dialogs.h"
#include "text/gui_string.h"

namespace pevrold::gui::testing {
namespace {

class GuiFonts : public GuiTest {
  protected:
    void TearDown() override {
        pevrold::platform::gpi::SetDisplayScale(1.0);
        GuiTest::TearDown();
    }

    std::vector<std::string> Names() {
        std::vector<std::string> names;
        const LONG count = CountFonts();
        for (LONG i = 0; i < count; ++i) {
            const GuiString name = QueryFontName(i);
            EXPECT_FALSE(name.IsNull()) << i;
            names.emplace_back(name.IsNull() ? "" : name.Text());
        }
        return names;
    }
};

TEST_F(GuiFonts, ParseFontName) {
    struct Case {
        const char* name;
        const char* face;  // as the 32 characters of szFacename, NUL-padded
        LONG height;       // lMaxBaselineExt at 96 by 96 dots per inch
        LONG width;        // lAveCharWidth
        USHORT selection;
    };
    const Case cases[] = {
        {"8.Helv Italic", "Helv Italic", 10, 10, 0},
        {"10.Courier.Underscore.Strikeout", "Courier", 13, 13, 0x0012},
        {"10.Courier.Strikeout.Outline.Underscore", "Courier", 13, 13, 0x001A},
        {"Helv", "Helv", 0, 0, 0},
        {"12.Tms Rmn", "Tms Rmn", 16, 16, 0},
        {"12", "12", 16, 16, 0},  // no point: the whole name is the face
        {"9.Helv.Bold", "Helv", 12, 12, 0},
        {"9.Helv.underscore", "Helv", 12, 12, 0},  // the words are case-sensitive
        {"9.Helv.Underscored", "Helv", 12, 12, FATTR_SEL_UNDERSCORE},
        // The face's own segment is looked at too.
        {"10.Outline Sans", "Outline Sans", 13, 13, FATTR_SEL_OUTLINE},
        {".Strikeout", "Strikeout", 0, 0, FATTR_SEL_STRIKEOUT},
        {"", "", 0, 0, 0},
        {nullptr, "", 0, 0, 0},
        {"  7.Helv", "Helv", 9, 9, 0},  // the conversion skips leading blanks
        {"72.Helv", "Helv", 96, 96, 0},
        // A size beyond 32 bits, and its scaled sizes, are held at the largest.
        {"99999999999999999999.Helv", "Helv", 2147483647, 2147483647, 0},
        {"8.A face name of more than thirty-two characters.Underscore",
         "A face name of more than thirty-", 10, 10, FATTR_SEL_UNDERSCORE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        FATTRS attributes;
        std::memset(&attributes, 0x5A, sizeof attributes);
        EXPECT_EQ(ParseFontName(c.name, attributes), 1);
        std::string face(c.face);
        face.resize(FACESIZE, '\0');
        EXPECT_EQ(std::string(attributes.szFacename, FACESIZE), face);
        EXPECT_EQ(attributes.lMaxBaselineExt, c.height);
        EXPECT_EQ(attributes.lAveCharWidth, c.width);
        EXPECT_EQ(attributes.fsSelection, c.selection);
        EXPECT_EQ(attributes.usRecordLength, 56);
        EXPECT_EQ(attributes.lMatch, 0);
        EXPECT_EQ(attributes.idRegistry, 0);
        EXPECT_EQ(attributes.usCodePage, 0);
        EXPECT_EQ(attributes.fsType, 0);
        EXPECT_EQ(attributes.fsFontUse, FATTR_FONTUSE_OUTLINE | FATTR_FONTUSE_TRANSFORMABLE);
    }
}

TEST_F(GuiFonts, ParseFontNameScalesByTheScreensFontResolution) {
    pevrold::platform::gpi::SetDisplayScale(1.25);
    FATTRS attributes{};
    ParseFontName("12.Helv", attributes);
    EXPECT_EQ(attributes.lMaxBaselineExt, 20);
    EXPECT_EQ(attributes.lAveCharWidth, 20);
}

// The usable fonts are every outline font and the bitmap fonts made for the screen: the bitmap
// fonts made for another screen carry the same names and must not be counted twice.
TEST_F(GuiFonts, UsableFontsAreTheOutlinesAndTheScreensBitmapFonts) {
    for (const double scale : {1.0, 1.25, 2.0}) {
        SCOPED_TRACE(scale);
        pevrold::platform::gpi::SetDisplayScale(scale);
        const std::vector<std::string> names = Names();
        ASSERT_FALSE(names.empty());
        const auto count = [&](const char* name) {
            return std::count(names.begin(), names.end(), name);
        };
        EXPECT_EQ(names.front(), "12.Helv");
        EXPECT_EQ(count("12.Helv"), 2);  // the outline font and the bitmap font of 12 points
        EXPECT_EQ(count("8.Helv"), 1);
        EXPECT_EQ(count("24.Tms Rmn"), 1);
        EXPECT_EQ(count("10.Courier"), 1);
        EXPECT_EQ(count("10.System Proportional"), 1);
        EXPECT_EQ(count("12.Liberation Sans"), 1);
        EXPECT_EQ(count("14.Courier"), 0);
    }
}

TEST_F(GuiFonts, QueryFontNamePastEitherEndIsNull) {
    const LONG count = CountFonts();
    ASSERT_GT(count, 0);
    EXPECT_TRUE(QueryFontName(count).IsNull());
    EXPECT_TRUE(QueryFontName(count + 100).IsNull());
    EXPECT_TRUE(QueryFontName(-1).IsNull());
    EXPECT_FALSE(QueryFontName(count - 1).IsNull());
}

TEST_F(GuiFonts, FontThroughTheHandle) {
    ASSERT_TRUE(LoadDialog());
    GuiControl name;
    ASSERT_NE(BindChild(&dialog_, &name, kName, "Entry Field"), nullptr);
    EXPECT_TRUE(name.GetFont().IsNull());

    EXPECT_TRUE(name.SetFont("10.Courier.Underscore"));
    EXPECT_EQ(name.GetFont(), GuiString("10.Courier.Underscore"));

    // The parameter is the window's own: the dialog's font is not the entry field's.
    GuiControl apply;
    ASSERT_NE(BindChild(&dialog_, &apply, kApply, "Push Button"), nullptr);
    EXPECT_TRUE(dialog_.SetFont("12.Tms Rmn"));
    EXPECT_TRUE(apply.GetFont().IsNull());

    // Both texts of length 0 remove it.
    for (const GuiString& none : {GuiString(), GuiString::Empty()}) {
        EXPECT_TRUE(name.SetFont("8.Helv"));
        EXPECT_TRUE(name.SetFont(none));
        EXPECT_TRUE(name.GetFont().IsNull());
    }
    // A name longer than GetFont's buffer comes back cut, terminated.
    const std::string longName = "8." + std::string(150, 'x');
    EXPECT_TRUE(name.SetFont(longName.c_str()));
    EXPECT_EQ(std::string(name.GetFont().Text()), longName.substr(0, 99));
    DestroyRecord(&apply, 2);
    DestroyRecord(&name, 2);
}

TEST_F(GuiFonts, ColoursOfAnOrdinaryWindow) {
    ASSERT_TRUE(LoadDialog());
    GuiControl label;
    ASSERT_NE(BindChild(&dialog_, &label, kLabel, "Static Text"), nullptr);
    EXPECT_EQ(label.GetColor(PP_FOREGROUNDCOLOR), -1);

    EXPECT_TRUE(label.SetColor(PP_FOREGROUNDCOLOR, 0x123456));
    EXPECT_EQ(label.GetColor(PP_FOREGROUNDCOLOR), 0x123456);
    EXPECT_EQ(label.GetColor(PP_BACKGROUNDCOLOR), -1);

    // Colours are inherited from the dialog.
    EXPECT_TRUE(dialog_.SetColor(PP_BACKGROUNDCOLOR, 0x00FF00));
    EXPECT_EQ(label.GetColor(PP_BACKGROUNDCOLOR), 0x00FF00);

    // -1 removes the window's own colour.
    EXPECT_TRUE(label.SetColor(PP_FOREGROUNDCOLOR, -1));
    EXPECT_EQ(label.GetColor(PP_FOREGROUNDCOLOR), -1);

    // Any other attribute is passed through as it is.
    EXPECT_TRUE(label.SetColor(PP_BORDERCOLOR, 0x0A0B0C));
    EXPECT_EQ(label.GetColor(PP_BORDERCOLOR), 0x0A0B0C);
    DestroyRecord(&label, 2);
}

TEST_F(GuiFonts, AnUnboundHandleFailsQuietly) {
    GuiControl unbound;
    EXPECT_TRUE(unbound.GetFont().IsNull());
    EXPECT_FALSE(unbound.SetFont("8.Helv"));
    EXPECT_EQ(unbound.GetColor(PP_FOREGROUNDCOLOR), -1);
    EXPECT_FALSE(unbound.SetColor(PP_FOREGROUNDCOLOR, 0xFF0000));
    EXPECT_TRUE(BoxTexts().empty());
    DestroyRecord(&unbound, 2);
}

// An entry field of many lines keeps its colours as indexes of the colour table: colours go in
// as the nearest index and come back as that index's colour; its system colours are the default.
TEST_F(GuiFonts, ColoursOfAMultiLineEntryFieldGoThroughIndexes) {
    ASSERT_TRUE(LoadFrame());
    GuiControl notes;
    ASSERT_NE(BindChild(&frame_, &notes, kNotes, "Multi-Line Entry"), nullptr);
    const auto textIndex = [&] {
        return static_cast<LONG>(LONGFROMMR(WinSendMsg(notes.hwnd, MLM_QUERYTEXTCOLOR, 0, 0)));
    };
    const auto backIndex = [&] {
        return static_cast<LONG>(LONGFROMMR(WinSendMsg(notes.hwnd, MLM_QUERYBACKCOLOR, 0, 0)));
    };
    EXPECT_EQ(notes.GetColor(PP_FOREGROUNDCOLOR), -1);
    EXPECT_EQ(notes.GetColor(PP_BACKGROUNDCOLOR), -1);

    struct Case {
        ULONG attribute;
        LONG color;
        LONG index;     // what the field keeps
        LONG readBack;  // what GetColor gives
    };
    const Case cases[] = {
        {PP_FOREGROUNDCOLOR, 0x0000FF, CLR_BLUE, 0x0000FF},
        {PP_FOREGROUNDCOLOR, 0xFE0102, CLR_RED, 0xFF0000},  // the nearest colour of the table
        {PP_FOREGROUNDCOLOR, -1, SYSCLR_WINDOWTEXT, -1},
        {PP_BACKGROUNDCOLOR, 0xFFFF00, CLR_YELLOW, 0xFFFF00},
        {PP_BACKGROUNDCOLOR, -1, SYSCLR_ENTRYFIELD, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.attribute) + " " + std::to_string(c.color));
        notes.SetColor(c.attribute, c.color);
        EXPECT_EQ(c.attribute == PP_FOREGROUNDCOLOR ? textIndex() : backIndex(), c.index);
        EXPECT_EQ(notes.GetColor(c.attribute), c.readBack);
    }

    // Indexes set by the field's own messages read as their colours; either system colour reads
    // as the default whichever attribute is asked.
    WinSendMsg(notes.hwnd, MLM_SETTEXTCOLOR, MPFROMLONG(CLR_DARKGREEN), 0);
    EXPECT_EQ(notes.GetColor(PP_FOREGROUNDCOLOR), 0x008000);
    WinSendMsg(notes.hwnd, MLM_SETTEXTCOLOR, MPFROMLONG(SYSCLR_ENTRYFIELD), 0);
    EXPECT_EQ(notes.GetColor(PP_FOREGROUNDCOLOR), -1);

    // Other attributes do nothing: the set answers with the attribute, the query with -1.
    EXPECT_EQ(notes.SetColor(PP_BORDERCOLOR, 0x112233), PP_BORDERCOLOR);
    EXPECT_EQ(notes.GetColor(PP_BORDERCOLOR), -1);
    EXPECT_FALSE(
        WinQueryPresParam(notes.hwnd, PP_BORDERCOLOR, 0, nullptr, 4, nullptr, QPF_NOINHERIT));
    DestroyRecord(&notes, 2);
}

// Fonts and colours changed through the handles show at the next paint: a bitmap font, an outline
// font with an attribute and a bold face, one foreground and one background.
TEST_F(GuiFonts, ControlsRepaintWithTheirNewFontsAndColours) {
    ASSERT_TRUE(LoadDialog());
    WinShowWindow(dialog_.hwnd, TRUE);
    Pump();
    GuiControl label;
    GuiControl name;
    GuiControl apply;
    ASSERT_NE(BindChild(&dialog_, &label, kLabel, "Static Text"), nullptr);
    ASSERT_NE(BindChild(&dialog_, &name, kName, "Entry Field"), nullptr);
    ASSERT_NE(BindChild(&dialog_, &apply, kApply, "Push Button"), nullptr);
    name.SetText(GUIP_TEXT, "Courier");
    EXPECT_TRUE(label.SetFont("12.Tms Rmn"));
    EXPECT_TRUE(name.SetFont("10.Courier"));
    EXPECT_TRUE(apply.SetFont("9.Helv Bold.Underscore"));
    EXPECT_TRUE(label.SetColor(PP_FOREGROUNDCOLOR, 0xC00000));
    EXPECT_TRUE(name.SetColor(PP_BACKGROUNDCOLOR, 0xFFFF80));
    Pump();
    pevrold::platform::testing::ExpectMatchesGolden(PEVROLD_GOLDEN_DIR, "fonts_and_colours",
                                                    display_.Capture(dialog_.hwnd));
    DestroyRecord(&apply, 2);
    DestroyRecord(&name, 2);
    DestroyRecord(&label, 2);
}

}  // namespace
}  // namespace pevrold::gui::testing
