// Message boxes as real modal dialogs: an icon, the text, a row of push buttons.
#include <algorithm>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/control_procs.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/message_box_log.h"
#include "platform/dos/dos.h"
#include "platform/gpi/gpi.h"
#include "platform/wm/dialog_units.h"
#include "platform/wm/wm.h"

namespace pevrold::platform {
namespace {

// Builds a message box directly from window calls and blocks until it is answered. WinMessageBox
// measures the text and buttons, creates the frame and its controls, hands the frame to BoxProc
// and runs the modal loop; BoxProc turns a command into the answer. When the desktop owns the box,
// the thread's other enabled windows are disabled for the duration, then enabled again before the
// focus goes back. The shared observer, guarded by a lock, hears of each created box before the
// loop and after it.
std::mutex gObserverLock;
MessageBoxObserver gObserver;

// Copies the observer under the lock and calls it after the lock is released, so an observer may
// itself call SetMessageBoxObserver without deadlocking on the mutex.
void Report(const MessageBoxRecord& record) {
    MessageBoxObserver observer;
    {
        std::lock_guard<std::mutex> lock(gObserverLock);
        observer = gObserver;
    }
    if (observer) {
        observer(record);
    }
}

struct ButtonSpec {
    ULONG id;
    const char* text;
};

std::vector<ButtonSpec> ButtonsOf(ULONG style) {
    // The low four bits choose the button set. The result is never empty, because unlisted values,
    // MB_OK among them, get a lone OK; the layout and the default index in WinMessageBox depend on
    // that.
    switch (style & 0x000F) {
        case MB_OKCANCEL:
            return {{MBID_OK, "~OK"}, {MBID_CANCEL, "Cancel"}};
        case MB_RETRYCANCEL:
            return {{MBID_RETRY, "~Retry"}, {MBID_CANCEL, "Cancel"}};
        case MB_ABORTRETRYIGNORE:
            return {{MBID_ABORT, "~Abort"}, {MBID_RETRY, "~Retry"}, {MBID_IGNORE, "~Ignore"}};
        case MB_YESNO:
            return {{MBID_YES, "~Yes"}, {MBID_NO, "~No"}};
        case MB_YESNOCANCEL:
            return {{MBID_YES, "~Yes"}, {MBID_NO, "~No"}, {MBID_CANCEL, "Cancel"}};
        case MB_CANCEL:
            return {{MBID_CANCEL, "Cancel"}};
        case MB_ENTER:
            return {{MBID_ENTER, "~Enter"}};
        case MB_ENTERCANCEL:
            return {{MBID_ENTER, "~Enter"}, {MBID_CANCEL, "Cancel"}};
        default:
            return {{MBID_OK, "~OK"}};
    }
}

LONG IconOf(ULONG style) {
    // Three bits select the icon, and 0 means none, which also removes the icon column from the
    // layout.
    switch (style & 0x0070) {
        case MB_ICONQUESTION:
            return SPTR_ICONQUESTION;
        case MB_ICONEXCLAMATION:
            return SPTR_ICONWARNING;
        case MB_ICONASTERISK:
            return SPTR_ICONINFORMATION;
        case MB_ICONHAND:
            return SPTR_ICONERROR;
        default:
            return 0;
    }
}

// Escape and closing answer Cancel when there is one, else the single button a box may have.
ULONG CancelAnswer(HWND box) {
    if (WinWindowFromID(box, MBID_CANCEL) != 0) {
        return MBID_CANCEL;
    }
    std::vector<HWND> buttons;
    const HENUM henum = WinBeginEnumWindows(box);
    for (HWND h = WinGetNextWindow(henum); h != 0; h = WinGetNextWindow(henum)) {
        // Asking each child for its dialog code leaves the icon and text statics out of the count.
        if (LONGFROMMR(WinSendMsg(h, WM_QUERYDLGCODE, nullptr, nullptr)) & DLGC_PUSHBUTTON) {
            buttons.push_back(h);
        }
    }
    WinEndEnumWindows(henum);
    // A lone OK gives MBID_OK; Yes and No make two candidates, so the answer is 0 and BoxProc
    // ignores the request.
    return buttons.size() == 1 ? WinQueryWindowUShort(buttons[0], QWS_ID) : 0;
}

MRESULT BoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_QUERYACCESSIBLE) {
        return controls::AnswerAccessible(mp1, AccessibleKind::MessageBox);
    }
    if (msg == WM_COMMAND) {
        // Escape arrives as a command with DID_CANCEL, even in a box without such a button, so
        // that id is first exchanged for one the box really has. Other ids pass through as the
        // answer.
        USHORT id = SHORT1FROMMP(mp1);
        if (id == DID_CANCEL) {
            id = static_cast<USHORT>(CancelAnswer(hwnd));
            if (id == 0) {
                return nullptr;  // no button answers Escape
            }
        }
        WinDismissDlg(hwnd, id);
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

bool IsDesktop(HWND hwnd) {
    // A null owner, the HWND_DESKTOP constant and the desktop's real handle all count as the
    // desktop.
    return hwnd == 0 || hwnd == HWND_DESKTOP || hwnd == WinQueryDesktopWindow(0, 0);
}

// A box owned by the desktop is modal for its whole thread: the thread's other top-level
// windows take no input while it waits. Returns the windows it disabled, to enable again.
std::vector<HWND> DisableThreadWindows(HWND box) {
    TID boxThread = 0;
    WinQueryWindowProcess(box, nullptr, &boxThread);
    std::vector<HWND> tops;
    const HENUM henum = WinBeginEnumWindows(HWND_DESKTOP);
    for (HWND top = WinGetNextWindow(henum); top != 0; top = WinGetNextWindow(henum)) {
        TID thread = 0;
        // Windows already disabled stay off the list, so the caller will not enable them by
        // mistake afterwards.
        if (top != box && WinQueryWindowProcess(top, nullptr, &thread) && thread == boxThread &&
            WinIsWindowEnabled(top)) {
            tops.push_back(top);
        }
    }
    WinEndEnumWindows(henum);
    // Disabling begins after the enumeration is closed, so a window reacting to it cannot disturb
    // the walk.
    for (HWND top : tops) {
        WinEnableWindow(top, FALSE);
    }
    return tops;
}

// Blank lines in the middle are kept, but a final newline adds none: "a\n\nb\n" gives "a", "" and
// "b". Empty text still gives one empty line, so the box has at least one row.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines.empty() ? std::vector<std::string>{""} : lines;
}

}  // namespace

// The swap hands back the previous observer, so a caller can restore it later. An empty observer
// turns reporting off.
MessageBoxObserver SetMessageBoxObserver(MessageBoxObserver observer) {
    std::lock_guard<std::mutex> lock(gObserverLock);
    std::swap(gObserver, observer);
    return observer;
}

}  // namespace pevrold::platform

using namespace pevrold::platform;
using namespace pevrold::platform::controls;

ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle) {
    const std::string text = pszText != nullptr ? pszText : "";
    const std::string caption = pszCaption != nullptr ? pszCaption : "";
    const std::vector<std::string> lines = Lines(text);
    const std::vector<ButtonSpec> buttons = ButtonsOf(flStyle);
    const LONG icon = IconOf(flStyle);

    // The layout in dialog units: margins of 6, the icon left of the text, buttons below.
    std::size_t longest = 0;
    for (const std::string& line : lines) {
        longest = std::max(longest, line.size());
    }
    const LONG iconWidth = icon != 0 ? 26 : 0;
    const LONG buttonWidth = 40;
    // Dialog units count an average character as 4 wide and 8 high. Lines are not wrapped, so the
    // longest one sets the width.
    const LONG textWidth = static_cast<LONG>(4 * longest);
    // Each button takes 40 units and a gap of 4, less the gap after the last: two buttons need 2 *
    // 44 - 4 = 84.
    const LONG buttonsWidth = static_cast<LONG>(buttons.size()) * (buttonWidth + 4) - 4;
    const LONG width = std::max(iconWidth + textWidth, buttonsWidth) + 12;
    const LONG textHeight = static_cast<LONG>(8 * lines.size());
    // The 12 is the top margin plus the gap above the buttons, 14 the button height and 6 the
    // bottom margin. One line with an icon gives 20 + 12 + 14 + 6 = 52.
    const LONG height = std::max<LONG>(textHeight, icon != 0 ? 20 : 0) + 12 + 14 + 6;
    auto px = [](LONG units) { return DialogUnitsToPelsX(units); };
    auto py = [](LONG units) { return DialogUnitsToPelsY(units); };

    FRAMECDATA frameData{sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_DLGBORDER, 0, 0};
    const LONG frameCx = px(width) + 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
    const LONG frameCy = py(height) + 2 * WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME) +
                         WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    const LONG screenCx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    const LONG screenCy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    // The frame is created without WS_VISIBLE, so it can be filled before it is shown.
    const HWND box = WinCreateWindow(hwndParent == 0 ? HWND_DESKTOP : hwndParent, WC_FRAME,
                                     caption.c_str(), FS_DLGBORDER | WS_CLIPSIBLINGS,
                                     (screenCx - frameCx) / 2, (screenCy - frameCy) / 2, frameCx,
                                     frameCy, hwndOwner, HWND_TOP, idWindow, &frameData, nullptr);
    // Leaves before any report, and before any window is disabled, so there is nothing to undo.
    if (box == 0) {
        return MBID_ERROR;
    }
    // Shrinks the frame's rectangle to its client area. The controls are children of the frame
    // itself, so they need this offset to clear the border and title bar.
    RECTL inside{0, 0, frameCx, frameCy};
    WinCalcFrameRect(box, &inside, TRUE);
    // Takes dialog units measured from the bottom left. HWND_BOTTOM places each control behind the
    // earlier ones, so the Tab order follows the order of creation.
    auto child = [&](PCSZ cls, PCSZ childText, ULONG style, LONG x, LONG y, LONG cx, LONG cy,
                     ULONG id) {
        return WinCreateWindow(box, cls, childText, style | WS_VISIBLE, inside.xLeft + px(x),
                               inside.yBottom + py(y), px(cx), py(cy), box, HWND_BOTTOM, id,
                               nullptr, nullptr);
    };
    if (icon != 0) {
        const HWND iconStatic = child(WC_STATIC, "", SS_ICON, 6, height - 26, 20, 20, 0xFFFE);
        WinSendMsg(iconStatic, SM_SETHANDLE,
                   MPFROMLONG(WinQuerySysPointer(HWND_DESKTOP, icon, FALSE)), nullptr);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Rows count down from the top because y grows upwards: at height 52 the first line sits
        // at 38 and the next would be at 30.
        child(WC_STATIC, lines[i].c_str(), SS_TEXT | DT_LEFT | DT_TOP, 6 + iconWidth,
              height - 6 - 8 * static_cast<LONG>(i + 1), textWidth, 8, 0xFFFF);
    }
    // Two style bits give the default button, limited to the last one: MB_DEFBUTTON3 asks for
    // index 2, which becomes 1 in a Yes/No box.
    const std::size_t defaultIndex =
        std::min<std::size_t>((flStyle >> 8) & 0x3, buttons.size() - 1);
    LONG x = (width - buttonsWidth) / 2;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const ULONG style = BS_PUSHBUTTON | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                            (i == defaultIndex ? BS_DEFAULT : 0);
        child(WC_BUTTON, buttons[i].text, style, x, 6, buttonWidth, 14, buttons[i].id);
        x += buttonWidth + 4;
    }
    const HWND first = WinWindowFromID(box, buttons[defaultIndex].id);
    // The frame gives the focus to this saved window when it is activated, so the default button
    // starts with it.
    WinSetWindowULong(box, QWL_HWNDFOCUSSAVE, first);
    WinSubclassWindow(box, BoxProc);

    MessageBoxRecord record{box, hwndOwner, caption, text, idWindow, flStyle, MBID_ERROR};
    Report(record);
    // Must be read before the windows are disabled and the box takes the focus.
    const HWND focusBefore = WinQueryFocus(HWND_DESKTOP);
    const std::vector<HWND> disabled =
        IsDesktop(hwndOwner) ? DisableThreadWindows(box) : std::vector<HWND>{};
    const ULONG result = WinProcessDlg(box);
    WinDestroyWindow(box);
    for (HWND hwnd : disabled) {
        // A window may have been destroyed while the box was up, so each handle is checked before
        // use.
        if (WinIsWindow(0, hwnd)) {
            WinEnableWindow(hwnd, TRUE);
        }
    }
    if (WinIsWindow(0, focusBefore)) {
        WinSetFocus(HWND_DESKTOP, focusBefore);
    }
    // By this second report the box's window is gone; its handle in the record serves only to
    // match the first report.
    record.result = result == DID_ERROR ? MBID_ERROR : result;
    Report(record);
    return record.result;
}
