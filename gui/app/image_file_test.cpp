/*
 * Builds bitmap, icon, pointer and array files from a computed colour pattern, reads them back,
 * and checks kind, size and pels against the same pattern. Pattern and PointerFile describe sound
 * images, Put16 and Put32 damage them at known offsets, and the bytes then go to ReadImageData
 * through Read, or through a scratch file to ReadImageFile and GuiImage::FromFile. Expected pels
 * come from PelColor, so the writing and checking sides share one formula. The later tests cover
 * damaged and shortened files and the cache entries made from files.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gui/app/image.h"
#include "platform/gpi/image_builder.h"
#include "platform/gpi/objects.h"
#include "tests/support/message_queue_test.h"
#include "tests/support/scratch_files.h"

namespace {

using pevrold::platform::gpi::ArrayElement;
using pevrold::platform::gpi::ArrayFile;
using pevrold::platform::gpi::ImageFile;
using pevrold::platform::gpi::ImageLayout;
using pevrold::platform::gpi::RowBytes;

// The types are stored low byte first: 0x4D42 lies in the file as 0x42, 0x4D, the letters "BM".
constexpr USHORT kBM = 0x4D42;
constexpr USHORT kIC = 0x4349;
constexpr USHORT kCI = 0x4943;
constexpr USHORT kPT = 0x5450;
constexpr USHORT kCP = 0x5043;

// The colour a test image has at a pel: for up to 8 bits per pel the table entry (x + 2y) mod
// 2^bits, whose colour is made from the index; for 24 bits the colour itself.
ULONG EntryColor(ULONG index) {
    // Red, green and blue from the high byte down; index 1 gives 48, 98 and 53, that is 0x306235.
    // The factors are odd, so each channel differs for every index from 0 to 255 and a wrong table
    // entry always shows.
    return ((index * 37 + 11) & 0xFF) << 16 | ((index * 91 + 7) & 0xFF) << 8 | (index * 53 & 0xFF);
}
// At 4 bits the pel (5, 11) has index 27 mod 16 = 11. At 1 bit 2y drops out and all rows are
// alike, so only the deeper images can show a mix-up of rows. 24-bit images use the same 256
// colours, without a table.
ULONG PelIndex(USHORT bitCount, LONG x, LONG y) {
    return static_cast<ULONG>(x + 2 * y) % (bitCount >= 8 ? 256u : (1u << bitCount));
}
ULONG PelColor(USHORT bitCount, LONG x, LONG y) {
    return EntryColor(PelIndex(bitCount, x, y));
}

// An image of cx by cy pels of the pattern above.
ImageLayout Pattern(USHORT type, LONG cx, LONG cy, USHORT bitCount, ULONG cbFix) {
    ImageLayout image;
    image.type = type;
    image.cx = cx;
    image.cy = cy;
    image.bitCount = bitCount;
    image.cbFix = cbFix;
    // Only images of up to 8 bits carry a colour table; 24-bit pels hold their colour themselves.
    if (bitCount <= 8) {
        for (ULONG i = 0; i < (1u << bitCount); ++i) {
            image.palette.push_back(EntryColor(i));
        }
    }
    // The length of a row in the file, padding included; rows are placed by it and not by the pels
    // they hold.
    const std::size_t row = RowBytes(bitCount, cx);
    image.bits.assign(row * static_cast<std::size_t>(cy), 0);
    for (LONG y = 0; y < cy; ++y) {
        for (LONG x = 0; x < cx; ++x) {
            BYTE* p = image.bits.data() + static_cast<std::size_t>(y) * row;
            const ULONG index = PelIndex(bitCount, x, y);
            if (bitCount == 24) {
                const ULONG rgb = EntryColor(index);
                p += 3 * x;
                // A 24-bit pel is stored as blue, green, red.
                p[0] = static_cast<BYTE>(rgb);
                p[1] = static_cast<BYTE>(rgb >> 8);
                p[2] = static_cast<BYTE>(rgb >> 16);
            } else {
                const std::size_t bit = static_cast<std::size_t>(x) * bitCount;
                // The leftmost pel takes the highest bits of a byte: at 4 bits x = 0 is shifted by
                // 4 and x = 1 by 0. The bits start as zero, so the pels of one byte can be or-ed
                // together.
                p[bit / 8] |= static_cast<BYTE>(index << (8 - bitCount - bit % 8));
            }
        }
    }
    return image;
}

// An icon or pointer file: the mask (1 bit, twice the height) and then the colour image.
std::vector<BYTE> PointerFile(USHORT type, LONG size, USHORT bitCount, ULONG cbFix,
                              LONG hotspot = 0) {
    // Both images carry the same type and header form. Only the mask gets the hot spot, so a test
    // can put one in the file and check that the pointer made does not take it over.
    ImageLayout mask = Pattern(type, size, 2 * size, 1, cbFix);
    mask.xHotspot = hotspot;
    mask.yHotspot = hotspot;
    const ImageLayout color = Pattern(type, size, size, bitCount, cbFix);
    return ImageFile(mask, &color);
}

// Low byte first, as the formats store numbers. Nothing is checked: at and at + 1 must lie inside
// the file.
void Put16(std::vector<BYTE>& file, std::size_t at, ULONG value) {
    file[at] = static_cast<BYTE>(value);
    file[at + 1] = static_cast<BYTE>(value >> 8);
}
void Put32(std::vector<BYTE>& file, std::size_t at, ULONG value) {
    Put16(file, at, value & 0xFFFF);
    Put16(file, at + 2, value >> 16);
}

// The bytes handed over exactly: one past the end is outside the allocation.
LHANDLE Read(const std::vector<BYTE>& file, ULONG& kind, LONG cx = 1024, LONG cy = 768) {
    auto data = std::make_unique<BYTE[]>(file.size());
    std::copy(file.begin(), file.end(), data.get());
    return ReadImageData(data.get(), static_cast<ULONG>(file.size()), cx, cy, kind);
}

// Looks at the platform's stored bitmap directly, under the mutex of its object table. An unknown
// handle gives 0xFFFFFFFF, which no expected colour equals, as EntryColor fills only the low 24
// bits.
ULONG PelOf(HBITMAP hbm, LONG x, LONG y) {
    auto& objects = pevrold::platform::gpi::TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    const auto* bitmap = objects.bitmaps.Find(hbm);
    return bitmap != nullptr ? pevrold::platform::gpi::PixelRgb(*bitmap, x, y) : 0xFFFFFFFFu;
}

// The two kinds of handle need different calls, so kind must be the one the reader set for this
// handle.
void Delete(ULONG kind, LHANDLE handle) {
    if (kind == ImageBitmap) {
        GpiDeleteBitmap(handle);
    } else if (handle != 0) {
        WinDestroyPointer(handle);
    }
}

class ImageFiles : public pevrold::platform::testing::MessageQueueTest {
  protected:
    // ReadImageFile chooses from an array by these two values, so a screen size set by one test
    // must not reach the next.
    void TearDown() override {
        WinSetSysValue(HWND_DESKTOP, SV_CXSCREEN, 1024);
        WinSetSysValue(HWND_DESKTOP, SV_CYSCREEN, 768);
        MessageQueueTest::TearDown();
    }
    std::string Write(const std::vector<BYTE>& file) { return files_.Write("image", file); }
    pevrold::testing::ScratchFiles files_;
};

TEST_F(ImageFiles, EveryKindInBothHeaderFormsAndEveryBitCount) {
    struct Type {
        USHORT type;
        ULONG kind;
        BOOL fPointer;
    };
    // Kind and fPointer are separate results: "CP" is an ImagePointer like "PT", yet only "PT"
    // makes a pointer with fPointer TRUE.
    const Type types[] = {{kBM, ImageBitmap, FALSE},
                          {kIC, ImageIcon, FALSE},
                          {kCI, ImageIcon, FALSE},
                          {kPT, ImagePointer, TRUE},
                          {kCP, ImagePointer, FALSE}};
    for (const Type& t : types) {
        for (ULONG cbFix : {12u, 64u}) {
            for (USHORT bitCount : {1, 4, 8, 24}) {
                SCOPED_TRACE(testing::Message() << "type " << std::hex << t.type << std::dec
                                                << " cbFix " << cbFix << " bits " << bitCount);
                const LONG size = 12;
                // A bitmap is 12 by 6 pels; an icon or pointer has a colour image of 12 by 12 and
                // a mask of 12 by 24. Width and height of the bitmap differ, so swapping them
                // would fail.
                const std::vector<BYTE> file =
                    t.type == kBM ? ImageFile(Pattern(kBM, size, size / 2, bitCount, cbFix))
                                  : PointerFile(t.type, size, bitCount, cbFix, 5);
                // A value that no case expects, so the check below shows that the reader has set
                // the kind.
                ULONG kind = 99;
                const LHANDLE handle = Read(file, kind);
                ASSERT_NE(handle, 0u);
                EXPECT_EQ(kind, t.kind);
                HBITMAP color = handle;
                LONG cy = size / 2;
                if (t.type != kBM) {
                    POINTERINFO info{};
                    ASSERT_TRUE(WinQueryPointerInfo(handle, &info));
                    EXPECT_EQ(info.fPointer, t.fPointer);
                    EXPECT_EQ(info.xHotspot, 0);  // the file says (5, 5)
                    EXPECT_EQ(info.yHotspot, 0);
                    // The mask is read at 1 bit per pel: (3 + 14) mod 2 = 1, so the second table
                    // entry is expected.
                    EXPECT_EQ(PelOf(info.hbmPointer, 3, 7), PelColor(1, 3, 7));
                    color = info.hbmColor;
                    cy = size;
                }
                BITMAPINFOHEADER header{};
                ASSERT_TRUE(GpiQueryBitmapParameters(color, &header));
                EXPECT_EQ(header.cx, size);
                EXPECT_EQ(header.cy, cy);
                EXPECT_EQ(header.cBitCount, bitCount);
                // The first and last rows and columns show an image that is upside down or
                // mirrored: at 4 bits the 12 by 6 bitmap has index 0 at (0, 0), 10 at (0, 5) and
                // 21 mod 16 = 5 at (11, 5).
                for (LONG y : {LONG{0}, cy - 1}) {
                    for (LONG x : {LONG{0}, LONG{5}, size - 1}) {
                        EXPECT_EQ(PelOf(color, x, y), PelColor(bitCount, x, y))
                            << "at " << x << "," << y;
                    }
                }
                Delete(kind, handle);
            }
        }
    }
}

TEST_F(ImageFiles, AnArrayGivesTheVersionForTheScreenElseItsFirst) {
    // The widths 8, 16 and 32 differ so that the size of the result tells which element was taken.
    // The last one is a pointer, which also shows that the kind comes from the chosen element and
    // not from the first.
    const std::vector<BYTE> file = ArrayFile(
        {ArrayElement{640, 480, Pattern(kBM, 8, 2, 4, 12)},
         ArrayElement{1024, 768, Pattern(kBM, 16, 2, 4, 64)},
         ArrayElement{1280, 1024, Pattern(kCP, 32, 64, 1, 12), true, Pattern(kCP, 32, 32, 8, 12)}});
    struct Case {
        LONG cx, cy;
        ULONG kind;
        LONG width;
    };
    // 800 by 600 has no version and falls back to the first element. 768 by 1024 does too: width
    // and height must each match. The width 0 of the pointer's case is not compared.
    const Case cases[] = {{1024, 768, ImageBitmap, 16},
                          {800, 600, ImageBitmap, 8},
                          {640, 480, ImageBitmap, 8},
                          {1280, 1024, ImagePointer, 0},
                          {768, 1024, ImageBitmap, 8}};
    const std::string path = Write(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << "x" << c.cy);
        // ReadImageFile takes no screen size and asks the system for it, so both values have to be
        // set before the call.
        WinSetSysValue(HWND_DESKTOP, SV_CXSCREEN, c.cx);
        WinSetSysValue(HWND_DESKTOP, SV_CYSCREEN, c.cy);
        ULONG kind = 0;
        const LHANDLE handle = ReadImageFile(path.c_str(), kind);
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(kind, c.kind);
        if (c.kind == ImageBitmap) {
            BITMAPINFOHEADER header{};
            ASSERT_TRUE(GpiQueryBitmapParameters(handle, &header));
            EXPECT_EQ(header.cx, c.width);
        }
        Delete(kind, handle);
    }
}

TEST_F(ImageFiles, TheSmallestFileAndTheBitsItNeeds) {
    // 26 bytes: a file header and a first-form header for one pel of 24 bits, whose four bytes
    // of bits are the last four of the header itself.
    std::vector<BYTE> smallest = ImageFile(Pattern(kBM, 1, 1, 24, 12));
    smallest.resize(26);
    // Moves the bits to offset 22: one row of 24 bits is padded to 4 bytes, and 22 + 4 = 26 ends
    // exactly at the end of the file, which is still allowed.
    Put32(smallest, 10, 22);
    // A 10 by 10 first-form bitmap of one bit per pel needs 10 rows of 4 bytes.
    const std::vector<BYTE> ten = ImageFile(Pattern(kBM, 10, 10, 1, 12));
    // What lies before the 40 bytes of bits: file header, first-form info header and two table
    // entries of 3 bytes, 32 in all.
    const std::size_t tenBits = ten.size() - 40;
    struct Case {
        const char* what;
        std::vector<BYTE> file;
        bool made;
    };
    const Case cases[] = {
        {"26 bytes", smallest, true},
        {"25 bytes", std::vector<BYTE>(smallest.begin(), smallest.end() - 1), false},
        {"10x10 with 40 bytes of bits", ten, true},
        {"10x10 with 39", std::vector<BYTE>(ten.begin(), ten.end() - 1), false},
    };
    EXPECT_EQ(tenBits, 14u + 12u + 2 * 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is read both from memory and from disk, so the size checks of both ways in
        // have to agree.
        ULONG kind = 0;
        const LHANDLE inMemory = Read(c.file, kind);
        EXPECT_EQ(inMemory != 0, c.made);
        ULONG fileKind = 0;
        const LHANDLE fromFile = ReadImageFile(Write(c.file).c_str(), fileKind);
        EXPECT_EQ(fromFile != 0, c.made);
        // Below 26 bytes the type is not even looked at.
        EXPECT_EQ(fileKind, c.file.size() < 26 ? 0u : ULONG{ImageBitmap});
        GpiDeleteBitmap(inMemory);
        GpiDeleteBitmap(fromFile);
    }
}

// Each malformed file gives 0, with the kind set when its type was read. The bytes are handed
// over in an allocation of their exact size, so a read past them is caught by the sanitizers.
TEST_F(ImageFiles, MalformedFilesGiveNoImage) {
    // 10 pels of 8 bits take 12 bytes a row with padding, so the 4 rows of these two bitmaps have
    // 48 bytes of bits.
    const std::vector<BYTE> bitmap = ImageFile(Pattern(kBM, 10, 4, 8, 12));
    const std::vector<BYTE> bitmap2 = ImageFile(Pattern(kBM, 10, 4, 8, 64));
    const std::vector<BYTE> icon = PointerFile(kCI, 16, 4, 12);
    // Where the info header begins, right after the file header. From there the first form has its
    // width at 4 and height at 6, the second its width at 4, height at 8 and cbImage at 20.
    const std::size_t info = 14;
    struct Case {
        const char* what;
        std::vector<BYTE> file;
        ULONG kind;  // 77: left alone
    };
    std::vector<Case> cases;
    // The file is taken by value, so each case damages its own copy and the sound one serves the
    // next case.
    auto patched = [](std::vector<BYTE> file, auto change) {
        change(file);
        return file;
    };
    // An offset equal to the size already leaves no byte for the bits. All three values are
    // refused by comparing the offset with the size, before the size of the bits is added to it.
    for (ULONG at : {ULONG(bitmap.size()), ULONG(bitmap.size() + 1), 0xFFFFFFFFu}) {
        cases.push_back({"offBits at or past the end",
                         patched(bitmap, [&](auto& f) { Put32(f, 10, at); }), ImageBitmap});
    }
    cases.push_back(
        {"bits cut short", std::vector<BYTE>(bitmap.begin(), bitmap.end() - 1), ImageBitmap});
    // A cbImage of 0 satisfies the check on the promised size, so the refusal has to come from
    // what the pels need: 48 bytes, of which only 28 are left.
    cases.push_back({"cbImage 0 and no bits",
                     patched(std::vector<BYTE>(bitmap2.begin(), bitmap2.end() - 20),
                             [&](auto& f) { Put32(f, info + 20, 0); }),
                     ImageBitmap});
    // The 4 promised bytes are there, but again only 28 of the 48 needed ones.
    cases.push_back({"cbImage claims fewer bits than the sizes need",
                     patched(std::vector<BYTE>(bitmap2.begin(), bitmap2.end() - 20),
                             [&](auto& f) { Put32(f, info + 20, 4); }),
                     ImageBitmap});
    // The second form's size of the bits is taken from cbImage: one more than the 48 there are.
    cases.push_back({"cbImage larger than the bits there are",
                     patched(bitmap2, [&](auto& f) { Put32(f, info + 20, 49); }), ImageBitmap});
    cases.push_back(
        {"zero width", patched(bitmap, [&](auto& f) { Put16(f, info + 4, 0); }), ImageBitmap});
    cases.push_back(
        {"zero height", patched(bitmap, [&](auto& f) { Put16(f, info + 6, 0); }), ImageBitmap});
    cases.push_back({"huge first-form sizes",
                     patched(bitmap,
                             [&](auto& f) {
                                 // 65535 rows of 65536 bytes make 4294901760 bytes, far beyond the
                                 // file.
                                 Put16(f, info + 4, 0xFFFF);
                                 Put16(f, info + 6, 0xFFFF);
                             }),
                     ImageBitmap});
    cases.push_back({"huge second-form sizes, cbImage 0",
                     patched(bitmap2,
                             [&](auto& f) {
                                 // With cbImage 0 nothing large is promised, so the needed size
                                 // itself must be worked out without wrapping: about 2^31 rows of
                                 // 2^31 bytes.
                                 Put32(f, info + 4, 0x7FFFFFFF);
                                 Put32(f, info + 8, 0x7FFFFFFF);
                                 Put32(f, info + 20, 0);
                             }),
                     ImageBitmap});
    // The header's own checks pass (one pel of 8 bits whose bits lie in the header) but its
    // colour table runs past the end.
    cases.push_back({"colour table past the end",
                     patched(std::vector<BYTE>(bitmap.begin(), bitmap.begin() + 40),
                             [&](auto& f) {
                                 Put16(f, info + 4, 1);
                                 Put16(f, info + 6, 1);
                                 // The bits need 4 bytes and end at 34 of the 40, whereas the
                                 // table of 256 three-byte entries would run from 26 to 794.
                                 Put32(f, 10, 30);
                             }),
                     ImageBitmap});
    // PromisedImageSize treats every cbFix but 64 as the first form and lets 13 pass, so a later
    // check of the header has to refuse it.
    cases.push_back(
        {"cbFix neither form", patched(bitmap, [&](auto& f) { Put32(f, info, 13); }), ImageBitmap});
    // Offset 2 is cbSize, from which CreatePointerFromFile works out where the colour image's
    // header lies. The mask is made first here and has to be deleted again when the colour image
    // fails.
    cases.push_back({"icon's second header past the end",
                     patched(icon, [&](auto& f) { Put32(f, 2, 0x7FFFFFF0); }), ImageIcon});
    // Keeps the mask's file header (14), info header (12) and table (6), and 10 of the 14 bytes of
    // the second file header.
    cases.push_back({"icon cut after its first image's header",
                     std::vector<BYTE>(icon.begin(), icon.begin() + 14 + 12 + 6 + 10), ImageIcon});
    cases.push_back({"icon's colour bits cut short",
                     std::vector<BYTE>(icon.begin(), icon.end() - 1), ImageIcon});
    cases.push_back({"bit count above 31 in the mask",
                     patched(icon, [&](auto& f) { Put16(f, info + 10, 40); }), ImageIcon});
    cases.push_back({"unknown type", patched(bitmap, [&](auto& f) { Put16(f, 0, 0x5858); }), 77});

    // Three elements, none for the screen the cases are read on: the walk goes through all.
    const std::vector<BYTE> array = ArrayFile({ArrayElement{640, 480, Pattern(kBM, 8, 2, 4, 12)},
                                               ArrayElement{800, 600, Pattern(kBM, 8, 2, 4, 12)},
                                               ArrayElement{1152, 864, Pattern(kBM, 8, 2, 4, 12)}});
    // Offset 6 of an array element holds the place of the next one, counted from the start of the
    // file. Two of its four bytes are enough, as this file is far smaller than 64 KB.
    const ULONG second = static_cast<ULONG>(array[6] | array[7] << 8);
    const ULONG third = static_cast<ULONG>(array[second + 6] | array[second + 7] << 8);
    // A walk in a circle has to end, and it refuses the whole file: the sound first element is not
    // used as a fallback, and the kind stays untouched.
    cases.push_back({"array whose third element points back at the second",
                     patched(array, [&](auto& f) { Put32(f, third + 6, second); }), 77});
    cases.push_back({"array element pointing at itself",
                     patched(array, [&](auto& f) { Put32(f, second + 6, second); }), 77});
    cases.push_back({"array's next element past the end",
                     patched(array, [&](auto& f) { Put32(f, second + 6, 0xFFFFFF00); }), 77});
    // Ten bytes of the third element hold its type, cbSize and next offset; the screen size it was
    // made for is cut off.
    cases.push_back({"array's next element cut short",
                     std::vector<BYTE>(array.begin(), array.begin() + third + 10), 77});
    // Thirty bytes are above the smallest file size, so it is the walk that refuses them: the
    // array header and the image's file header take 28, and 2 bytes of the info header remain.
    cases.push_back({"array element's image past the end",
                     std::vector<BYTE>(array.begin(), array.begin() + 30), 77});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No kind has the value 77, so a kind left alone can be told from one set to ImageNone.
        ULONG kind = 77;
        EXPECT_EQ(Read(c.file, kind), 0u);
        EXPECT_EQ(kind, c.kind);
    }
}

// Every prefix of a file is refused and read inside its bytes.
TEST_F(ImageFiles, EveryTruncationIsRefused) {
    // The array's second element is made for 1024 by 768, the screen Read assumes by default, so
    // it is the version chosen and not the fallback.
    const std::vector<std::vector<BYTE>> files = {
        ImageFile(Pattern(kBM, 5, 3, 4, 64)), PointerFile(kCP, 8, 8, 12),
        ArrayFile({ArrayElement{640, 480, Pattern(kBM, 8, 2, 4, 12)},
                   ArrayElement{1024, 768, Pattern(kBM, 16, 2, 1, 64)}})};
    for (const std::vector<BYTE>& file : files) {
        // Stops one byte short of the whole file, which would be accepted. Sizes below 26 are
        // refused by their length alone, the rest by the checks on headers, tables and bits.
        for (std::size_t size = 0; size < file.size(); ++size) {
            ULONG kind = 0;
            EXPECT_EQ(Read(std::vector<BYTE>(file.begin(), file.begin() + size), kind), 0u)
                << size << " of " << file.size();
        }
    }
}

TEST_F(ImageFiles, FromFileMakesAnEntryOfWhatTheFileGives) {
    // A default GuiString and a null pointer both count as no name: no entry is made, whereas a
    // name that cannot be read still gets one.
    EXPECT_EQ(GuiImage::FromFile(GuiString()).Entry(), nullptr);
    EXPECT_EQ(GuiImage::FromFile(static_cast<const char*>(nullptr)).Entry(), nullptr);
    const GuiImage nothing = GuiImage::FromFile(GuiString());
    // Starting at 9 shows that QuerySize writes both values even when there is no image.
    LONG width = 9;
    LONG height = 9;
    nothing.QuerySize(width, height);
    EXPECT_EQ((std::vector<LONG>{static_cast<LONG>(nothing.Kind()),
                                 static_cast<LONG>(nothing.Handle()), width, height}),
              (std::vector<LONG>{0, 0, 0, 0}));

    std::vector<BYTE> broken = ImageFile(Pattern(kBM, 10, 4, 8, 12));
    // One byte short: the type is still read, so the entry is an ImageBitmap with handle 0 and a
    // size of 0 by 0.
    broken.pop_back();
    struct Case {
        std::string name;
        ULONG kind;
        bool made;
        LONG cx, cy;
    };
    // Icons and pointers are expected as squares because QuerySize measures the colour bitmap; the
    // mask of the 16 by 16 icon is 16 by 32.
    const Case cases[] = {
        {"", ImageNone, false, 0, 0},  // tried as a name, and no file has it
        {::testing::TempDir() + "pevrold_no_such_image", ImageNone, false, 0, 0},
        {Write(ImageFile(Pattern(kBM, 10, 4, 8, 12))), ImageBitmap, true, 10, 4},
        {Write(PointerFile(kCI, 16, 4, 64)), ImageIcon, true, 16, 16},
        {Write(PointerFile(kPT, 32, 1, 12)), ImagePointer, true, 32, 32},
        {Write(broken), ImageBitmap, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuiImage image = GuiImage::FromFile(GuiString(c.name.c_str()));
        ASSERT_NE(image.Entry(), nullptr);
        EXPECT_EQ(image.Entry()->cRef, 2);  // the cache's use and this reference
        EXPECT_EQ(image.Kind(), c.kind);
        EXPECT_EQ(image.Handle() != 0, c.made);
        image.QuerySize(width, height);
        EXPECT_EQ(width, c.cx);
        EXPECT_EQ(height, c.cy);
        GuiImage same = GuiImage::FromFile(c.name.c_str());  // every call makes its own entry
        EXPECT_NE(same.Entry(), image.Entry());
        // The cache's uses given up by handle: the newest entries come first.
        const LHANDLE handles[] = {same.Handle(), image.Handle()};
        // Both references go first, after their handles have been noted, and each count falls from
        // 2 to 1. One release per handle then removes the entry, so nothing stays in the cache
        // that the whole process shares. Two failed reads share handle 0, and each release takes
        // one of them.
        image = GuiImage();
        same = GuiImage();
        for (LHANDLE handle : handles) {
            EXPECT_TRUE(ReleaseCachedImage(handle));
        }
    }
}

}  // namespace
