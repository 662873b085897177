// The clipboard between the host's UTF-8 and the fields' code page 850.
#include "platform/controls/clipboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/display/headless.h"

namespace {

using namespace pevrold::platform;

// Puts quotes around an accepted text, so that an empty paste ("") and a refused one differ, both
// in the comparison and in a failure's output.
std::string Shown(const std::optional<std::string>& text) {
    return text ? "\"" + *text + "\"" : "refused";
}

// What a paste of another program's text makes of it, in a one-line and in a multi-line field.
TEST(PastedText, KeepsTheMeaningOrIsRefusedWhole) {
    const std::optional<std::string> refused;
    // Each row gives one input and what either shape makes of it. The shapes part at a Tab or line
    // end: OneLine stops there without reading on, so an emoji after it is accepted as "1.96",
    // while Lines reads it and refuses. The NUL row is built from single characters because a
    // literal would end at the NUL.
    const struct {
        const char* what;
        std::string utf8;
        std::optional<std::string> oneLine;
        std::optional<std::string> lines;
    } cases[] = {
        {"empty", "", "", ""},
        {"plain", "-1.96", "-1.96", "-1.96"},
        {"minus sign", "\u22122.5", "-2.5", "-2.5"},
        {"figure dash", "\u20122.5", "-2.5", "-2.5"},
        {"en dash", "\u20132.5", "-2.5", "-2.5"},
        {"em dash", "\u20142.5", "-2.5", "-2.5"},
        {"horizontal bar", "\u20152.5", "-2.5", "-2.5"},
        {"small hyphen-minus", "\uFE632.5", "-2.5", "-2.5"},
        {"fullwidth hyphen-minus", "\uFF0D2.5", "-2.5", "-2.5"},
        {"no-break space", "1\u00A0000", "1 000", "1 000"},
        {"thin space", "1\u2009000", "1 000", "1 000"},
        {"narrow no-break space", "1\u202F000", "1 000", "1 000"},
        {"em space", "\u20031", " 1", " 1"},
        {"ideographic space", "1\u3000", "1 ", "1 "},
        {"Tab: the first cell", "1.96\t0.05", "1.96", "1.96\t0.05"},
        {"Tab first", "\t7", "", "\t7"},
        {"CR LF", "12\r\n34", "12", "12\r\n34"},
        {"LF", "12\n34", "12", "12\n34"},
        {"CR", "12\r34", "12", "12\r34"},
        {"a line end first", "\n34", "", "\n34"},
        {"characters the code page has", "é ü ½", "\x82 \x81 \xAB", "\x82 \x81 \xAB"},
        {"an emoji", "\U0001F6001.96", refused, refused},
        {"an emoji after the first line", "1.96\n\U0001F600", "1.96", refused},
        {"an emoji after the first cell", "1.96\t\U0001F600", "1.96", refused},
        {"the euro sign", "5 \u20AC", refused, refused},
        {"a zero-width space", "1\u200B2", refused, refused},
        {"a bell", "1\a2", refused, refused},
        {"a NUL", std::string{'1', '\0', '2'}, refused, refused},
        {"DEL", "1\x7F", refused, refused},
        {"malformed UTF-8", "1\xC3", refused, refused},
        {"a surrogate", "\xED\xA0\x80", refused, refused},
    };
    for (const auto& c : cases) {
        // Names the row in a failure's output, since all rows share the same two checks.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Shown(PastedText(c.utf8, PasteShape::OneLine)), Shown(c.oneLine));
        EXPECT_EQ(Shown(PastedText(c.utf8, PasteShape::Lines)), Shown(c.lines));
    }
}

// A copy reaches the host in UTF-8 and comes back as it was, whether the display holds the
// clipboard or, without one, the window system does.
TEST(Clipboard, CopiesReachTheHostInUtf8) {
    // Code page 850 bytes. The 't' ends the escape \x82, which would take in any hex digit that
    // followed.
    const std::string copied = "-\x82t\x81 \x9C";  // -étü £
    {
        // The block bounds the display's life: copies go to its clipboard inside it and to the
        // window system's memory after it.
        HeadlessDisplay display;
        SetClipboardText(copied);
        EXPECT_EQ(display.HostClipboard(), "-étü £");
        EXPECT_EQ(ClipboardText(), copied);
        display.SetHostClipboard("\u22121\t2");
        // The expected value holds quotes because Shown adds them: U+2212 becomes '-', and the Tab
        // ends the one line after "-1".
        EXPECT_EQ(Shown(ClipboardPaste(PasteShape::OneLine)), "\"-1\"");
        EXPECT_EQ(ClipboardText(), "-1\t2");
        display.SetHostClipboard("\U0001F600");
        EXPECT_EQ(Shown(ClipboardPaste(PasteShape::Lines)), "refused");
        // ClipboardText has no way to report a refusal, so it shows as an empty text.
        EXPECT_EQ(ClipboardText(), "");
    }
    // Copied again because the first copy went to the display, which left the in-memory text
    // untouched.
    SetClipboardText(copied);
    EXPECT_EQ(ClipboardText(), copied);
    // The in-memory text outlives the test, so it is emptied for whatever runs next in the
    // process.
    SetClipboardText("");
}

}  // namespace
