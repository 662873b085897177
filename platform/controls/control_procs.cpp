// What the standard controls share: their installation over the placeholders, and notices to
// their owners.
#include <mutex>

#include "platform/controls/control_procs.h"
#include "platform/wm/state.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {

void InstallStandardControls() {
    static std::once_flag once;
    std::call_once(once, [] {
        wm::RegisterStandardClass(WC_FRAME, FrameProc, CS_FRAME, kControlWindowData);
        wm::RegisterStandardClass(WC_BUTTON, ButtonProc, CS_PARENTCLIP | CS_SYNCPAINT,
                                  kControlWindowData);
        wm::RegisterStandardClass(WC_STATIC, StaticProc, CS_PARENTCLIP | CS_SYNCPAINT,
                                  kControlWindowData);
        wm::RegisterStandardClass(WC_ENTRYFIELD, EntryFieldProc, CS_PARENTCLIP | CS_SYNCPAINT,
                                  kControlWindowData);
        wm::RegisterStandardClass(WC_LISTBOX, ListBoxProc, CS_PARENTCLIP | CS_SYNCPAINT,
                                  kControlWindowData);
        wm::RegisterStandardClass(WC_SCROLLBAR, ScrollBarProc, CS_PARENTCLIP | CS_SYNCPAINT,
                                  kControlWindowData);
        wm::RegisterStandardClass(WC_MLE, MleProc, CS_PARENTCLIP | CS_SYNCPAINT,
                                  kControlWindowData);
        wm::RegisterStandardClass(WC_COMBOBOX, ComboBoxProc, CS_PARENTCLIP | CS_SYNCPAINT,
                                  kControlWindowData);
        wm::RegisterStandardClass(WC_MENU, MenuProc, CS_PARENTCLIP | CS_SYNCPAINT,
                                  kControlWindowData);
        wm::RegisterStandardClass(WC_TITLEBAR, TitleBarProc, CS_PARENTCLIP | CS_SYNCPAINT,
                                  kControlWindowData);
    });
}

void NotifyOwner(HWND hwnd, USHORT code) {
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner != 0) {
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), code),
                   MPFROMHWND(hwnd));
    }
}

bool SetStyleBits(HWND hwnd, ULONG bits, bool on) {
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    WinSetWindowULong(hwnd, QWL_STYLE, on ? style | bits : style & ~bits);
    return (style & bits) == bits;
}

}  // namespace pevrold::platform::controls
