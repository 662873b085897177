// The framework's paths that take no allocation of their own, run while the C++ heap refuses
// every request (operator new throws, as it does when memory is short): the program's identity
// and the walks over a window's children (a dialog's mnemonics and default button) end as they
// should, and nothing is thrown out of them. The heap is refused to the test's thread only, and
// only within a RefusedHeap's life; this program replaces operator new for that.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "gui/app/application.h"
#include "gui/controls/keyboard.h"
#include "tests/support/test_dialogs.h"

namespace {

thread_local bool tHeapRefused = false;

class RefusedHeap {
  public:
    RefusedHeap() { tHeapRefused = true; }
    ~RefusedHeap() { tHeapRefused = false; }
    RefusedHeap(const RefusedHeap&) = delete;
    RefusedHeap& operator=(const RefusedHeap&) = delete;
};

}  // namespace

void* operator new(std::size_t size) {
    if (tHeapRefused) {
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size != 0 ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

// The replacement's own blocks come from malloc: free is their match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
#pragma GCC diagnostic pop

namespace pevrold::gui::testing {
namespace {

class HeapRefused : public GuiTest {};

TEST_F(HeapRefused, TheProgramsIdentityIsSetWithoutIt) {
    {
        const RefusedHeap refused;
        SetIdentity("pevrold", "Pevrold");
    }
    const GuiApplication& app = GetApplication();
    EXPECT_STREQ(app.szHelpFile, "pevrold.hlp");
    EXPECT_STREQ(app.szTitle, "Pevrold");
    const std::string message = app.szMsgFile;
    EXPECT_EQ(message.substr(message.size() - 12), "/pevrold.msg") << message;
}

// A walk over the children the window manager cannot begin walks nothing, and the dialog's keys
// go on once memory is there again.
TEST_F(HeapRefused, AWalkOverTheChildrenNeedsNone) {
    ASSERT_TRUE(LoadDialog());
    const HWND focus = WinQueryFocus(HWND_DESKTOP);
    LONG handled = 0;
    {
        const RefusedHeap refused;
        handled = HandleDialogKeys(dialog_.hwnd, MPFROMSHORT(KC_CHAR | KC_ALT), MPFROMSHORT('x'));
    }
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), focus);
}

}  // namespace
}  // namespace pevrold::gui::testing
