#include "gui/app/image.h"
#include "tests/support/message_queue_test.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class Images : public pevrold::platform::testing::MessageQueueTest {
  protected:
    static HBITMAP Bitmap(LONG cx, LONG cy, USHORT bitCount = 24) {
        BITMAPINFOHEADER2 header{16, static_cast<ULONG>(cx), static_cast<ULONG>(cy), 1, bitCount};
        return GpiCreateBitmap(0, &header, 0, nullptr, nullptr);
    }
    static bool Alive(HBITMAP hbm) {
        BITMAPINFOHEADER header{};
        return GpiQueryBitmapParameters(hbm, &header) != FALSE;
    }
};

TEST_F(Images, TheCacheHoldsAUseOfItsOwn) {
    const HBITMAP hbm = Bitmap(8, 4);
    {
        GuiImage a = GuiImage::FromHandle(ImageBitmap, hbm);
        GuiImage b = GuiImage::FromHandle(ImageBitmap, hbm);
        ASSERT_NE(a.Entry(), nullptr);
        EXPECT_EQ(a.Entry(), b.Entry());
        EXPECT_EQ(a.Entry()->cRef, 3);  // the cache's use and two references
        EXPECT_TRUE(a == b);
        a = a;  // self-assignment keeps the entry
        a = b;  // so does assigning a reference of the same entry
        EXPECT_EQ(a.Entry()->cRef, 3);
    }
    GuiImageEntry* entry = FindCachedImage(hbm);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->cRef, 1);
    EXPECT_TRUE(Alive(hbm));
    EXPECT_TRUE(ReleaseCachedImage(hbm));
    EXPECT_FALSE(Alive(hbm));
    EXPECT_FALSE(ReleaseCachedImage(hbm));
    EXPECT_EQ(FindCachedImage(hbm), nullptr);
}

TEST_F(Images, ReleasingTheCachesUseWaitsForTheLastReference) {
    const HBITMAP hbm = Bitmap(8, 4);
    GuiImage kept = GuiImage::FromHandle(ImageBitmap, hbm);
    EXPECT_TRUE(ReleaseCachedImage(hbm));
    EXPECT_TRUE(Alive(hbm));
    EXPECT_TRUE(HoldCachedImage(hbm));  // and a use can be added by handle
    EXPECT_EQ(kept.Entry()->cRef, 2);
    kept = GuiImage();
    EXPECT_TRUE(Alive(hbm));
    EXPECT_TRUE(ReleaseCachedImage(hbm));
    EXPECT_FALSE(Alive(hbm));
}

TEST_F(Images, AnotherKindMakesAnotherEntry) {
    const HBITMAP hbm = Bitmap(8, 4);
    GuiImage bitmap = GuiImage::FromHandle(ImageBitmap, hbm);
    GuiImage other = GuiImage::FromHandle(ImageNone, hbm);
    EXPECT_NE(bitmap.Entry(), other.Entry());
    EXPECT_EQ(other.Kind(), ImageNone);
    EXPECT_TRUE(bitmap == other);  // equality compares the handles
    bitmap = GuiImage();
    other = GuiImage();
    // New entries go to the front: the first release finds the kind-0 entry, which deletes
    // nothing; the second the bitmap's.
    EXPECT_TRUE(ReleaseCachedImage(hbm));
    EXPECT_TRUE(Alive(hbm));
    EXPECT_TRUE(ReleaseCachedImage(hbm));
    EXPECT_FALSE(Alive(hbm));
}

TEST_F(Images, EmptyReferencesAndSizes) {
    const GuiImage empty;
    LONG width = 9;
    LONG height = 9;
    empty.QuerySize(width, height);
    EXPECT_EQ((std::vector<LONG>{static_cast<LONG>(empty.Kind()), static_cast<LONG>(empty.Handle()),
                                 width, height}),
              (std::vector<LONG>{0, 0, 0, 0}));
    EXPECT_TRUE(GuiImage::Empty() == empty);

    GuiImage bitmap = GuiImage::FromHandle(ImageBitmap, Bitmap(9, 5));
    bitmap.QuerySize(width, height);
    EXPECT_EQ(width, 9);
    EXPECT_EQ(height, 5);

    // A 32 by 32 colour icon.
    POINTERINFO info{FALSE, 16, 16, Bitmap(32, 64, 1), Bitmap(32, 32, 4), 0, 0};
    GuiImage icon = GuiImage::FromHandle(ImageIcon, WinCreatePointerIndirect(HWND_DESKTOP, &info));
    icon.QuerySize(width, height);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    // A pointer without a colour bitmap: 0 by 0.
    GuiImage arrow = GuiImage::FromResource(ImageSystemPointer, SPTR_ARROW, 0);
    ASSERT_NE(arrow.Handle(), 0u);
    arrow.QuerySize(width, height);
    EXPECT_EQ(width, 0);
    // A load that fails leaves an entry of the kind with handle 0.
    GuiImage missing = GuiImage::FromResource(ImageBitmap, 4242, 0);
    EXPECT_EQ(missing.Kind(), ImageBitmap);
    EXPECT_EQ(missing.Handle(), 0u);
    for (const GuiImage* image : {&bitmap, &icon, &arrow, &missing}) {
        const LHANDLE handle = image->Handle();
        *const_cast<GuiImage*>(image) = GuiImage();
        ReleaseCachedImage(handle);
    }
    GpiDeleteBitmap(info.hbmPointer);
    GpiDeleteBitmap(info.hbmColor);
}

TEST_F(Images, CopiesAreNewImagesWithTheSameContent) {
    const HBITMAP original = Bitmap(9, 5, 4);
    const HBITMAP copy = CopyBitmap(original);
    ASSERT_NE(copy, 0u);
    EXPECT_NE(copy, original);
    BITMAPINFOHEADER2 header{};
    header.cbFix = 64;
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(copy, &header));
    EXPECT_EQ(header.cx, 9u);
    EXPECT_EQ(header.cBitCount, 4);
    EXPECT_EQ(CopyBitmap(0), 0u);
    EXPECT_TRUE(GpiDeleteBitmap(original));  // no longer selected anywhere
    GpiDeleteBitmap(copy);

    const HPOINTER arrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    const HPOINTER pointerCopy = CopyPointer(arrow);
    ASSERT_NE(pointerCopy, 0u);
    EXPECT_NE(pointerCopy, arrow);
    EXPECT_TRUE(WinDestroyPointer(pointerCopy));
    EXPECT_EQ(CopyPointer(0), 0u);
}

TEST_F(Images, WithoutTheLockNothingIsCounted) {
    const HBITMAP hbm = Bitmap(4, 4);
    const HMTX lock = pevrold::gui::SetImageCacheLockForTesting(0);
    {
        GuiImage image = GuiImage::FromHandle(ImageBitmap, hbm);
        EXPECT_EQ(image.Entry(), nullptr);  // the empty reference
        EXPECT_FALSE(ReleaseCachedImage(hbm));
        EXPECT_FALSE(HoldCachedImage(hbm));
    }
    pevrold::gui::SetImageCacheLockForTesting(lock);
    EXPECT_EQ(FindCachedImage(hbm), nullptr);
    EXPECT_TRUE(Alive(hbm));
    GpiDeleteBitmap(hbm);
}

}  // namespace

namespace {

// Two threads take and drop uses of one entry at once: every use is counted, none lost.
TEST_F(Images, CountsHoldAcrossThreads) {
    const HBITMAP hbm = Bitmap(4, 4);
    GuiImage held = GuiImage::FromHandle(ImageBitmap, hbm);
    auto work = [hbm] {
        for (int i = 0; i < 2000; ++i) {
            GuiImage copy = GuiImage::FromHandle(ImageBitmap, hbm);
            GuiImage another = copy;
            ASSERT_TRUE(HoldCachedImage(hbm));
            ASSERT_TRUE(ReleaseCachedImage(hbm));
        }
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    EXPECT_EQ(held.Entry()->cRef, 2);  // the cache's use and this reference
    held = GuiImage();
    EXPECT_TRUE(ReleaseCachedImage(hbm));
    EXPECT_FALSE(Alive(hbm));
}

// Two threads making an image of the same handle, new to the cache, at the same moment: both
// get the one entry, and giving up the cache's use deletes the bitmap (once).
TEST_F(Images, ThreadsMakingAnImageOfANewHandleShareOneEntry) {
    for (int round = 0; round < 500; ++round) {
        const HBITMAP hbm = Bitmap(2, 2);
        std::atomic<int> ready{0};
        GuiImage made[2];
        auto make = [&](int which) {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            made[which] = GuiImage::FromHandle(ImageBitmap, hbm);
        };
        std::thread first(make, 0);
        std::thread second(make, 1);
        first.join();
        second.join();
        ASSERT_NE(made[0].Entry(), nullptr);
        ASSERT_EQ(made[0].Entry(), made[1].Entry()) << "round " << round;
        ASSERT_EQ(made[0].Entry()->cRef, 3);  // the cache's use and the two references
        made[0] = GuiImage();
        made[1] = GuiImage();
        ASSERT_TRUE(ReleaseCachedImage(hbm));
        ASSERT_FALSE(Alive(hbm));
        ASSERT_EQ(FindCachedImage(hbm), nullptr);
    }
}

}  // namespace
