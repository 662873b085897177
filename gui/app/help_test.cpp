// The program's help instance and the framework's help operations on it.
#include "gui/app/help.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "gui/app/application.h"

namespace {

// Gives each test an initialized application and two small help libraries on disk; the tests
// choose the library and start help themselves.
class ProgramHelp : public testing::Test {
  protected:
    void SetUp() override {
        SetIdentity("pevrold", "Pevrold");
        Initialize(GetApplication());
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        directory_ = std::filesystem::temp_directory_path() /
                     ("pevrold_program_help_" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory_);
        // A ":panel" line carries a number and a title, and the lines below it are the panel's
        // text, so panel 77 is shown as "Seventy-seven: 77".
        first_ = Write("first.hlp", ":panel 1 General\ngeneral\n:panel 77 Seventy-seven\n77\n");
        second_ = Write("second.hlp", ":panel 2 Second library\nsecond\n");
    }
    void TearDown() override {
        // The help instance goes before Terminate ends the application it belongs to; after a test
        // that already ended help, this call does nothing.
        EndHelp();
        Terminate();
        std::filesystem::remove_all(directory_);
        SetIdentity("pevrold", "Pevrold");
    }

    std::string Write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = directory_ / name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed to the help manager.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // The title and text of the help window (the active window).
    static std::string Shown() {
        const HWND window = WinQueryActiveWindow(HWND_DESKTOP);
        char title[128] = {};
        char text[128] = {};
        WinQueryWindowText(window, sizeof title, title);
        // The panel text is read from the client child, the title from the frame; either is cut at
        // 127 characters.
        WinQueryWindowText(WinWindowFromID(window, FID_CLIENT), sizeof text, text);
        return std::string(title) + ": " + text;
    }

    std::filesystem::path directory_;
    std::string first_;
    std::string second_;
};

TEST_F(ProgramHelp, WithoutALibraryThereIsNoInstanceAndHelpDoesNothing) {
    SetHelpFile((directory_ / "missing.hlp").string().c_str(), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(StartHelp());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("missing.hlp"), std::string::npos) << said;
    EXPECT_EQ(GetApplication().hwndHelp, 0u);
    // An unchanged active window after both calls shows that no help window came up.
    const HWND active = WinQueryActiveWindow(HWND_DESKTOP);
    ShowHelp();
    ShowHelpPanel(77);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), active);
}

// Each operation shows its panel, in the help window titled with the program's title; a help file
// chosen later is handed to the instance before the next help action.
TEST_F(ProgramHelp, TheHelpOperationsShowTheirPanels) {
    SetHelpFile(first_.c_str(), 0);
    SyncHelpFile();  // the instance is made with this name: nothing to hand over later
    ASSERT_TRUE(StartHelp());
    const HWND instance = GetApplication().hwndHelp;
    ASSERT_NE(instance, 0u);

    ShowHelp();
    EXPECT_EQ(Shown(), "Pevrold - General: general");
    ShowHelpPanel(77);
    EXPECT_EQ(Shown(), "Pevrold - Seventy-seven: 77");
    ShowHelpContents();
    EXPECT_EQ(Shown(), "Pevrold - Contents: General\nSeventy-seven");
    ShowHelpIndex();
    EXPECT_EQ(Shown(), "Pevrold - Index: General\nSeventy-seven");

    SetHelpFile(second_.c_str(), 0);
    ShowHelp();
    EXPECT_EQ(Shown(), "Pevrold - Second library: second");
    EXPECT_STREQ(GetApplication().szHelpFileLoaded, second_.c_str());

    const HWND window = WinQueryActiveWindow(HWND_DESKTOP);
    EndHelp();
    EXPECT_EQ(GetApplication().hwndHelp, 0u);
    EXPECT_FALSE(WinIsWindow(0, instance));
    EXPECT_FALSE(WinIsWindow(0, window));
}

}  // namespace
