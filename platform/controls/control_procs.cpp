// What the standard controls share: their installation over the placeholders, and notices to
// their owners.
#include <algorithm>
#include <mutex>

#include "platform/controls/control_procs.h"
#include "platform/wm/state.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {

// Binds the standard class names to their window procedures and gives those procedures the helpers
// they share. Installation runs once, however often or from how many threads it is called, and
// controls created after it get these procedures. The helpers hold no state: they work on the
// window's own words and on its place among its owner and siblings.
void InstallStandardControls() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Every control but the frame clips to its parent and paints when it is invalidated.
        constexpr ULONG kControl = CS_PARENTCLIP | CS_SYNCPAINT;
        const struct {
            PCSZ name;
            PFNWP proc;
            ULONG style;
        } classes[] = {
            {WC_FRAME, FrameProc, CS_FRAME},     {WC_BUTTON, ButtonProc, kControl},
            {WC_STATIC, StaticProc, kControl},   {WC_ENTRYFIELD, EntryFieldProc, kControl},
            {WC_LISTBOX, ListBoxProc, kControl}, {WC_SCROLLBAR, ScrollBarProc, kControl},
            {WC_MLE, MleProc, kControl},         {WC_COMBOBOX, ComboBoxProc, kControl},
            {WC_MENU, MenuProc, kControl},       {WC_TITLEBAR, TitleBarProc, kControl},
        };
        for (const auto& c : classes) {
            // Each class reserves 16 bytes of window words: QWL_USER in the first 8, the control's
            // state pointer from index 8.
            wm::RegisterStandardClass(c.name, c.proc, c.style, kControlWindowData);
        }
    });
}

void NotifyOwner(HWND hwnd, USHORT code) {
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    // A control without an owner drops the notice; otherwise the send returns only after the owner
    // has handled it.
    if (owner != 0) {
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), code),
                   MPFROMHWND(hwnd));
    }
}

bool SetStyleBits(HWND hwnd, ULONG bits, bool on) {
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    WinSetWindowULong(hwnd, QWL_STYLE, on ? style | bits : style & ~bits);
    // Tests the style as read before the write. With several bits, one that was clear makes the
    // answer false.
    return (style & bits) == bits;
}

MRESULT AnswerAccessible(MPARAM mp1, AccessibleKind kind, LONG caret) {
    if (auto* facts = static_cast<AccessibleFacts*>(PVOIDFROMMP(mp1))) {
        facts->kind = kind;
        facts->caret = caret;
        return reinterpret_cast<MRESULT>(TRUE);
    }
    return nullptr;
}

std::vector<HWND> GroupOf(HWND hwnd) {
    std::vector<HWND> siblings;
    const HENUM henum = WinBeginEnumWindows(WinQueryWindow(hwnd, QW_PARENT));
    for (HWND h = WinGetNextWindow(henum); h != 0; h = WinGetNextWindow(henum)) {
        siblings.push_back(h);
    }
    WinEndEnumWindows(henum);
    const auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    if (at == siblings.end()) {
        return {};
    }
    auto first = at;
    while (first != siblings.begin() && (WinQueryWindowULong(*first, QWL_STYLE) & WS_GROUP) == 0) {
        --first;
    }
    // Starts one past first, so the group's own WS_GROUP does not end it. For A, B, C, D with
    // WS_GROUP on A and C, asking for B gives A and B.
    auto last = first + 1;
    while (last != siblings.end() && (WinQueryWindowULong(*last, QWL_STYLE) & WS_GROUP) == 0) {
        ++last;
    }
    return {first, last};
}

}  // namespace pevrold::platform::controls
