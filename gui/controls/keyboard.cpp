// Keyboard navigation and the event-nesting guard.
#include "gui/controls/keyboard.h"

#include "gui/app/application.h"
#include "gui/app/framework.h"
#include "gui/app/runtime_error.h"

namespace {

// The limit is tested before a level is entered, so levels one to five are allowed and the sixth
// is refused.
constexpr LONG kMaximumNesting = 5;

ULONG DialogCode(HWND hwnd) {
    return LONGFROMMR(WinSendMsg(hwnd, WM_QUERYDLGCODE, nullptr, nullptr));
}

// The first child answering its mnemonic to the character gets the focus and, when a button,
// is clicked.
bool MatchMnemonic(HWND hwnd, UCHAR ch) {
    // A label can match as well as a button. It takes the focus but gets no click, and when two
    // children share a mnemonic the first in child order wins.
    for (HWND child : ChildWindows(hwnd)) {
        if (WinSendMsg(child, WM_MATCHMNEMONIC, MPFROMSHORT(ch), nullptr) != nullptr) {
            WinSetFocus(HWND_DESKTOP, child);
            if (DialogCode(child) & DLGC_BUTTON) {
                WinSendMsg(child, BM_CLICK, nullptr, nullptr);
            }
            return true;
        }
    }
    return false;
}

// The radio button reached is clicked so that the check follows the focus. A check box reached by
// the same arrow just gets the focus and keeps its state.
void Move(HWND hwnd, ULONG code) {
    const HWND next = WinEnumDlgItem(hwnd, WinQueryFocus(HWND_DESKTOP), code);
    if (next == 0) {
        return;
    }
    WinSetFocus(HWND_DESKTOP, next);
    if (DialogCode(next) & DLGC_RADIOBUTTON) {
        WinSendMsg(next, BM_CLICK, nullptr, nullptr);
    }
}

// The focus stays where it was. Without a default button nothing is pressed, yet HandleDialogKeys
// still reports the key as handled.
void PressDefault(HWND hwnd) {
    for (HWND child : ChildWindows(hwnd)) {
        const ULONG code = DialogCode(child);
        if ((code & DLGC_BUTTON) && (code & DLGC_DEFAULT)) {
            WinSendMsg(child, BM_CLICK, nullptr, nullptr);
            return;
        }
    }
}

}  // namespace

LONG HandleDialogKeys(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const USHORT flags = SHORT1FROMMP(mp1) & 0xFF;
    const auto ch = static_cast<UCHAR>(SHORT1FROMMP(mp2) & 0xFF);
    const USHORT vk = SHORT2FROMMP(mp2);
    const bool released = (flags & KC_KEYUP) != 0;
    // Mnemonics are tried before the virtual-key test because a plain character such as 'a'
    // arrives without KC_VIRTUALKEY and would otherwise be turned away below.
    if (!released && (flags & KC_CTRL) == 0 && ch != 0 && MatchMnemonic(hwnd, ch)) {
        return 1;
    }
    if ((flags & KC_VIRTUALKEY) == 0) {
        return 0;
    }
    ULONG move = 0;
    switch (vk) {
        case VK_TAB:
            move = EDI_NEXTTABITEM;
            break;
        case VK_BACKTAB:
            move = EDI_PREVTABITEM;
            break;
        case VK_LEFT:
        case VK_UP:
            move = EDI_PREVGROUPITEM;
            break;
        case VK_RIGHT:
        case VK_DOWN:
            move = EDI_NEXTGROUPITEM;
            break;
        case VK_NEWLINE:
        case VK_ENTER:
            if (!released) {
                PressDefault(hwnd);
            }
            return 1;
        default:
            return 0;
    }
    // The release of a navigation key is swallowed without moving, so one press and release moves
    // the focus once.
    if (!released) {
        Move(hwnd, move);
    }
    return 1;
}

// A refused entry does not raise the depth, so a caller that got 0 must not make the leaving call.
// One that got 1 must leave exactly once.
LONG CheckEventNesting(ULONG subCode) {
    LONG& depth = EventNestingDepth();
    if (subCode == 0) {
        --depth;
        return 1;
    }
    if (depth >= kMaximumNesting) {
        ShowRuntimeError(GUIERR_RECURSION, subCode, nullptr);
        return 0;
    }
    ++depth;
    return 1;
}
