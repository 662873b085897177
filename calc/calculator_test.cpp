// The whole program run headless through scripted keystrokes and clicks on its real controls:
// what a person at the keyboard and mouse gets, from start to exit code.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "calc/calculator_model.h"
#include "calc/distribution_window.h"
#include "calc/main_window.h"
#include "calc/program.h"
#include "decimal/decimal.h"
#include "gui/app/errors.h"
#include "gui/app/memory.h"
#include "platform/accessibility/accessible_tree.h"
#include "platform/controls/clipboard.h"
#include "platform/display/headless.h"
#include "platform/pm.h"
#include "platform/wm/display_scale.h"
#include "platform/wm/input.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/golden.h"
#include "text/string_memory.h"

namespace {

using namespace pevrold::platform;

class Calculator : public ::testing::Test {
  protected:
    // Runs the program through the script given so far; returns its exit code.
    int RunProgram() {
        char name[] = "pevrold";
        char* argv[] = {name, nullptr};
        return PevroldMain(1, argv);
    }

    static HWND Control(ULONG id) { return WinWindowFromID(MainWindow().hwndClient, id); }

    static std::string Text(ULONG id) {
        char text[64] = {};
        WinQueryWindowText(Control(id), sizeof text, text);
        return text;
    }

    // Button 1 pressed and released in the middle of a control, found when the script gets
    // there (the window exists only once the program runs).
    void ClickOn(ULONG id) {
        display_.Do([id] {
            SWP swp{};
            const HWND control = Control(id);
            WinQueryWindowPos(control, &swp);
            POINTL centre{swp.cx / 2, swp.cy / 2};
            WinMapWindowPoints(control, HWND_DESKTOP, &centre, 1);
            PostButton(1, true, centre.x, centre.y, 0);
        });
        display_.Do([] {
            POINTL at{};
            WinQueryPointerPos(HWND_DESKTOP, &at);
            PostButton(1, false, at.x, at.y, 0);
        });
    }

    // Clicks into a field, selects all of its text and types over it.
    void TypeInto(ULONG id, const std::string& text) {
        ClickOn(id);
        display_.Key(VK_HOME);
        display_.Key(VK_END, KC_SHIFT);
        display_.Type(text);
    }

    // Clicks into a field, selects all of its text and pastes over it (Shift+Insert).
    void PasteInto(ULONG id) {
        ClickOn(id);
        display_.Key(VK_HOME);
        display_.Key(VK_END, KC_SHIFT);
        display_.Key(VK_INSERT, KC_SHIFT);
    }

    void Check(std::function<void()> check) { display_.Do(std::move(check)); }

    void Close() { display_.Key(VK_F4, KC_ALT); }

    HeadlessDisplay display_;
};

struct Example {
    ULONG kind;
    const char* numerator;
    const char* denominator;
    const char* value;
    bool twoTailed;
    const char* expected;
};

class Examples : public Calculator, public ::testing::WithParamInterface<Example> {};

void PrintTo(const Example& e, std::ostream* os) {
    *os << "kind " << e.kind << ", dof " << e.numerator << "/" << e.denominator << ", value "
        << e.value << (e.twoTailed ? ", two-tailed" : "") << " -> " << e.expected;
}

// The distribution, the degrees of freedom, the value (- and . spelt out) and the tails.
std::string ExampleName(const ::testing::TestParamInfo<Example>& info) {
    const Example& e = info.param;
    const char* kind = e.kind == kIdNormal      ? "Normal"
                       : e.kind == kIdStudentT  ? "StudentT"
                       : e.kind == kIdChiSquare ? "ChiSquare"
                                                : "FisherF";
    std::string name = std::string(kind) + "_" + e.numerator + "_" + e.denominator + "_value_";
    for (const char* c = e.value; *c != '\0'; ++c) {
        name += *c == '-'   ? std::string("minus")
                : *c == '.' ? std::string("dot")
                            : std::string(1, *c);
    }
    return name + (e.twoTailed ? "_two_tailed" : "");
}

// Every example a person can produce by clicking the distribution, marking "two-tailed",
// typing the degrees of freedom and the value.
TEST_P(Examples, ShowTheResultAtTheLastKeystroke) {
    const Example& e = GetParam();
    ClickOn(e.kind);
    if (e.twoTailed) {
        ClickOn(kIdTwoTailed);
    }
    if (std::string(e.numerator) != "1") {
        TypeInto(kIdNumerator, e.numerator);
    }
    if (std::string(e.denominator) != "1") {
        TypeInto(kIdDenominator, e.denominator);
    }
    TypeInto(kIdValue, e.value);
    Check([&] { EXPECT_EQ(Text(kIdResult), e.expected); });
    Close();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_TRUE(display_.MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Calculator, Examples,
    ::testing::Values(Example{kIdNormal, "1", "1", "0", false, "0.50000000"},
                      Example{kIdNormal, "1", "1", "0", true, "1.00000000"},
                      Example{kIdNormal, "1", "1", "1.96", false, "0.02499790"},
                      Example{kIdNormal, "1", "1", "-1.96", true, "0.04999580"},
                      Example{kIdNormal, "1", "1", "1.0", false, "0.15865525"},
                      Example{kIdNormal, "1", "1", "3.0", false, "0.00134990"},
                      Example{kIdNormal, "1", "1", "40", false, "0.00000000"},
                      Example{kIdNormal, "1", "1", "-40", false, "0.00000000"},
                      Example{kIdStudentT, "1", "1", "1.0", false, "0.25000000"},
                      Example{kIdStudentT, "1", "1", "12.706", true, "0.05000080"},
                      Example{kIdStudentT, "2", "1", "1.0", false, "0.21132487"},
                      Example{kIdStudentT, "3", "1", "2.0", false, "0.06966298"},
                      Example{kIdStudentT, "10", "1", "2.228", false, "0.02500589"},
                      Example{kIdStudentT, "10", "1", "2.228", true, "0.05001177"},
                      Example{kIdStudentT, "7", "1", "0", false, "0.50000000"},
                      Example{kIdStudentT, "10", "1", "-2.228", true, "0.05001177"},
                      Example{kIdChiSquare, "1", "1", "3.841", true, "0.05001368"},
                      Example{kIdChiSquare, "1", "1", "3.841", false, "0.05001368"},
                      Example{kIdChiSquare, "2", "1", "2.0", false, "0.36787944"},
                      Example{kIdChiSquare, "2", "1", "5.991", false, "0.05001162"},
                      Example{kIdChiSquare, "5", "1", "11.07", false, "0.05000962"},
                      Example{kIdChiSquare, "1", "1", "0", false, "1.00000000"},
                      Example{kIdChiSquare, "10", "1", "18.307", false, "0.05000059"},
                      Example{kIdChiSquare, "1", "1", "-1", false, " *ERROR* "},
                      Example{kIdFisherF, "1", "10", "4.96", false, "0.05008765"},
                      Example{kIdFisherF, "1", "1", "1.0", false, "0.50000000"},
                      Example{kIdFisherF, "2", "2", "3.0", false, "0.25000000"},
                      Example{kIdFisherF, "4", "6", "3.0", false, "0.11111111"},
                      Example{kIdFisherF, "6", "4", "3.0", false, "0.15354142"},
                      Example{kIdFisherF, "3", "3", "3.0", false, "0.19550111"},
                      Example{kIdFisherF, "5", "7", "2.5", false, "0.13200622"},
                      Example{kIdFisherF, "2", "7", "2.5", false, "0.15160334"},
                      Example{kIdFisherF, "1", "1", "0", false, "1.00000000"},
                      Example{kIdFisherF, "7", "2", "2.5", false, "0.31528155"},
                      Example{kIdFisherF, "1", "1", "-0.5", false, " *ERROR* "}),
    ExampleName);

TEST_F(Calculator, StartsWithNormalMarkedAndNothingComputed) {
    Check([] {
        EXPECT_EQ(WinSendMsg(Control(kIdNormal), BM_QUERYCHECK, nullptr, nullptr), MRFROMSHORT(1));
        EXPECT_EQ(Text(kIdResult), "");
        EXPECT_EQ(Text(kIdNumerator), "1");
        EXPECT_FALSE(WinIsWindowEnabled(Control(kIdNumerator)));
        EXPECT_TRUE(WinIsWindowEnabled(Control(kIdTwoTailed)));
    });
    Close();
    EXPECT_EQ(RunProgram(), 0);
}

TEST_F(Calculator, SpinButtonsWrapAround) {
    ClickOn(kIdStudentT);
    ClickOn(kIdNumeratorDown);  // 1 down: 999
    Check([] {
        EXPECT_EQ(Text(kIdNumerator), "999");
        EXPECT_EQ(TheCalculatorState().sDofNumerator, 999);
    });
    ClickOn(kIdNumeratorUp);  // 999 up: 1
    ClickOn(kIdNumeratorUp);
    Check([] { EXPECT_EQ(Text(kIdNumerator), "2"); });
    ClickOn(kIdFisherF);
    ClickOn(kIdDenominatorDown);
    Check([] {
        EXPECT_EQ(Text(kIdDenominator), "999");
        EXPECT_EQ(TheCalculatorState().sDofNumerator, 2);
    });
    Close();
    EXPECT_EQ(RunProgram(), 0);
}

// A degree of freedom is taken over only as the exact text of 1 to 999; anything else (pasted
// whole) puts the last accepted value back at once, and so does deleting the last digit.
TEST_F(Calculator, RejectedDegreesOfFreedomRestoreTheLastOne) {
    ClickOn(kIdStudentT);
    TypeInto(kIdNumerator, "7");
    Check([] { EXPECT_EQ(TheCalculatorState().sDofNumerator, 7); });
    for (const char* text : {"07", "+7", "7.0", "1e1", "0", "-5", "abc", "7 7"}) {
        display_.Do([text] { SetClipboardText(text); });
        PasteInto(kIdNumerator);
        Check([text] {
            EXPECT_EQ(Text(kIdNumerator), "7") << text;
            EXPECT_EQ(TheCalculatorState().sDofNumerator, 7) << text;
        });
    }
    ClickOn(kIdNumerator);
    display_.Key(VK_END);
    display_.Key(VK_BACKSPACE);
    Check([] { EXPECT_EQ(Text(kIdNumerator), "7"); });
    display_.Do([] { SetClipboardText(" 12 "); });  // blanks around do not count
    PasteInto(kIdNumerator);
    Check([] { EXPECT_EQ(TheCalculatorState().sDofNumerator, 12); });
    Close();
    EXPECT_EQ(RunProgram(), 0);
}

// Another program's text (UTF-8) pasted over the value "3.0": a typographic minus sign keeps its
// sign, a spreadsheet row gives its first cell, a no-break space is a blank. A character the
// field cannot hold refuses the paste whole, and the value stays as it was.
TEST_F(Calculator, APastedValueKeepsItsMeaningOrIsRefused) {
    const struct {
        ULONG kind;
        const char* clipboard;
        const char* value;  // code page 850
        const char* result;
    } cases[] = {
        {kIdChiSquare, "\u22122.5", "-2.5", " *ERROR* "},
        {kIdChiSquare, "\u20132.5", "-2.5", " *ERROR* "},
        {kIdChiSquare, "\uFF0D2.5", "-2.5", " *ERROR* "},
        {kIdChiSquare, "2.5", "2.5", "0.11384630"},
        {kIdNormal, "\u22121.96", "-1.96", "0.02499790"},
        {kIdNormal, "1.96\t0.05\n", "1.96", "0.02499790"},
        {kIdNormal, "1.96\u00A0", "1.96 ", "0.02499790"},
        {kIdNormal, "\u00E9", "\x82", "0.50000000"},
        {kIdNormal, "\U0001F6001.96", "3.0", "0.00134990"},
        {kIdNormal, "\t1.96", "3.0", "0.00134990"},
        {kIdNormal, "", "3.0", "0.00134990"},
    };
    for (const auto& c : cases) {
        ClickOn(c.kind);
        TypeInto(kIdValue, "3.0");
        display_.Do([this, &c] { display_.SetHostClipboard(c.clipboard); });
        PasteInto(kIdValue);
        Check([&c] {
            EXPECT_EQ(Text(kIdValue), c.value) << c.clipboard;
            EXPECT_EQ(Text(kIdResult), c.result) << c.clipboard;
        });
    }
    Close();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_TRUE(display_.MessageBoxes().empty());
}

TEST_F(Calculator, TwoTailedStaysMarkedButCountsOnlyForNormalAndT) {
    ClickOn(kIdTwoTailed);
    TypeInto(kIdValue, "3.841");
    ClickOn(kIdChiSquare);
    Check([] {
        EXPECT_FALSE(WinIsWindowEnabled(Control(kIdTwoTailed)));
        EXPECT_EQ(WinSendMsg(Control(kIdTwoTailed), BM_QUERYCHECK, nullptr, nullptr),
                  MRFROMSHORT(1));
        EXPECT_EQ(Text(kIdResult), "0.05001368");
    });
    ClickOn(kIdNormal);
    // Normal, 3.841, two-tailed.
    Check([] { EXPECT_EQ(Text(kIdResult), "0.00012254"); });
    Close();
    EXPECT_EQ(RunProgram(), 0);
}

// A distribution that does not use the degrees of freedom disables their fields but keeps
// them: choosing one that uses them again computes with the numbers still shown.
TEST_F(Calculator, DisabledDegreesOfFreedomKeepTheirNumbers) {
    ClickOn(kIdStudentT);
    TypeInto(kIdNumerator, "10");
    TypeInto(kIdValue, "2.228");
    ClickOn(kIdNormal);
    Check([] {
        for (ULONG id : {kIdNumerator, kIdNumeratorUp, kIdNumeratorDown}) {
            EXPECT_FALSE(WinIsWindowEnabled(Control(id))) << id;
        }
        EXPECT_EQ(Text(kIdNumerator), "10");
        EXPECT_EQ(TheCalculatorState().sDofNumerator, 10);
    });
    ClickOn(kIdChiSquare);
    // Chi-square, 2.228, 10 degrees of freedom.
    Check([] { EXPECT_EQ(Text(kIdResult), "0.99427513"); });
    // An emptied value field computes with 0.
    ClickOn(kIdValue);
    display_.Key(VK_HOME);
    display_.Key(VK_END, KC_SHIFT);
    display_.Key(VK_DELETE);
    Check([] { EXPECT_EQ(Text(kIdResult), "1.00000000"); });
    ClickOn(kIdNormal);
    Check([] { EXPECT_EQ(Text(kIdResult), "0.50000000"); });
    Close();
    EXPECT_EQ(RunProgram(), 0);
}

// Extremes typed as values: every distribution shows a probability text, never nan, inf or a
// negative number.
TEST_F(Calculator, ExtremeValuesNeverShowNanInfOrNegatives) {
    std::vector<std::string> shown;
    for (ULONG kind : {kIdNormal, kIdStudentT, kIdChiSquare, kIdFisherF}) {
        ClickOn(kind);
        for (const char* value : {"1e999", "-1e999", "1e-999", "99999999999", "abc", ""}) {
            TypeInto(kIdValue, value);
            if (*value == '\0') {
                display_.Key(VK_DELETE);
            }
            display_.Do([&shown] { shown.push_back(Text(kIdResult)); });
        }
    }
    Close();
    EXPECT_EQ(RunProgram(), 0);
    ASSERT_EQ(shown.size(), 24u);
    for (const std::string& text : shown) {
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
        EXPECT_TRUE(text == " *ERROR* " || (text.size() == 10 && text[0] != '-')) << text;
    }
}

TEST_F(Calculator, ExitAndCloseEndWithCodeZero) {
    ClickOn(kIdExit);
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(display_.QuitsPosted(), 0);
    // Enter presses the default button, Exit.
    display_.Key(VK_NEWLINE);
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(display_.QuitsPosted(), 0);
}

TEST_F(Calculator, AboutBoxIgnoresOtherCommandsAndClosesOnOk) {
    TypeInto(kIdValue, "1.96");
    ClickOn(kIdAbout);
    HWND about = 0;
    display_.Do([&about] {
        about = AboutBox().hwnd;
        ASSERT_NE(about, 0u);
        WinPostMsg(about, WM_COMMAND, MPFROMSHORT(3024), nullptr);
        WinPostMsg(about, WM_COMMAND, MPFROMSHORT(kIdExit + 1), nullptr);
    });
    display_.Do([&about] {
        EXPECT_TRUE(WinIsWindowVisible(about));
        EXPECT_EQ(Text(kIdResult), "0.02499790");
    });
    display_.Key(VK_NEWLINE);  // OK has the focus
    display_.Do([] {
        EXPECT_EQ(AboutBox().hwnd, 0u);
        EXPECT_EQ(Text(kIdResult), "0.02499790");
    });
    Close();
    EXPECT_EQ(RunProgram(), 0);
}

// The text of the help window, the active window.
std::string HelpText() {
    std::string text(16384, '\0');
    text.resize(static_cast<std::size_t>(
        WinQueryWindowText(WinWindowFromID(WinQueryActiveWindow(HWND_DESKTOP), FID_CLIENT),
                           static_cast<LONG>(text.size()), text.data())));
    return text;
}

std::string ActiveTitle() {
    char title[128] = {};
    WinQueryWindowText(WinQueryActiveWindow(HWND_DESKTOP), sizeof title, title);
    return title;
}

// F1 opens the help of the window it is pressed in, in a window titled as the help's own: the
// main window's names every control the window has, says what the result shows and how far its
// eight decimals go, and tells of the keys, the clipboard, the system menu, minimizing and
// maximizing, the distribution window and screen readers; the About box has its own. Escape
// closes the help window and the calculator goes on where it was.
TEST_F(Calculator, F1ShowsTheHelpOfTheWindow) {
    TypeInto(kIdValue, "1.96");
    display_.Key(VK_F1);
    HWND help = 0;
    Check([&help] {
        help = WinQueryActiveWindow(HWND_DESKTOP);
        ASSERT_NE(help, MainWindow().hwnd);
        EXPECT_EQ(ActiveTitle(), "Pevrold Help - Main window");
        const std::string text = HelpText();
        for (ULONG id : {kIdDistributionBox, kIdNormal, kIdStudentT, kIdTwoTailed, kIdChiSquare,
                         kIdFisherF, kIdParameterBox, kIdValueLabel, kIdNumeratorLabel,
                         kIdDenominatorLabel, kIdResultBox, kIdResultLabel, kIdAbout, kIdExit}) {
            EXPECT_NE(text.find(Text(id)), std::string::npos) << "no word of " << Text(id);
        }
        for (const char* words : {"eight decimals",
                                  "1 to 999",
                                  "*ERROR*",
                                  "5e-09",
                                  "1e-08",
                                  "F2",
                                  "Distribution window",
                                  "System menu",
                                  "Alt+Space",
                                  "F10",
                                  "minimize",
                                  "maximize",
                                  "restore",
                                  "Ctrl+X",
                                  "Ctrl+C",
                                  "Ctrl+V",
                                  "Shift+Delete",
                                  "Ctrl+Insert",
                                  "Shift+Insert",
                                  "Alt+F6",
                                  "Screen readers"}) {
            EXPECT_NE(text.find(words), std::string::npos) << "no word of " << words;
        }
    });
    display_.Key(VK_ESC);
    Check([&help] {
        EXPECT_FALSE(WinIsWindow(0, help));
        EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), MainWindow().hwnd);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Control(kIdValue));
        EXPECT_EQ(Text(kIdResult), "0.02499790");
    });
    ClickOn(kIdAbout);
    display_.Key(VK_F1);
    Check([] { EXPECT_EQ(ActiveTitle(), "Pevrold Help - About"); });
    display_.Key(VK_ESC);
    display_.Key(VK_NEWLINE);  // OK has the focus again
    Check([] {
        EXPECT_EQ(AboutBox().hwnd, 0u);
        EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), MainWindow().hwnd);
    });
    // The distribution window's help, from its text: what the picture and each text show.
    display_.Key(VK_F2);
    display_.Key(VK_F1);
    Check([] {
        EXPECT_EQ(ActiveTitle(), "Pevrold Help - Distribution window");
        const std::string text = HelpText();
        for (const char* words :
             {"Picture", "shaded", "critical values", "Statistic as read", "Exact p",
              "six significant digits", "eight decimals", "5e-09", "Ctrl+C"}) {
            EXPECT_NE(text.find(words), std::string::npos) << "no word of " << words;
        }
    });
    display_.Key(VK_ESC);
    Check([] { EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), DistributionFrame()); });
    Close();  // the distribution window
    Check([] { EXPECT_EQ(DistributionFrame(), 0u); });
    Close();
    EXPECT_EQ(RunProgram(), 0);
}

// The help window stays open while the user goes back to the main window and opens the About
// box; F1 there shows the About box's help in it. When Escape closes it, the keyboard goes back
// to the About box, which holds the main window, and the About box answers its keys.
TEST_F(Calculator, TheHelpWindowClosedGivesTheKeyboardToTheModalDialog) {
    display_.Key(VK_F1);
    ClickOn(kIdStudentT);
    HWND before = 0;  // the About button takes no focus when clicked
    display_.Do([&before] { before = WinQueryFocus(HWND_DESKTOP); });
    ClickOn(kIdAbout);
    display_.Key(VK_F1);
    Check([] {
        char title[64] = {};
        WinQueryWindowText(WinQueryActiveWindow(HWND_DESKTOP), sizeof title, title);
        EXPECT_STREQ(title, "Pevrold Help - About");
    });
    display_.Key(VK_ESC);
    Check([] {
        ASSERT_NE(AboutBox().hwnd, 0u);
        EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), AboutBox().hwnd);
        const HWND focus = WinQueryFocus(HWND_DESKTOP);
        EXPECT_TRUE(WinIsChild(focus, AboutBox().hwnd)) << "the keyboard is elsewhere";
        EXPECT_TRUE(WinIsWindowEnabled(focus));
    });
    display_.Key(VK_NEWLINE);  // OK
    Check([&before] {
        EXPECT_EQ(AboutBox().hwnd, 0u);
        EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), MainWindow().hwnd);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), before);
    });
    Close();
    EXPECT_EQ(RunProgram(), 0);
}

// Alt+F6 takes the keyboard from window to window of the program, the only way back to the main
// window from the keyboard where no window manager runs: with the distribution window and the
// help open, three presses visit each and come back, each window with its keyboard as it was.
TEST_F(Calculator, AltF6GoesFromWindowToWindow) {
    TypeInto(kIdValue, "2.5");
    display_.Key(VK_F2);
    display_.Key(VK_F1);  // the help of the distribution window
    std::vector<HWND> visited;
    auto next = [&] {
        display_.Key(VK_F6, KC_ALT);
        display_.Do([&visited] { visited.push_back(WinQueryActiveWindow(HWND_DESKTOP)); });
    };
    HWND help = 0;
    display_.Do([&help] { help = WinQueryActiveWindow(HWND_DESKTOP); });
    next();
    next();
    next();
    display_.Type("1");  // into the help window: the value is as it was
    next();
    next();
    display_.Type("1");  // into the distribution window
    Check([&] {
        ASSERT_NE(DistributionFrame(), 0u);
        EXPECT_EQ(visited, (std::vector<HWND>{MainWindow().hwnd, DistributionFrame(), help,
                                              MainWindow().hwnd, DistributionFrame()}));
        EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), DistributionFrame());
        EXPECT_EQ(Text(kIdValue), "2.5");
    });
    display_.Key(VK_F6, KC_ALT);
    display_.Key(VK_F6, KC_ALT);
    display_.Type("1");  // into the value field, whose text is selected again
    Check([] {
        EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), MainWindow().hwnd);
        EXPECT_EQ(Text(kIdValue), "1");
    });
    Close();
    EXPECT_EQ(RunProgram(), 0);
}

// What the keyboard does to the question asked: the distribution, the numbers and the result
// change only when the user means them to.
class Keyboard : public Calculator {
  protected:
    static ULONG FocusId() { return WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID); }
    static USHORT Checked(ULONG id) {
        return SHORT1FROMMR(WinSendMsg(Control(id), BM_QUERYCHECK, nullptr, nullptr));
    }
    // Fisher's F with 4.96 for 1 and 1 degrees of freedom: "0.26867458".
    void AskFisher() {
        ClickOn(kIdFisherF);
        TypeInto(kIdValue, "4.96");
        Check([] { ASSERT_EQ(Text(kIdResult), "0.26867458"); });
    }
    // The question as it stands: distribution, numbers and result.
    static std::string Question() {
        const CalculatorState& state = TheCalculatorState();
        return std::to_string(state.sKind) + " " + Text(kIdValue) + " " +
               std::to_string(state.sDofNumerator) + "/" + std::to_string(state.sDofDenominator) +
               " " + Text(kIdResult);
    }
};

// Tab and Shift+Tab once round the whole window arrive in the distribution group on the button
// that is checked, so the click on arrival leaves the distribution as it was.
TEST_F(Keyboard, TabRoundTheWindowKeepsTheDistribution) {
    AskFisher();
    std::vector<ULONG> visited;
    for (USHORT vk : {VK_TAB, VK_BACKTAB}) {
        ClickOn(kIdValue);
        // Fisher's F has six tab stops: its radio button, the value, both degrees of freedom,
        // About and Exit.
        for (int i = 0; i < 6; ++i) {
            display_.Key(vk, vk == VK_BACKTAB ? KC_SHIFT : 0);
            display_.Do([&visited] { visited.push_back(FocusId()); });
        }
        Check([] {
            EXPECT_EQ(FocusId(), kIdValue);
            EXPECT_EQ(Checked(kIdFisherF), 1);
            EXPECT_EQ(TheCalculatorState().sKind, KindFisherF);
            EXPECT_EQ(Text(kIdResult), "0.26867458");
        });
    }
    Close();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(visited, (std::vector<ULONG>{kIdNumerator, kIdDenominator, kIdAbout, kIdExit,
                                           kIdFisherF, kIdValue, kIdFisherF, kIdExit, kIdAbout,
                                           kIdDenominator, kIdNumerator, kIdValue}));
}

// The arrows move within a field's group (its label, the field and its spin buttons), never
// onto the label, where the focus would be invisible and typing lost.
TEST_F(Keyboard, ArrowsInTheFieldsNeverStopOnALabel) {
    ClickOn(kIdStudentT);
    std::vector<ULONG> visited;
    auto press = [&](std::initializer_list<USHORT> keys) {
        for (USHORT vk : keys) {
            display_.Key(vk);
            display_.Do([&visited] { visited.push_back(FocusId()); });
        }
    };
    ClickOn(kIdValue);
    press({VK_DOWN, VK_UP});
    ClickOn(kIdNumerator);
    press({VK_DOWN, VK_DOWN, VK_DOWN, VK_UP, VK_UP, VK_UP});
    display_.Type("42");
    Check([] {
        EXPECT_EQ(Text(kIdNumerator), "42");
        EXPECT_EQ(TheCalculatorState().sDofNumerator, 42);
    });
    Close();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(visited,
              (std::vector<ULONG>{kIdValue, kIdValue, kIdNumeratorUp, kIdNumeratorDown,
                                  kIdNumerator, kIdNumeratorDown, kIdNumeratorUp, kIdNumerator}));
}

// A field disabled under the focus takes no more keys: the focus moves on to the next tab item.
TEST_F(Keyboard, ADisabledFieldTakesNoKeys) {
    ClickOn(kIdStudentT);
    TypeInto(kIdNumerator, "10");
    ClickOn(kIdNormal);  // takes no focus: the keyboard was in the numerator field
    Check([] { EXPECT_EQ(FocusId(), kIdAbout); });
    display_.Type("5");
    Check([] {
        EXPECT_EQ(Text(kIdNumerator), "10");
        EXPECT_EQ(TheCalculatorState().sDofNumerator, 10);
    });
    Close();
    EXPECT_EQ(RunProgram(), 0);
}

// While the About box is open the main window takes no clicks; when it closes, by mouse or by
// keyboard, the keyboard is back where it was.
TEST_F(Keyboard, TheAboutBoxHoldsTheMainWindowAndGivesTheKeyboardBack) {
    TypeInto(kIdValue, "1.96");
    ClickOn(kIdAbout);
    HWND about = 0;
    std::string before;
    display_.Do([&] {
        about = AboutBox().hwnd;
        before = Question();
    });
    for (ULONG id : {kIdStudentT, kIdTwoTailed, kIdNumeratorUp, kIdAbout, kIdExit}) {
        ClickOn(id);
    }
    display_.Key(VK_ESC);  // Escape does not close the About box
    display_.Do([&] {
        EXPECT_EQ(AboutBox().hwnd, about);  // no second box
        EXPECT_TRUE(WinIsWindowVisible(about));
        EXPECT_EQ(Question(), before);
    });
    display_.Key(VK_SPACE);  // OK has the focus
    display_.Type("3");      // back in the value field, whose text is selected again
    Check([] {
        EXPECT_EQ(AboutBox().hwnd, 0u);
        EXPECT_EQ(Text(kIdValue), "3");
        EXPECT_EQ(Text(kIdResult), "0.00134990");
    });
    // By keyboard alone: Tab to About (the degrees of freedom are disabled for Normal), Space
    // opens it, Enter on OK closes it.
    display_.Key(VK_TAB);
    display_.Do([] { ASSERT_EQ(FocusId(), kIdAbout); });
    display_.Key(VK_SPACE);
    display_.Do([] { EXPECT_NE(AboutBox().hwnd, 0u); });
    display_.Key(VK_NEWLINE);
    display_.Do([] { EXPECT_EQ(FocusId(), kIdAbout); });
    Close();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_TRUE(display_.MessageBoxes().empty());
}

// The keyboard never comes back to a field that was disabled while it was away: the menu entered
// with F10 from the denominator, Chi Square clicked meanwhile (no denominator for it), and the
// menu left; or the About box closed while its help lies in front: the keyboard goes back to the
// main window the About box held, where a key does something.
TEST_F(Keyboard, TheKeyboardComesBackOnlyWhereItCanBeUsed) {
    ClickOn(kIdFisherF);
    ClickOn(kIdDenominator);
    display_.Key(VK_F10);
    ClickOn(kIdChiSquare);
    display_.Key(VK_ESC);
    Check([] {
        const HWND focus = WinQueryFocus(HWND_DESKTOP);
        EXPECT_NE(FocusId(), kIdDenominator);
        EXPECT_TRUE(WinIsWindowEnabled(focus) && WinIsWindowVisible(focus)) << FocusId();
    });
    ClickOn(kIdAbout);
    display_.Key(VK_F1);          // the About box's help, in front of both windows
    display_.Key(VK_F6, KC_ALT);  // back to the About box
    display_.Key(VK_NEWLINE);     // OK: the main window takes the keyboard, not the help
    Check([] {
        EXPECT_EQ(AboutBox().hwnd, 0u);
        EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), MainWindow().hwnd);
    });
    Close();  // Alt+F4 in the main window ends the program, the help with it
    EXPECT_EQ(RunProgram(), 0);
}

// The "Runtime Error" box holds the main window until it is answered.
TEST_F(Keyboard, TheRuntimeErrorBoxHoldsTheMainWindow) {
    AskFisher();
    // The box's modal loop takes the steps that follow until it is answered.
    display_.Do([] { ShowRuntimeError(GUIERR_NOTCREATED, 0, nullptr); });
    ClickOn(kIdExit);
    ClickOn(kIdNormal);
    display_.Key(VK_ENTER);  // OK of the box
    bool stillRunning = false;
    Check([&stillRunning] {
        stillRunning = true;  // Exit, had it been clicked, would have ended the program
        EXPECT_EQ(TheCalculatorState().sKind, KindFisherF);
        EXPECT_EQ(Text(kIdResult), "0.26867458");
        EXPECT_TRUE(WinIsWindowEnabled(MainWindow().hwnd));
        EXPECT_EQ(FocusId(), kIdValue);
    });
    Close();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_TRUE(stillRunning);
    ASSERT_EQ(display_.MessageBoxes().size(), 1u);
    EXPECT_EQ(display_.MessageBoxes()[0].caption, "Runtime Error");
}

int gSpinCommands = 0;

BOOL CountSpinCommands(HAB, PQMSG qmsg, ULONG) {
    if (qmsg->msg == WM_COMMAND && SHORT1FROMMP(qmsg->mp1) == kIdNumeratorUp) {
        ++gSpinCommands;
    }
    return FALSE;
}

// A spin arrow held down steps again and again, through 999 to 1 without a stumble: the field,
// the state and the result agree with the number of steps taken.
TEST_F(Keyboard, AHeldSpinArrowRepeatsAndWrapsCleanly) {
    ClickOn(kIdStudentT);
    TypeInto(kIdNumerator, "997");
    TypeInto(kIdValue, "2");
    display_.Do([] {
        gSpinCommands = 0;
        WinSetHook(WinQueryAnchorBlock(MainWindow().hwnd), HMQ_CURRENT, HK_MSGFILTER,
                   reinterpret_cast<PFN>(CountSpinCommands), 0);
        SWP swp{};
        WinQueryWindowPos(Control(kIdNumeratorUp), &swp);
        POINTL centre{swp.cx / 2, swp.cy / 2};
        WinMapWindowPoints(Control(kIdNumeratorUp), HWND_DESKTOP, &centre, 1);
        PostPointerMove(centre.x, centre.y, 0);
        PostButton(1, true, centre.x, centre.y, 0);
    });
    display_.Pause(std::chrono::milliseconds(700));
    display_.Do([] {
        POINTL at{};
        WinQueryPointerPos(HWND_DESKTOP, &at);
        PostButton(1, false, at.x, at.y, 0);
    });
    int steps = 0;
    Check([&steps] {
        WinReleaseHook(WinQueryAnchorBlock(MainWindow().hwnd), HMQ_CURRENT, HK_MSGFILTER,
                       reinterpret_cast<PFN>(CountSpinCommands), 0);
        steps = gSpinCommands;
        const short expected = static_cast<short>((997 - 1 + steps) % 999 + 1);
        EXPECT_EQ(TheCalculatorState().sDofNumerator, expected);
        EXPECT_EQ(Text(kIdNumerator), std::to_string(expected));
        EXPECT_EQ(Text(kIdResult), ComputeTypeIError(KindStudentT, 2.0, expected, 1, false));
    });
    Close();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_GE(steps, 3);  // 998, 999, 1 at least: the wrap was crossed
}

// A rejected degree of freedom comes back selected, so that what is typed next replaces it.
TEST_F(Keyboard, ARestoredDegreeOfFreedomIsTypedOver) {
    ClickOn(kIdStudentT);
    ClickOn(kIdNumerator);
    display_.Key(VK_END);
    display_.Key(VK_BACKSPACE);  // empty: "1" comes back
    display_.Type("25");
    Check([] {
        EXPECT_EQ(Text(kIdNumerator), "25");
        EXPECT_EQ(TheCalculatorState().sDofNumerator, 25);
    });
    Close();
    EXPECT_EQ(RunProgram(), 0);
}

// "Click into the result field and press Ctrl+C": the click selects the whole result.
TEST_F(Keyboard, AClickIntoTheResultSelectsItForCopying) {
    AskFisher();
    display_.Do([] { SetClipboardText("nothing yet"); });
    ClickOn(kIdResult);
    display_.Type("c", KC_CTRL);
    Check([] { EXPECT_EQ(ClipboardText(), "0.26867458"); });
    // A second click places the caret; Home and Shift+End select again.
    ClickOn(kIdResult);
    display_.Key(VK_HOME);
    display_.Key(VK_RIGHT, KC_SHIFT);
    display_.Key(VK_INSERT, KC_CTRL);
    Check([] { EXPECT_EQ(ClipboardText(), "0"); });
    Close();
    EXPECT_EQ(RunProgram(), 0);
}

// The window as a person sees it: after start, with a Student's t result, with the error text,
// and the About box over it.
TEST_F(Calculator, LooksAsItsGoldenImages) {
    auto capture = [this](const char* name, std::function<HWND()> window) {
        display_.Do([this, name, window] {
            pevrold::platform::testing::ExpectMatchesGolden(PEVROLD_GOLDEN_DIR, name,
                                                            display_.Capture(window()));
        });
    };
    capture("main_start", [] { return MainWindow().hwnd; });
    ClickOn(kIdStudentT);
    TypeInto(kIdNumerator, "10");
    TypeInto(kIdValue, "2.228");
    capture("main_student_t", [] { return MainWindow().hwnd; });
    ClickOn(kIdChiSquare);
    TypeInto(kIdValue, "-1");
    capture("main_error", [] { return MainWindow().hwnd; });
    ClickOn(kIdAbout);
    capture("about_box", [] { return AboutBox().hwnd; });
    display_.Key(VK_NEWLINE);
    Close();
    EXPECT_EQ(RunProgram(), 0);
}

// The system menu from the keyboard: it opens on Move, the first command that applies to the
// window as it is (Restore and Size do nothing to it), with a line before the program's own
// item; Move follows the arrow keys and Enter keeps the new place, the result as it was and the
// keyboard back in the field.
TEST_F(Calculator, TheSystemMenuMovesTheWindowFromTheKeyboard) {
    TypeInto(kIdValue, "1.96");
    SWP before{};
    std::string result;
    display_.Do([&] {
        WinQueryWindowPos(MainWindow().hwnd, &before);
        result = Text(kIdResult);
    });
    display_.Key(VK_SPACE, KC_ALT);
    display_.Do([this] {
        pevrold::platform::testing::ExpectMatchesGolden(PEVROLD_GOLDEN_DIR, "main_system_menu",
                                                        display_.Capture());
    });
    display_.Type("m");
    display_.Key(VK_RIGHT);
    display_.Key(VK_RIGHT);
    display_.Key(VK_DOWN);
    display_.Key(VK_ENTER);
    Check([&] {
        SWP after{};
        WinQueryWindowPos(MainWindow().hwnd, &after);
        EXPECT_EQ((std::vector<LONG>{after.x - before.x, after.y - before.y, after.cx, after.cy}),
                  (std::vector<LONG>{16, -8, before.cx, before.cy}));
        EXPECT_EQ(Text(kIdResult), result);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Control(kIdValue));
    });
    Close();
    EXPECT_EQ(RunProgram(), 0);
}

// What a screen reader is told of the main window after start and with a result, of the About
// box over it, and of the distribution window.
TEST_F(Calculator, TellsAScreenReaderWhatIsOnTheScreen) {
    auto dump = [this](const char* name, std::function<HWND()> window) {
        display_.Do([name, window] {
            pevrold::platform::testing::ExpectMatchesGoldenText(
                PEVROLD_GOLDEN_DIR, name, pevrold::platform::accessibility::DumpTree({window()}));
        });
    };
    dump("accessible_main_start", [] { return MainWindow().hwnd; });
    ClickOn(kIdFisherF);
    TypeInto(kIdValue, "2.5");
    dump("accessible_main_fisher_f", [] { return MainWindow().hwnd; });
    ClickOn(kIdAbout);
    dump("accessible_about_box", [] { return AboutBox().hwnd; });
    display_.Key(VK_NEWLINE);
    ClickOn(kIdStudentT);
    TypeInto(kIdNumerator, "3");
    TypeInto(kIdValue, "7.5");
    display_.Key(VK_F2);
    dump("accessible_distribution", [] { return DistributionFrame(); });
    // The picture's description follows the question at each keystroke.
    TypeInto(kIdValue, "-2");
    Check([] {
        const HWND picture = WinWindowFromID(WinWindowFromID(DistributionFrame(), FID_CLIENT),
                                             kIdDistributionPicture);
        const auto described = pevrold::platform::accessibility::Describe({picture});
        ASSERT_TRUE(described);
        EXPECT_EQ(described->description,
                  "density of Student's t with 3 degrees of freedom, lower tail below -2 shaded");
    });
    Close();
    EXPECT_EQ(RunProgram(), 0);
}

// On a high-density screen the window keeps its proportions: fonts, dialog units, the frame's
// sizes and the spin buttons' bitmaps all grow with the scale.
TEST_F(Calculator, KeepsItsLookAtTwiceTheScale) {
    wm::ApplyDisplayScale(2.0);
    ClickOn(kIdFisherF);
    TypeInto(kIdValue, "4.96");
    display_.Do([this] {
        pevrold::platform::testing::ExpectMatchesGolden(PEVROLD_GOLDEN_DIR, "main_scale_200",
                                                        display_.Capture(MainWindow().hwnd));
    });
    Close();
    EXPECT_EQ(RunProgram(), 0);
    wm::ApplyDisplayScale(1.0);
}

// At twice the scale the main window is larger than its template's place leaves room for on a
// 1024 x 768 screen: it is moved inside, and the About box opens over it.
TEST_F(Calculator, AtTwiceTheScaleBothWindowsShowOnTheScreen) {
    wm::ApplyDisplayScale(2.0);
    SWP main{};
    SWP about{};
    display_.Do([&main] { WinQueryWindowPos(MainWindow().hwnd, &main); });
    ClickOn(kIdAbout);
    display_.Do([&about] { WinQueryWindowPos(AboutBox().hwnd, &about); });
    display_.Key(VK_NEWLINE);
    Close();
    EXPECT_EQ(RunProgram(), 0);
    wm::ApplyDisplayScale(1.0);
    auto onScreen = [](const SWP& swp) {
        return swp.x >= 0 && swp.y >= 0 && swp.x + swp.cx <= 1024 && swp.y + swp.cy <= 768;
    };
    ASSERT_GT(main.cx, 0);
    EXPECT_TRUE(onScreen(main)) << main.x << "," << main.y << " " << main.cx << "x" << main.cy;
    EXPECT_TRUE(onScreen(about)) << about.x << "," << about.y;
    // Within the main window, about in its middle.
    EXPECT_GE(about.x, main.x);
    EXPECT_LE(about.x + about.cx, main.x + main.cx);
    EXPECT_GE(about.y, main.y);
    EXPECT_LE(about.y + about.cy, main.y + main.cy);
    EXPECT_NEAR(about.x + about.cx / 2, main.x + main.cx / 2, main.cx / 10);
}

// The distribution window's texts, or "" while it is closed.
std::string DistributionTexts() {
    const HWND frame = DistributionFrame();
    if (frame == 0) {
        return "";
    }
    char text[2048] = {};
    WinQueryWindowText(WinWindowFromID(WinWindowFromID(frame, FID_CLIENT), kIdDistributionText),
                       sizeof text, text);
    return text;
}

// Opened from the system menu and with F2, the distribution window follows every change of the
// main window in the same keystroke; closed, it leaves the calculator as it was, and it opens
// again.
TEST_F(Calculator, TheDistributionWindowFollowsEveryKeystrokeAndLeavesTheCalculatorAsItWas) {
    auto expect = [this](const std::vector<std::string>& parts) {
        display_.Do([parts] {
            const std::string texts = DistributionTexts();
            for (const std::string& part : parts) {
                EXPECT_NE(texts.find(part), std::string::npos) << part << " in:\n" << texts;
            }
        });
    };
    std::string before;
    TypeInto(kIdValue, "2.5");
    display_.Do([&before] {
        EXPECT_EQ(DistributionFrame(), 0u);
        before = Text(kIdResult);
    });
    // The system menu's new item, by its mnemonic.
    display_.Key(VK_SPACE, KC_ALT);
    display_.Type("d");
    expect({"Normal (Z)", "Statistic as read: 2.5", "Exact p (upper tail): p = 0.00620967",
            "eight decimals: 0.00620967", "alpha = 0.05    1.6449          1.9600"});
    display_.Do([] {
        EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), DistributionFrame());
        EXPECT_EQ(WinQueryWindow(DistributionFrame(), QW_OWNER), MainWindow().hwnd);
    });
    // Closed with Alt+F4: the calculator is as it was, and has the keyboard again.
    display_.Key(VK_F4, KC_ALT);
    display_.Do([&before] {
        EXPECT_EQ(DistributionFrame(), 0u);
        EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), MainWindow().hwnd);
        EXPECT_EQ(Text(kIdResult), before);
        EXPECT_EQ(Text(kIdValue), "2.5");
        EXPECT_EQ(TheCalculatorState().sKind, KindNormal);
    });
    // F2 from the value field opens it again; each keystroke in the main window shows in it.
    ClickOn(kIdValue);
    display_.Key(VK_F2);
    display_.Do([] { EXPECT_NE(DistributionFrame(), 0u); });
    ClickOn(kIdValue);
    display_.Key(VK_END);
    display_.Type("1");
    expect({"Statistic as read: 2.51", "eight decimals: 0.00603656"});
    display_.Type("e");  // "2.51e" reads as 2.51 still
    expect({"Statistic as read: 2.51"});
    display_.Key(VK_BACKSPACE);
    display_.Key(VK_BACKSPACE);
    expect({"Statistic as read: 2.5", "p = 0.00620967"});
    ClickOn(kIdTwoTailed);
    expect({"Exact p (both tails): p = 0.0124193", "eight decimals: 0.01241933"});
    ClickOn(kIdStudentT);
    expect({"Student's t with 1 degree of freedom", "both tails"});
    TypeInto(kIdNumerator, "30");
    expect({"Student's t with 30 degrees of freedom", "alpha = 0.05    1.6973          2.0423"});
    ClickOn(kIdChiSquare);
    expect({"Chi Square with 30 degrees of freedom", "upper tail", "upper tail"});
    TypeInto(kIdValue, "-3");
    expect({"outside the range of the distribution", "\" *ERROR* \""});
    ClickOn(kIdFisherF);
    TypeInto(kIdValue, "1e-300");
    expect({"Fisher's F with 30 and 1 degrees of freedom", "Statistic as read: 1e-300"});
    Close();  // the main window: the distribution window goes with it
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(DistributionFrame(), 0u);
}

// At every size of the window and at either scale, the picture's labels never overlap one
// another and stay inside the picture.
TEST_F(Calculator, TheDistributionWindowsLabelsNeverOverlap) {
    // The last two-tailed and beyond the range: labelled at both ends.
    const struct {
        ULONG kind;
        const char* value;
        bool twoTailed;
    } questions[] = {{kIdNormal, "-1.5", false},
                     {kIdStudentT, "40", false},
                     {kIdChiSquare, "0.2", false},
                     {kIdFisherF, "123456", false},
                     {kIdStudentT, "-123456789", true}};
    for (const double scale : {1.0, 2.0}) {
        wm::ApplyDisplayScale(scale);
        for (const auto& q : questions) {
            ClickOn(q.kind);
            if (q.twoTailed) {
                ClickOn(kIdTwoTailed);
            }
            TypeInto(kIdValue, q.value);
            display_.Key(VK_F2);
            for (const LONG cx : {160, 240, 333, 480, 700, 1000}) {
                for (const LONG cy : {150, 260, 500, 760}) {
                    display_.Do([cx, cy] {
                        WinSetWindowPos(DistributionFrame(), 0, 0, 0, cx, cy, SWP_SIZE);
                    });
                    display_.Do([cx, cy, scale, q] {
                        SCOPED_TRACE(std::to_string(cx) + "x" + std::to_string(cy) + " at " +
                                     std::to_string(scale) + ", " + q.value);
                        const HWND picture =
                            WinWindowFromID(WinWindowFromID(DistributionFrame(), FID_CLIENT),
                                            kIdDistributionPicture);
                        RECTL inside{};
                        WinQueryWindowRect(picture, &inside);
                        const std::vector<RECTL> labels = DistributionLabels();
                        if (cx >= 480 && cy >= 500) {
                            EXPECT_GE(labels.size(), q.twoTailed ? 7u : 6u)
                                << "ticks of both axes and the statistic (and its mirror)";
                        }
                        for (std::size_t i = 0; i < labels.size(); ++i) {
                            EXPECT_GE(labels[i].xLeft, inside.xLeft);
                            EXPECT_LE(labels[i].xRight, inside.xRight);
                            for (std::size_t j = i + 1; j < labels.size(); ++j) {
                                const RECTL& a = labels[i];
                                const RECTL& b = labels[j];
                                EXPECT_FALSE(a.xLeft < b.xRight && b.xLeft < a.xRight &&
                                             a.yBottom < b.yTop && b.yBottom < a.yTop)
                                    << "labels " << i << " and " << j;
                            }
                        }
                    });
                }
            }
            display_.Key(VK_F4, KC_ALT);  // closes the distribution window
        }
        Close();
        EXPECT_EQ(RunProgram(), 0);
    }
    wm::ApplyDisplayScale(1.0);
}

// The distribution window opened with F2 for five questions of the main window, and closed again
// after each: a normal two-tailed one, Student's t far in the tail, chi-square, F, and a
// two-tailed t beyond both ends of the picture; at 1x and at 2x, where it cannot help covering
// part of the main window on this screen.
TEST_F(Calculator, TheDistributionWindowLooksAsItsGoldenImages) {
    for (const double scale : {1.0, 2.0}) {
        wm::ApplyDisplayScale(scale);
        const std::string suffix = scale == 1.0 ? "" : "_scale_200";
        auto capture = [this, suffix](const std::string& name) {
            display_.Key(VK_F2);
            display_.Do([this, name, suffix] {
                ASSERT_NE(DistributionFrame(), 0u);
                pevrold::platform::testing::ExpectMatchesGolden(
                    PEVROLD_GOLDEN_DIR, name + suffix, display_.Capture(DistributionFrame()));
            });
            display_.Key(VK_F4, KC_ALT);  // closes the distribution window, which is active
            display_.Do([] { EXPECT_EQ(DistributionFrame(), 0u); });
        };
        TypeInto(kIdValue, "1.96");
        ClickOn(kIdTwoTailed);
        capture("distribution_normal_two_tailed");
        ClickOn(kIdStudentT);
        TypeInto(kIdNumerator, "12");
        TypeInto(kIdValue, "9.5");
        capture("distribution_student_t_far_tail");
        ClickOn(kIdChiSquare);
        TypeInto(kIdNumerator, "4");
        TypeInto(kIdValue, "7.8");
        capture("distribution_chi_square");
        ClickOn(kIdFisherF);
        TypeInto(kIdNumerator, "3");
        TypeInto(kIdDenominator, "20");
        TypeInto(kIdValue, "2.5");
        capture("distribution_fisher_f");
        ClickOn(kIdStudentT);  // two-tailed again, as marked at the start
        TypeInto(kIdValue, "1e10");
        capture("distribution_student_t_beyond_both_ends");
        Close();
        EXPECT_EQ(RunProgram(), 0);
    }
    wm::ApplyDisplayScale(1.0);
}

// The two roads of a typed number through the running program, with each allocation of strings,
// digits and the framework failing in turn: the value field read into the state, and a degree of
// freedom read, written back and compared. A digit buffer's failure is reported once as "Out of
// memory"; whatever fails, the state keeps either the new number or the one before (zero for a
// value read as nothing), the field shows the number the state holds, and the result field shows
// the state's result or, when its own text could not be made, nothing.
std::vector<std::string> gReports;

void CaptureReport(std::int32_t code, std::int32_t subCode, const char* cause) {
    gReports.push_back(std::to_string(code) + " " + std::to_string(subCode) + " " + cause);
}

TEST_F(Calculator, TypedNumbersSurviveEachFailingAllocation) {
    using pevrold::testing::Allocator;
    using pevrold::testing::FailEachAllocation;
    using pevrold::testing::FailingAllocations;
    ClickOn(kIdStudentT);
    Check([] {
        auto previousReporter = pevrold::decimal::SetDecimalErrorReporter(CaptureReport);
        auto previousText = pevrold::text::SetTextAllocator(FailingAllocations::Text);
        auto previousDigits = pevrold::decimal::SetDigitAllocator(FailingAllocations::Digits);
        auto previousFramework = pevrold::gui::SetFrameworkAllocator(FailingAllocations::Framework);
        CalculatorState& state = TheCalculatorState();
        // Sets a field's text without counting its allocations.
        auto setUncounted = [](ULONG id, const char* text) {
            const int failAt = FailingAllocations::FailAt();
            FailingAllocations::Start(0);
            WinSetWindowText(Control(id), text);
            FailingAllocations::Start(failAt);
        };
        auto resultShown = [&state] {
            const std::string result = Text(kIdResult);
            const std::string expected = ComputeTypeIError(
                state.sKind, state.dValue, state.sDofNumerator, state.sDofDenominator, false);
            EXPECT_TRUE(result == expected || result.empty()) << result << " for " << expected;
        };
        auto reportsExpected = [] {
            return FailingAllocations::Failed() == Allocator::Digits
                       ? std::vector<std::string>{"1 0 Out of memory"}
                       : std::vector<std::string>{};
        };

        const int valueAllocations = FailEachAllocation([&] {
            setUncounted(kIdValue, "0.5");
            gReports.clear();
            WinSetWindowText(Control(kIdValue), "-1.25");
            if (FailingAllocations::Failed() == Allocator::None) {
                EXPECT_EQ(state.dValue, -1.25);
                EXPECT_EQ(Text(kIdResult),
                          ComputeTypeIError(state.sKind, -1.25, state.sDofNumerator,
                                            state.sDofDenominator, false));
            } else {
                EXPECT_TRUE(state.dValue == -1.25 || state.dValue == 0.0) << state.dValue;
                resultShown();
            }
            EXPECT_EQ(Text(kIdValue), "-1.25");
            EXPECT_EQ(gReports, reportsExpected());
        });

        const int dofAllocations = FailEachAllocation([&] {
            setUncounted(kIdNumerator, "7");
            ASSERT_EQ(state.sDofNumerator, 7);
            gReports.clear();
            WinSetWindowText(Control(kIdNumerator), "12");
            if (FailingAllocations::Failed() == Allocator::None) {
                EXPECT_EQ(state.sDofNumerator, 12);
            } else {
                EXPECT_TRUE(state.sDofNumerator == 12 || state.sDofNumerator == 7)
                    << state.sDofNumerator;
                resultShown();
            }
            EXPECT_EQ(Text(kIdNumerator), std::to_string(state.sDofNumerator));
            EXPECT_EQ(gReports, reportsExpected());
        });

        pevrold::gui::SetFrameworkAllocator(previousFramework);
        pevrold::decimal::SetDigitAllocator(previousDigits);
        pevrold::text::SetTextAllocator(previousText);
        pevrold::decimal::SetDecimalErrorReporter(previousReporter);
        // The field's handle, its answer and string, the digits and their text; the result's two
        // handles and its text.
        EXPECT_EQ(valueAllocations, 8);
        // The same, with the number written back and the field's text asked again and trimmed.
        EXPECT_EQ(dofAllocations, 12);
    });
    Close();
    EXPECT_EQ(RunProgram(), 0);
}

}  // namespace
