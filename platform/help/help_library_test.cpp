// Help libraries read from their text: what is taken, what is refused and where, and that no
// bytes at all can break the reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/help/help.h"
#include "platform/help/help_library.h"

namespace {

using namespace pevrold::platform::help;

// Checks the help library parser and the file loading in front of it. Two tables drive the parser:
// Good pairs a text with the panels it must give, Bad pairs one with the line of its refusal. A
// long run of random and damaged input then holds it to its either-or result. The HelpLibraryFiles
// tests write real files, in a temporary directory or near the running test program, and read them
// back through LoadHelpLibrary.
struct Good {
    const char* name;
    std::string text;
    std::vector<HelpPanel> panels;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const Good& g, std::ostream* os) {
    *os << g.name;
}

class GoodLibraries : public ::testing::TestWithParam<Good> {};

// HelpPanel has no equality operator, so the fields are compared one by one. The counts are
// asserted equal first, because the loop indexes both vectors.
TEST_P(GoodLibraries, GiveTheirPanels) {
    const HelpParseResult result = ParseHelpLibrary(GetParam().text);
    ASSERT_EQ(result.error, HMERR_NONE) << "line " << result.line << ": " << result.reason;
    const std::vector<HelpPanel>& expected = GetParam().panels;
    ASSERT_EQ(result.library.panels.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.library.panels[i].id, expected[i].id) << "panel " << i;
        EXPECT_EQ(result.library.panels[i].title, expected[i].title) << "panel " << i;
        EXPECT_EQ(result.library.panels[i].text, expected[i].text) << "panel " << i;
    }
}

// The lambda at the end makes each case's name part of its test's name, so names must be unique
// and made of letters and digits. In TrailingBlankLinesDropped the text of panel 1 gathers as
// "a\n\n  " and is cut back to "a" when panel 2 starts; in LeadingBlankLineKept the blank line
// comes first and stays as the LF before "a".
INSTANTIATE_TEST_SUITE_P(
    HelpLibrary, GoodLibraries,
    ::testing::Values(
        Good{"OnePanel",
             ":panel 1 Title\nLine one\nLine two\n",
             {{1, "Title", "Line one\nLine two"}}},
        Good{"NoFinalNewline", ":panel 7 T\ntext", {{7, "T", "text"}}},
        Good{"CrLfLines", ":panel 7 T\r\na\r\nb\r\n", {{7, "T", "a\nb"}}},
        Good{"CommentsAndBlanksFirst",
             "# a comment\n\n   \n  # indented comment\n:panel 2 Two\nx\n",
             {{2, "Two", "x"}}},
        Good{"TrailingBlankLinesDropped",
             ":panel 1 A\na\n\n  \n:panel 2 B\nb\n\n\n",
             {{1, "A", "a"}, {2, "B", "b"}}},
        Good{"LeadingBlankLineKept", ":panel 1 A\n\na\n", {{1, "A", "\na"}}},
        Good{"EmptyText", ":panel 1 A\n:panel 2 B\n", {{1, "A", ""}, {2, "B", ""}}},
        Good{"SpacesAndTabsAroundFields",
             ":panel \t 65535 \t Wide title  \nx\n",
             {{65535, "Wide title", "x"}}},
        Good{"HashInTextIsText", ":panel 1 A\n# not a comment\n", {{1, "A", "# not a comment"}}},
        Good{"OtherColonLinesAreText", ":panel 1 A\n:pane 2 B\n", {{1, "A", ":pane 2 B"}}},
        Good{"CodePage850AndTabs", ":panel 1 A\n\x84\x94\tx\n", {{1, "A", "\x84\x94\tx"}}},
        Good{"LeadingZeros", ":panel 007 A\n", {{7, "A", ""}}}),
    [](const ::testing::TestParamInfo<Good>& info) { return std::string(info.param.name); });

// A text that must be refused. The wording of the reason is not compared, only that there is one.
struct Bad {
    const char* name;
    std::string text;
    ULONG line;  // where the fault is reported; 0 for the file as a whole
};

void PrintTo(const Bad& b, std::ostream* os) {
    *os << b.name;
}

class BadLibraries : public ::testing::TestWithParam<Bad> {};

TEST_P(BadLibraries, AreRefusedAtTheRightLine) {
    const HelpParseResult result = ParseHelpLibrary(GetParam().text);
    EXPECT_EQ(result.error, HMERR_INVALID_LIB);
    EXPECT_EQ(result.line, GetParam().line);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_TRUE(result.library.panels.empty());
}

INSTANTIATE_TEST_SUITE_P(
    HelpLibrary, BadLibraries,
    ::testing::Values(Bad{"Empty", "", 0}, Bad{"OnlyComments", "# nothing\n\n", 0},
                      Bad{"TextBeforeFirstPanel", "hello\n:panel 1 A\n", 1},
                      Bad{"NoSpaceAfterTag", ":panel1 A\n", 1}, Bad{"TagAlone", ":panel\n", 1},
                      Bad{"NoIdentifier", ":panel  Title\n", 1},
                      Bad{"IdentifierZero", ":panel 0 A\n", 1},
                      Bad{"IdentifierTooLarge", ":panel 65536 A\n", 1},
                      Bad{"IdentifierHuge", ":panel 99999999999999999999999 A\n", 1},
                      Bad{"NegativeIdentifier", ":panel -3 A\n", 1},
                      Bad{"IdentifierGluedToTitle", ":panel 12abc\n", 1},
                      Bad{"NoTitle", ":panel 12\n", 1}, Bad{"BlankTitle", ":panel 12   \n", 1},
                      Bad{"TitleTooLong", ":panel 1 " + std::string(256, 'x') + "\n", 1},
                      Bad{"DuplicateIdentifier", ":panel 4 A\na\n:panel 4 B\n", 3},
                      Bad{"NulInText", std::string(":panel 1 A\nab\0c\n", 16), 2},
                      Bad{"ControlCharacter", ":panel 1 A\n\x1b[0m\n", 2},
                      Bad{"LoneCarriageReturn", ":panel 1 A\na\rb\n", 2},
                      Bad{"TooLarge", ":panel 1 A\n" + std::string(kHelpLibraryMaxBytes, 'x'), 0}),
    [](const ::testing::TestParamInfo<Bad>& info) { return std::string(info.param.name); });

// The text is exactly kHelpLibraryMaxBytes long, the most that Run takes. Its tag line with the LF
// is 11 bytes, so the panel's text is the limit less 11.
TEST(HelpLibrary, AlmostAsLargeAsAllowedIsRead) {
    std::string text = ":panel 1 A\n";
    text += std::string(kHelpLibraryMaxBytes - text.size(), 'x');
    const HelpParseResult result = ParseHelpLibrary(text);
    ASSERT_EQ(result.error, HMERR_NONE);
    EXPECT_EQ(result.library.panels[0].text.size(), kHelpLibraryMaxBytes - 11);
}

// Any bytes are safe: random ones, and a good library with bytes changed, cut or repeated. The
// result is either a library or a refusal, never a mixture, and never larger than the input.
TEST(HelpLibrary, AnyBytesGiveALibraryOrARefusal) {
    const std::string good = "# help\n:panel 3000 Main\nText\n\n:panel 3023 About\r\nMore\n";
    // The fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 random(20240601);
    for (int round = 0; round < 5000; ++round) {
        std::string bytes;
        if (round % 2 == 0) {
            bytes.resize(random() % 200);
            for (char& c : bytes) {
                // About one byte in four is drawn from the ten characters of the tag, a digit, LF
                // and '#', so that the pieces of a tag line turn up far more often than by pure
                // chance.
                c = static_cast<char>(random() % 4 == 0 ? ":panel 1\n#"[random() % 10]
                                                        : static_cast<char>(random()));
            }
        } else {
            bytes = good;
            // The count runs down to 0 inclusive, which makes one to four edits.
            for (int edits = static_cast<int>(random() % 4); edits >= 0; --edits) {
                // The added 1 lets an edit fall at the very end, and keeps the divisor from being
                // 0 once everything has been erased.
                const std::size_t at = random() % (bytes.size() + 1);
                switch (random() % 3) {
                    case 0:
                        bytes.insert(at, 1, static_cast<char>(random()));
                        break;
                    case 1:
                        // erase stops at the end of the string, so a count that reaches past it
                        // does no harm.
                        bytes.erase(at, random() % 8);
                        break;
                    default:
                        // Repeating the start of the text can bring in the same identifier a
                        // second time.
                        bytes.insert(at, bytes.substr(0, random() % (bytes.size() + 1)));
                        break;
                }
            }
        }
        const HelpParseResult result = ParseHelpLibrary(bytes);
        if (result.error == HMERR_NONE) {
            ASSERT_FALSE(result.library.panels.empty());
            std::size_t size = 0;
            for (const HelpPanel& panel : result.library.panels) {
                ASSERT_NE(panel.id, 0);
                ASSERT_FALSE(panel.title.empty());
                size += panel.title.size() + panel.text.size();
            }
            // Titles and text lines are cut from the input, and each LF within a text stands for
            // one that was read, so the sum cannot pass the input's size.
            ASSERT_LE(size, bytes.size());
        } else {
            ASSERT_EQ(result.error, HMERR_INVALID_LIB);
            ASSERT_TRUE(result.library.panels.empty());
        }
    }
}

class HelpLibraryFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process identifier keeps test runs going on at the same time out of each other's
        // files.
        directory_ =
            std::filesystem::temp_directory_path() / ("pevrold_help_" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::string Write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = directory_ / name;
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before its path is handed out. Binary mode keeps the line ends as given.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    std::filesystem::path directory_;
};

TEST_F(HelpLibraryFiles, AreReadByPathOrRefusedWithTheReason) {
    const std::string good = Write("good.hlp", ":panel 5 Five\nfive\n");
    // The path holds a slash, so LocateHelpLibrary takes it as it stands.
    const HelpParseResult read = LoadHelpLibrary(good);
    ASSERT_EQ(read.error, HMERR_NONE) << read.reason;
    ASSERT_NE(read.library.Find(5), nullptr);
    EXPECT_EQ(read.library.Find(5)->text, "five");
    EXPECT_EQ(read.library.Find(6), nullptr);

    EXPECT_EQ(LoadHelpLibrary(Write("bad.hlp", "no panel\n")).error, HMERR_INVALID_LIB);
    const HelpParseResult missing = LoadHelpLibrary((directory_ / "missing.hlp").string());
    EXPECT_EQ(missing.error, HMERR_OPEN_LIB);
    EXPECT_NE(missing.reason.find("missing.hlp"), std::string::npos) << missing.reason;
    EXPECT_EQ(LoadHelpLibrary(directory_.string()).error, HMERR_OPEN_LIB);  // a directory
    EXPECT_EQ(LoadHelpLibrary("").error, HMERR_OPEN_LIB);
    // A bare name is looked for beside the program, where no such library lies.
    EXPECT_EQ(LoadHelpLibrary("pevrold_no_such_library.hlp").error, HMERR_OPEN_LIB);
}

// A bare name is looked for beside the program first, then in the data directory an
// installation gives it (../share/<program>/).
TEST_F(HelpLibraryFiles, BareNamesAreFoundBesideTheProgramThenInItsDataDirectory) {
    // On Linux this link leads to the running program. The test relies on DosQueryModuleName
    // naming the same file, since LocateHelpLibrary searches from there.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path share = program.parent_path() / ".." / "share" / program.filename();
    // Asked before the directory is created, so that the end of the test removes it only if the
    // test made it.
    const bool madeShare = !std::filesystem::exists(share);
    std::filesystem::create_directories(share);
    const std::string name = "pevrold_test_" + std::to_string(::getpid()) + ".hlp";
    std::ofstream(share / name) << ":panel 2 Installed\n";
    // Only the copy under share exists yet, so finding panel 2 shows that the second place is
    // searched.
    HelpParseResult read = LoadHelpLibrary(name);
    EXPECT_EQ(read.error, HMERR_NONE) << read.reason;
    EXPECT_NE(read.library.Find(2), nullptr);

    std::ofstream(program.parent_path() / name) << ":panel 1 Beside\n";
    // Now both copies exist, and panel 1 shows that the one beside the program wins.
    read = LoadHelpLibrary(name);
    EXPECT_EQ(read.error, HMERR_NONE) << read.reason;
    EXPECT_NE(read.library.Find(1), nullptr);

    std::filesystem::remove(program.parent_path() / name);
    std::filesystem::remove(share / name);
    if (madeShare) {
        std::error_code notEmpty;
        // With an error code, remove does not throw when the directory still holds something.
        std::filesystem::remove(share, notEmpty);
        std::filesystem::remove(share.parent_path(), notEmpty);  // only when nothing else is in it
    }
}

}  // namespace
