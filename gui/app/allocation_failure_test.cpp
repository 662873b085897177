// The framework's main paths with each of their allocations failing in turn: strings, digits and
// the framework's own blocks counted as one sequence. Every run must end in the documented
// neutral result, report what the documentation says it reports and leave nothing behind (the
// sanitizer build finds a block not released; registry, image cache and window counts are
// compared here).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "decimal/decimal.h"
#include "gui/app/application.h"
#include "gui/app/fonts.h"
#include "gui/app/framework.h"
#include "gui/app/image.h"
#include "gui/app/memory.h"
#include "gui/app/window_descriptor.h"
#include "platform/dialogs/message_box_log.h"
#include "platform/gpi/image_builder.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/scratch_files.h"
#include "tests/support/test_dialogs.h"
#include "text/string_memory.h"

namespace pevrold::gui::testing {
namespace {

using pevrold::testing::Allocator;
using pevrold::testing::FailEachAllocation;
using pevrold::testing::FailingAllocations;

constexpr char kOutOfMemoryBox[] = "ErrCode: 00000001\nSubCode: 00000000 \nCause: Out of memory.";
constexpr char kLoadFailedBox[] =
    "ErrCode: 00000003\nSubCode: 00000000 \nCause: Window load failed.";

bool IsNull(const GuiString& text) {
    return text.Text() == nullptr;
}

// The fixture's application with every allocator counting, and each message box answered as it
// comes (the texts stay in the display's record).
class AllocationFailure : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        previousObserver_ =
            pevrold::platform::SetMessageBoxObserver([this](const MessageBoxRecordRef record) {
                if (record.result == MBID_ERROR) {
                    display_.Key(VK_ENTER);
                }
                if (previousObserver_) {
                    previousObserver_(record);
                }
            });
        previousText_ = pevrold::text::SetTextAllocator(FailingAllocations::Text);
        previousDigits_ = pevrold::decimal::SetDigitAllocator(FailingAllocations::Digits);
        previousFramework_ = SetFrameworkAllocator(FailingAllocations::Framework);
    }
    void TearDown() override {
        SetFrameworkAllocator(previousFramework_);
        pevrold::decimal::SetDigitAllocator(previousDigits_);
        pevrold::text::SetTextAllocator(previousText_);
        pevrold::platform::SetMessageBoxObserver(previousObserver_);
        GuiTest::TearDown();
    }

    // The texts of the boxes shown since the mark.
    std::vector<std::string> BoxesSince(std::size_t mark) const {
        const std::vector<std::string> all = BoxTexts();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end());
    }

    using MessageBoxRecordRef = const pevrold::platform::MessageBoxRecord&;
    pevrold::platform::MessageBoxObserver previousObserver_;
    pevrold::text::AllocateFunction previousText_ = nullptr;
    pevrold::decimal::AllocateFunction previousDigits_ = nullptr;
    AllocateFunction previousFramework_ = nullptr;
};

TEST_F(AllocationFailure, RegisteringARecord) {
    const int before = RegistryCount();
    const int allocations = FailEachAllocation([&] {
        {
            GuiWindow record;
            // A record whose entry could not be made works unregistered.
            EXPECT_EQ(RegistryCount(),
                      before + (FailingAllocations::Failed() == Allocator::None ? 1 : 0));
            EXPECT_EQ(FindByRecord(&record) != nullptr,
                      FailingAllocations::Failed() == Allocator::None);
        }
        EXPECT_EQ(RegistryCount(), before);
    });
    EXPECT_EQ(allocations, 1);
    EXPECT_TRUE(BoxTexts().empty());
}

// Load with each allocation failing: both of its own, the frame data and its entry among the
// loaded windows, make it report "Window load failed" and give 0, leaving no window behind.
TEST_F(AllocationFailure, LoadingAWindow) {
    struct Case {
        const char* name;
        GuiWindow* record;
    };
    for (const Case& c : {Case{"frame", &frame_}, Case{"dialog", &dialog_}}) {
        SCOPED_TRACE(c.name);
        const int windows = pevrold::testing::TopLevelWindowCount();
        const int records = RegistryCount();
        int failedLoads = 0;
        const int allocations = FailEachAllocation([&] {
            const std::size_t mark = BoxTexts().size();
            const LONG loaded = Load(c.record, &GuiDesktop());
            if (loaded == 0) {
                ++failedLoads;
                EXPECT_EQ(FailingAllocations::Failed(), Allocator::Framework);
                EXPECT_EQ(BoxesSince(mark), std::vector<std::string>{kLoadFailedBox});
                EXPECT_EQ(c.record->hwnd, 0u);
                EXPECT_EQ(pevrold::testing::TopLevelWindowCount(), windows);
            } else {
                EXPECT_TRUE(BoxesSince(mark).empty());
                EXPECT_TRUE(WinIsWindow(0, c.record->hwnd));
                EXPECT_NE(Destroy(c.record), 0);
            }
            Pump();
            EXPECT_EQ(pevrold::testing::TopLevelWindowCount(), windows);
            EXPECT_EQ(RegistryCount(), records);
        });
        EXPECT_EQ(allocations, 2);  // the frame data and its entry among the loaded windows
        EXPECT_EQ(failedLoads, 2);
    }
}

TEST_F(AllocationFailure, BindingAControl) {
    ASSERT_TRUE(LoadFrame());
    const int before = RegistryCount();
    const int allocations = FailEachAllocation([&] {
        GuiControl control;
        EXPECT_EQ(BindChild(&frame_, &control, kName, "Entry Field"), &control);
        EXPECT_EQ(control.hwnd, FrameChild(kName));
        EXPECT_STREQ(control.szType, "Entry Field");
        EXPECT_EQ(RegistryCount(),
                  before + (FailingAllocations::Failed() == Allocator::None ? 1 : 0));
        DestroyRecord(&control, 2);
        EXPECT_EQ(RegistryCount(), before);
    });
    EXPECT_EQ(allocations, 1);
    EXPECT_TRUE(BoxTexts().empty());
}

// GetText through a handle from each kind of window that answers GUIP_TEXT with a block of its
// own: the answer's failure and the string's both give the null string, and nothing is shown.
TEST_F(AllocationFailure, GetTextThroughAHandle) {
    ASSERT_TRUE(LoadFrame());
    GuiControl bar;  // menu items are bound through the frame's menu bar
    ASSERT_NE(BindChild(&frame_, &bar, FID_MENU, "Menu Bar")->hwnd, 0u);
    struct Case {
        const char* name;
        GuiWindow* parent;
        LONG id;
        const char* type;
        std::function<void(GuiControl&)> fill;
        const char* text;
    };
    const Case cases[] = {
        {"entry field", &frame_, kName, "Entry Field",
         [](GuiControl& c) { c.SetText(GUIP_TEXT, GuiString("Pevrold")); }, "Pevrold"},
        {"multi-line entry field", &frame_, kNotes, "Multi-Line Entry",
         [](GuiControl& c) { c.SetText(GUIP_TEXT, GuiString("two\nlines")); }, "two\nlines"},
        {"list box", &frame_, kList, "List Box",
         [](GuiControl& c) {
             c.InsertItem(LIT_END, GuiString("alpha"));
             c.SelectItem(0, TRUE);
         },
         "alpha"},
        {"menu item", &bar, kMenuOpen, "Menu Item", [](GuiControl&) {}, "~Open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuiControl control;
        ASSERT_NE(BindChild(c.parent, &control, c.id, c.type)->hwnd, 0u);
        c.fill(control);
        const int before = RegistryCount();
        const int allocations = FailEachAllocation([&] {
            const GuiString text = control.GetText(GUIP_TEXT);
            if (FailingAllocations::Failed() == Allocator::None) {
                EXPECT_STREQ(text.Text(), c.text);
            } else {
                EXPECT_TRUE(IsNull(text)) << text.Text();
            }
            EXPECT_EQ(RegistryCount(), before);
        });
        EXPECT_EQ(allocations, 2);  // the answer and the string
        DestroyRecord(&control, 2);
    }
    DestroyRecord(&bar, 2);
    EXPECT_TRUE(BoxTexts().empty());
}

// The calculator's road of one typed value: the field's text through a handle, read into a
// Decimal and converted. A digit buffer's failure shows "Out of memory" once and gives 0.0.
TEST_F(AllocationFailure, ReadingATypedValue) {
    ASSERT_TRUE(LoadFrame());
    GuiControl field;
    BindChild(&frame_, &field, kName, "Entry Field");
    field.SetText(GUIP_TEXT, GuiString(" -12.05e1"));
    const int allocations = FailEachAllocation([&] {
        const std::size_t mark = BoxTexts().size();
        const double value = Decimal(field.GetText(GUIP_TEXT).Text()).AsDouble();
        if (FailingAllocations::Failed() == Allocator::None) {
            EXPECT_EQ(value, -120.5);
        } else {
            EXPECT_EQ(value, 0.0);
        }
        EXPECT_EQ(BoxesSince(mark), FailingAllocations::Failed() == Allocator::Digits
                                        ? std::vector<std::string>{kOutOfMemoryBox}
                                        : std::vector<std::string>{});
    });
    EXPECT_EQ(allocations, 4);  // answer, string, digits, text of the digits
    DestroyRecord(&field, 2);
}

// A pointer stored through a handle: the window's copy of the reference is a block of the
// framework; without it the slot stays empty and the image keeps only the caller's use.
TEST_F(AllocationFailure, StoringAPointerThroughAHandle) {
    ASSERT_TRUE(LoadFrame());
    GuiControl field;
    BindChild(&frame_, &field, kName, "Entry Field");
    const GuiImage arrow = GuiImage::FromResource(ImageSystemPointer, SPTR_TEXT, 0);
    ASSERT_NE(arrow.Handle(), 0u);
    const LONG uses = arrow.Entry()->cRef;
    const int allocations = FailEachAllocation([&] {
        field.SetLong(GUIP_POINTER, &arrow);
        const bool kept = FailingAllocations::Failed() == Allocator::None;
        EXPECT_EQ(field.GetPointer(GUIP_POINTER).Handle(), kept ? arrow.Handle() : 0u);
        EXPECT_EQ(arrow.Entry()->cRef, uses + (kept ? 1 : 0));
        field.SetLong(GUIP_POINTER, nullptr);
        EXPECT_EQ(arrow.Entry()->cRef, uses);
    });
    EXPECT_EQ(allocations, 1);
    DestroyRecord(&field, 2);
}

// Images from a resource and from a file: without their cache entry they give the empty
// reference and their handle is not kept (nor leaked); a file whose contents cannot be held
// gives an entry with handle 0.
TEST_F(AllocationFailure, Images) {
    pevrold::platform::gpi::ImageLayout bitmap;
    bitmap.cx = 4;
    bitmap.cy = 2;
    bitmap.bitCount = 1;
    bitmap.palette = {0x000000, 0xFFFFFF};
    bitmap.bits.assign(8, 0x50);
    // A pointer: its mask (twice the height) and its colour image.
    pevrold::platform::gpi::ImageLayout mask = bitmap;
    mask.type = 0x5450;  // "PT"
    mask.cx = 8;
    mask.cy = 16;
    mask.bits.assign(64, 0x0F);
    pevrold::platform::gpi::ImageLayout color = mask;
    color.cy = 8;
    color.bits.assign(32, 0xF0);
    const std::string file = ::testing::TempDir() + "pevrold_allocation_failure.bmp";
    const std::string pointerFile = ::testing::TempDir() + "pevrold_allocation_failure.ptr";
    for (const auto& [name, bytes] :
         {std::pair{file, pevrold::platform::gpi::ImageFile(bitmap)},
          std::pair{pointerFile, pevrold::platform::gpi::ImageFile(mask, &color)}}) {
        std::FILE* out = std::fopen(name.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        std::fclose(out);
    }
    struct Case {
        const char* name;
        std::function<GuiImage()> make;
        int allocations;
        ULONG kind;
        LONG cx, cy;
    };
    const Case cases[] = {
        {"resource", [] { return GuiImage::FromResource(ImageBitmap, kBitmapId, kModule); }, 1,
         ImageBitmap, 4, 2},
        // The contents, the copy of the bitmap's header and colour table, the entry.
        {"bitmap file", [&] { return GuiImage::FromFile(file.c_str()); }, 3, ImageBitmap, 4, 2},
        // The contents, the mask's and the colour image's copies, the entry.
        {"pointer file", [&] { return GuiImage::FromFile(pointerFile.c_str()); }, 4, ImagePointer,
         8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int entries = ImageCacheCount();
        const int allocations = FailEachAllocation([&] {
            const GuiImage image = c.make();
            const bool entryFailed = FailingAllocations::FailAt() == c.allocations;
            if (FailingAllocations::Failed() == Allocator::None) {
                ASSERT_NE(image.Handle(), 0u);
                EXPECT_EQ(image.Kind(), c.kind);
                LONG cx = 0, cy = 0;
                image.QuerySize(cx, cy);
                EXPECT_EQ(cx, c.cx);
                EXPECT_EQ(cy, c.cy);
            } else if (entryFailed) {
                EXPECT_EQ(image.Entry(), nullptr);
                EXPECT_EQ(ImageCacheCount(), entries);
            } else {
                EXPECT_NE(image.Entry(), nullptr);  // the file could not be read
                EXPECT_EQ(image.Handle(), 0u);
            }
            // The cache's use given up, as its owner would.
            if (image.Entry() != nullptr) {
                EXPECT_TRUE(ReleaseCachedImage(image.Handle()));
            }
        });
        EXPECT_EQ(allocations, c.allocations);
        EXPECT_EQ(ImageCacheCount(), entries);
    }
    std::remove(file.c_str());
    std::remove(pointerFile.c_str());
    EXPECT_TRUE(BoxTexts().empty());
}

// A list item's text and a bitmap's copy are made in blocks of the framework: without them the
// item's text is the null string and the copy 0.
TEST_F(AllocationFailure, ListItemTextAndBitmapCopy) {
    ASSERT_TRUE(LoadFrame());
    GuiControl list;
    BindChild(&frame_, &list, kList, "List Box");
    list.InsertItem(LIT_END, GuiString("alpha"));
    EXPECT_EQ(FailEachAllocation([&] {
                  const GuiString text = list.QueryItemText(0);
                  if (FailingAllocations::Failed() == Allocator::None) {
                      EXPECT_STREQ(text.Text(), "alpha");
                  } else {
                      EXPECT_TRUE(IsNull(text)) << text.Text();
                  }
              }),
              2);  // the buffer, the string
    DestroyRecord(&list, 2);

    const GuiImage original = GuiImage::FromResource(ImageBitmap, kBitmapId, kModule);
    ASSERT_NE(original.Handle(), 0u);
    EXPECT_EQ(FailEachAllocation([&] {
                  const HBITMAP copy = CopyBitmap(original.Handle());
                  if (FailingAllocations::Failed() == Allocator::None) {
                      EXPECT_NE(copy, 0u);
                  } else {
                      EXPECT_EQ(copy, 0u);
                  }
                  GpiDeleteBitmap(copy);
              }),
              2);  // the bits, the header with the colour table
    ReleaseCachedImage(original.Handle());
}

// The font list is read into a block of the framework on every question: without it there are
// no fonts and no names.
TEST_F(AllocationFailure, TheFontList) {
    const LONG count = CountFonts();
    const GuiString first = QueryFontName(0);
    ASSERT_GT(count, 0);
    ASSERT_FALSE(IsNull(first));
    EXPECT_EQ(FailEachAllocation([&] {
                  const LONG counted = CountFonts();
                  EXPECT_EQ(counted, FailingAllocations::Failed() == Allocator::None ? count : 0);
              }),
              1);
    EXPECT_EQ(FailEachAllocation([&] {
                  const GuiString name = QueryFontName(0);
                  if (FailingAllocations::Failed() == Allocator::None) {
                      EXPECT_EQ(name, first);
                  } else {
                      EXPECT_TRUE(IsNull(name)) << name.Text();
                  }
              }),
              2);  // the list, the name
    EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
}  // namespace pevrold::gui::testing
