/*
 * Checks the face memory against real files in a folder of each test's own. A new run of the
 * program is imitated by building another FaceMemory on the same path, because one object reads
 * its file only once. Most tests use a small text file as the face, which is enough since the
 * memory looks at size and time and never at content. The last test goes through OpenFont and the
 * process-wide font cache instead, and needs fontconfig with the Liberation fonts installed.
 */
#include "platform/gpi/face_memory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gpi/fonts.h"

namespace {

namespace gpi = pevrold::platform::gpi;
namespace fs = std::filesystem;

class FaceMemoryTest : public ::testing::Test {
  public:
    // The test's name is part of the folder's, so tests do not share files, and clearing it first
    // removes what an interrupted run left behind.
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("pevrold_faces_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        face_ = Write("face.ttf", "a face file");
    }
    void TearDown() override {
        // The font cache outlives the test, so the memory is detached before its folder goes;
        // otherwise later tests in this process would still consult it.
        gpi::RememberFaceMatchesIn("");
        fs::remove_all(dir_);
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = (dir_ / name).string();
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the path is returned.
        std::ofstream(path, std::ios::trunc) << text;
        return path;
    }
    static std::string Read(const std::string& path) {
        std::ostringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    }
    // Only a path: the file appears with the first successful Remember, or when a test writes
    // "faces" itself.
    std::string Memory() const { return (dir_ / "faces").string(); }
    const std::string& Face() const { return face_; }

  private:
    fs::path dir_;
    std::string face_;
};

TEST_F(FaceMemoryTest, AnAnswerIsFoundByTheNextRunUnderTheSameStamp) {
    // The temporary object is gone after this line, so what the next one finds can only have come
    // from the file.
    gpi::FaceMemory(Memory(), "stamp 1").Remember("Liberation Sans", true, false, {Face(), 2});
    gpi::FaceMemory next(Memory(), "stamp 1");
    const auto found = next.Find("Liberation Sans", true, false);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path, Face());
    EXPECT_EQ(found->index, 2);
    // Only that family and style.
    EXPECT_FALSE(next.Find("Liberation Sans", false, false));
    EXPECT_FALSE(next.Find("Liberation Sans", true, true));
    EXPECT_FALSE(next.Find("Liberation Serif", true, false));
    // Answers add up: a second one keeps the first.
    next.Remember("Liberation Mono", false, false, {Face(), 0});
    // Finding both families here shows that Save wrote the entry loaded from disk along with the
    // new one.
    gpi::FaceMemory third(Memory(), "stamp 1");
    EXPECT_TRUE(third.Find("Liberation Sans", true, false));
    EXPECT_TRUE(third.Find("Liberation Mono", false, false));
}

TEST_F(FaceMemoryTest, AnAnswerIsNotTrustedOnceFontconfigOrTheFaceFileChanged) {
    const struct {
        const char* what;
        std::function<void(FaceMemoryTest&)> change;
        std::string stamp;
    } cases[] = {
        {"another stamp", [](FaceMemoryTest&) {}, "stamp 2"},
        {"the face file rewritten at another size",
         [](FaceMemoryTest& t) { t.Write("face.ttf", "another face file"); }, "stamp 1"},
        {"the face file touched",
         [](FaceMemoryTest& t) {
             // The size stays at 11 bytes, so the time alone must give the change away; moving it
             // backwards shows that a difference counts, not just a newer time.
             fs::last_write_time(t.Face(), fs::last_write_time(t.Face()) - std::chrono::seconds(5));
         },
         "stamp 1"},
        {"the face file gone", [](FaceMemoryTest& t) { fs::remove(t.Face()); }, "stamp 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases rewrite, touch or delete the face file, so each case starts by restoring
        // it and dropping the old memory.
        Write("face.ttf", "a face file");
        fs::remove(Memory());
        gpi::FaceMemory(Memory(), "stamp 1").Remember("Liberation Sans", false, false, {Face(), 0});
        c.change(*this);
        EXPECT_FALSE(gpi::FaceMemory(Memory(), c.stamp).Find("Liberation Sans", false, false));
    }
}

TEST_F(FaceMemoryTest, ADamagedMemoryIsEmptyAndEveryWellFormedLineStillCounts) {
    gpi::FaceMemory(Memory(), "s").Remember("Good", false, false, {Face(), 0});
    std::string text = Read(Memory());
    // With one entry saved, this is the last line, of the form family, 0, 0, path, 0, 11, time;
    // the tail cut from it below starts at the tab after the path.
    const std::string good = text.substr(text.find("Good"));
    const std::string tail = good.substr(good.find('\t', good.find(Face())));  // index onwards
    // The lines named here fail in turn on the field count, the bold flag, a non-numeric index, a
    // negative index and an empty path. Searching the tail from position 1 skips its leading tab
    // and so drops the old index. In the last named line two tabs meet, which still gives seven
    // fields but leaves the path empty.
    const std::vector<std::string> damagedLines = {
        "Short\t0\t0\n",
        "Bold\t2\t0\t" + Face() + tail,
        "Index\t0\t0\t" + Face() + "\tx" + tail.substr(tail.find('\t', 1)),
        "Index\t0\t0\t" + Face() + "\t-1" + tail.substr(tail.find('\t', 1)),
        "NoPath\t0\t0\t" + tail,
        "\xff\xfe\x00 binary\n",
    };
    for (const std::string& line : damagedLines) {
        text += line;
    }
    Write("faces", text);
    gpi::FaceMemory memory(Memory(), "s");
    EXPECT_TRUE(memory.Find("Good", false, false));
    for (const char* family : {"Short", "Bold", "Index", "NoPath"}) {
        EXPECT_FALSE(memory.Find(family, false, false)) << family;
    }
    // A header of another kind, an empty file, no file: nothing.
    for (const std::string& damaged :
         {std::string("something else\n") + text.substr(text.find('\n')), std::string()}) {
        Write("faces", damaged);
        EXPECT_FALSE(gpi::FaceMemory(Memory(), "s").Find("Good", false, false));
    }
    fs::remove(Memory());
    EXPECT_FALSE(gpi::FaceMemory(Memory(), "s").Find("Good", false, false));
}

TEST_F(FaceMemoryTest, WhatCannotBeWrittenBackIsNotRemembered) {
    gpi::FaceMemory memory(Memory(), "s");
    // Written out, this tab would split the family in two and give the line eight fields instead
    // of seven.
    memory.Remember("Tab\tFamily", false, false, {Face(), 0});
    memory.Remember("Line\nFamily", false, false, {Face(), 0});
    // The name is storable, but the path has no file whose size and time could be recorded.
    memory.Remember("Missing", false, false,
                    {(fs::path(Face()).parent_path() / "none").string(), 0});
    // Each refusal comes before Save, so not even a file with a bare header is created.
    EXPECT_FALSE(fs::exists(Memory()));
    gpi::FaceMemory nowhere("", "s");
    nowhere.Remember("Family", false, false, {Face(), 0});
    EXPECT_FALSE(nowhere.Find("Family", false, false));
}

// The window system's fonts answer from the memory before they ask fontconfig, and learn its
// answers for the families it has.
TEST_F(FaceMemoryTest, FontsAnswerFromTheMemoryWhileFontconfigIsAsItWas) {
    gpi::RememberFaceMatchesIn(Memory());
    gpi::FontRequest courier;
    courier.face = "Courier";
    courier.points = 37;  // a size no other test opened, so the font is looked up
    // "Courier" is mapped to "Liberation Mono" before the lookup, so the memory holds the mapped
    // family and not the name requested.
    const gpi::Font* mono = gpi::OpenFont(courier, 96);
    ASSERT_NE(mono, nullptr);
    ASSERT_EQ(gpi::FamilyOf(*mono), "Liberation Mono");
    const std::string learnt = Read(Memory());
    const std::size_t line = learnt.find("Liberation Mono\t0\t0\t");
    ASSERT_NE(line, std::string::npos) << learnt;
    const std::string monoLine = learnt.substr(line, learnt.find('\n', line) - line + 1);
    // Everything before the first entry: the header line and the current stamp line, reused below
    // to forge a memory that passes the stamp check.
    const std::string header = learnt.substr(0, learnt.find("Liberation Mono"));

    // A memory that says the sans serif's file is the monospaced one is believed...
    const std::string sansAsMono = "Liberation Sans" + monoLine.substr(monoLine.find('\t'));
    Write("faces", header + sansAsMono);
    // Attaching again builds a new FaceMemory that has not loaded yet; the previous one would go
    // on answering from its map and miss the edited file.
    gpi::RememberFaceMatchesIn(Memory());
    gpi::FontRequest helv;
    helv.face = "Helv";
    helv.points = 39;
    const gpi::Font* believed = gpi::OpenFont(helv, 96);
    ASSERT_NE(believed, nullptr);
    // The family name comes from the font file that was loaded, so it reveals which file the
    // memory led to.
    EXPECT_EQ(gpi::FamilyOf(*believed), "Liberation Mono");

    // ... but not under another stamp: fontconfig is asked, and its answer replaces the memory.
    Write("faces", "pevrold face memory 1\nstamp\tanother\n" + sansAsMono);
    gpi::RememberFaceMatchesIn(Memory());
    // Opened fonts are cached by face, size and style, so asking for 39 points again would return
    // the font from above without a lookup.
    helv.points = 41;
    const gpi::Font* asked = gpi::OpenFont(helv, 96);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(gpi::FamilyOf(*asked), "Liberation Sans");
    // Load took nothing from the foreign file, and remembering fontconfig's answer then rewrote it
    // under the current stamp.
    EXPECT_EQ(Read(Memory()).find("stamp\tanother"), std::string::npos);
}

}  // namespace
