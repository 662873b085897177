// Classes, subclassing, window words and texts, and the default window procedure.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/gpi/gpi.h"
#include "platform/wm/accessible.h"
#include "platform/wm/placement.h"
#include "platform/wm/state.h"

using namespace pevrold::platform::wm;
using pevrold::platform::AccessEvent;
using pevrold::platform::AccessHookInstalled;
using pevrold::platform::NotifyAccess;

namespace {

// Compares by content and case, so a program's own copy of a standard name is recognised too.
// WinRegisterClass uses this to keep programs from replacing the built-in classes;
// RegisterStandardClass does not ask.
bool IsStandardClassName(const char* name) {
    for (PCSZ standard : {WC_FRAME, WC_COMBOBOX, WC_BUTTON, WC_MENU, WC_STATIC, WC_ENTRYFIELD,
                          WC_LISTBOX, WC_SCROLLBAR, WC_TITLEBAR, WC_MLE}) {
        if (std::strcmp(name, standard) == 0) {
            return true;
        }
    }
    return false;
}

// The bytes of a window word: size bytes at a non-negative index within the class's extra bytes.
BYTE* ExtraBytes(Window& window, LONG index, std::size_t size) {
    // The sign is tested first because the cast would wrap: index -1 with size 4 would add up to 3
    // and pass. With 8 extra bytes, a ULONG at index 4 ends at 8 and fits, while one at index 5
    // would end at 9 and is refused. The pointer is into the window's record, so callers use it
    // only while they hold the state lock.
    if (index < 0 || static_cast<std::size_t>(index) + size > window.words.size()) {
        return nullptr;
    }
    return window.words.data() + index;
}

}  // namespace

namespace pevrold::platform::wm {

void RegisterStandardClass(PCSZ name, PFNWP proc, ULONG style, ULONG cbWindowData) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Assignment lets a later registration take the place of an earlier one under the same name.
    // CS_PUBLIC is added whatever style is passed, and each standard class gets at least 8 extra
    // bytes: a request for 0 or 4 becomes 8, one for 12 stays 12.
    state.classes[name] =
        WindowClass{name, proc, style | CS_PUBLIC, std::max<ULONG>(cbWindowData, 8)};
}

}  // namespace pevrold::platform::wm

BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (pszClassName == nullptr || *pszClassName == '\0' || IsStandardClassName(pszClassName)) {
        SetLastError(PMERR_INVALID_CLASS);
        return FALSE;
    }
    if (pfnWndProc == nullptr) {
        SetLastError(PMERR_INVALID_PARAMETERS);
        return FALSE;
    }
    // Registering a name again replaces the class for windows created from then on.
    state.classes[pszClassName] = WindowClass{pszClassName, pfnWndProc, flStyle, cbWindowData};
    return TRUE;
}

BOOL WinQueryClassInfo(HAB, PCSZ pszClassName, PCLASSINFO pClassInfo) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // A null name is turned into end(), so the one test below covers both a missing name and an
    // unknown class.
    auto cls = pszClassName != nullptr ? state.classes.find(pszClassName) : state.classes.end();
    if (cls == state.classes.end() || pClassInfo == nullptr) {
        SetLastError(PMERR_INVALID_CLASS);
        return FALSE;
    }
    *pClassInfo = CLASSINFO{cls->second.style, cls->second.proc, cls->second.cbWindowData};
    return TRUE;
}

LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR pch) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    if (window == nullptr || pch == nullptr || cchMax <= 0) {
        return 0;
    }
    // cchMax counts the terminator and is at least 1 here, so the subtraction cannot go negative.
    // An 8-character name with cchMax 5 yields 4 characters plus the terminator and returns 4;
    // cchMax 1 yields an empty string and 0.
    const std::size_t length =
        std::min(window->className.size(), static_cast<std::size_t>(cchMax - 1));
    std::memcpy(pch, window->className.data(), length);
    pch[length] = '\0';
    return static_cast<LONG>(length);
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    if (window == nullptr || pfnwp == nullptr) {
        return nullptr;
    }
    // Only this window's record changes, not its class, so other windows of the class keep their
    // procedure. The caller needs the returned procedure to pass on the messages it does not
    // handle; nullptr means nothing was changed.
    return std::exchange(window->proc, pfnwp);
}

namespace {

// A window word of type T: system words (negative indexes) through the given accessors, which
// answer whether they know the index; the class's extra bytes by offset otherwise.
template <typename T>
BOOL SetWord(HWND hwnd, LONG index, T value, bool (*setSystem)(Window&, LONG, T)) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    // False from the accessor means only that the index is not one of its system words, so the
    // extra bytes are tried next. A negative index the accessor does not know then fails in
    // ExtraBytes and sets the error.
    if (setSystem(*window, index, value)) {
        return TRUE;
    }
    BYTE* bytes = ExtraBytes(*window, index, sizeof value);
    if (bytes == nullptr) {
        SetLastError(PMERR_INVALID_WINDOW_WORD);
        return FALSE;
    }
    // Copied bytewise because the index is any byte offset, not necessarily one aligned for T.
    std::memcpy(bytes, &value, sizeof value);
    return TRUE;
}

// T follows from the accessor passed in, which also fixes how many extra bytes are read. A failure
// returns zero, the same as a stored zero, so a caller can tell the two apart only by the last
// error.
template <typename T>
T QueryWord(HWND hwnd, LONG index, bool (*querySystem)(const Window&, LONG, T&)) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    T value{};
    // Two ways out share this return: for a missing window value is still zero, and for a known
    // system word the accessor has just filled it in.
    if (window == nullptr || querySystem(*window, index, value)) {
        return value;
    }
    BYTE* bytes = ExtraBytes(*window, index, sizeof value);
    if (bytes == nullptr) {
        SetLastError(PMERR_INVALID_WINDOW_WORD);
        return T{};
    }
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

bool SetSystemPtr(Window& window, LONG index, PVOID p) {
    if (index != QWP_PFNWP) {
        return false;
    }
    // The same field that WinSubclassWindow exchanges, so writing this word also subclasses the
    // window.
    window.proc = reinterpret_cast<PFNWP>(p);
    return true;
}

bool QuerySystemPtr(const Window& window, LONG index, PVOID& p) {
    if (index != QWP_PFNWP) {
        return false;
    }
    p = reinterpret_cast<PVOID>(window.proc);
    return true;
}

// These are plain stores into the record: changing the style here sends no message and repaints
// nothing. QWL_HMQ is readable through QuerySystemULong but not accepted here, so the queue a
// window belongs to cannot be changed this way.
bool SetSystemULong(Window& window, LONG index, ULONG ul) {
    switch (index) {
        case QWL_STYLE:
            window.style = ul;
            return true;
        case QWL_HWNDFOCUSSAVE:
            window.focusSave = ul;
            return true;
        default:
            return false;
    }
}

bool QuerySystemULong(const Window& window, LONG index, ULONG& ul) {
    switch (index) {
        case QWL_STYLE:
            ul = window.style;
            return true;
        case QWL_HWNDFOCUSSAVE:
            ul = window.focusSave;
            return true;
        case QWL_HMQ:
            ul = window.hmq;
            return true;
        default:
            return false;
    }
}

bool SetSystemUShort(Window& window, LONG index, USHORT us) {
    switch (index) {
        case QWS_ID:
            window.id = us;
            return true;
        case QWS_FLAGS:
            window.flags = us;
            return true;
        default:
            return false;
    }
}

bool QuerySystemUShort(const Window& window, LONG index, USHORT& us) {
    switch (index) {
        case QWS_ID:
            us = window.id;
            return true;
        case QWS_FLAGS:
            us = window.flags;
            return true;
        default:
            return false;
    }
}

}  // namespace

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
    return SetWord(hwnd, index, p, SetSystemPtr);
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
    return QueryWord(hwnd, index, QuerySystemPtr);
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
    return SetWord(hwnd, index, ul, SetSystemULong);
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
    return QueryWord(hwnd, index, QuerySystemULong);
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us) {
    return SetWord(hwnd, index, us, SetSystemUShort);
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
    return QueryWord(hwnd, index, QuerySystemUShort);
}

// Texts travel through WM_SETWINDOWPARAMS and WM_QUERYWINDOWPARAMS, so that a control can keep
// its text its own way; WinDefWindowProc keeps it in the window record.
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
    WNDPARAMS params{};
    params.fsStatus = WPM_TEXT;
    // WNDPARAMS has a single non-const pointer for both setting and querying, hence the cast;
    // SetParams only reads through it. A null text is sent as an empty one.
    params.pszText = const_cast<PSZ>(pszText != nullptr ? pszText : "");
    params.cchText = static_cast<ULONG>(std::strlen(params.pszText));
    if (!WinIsWindow(0, hwnd)) {
        SetLastError(PMERR_INVALID_HWND);
        return FALSE;
    }
    // A null answer means the procedure did not take the text, so no change is announced. The
    // notice goes out only after the new text is in place, so a hook that queries the window reads
    // the new one.
    if (WinSendMsg(hwnd, WM_SETWINDOWPARAMS, &params, nullptr) == nullptr) {
        return FALSE;
    }
    NotifyAccess(AccessEvent::TextChanged, hwnd);
    return TRUE;
}

LONG WinQueryWindowTextLength(HWND hwnd) {
    WNDPARAMS params{};
    params.fsStatus = WPM_CCHTEXT;
    if (!WinIsWindow(0, hwnd)) {
        SetLastError(PMERR_INVALID_HWND);
        return 0;
    }
    // params was zeroed, so a procedure that does not answer leaves the length at 0.
    WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &params, nullptr);
    return static_cast<LONG>(params.cchText);
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer) {
    if (pchBuffer == nullptr || cchBufferMax <= 0) {
        return 0;
    }
    // Terminated before anything can fail: a bad handle or a procedure that does not answer leaves
    // a valid empty string, and the strlen at the end has something to stop at.
    pchBuffer[0] = '\0';
    WNDPARAMS params{};
    params.fsStatus = WPM_TEXT;
    // On the way in, cchText is the buffer size including the terminator. With a size of 4 and the
    // text "Hello", QueryParams writes "Hel" and this function returns 3.
    params.cchText = static_cast<ULONG>(cchBufferMax);
    params.pszText = pchBuffer;
    if (!WinIsWindow(0, hwnd)) {
        SetLastError(PMERR_INVALID_HWND);
        return 0;
    }
    WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &params, nullptr);
    return static_cast<LONG>(std::strlen(pchBuffer));
}

namespace {

MRESULT SetParams(HWND hwnd, const WNDPARAMS* params) {
    // Text is the only parameter kept here; a request without WPM_TEXT gets null, which senders
    // such as WinSetWindowText read as failure.
    if (params == nullptr || (params->fsStatus & WPM_TEXT) == 0) {
        return nullptr;
    }
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.Find(hwnd);
    if (window == nullptr) {
        return nullptr;
    }
    // The characters are copied into the record, so the sender's buffer need not outlive the
    // message.
    window->text.assign(params->pszText != nullptr ? params->pszText : "",
                        params->pszText != nullptr ? std::strlen(params->pszText) : 0);
    state.Invalidate(*window, nullptr, false);
    return reinterpret_cast<MRESULT>(TRUE);
}

MRESULT QueryParams(HWND hwnd, WNDPARAMS* params) {
    if (params == nullptr) {
        return nullptr;
    }
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.Find(hwnd);
    if (window == nullptr) {
        return nullptr;
    }
    // Each flag is answered on its own, and this one must come before WPM_CCHTEXT, which
    // overwrites cchText. With both set, a buffer of 4 and the text "Hello", the copy is cut to
    // "Hel" and cchText then becomes 5. In the reverse order the text's length would be taken for
    // the buffer's size.
    if (params->fsStatus & WPM_TEXT) {
        // cchText is the buffer's size; the copy is cut to leave room for the terminator.
        if (params->pszText != nullptr && params->cchText > 0) {
            const std::size_t length =
                std::min<std::size_t>(window->text.size(), params->cchText - 1);
            std::memcpy(params->pszText, window->text.data(), length);
            params->pszText[length] = '\0';
        }
    }
    if (params->fsStatus & WPM_CCHTEXT) {
        params->cchText = static_cast<ULONG>(window->text.size());
    }
    // The window record keeps no control data or presentation parameters for this query, so both
    // sizes are reported as zero.
    if (params->fsStatus & WPM_CBCTLDATA) {
        params->cbCtlData = 0;
    }
    if (params->fsStatus & WPM_CBPRESPARAMS) {
        params->cbPresParams = 0;
    }
    return reinterpret_cast<MRESULT>(TRUE);
}

// WM_WINDOWPOSCHANGED becomes WM_SIZE, WM_MOVE (for CS_MOVENOTIFY classes) and WM_SHOW.
void ReportPositionChange(HWND hwnd, const SWP* changed) {
    if (changed == nullptr) {
        return;
    }
    // The message carries two adjacent SWP records: the new position first, the old one second.
    const SWP& now = changed[0];
    const SWP& before = changed[1];
    if (now.cx != before.cx || now.cy != before.cy) {
        // The old size goes in mp1 and the new one in mp2, width before height. Each is cut to 16
        // bits by the message format.
        WinSendMsg(hwnd, WM_SIZE,
                   MPFROM2SHORT(static_cast<USHORT>(before.cx), static_cast<USHORT>(before.cy)),
                   MPFROM2SHORT(static_cast<USHORT>(now.cx), static_cast<USHORT>(now.cy)));
    }
    State& state = TheState();
    bool moveNotify;
    {
        // The lock covers only this lookup. The messages sent before and after it run window
        // procedures that may call back into functions taking the same non-recursive mutex, and
        // the Window pointer is not kept beyond the block, since such a procedure may destroy the
        // window.
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = state.Find(hwnd);
        moveNotify = window != nullptr && (window->classStyle & CS_MOVENOTIFY) != 0;
    }
    if (moveNotify && (now.x != before.x || now.y != before.y)) {
        WinSendMsg(hwnd, WM_MOVE, nullptr, nullptr);
    }
    // WM_SHOW is sent only on a real change of visibility: SWP_SHOW for a window that was already
    // shown, or SWP_HIDE for one already hidden, sends nothing.
    const bool wasShown = (before.fl & SWP_SHOW) != 0;
    if ((now.fl & SWP_SHOW) && !wasShown) {
        WinSendMsg(hwnd, WM_SHOW, MPFROMSHORT(TRUE), nullptr);
    } else if ((now.fl & SWP_HIDE) && wasShown) {
        WinSendMsg(hwnd, WM_SHOW, MPFROMSHORT(FALSE), nullptr);
    }
}

// A new text is shown at once.
MRESULT OnSetWindowParams(HWND hwnd, MPARAM mp1) {
    MRESULT result = SetParams(hwnd, static_cast<const WNDPARAMS*>(mp1));
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return result;
}

// New presentation parameters, enabled or disabled: the window is drawn again, with its
// children.
MRESULT Repaint(HWND hwnd) {
    WinInvalidateRect(hwnd, nullptr, TRUE);
    return nullptr;
}

MRESULT OnWindowPosChanged(HWND hwnd, MPARAM mp1) {
    ReportPositionChange(hwnd, static_cast<const SWP*>(mp1));
    return nullptr;
}

MRESULT OnPaint(HWND hwnd) {
    // Nothing is drawn, but the window must still be marked valid; otherwise its update region
    // would stay and WM_PAINT would keep coming back.
    WinValidateRect(hwnd, nullptr, FALSE);
    return nullptr;
}

MRESULT OnClose(HWND hwnd) {
    // The window is not destroyed here. WM_QUIT ends the message loop of the window's thread, and
    // cleaning up is left to the code after that loop. A window that should merely disappear has
    // to handle WM_CLOSE itself.
    WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
    return nullptr;
}

// Passed up the parent chain, so that the frame around the window learns of it.
MRESULT OnFocusChange(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    // The climb goes one parent per call: a parent that leaves the message to WinDefWindowProc
    // comes back here for its own parent. It stops at a top-level window, whose parent is the
    // desktop or the object window, so neither of those receives the message.
    if (parent != 0 && parent != WinQueryDesktopWindow(0, 0) &&
        parent != WinQueryObjectWindow(HWND_DESKTOP)) {
        return WinSendMsg(parent, WM_FOCUSCHANGE, mp1, mp2);
    }
    return nullptr;
}

// A click brings its top-level window to the front and activates it.
MRESULT OnButtonDown(HWND hwnd) {
    const HWND top = TopLevelOf(hwnd);
    // A click inside the window that is already active changes neither the order nor the
    // activation.
    if (top != 0 && WinQueryActiveWindow(HWND_DESKTOP) != top) {
        // With SWP_ZORDER alone the four zeros are ignored, so the window keeps its place and
        // size.
        WinSetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
        WinSetActiveWindow(HWND_DESKTOP, top);
    }
    return nullptr;
}

// The owner may choose the pointer over its control; the arrow otherwise.
MRESULT OnMouseMove(HWND hwnd) {
    const HPOINTER arrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    HPOINTER pointer = arrow;
    if (owner != 0) {
        // The arrow travels along as mp2, the suggested pointer. An owner that leaves the question
        // to WinDefWindowProc passes it to its own owner through ToOwner, and the last one hands
        // mp2 back, so the arrow returns unless some owner chooses otherwise.
        pointer = LONGFROMMR(WinSendMsg(owner, WM_CONTROLPOINTER,
                                        MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
                                        MPFROMLONG(arrow)));
    }
    // An owner's procedure may answer 0, for instance by returning null for messages it does not
    // know; the arrow is set then too.
    WinSetPointer(HWND_DESKTOP, pointer != 0 ? pointer : arrow);
    return reinterpret_cast<MRESULT>(TRUE);
}

// Unprocessed keys and pointer questions go to the owner.
MRESULT ToOwner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner != 0) {
        return WinSendMsg(owner, msg, mp1, mp2);
    }
    // The end of the owner chain: for a pointer question the suggestion in mp2 is the answer,
    // while an unused key or help request counts as unprocessed.
    return msg == WM_CONTROLPOINTER ? mp2 : nullptr;
}

// The window whose OnHelp is passing WM_HELP to its owner on this thread at the moment, 0 when
// none is. It lets the receiver learn where the request came from, which the message itself does
// not say.
thread_local HWND gHelpPassedOnBy = 0;

// Help nobody answered: the help instance associated with this very window shows it, else it
// goes on to the owner.
MRESULT OnHelp(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    HWND instance = 0;
    {
        State& state = TheState();
        std::lock_guard<std::mutex> lock(state.mutex);
        const Window* window = state.Find(hwnd);
        // The stored handle is looked up again because the help instance may have been destroyed
        // since it was associated.
        if (window != nullptr && state.Find(window->helpInstance) != nullptr) {
            instance = window->helpInstance;
        }
    }
    // A help instance that is associated with itself would otherwise be sent its own WM_HELP from
    // here without end. The lock is already released, as the send runs another procedure.
    if (instance != 0 && instance != hwnd) {
        return WinSendMsg(instance, WM_HELP, mp1, mp2);
    }
    // The old value is put back afterwards because these calls nest. If A passes help to its owner
    // B, and B by default to its owner C, then C sees B; once C returns the value is A again, and
    // 0 after A is done.
    const HWND before = std::exchange(gHelpPassedOnBy, hwnd);
    const MRESULT result = ToOwner(hwnd, WM_HELP, mp1, mp2);
    gHelpPassedOnBy = before;
    return result;
}

}  // namespace

// Meaningful only while a WM_HELP sent on by OnHelp is being handled on the calling thread. It
// names the last window that passed the request on, not necessarily the one where it began.
HWND pevrold::platform::wm::HelpPassedOnBy() {
    return gHelpPassedOnBy;
}

// Controls and programs come here for what they do not handle, and several cases send a message to
// a parent or owner, whose procedure may end up here again; the walk ends where the chain does.
// Messages not listed return null, which for WM_CREATE lets the creation go on. The state lock
// must not be held by the caller, because the handlers take it themselves.
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_SETWINDOWPARAMS:
            return OnSetWindowParams(hwnd, mp1);
        case WM_PRESPARAMCHANGED:
        case WM_ENABLE:
            return Repaint(hwnd);
        case WM_QUERYWINDOWPARAMS:
            return QueryParams(hwnd, static_cast<WNDPARAMS*>(mp1));
        case WM_WINDOWPOSCHANGED:
            return OnWindowPosChanged(hwnd, mp1);
        case WM_PAINT:
            return OnPaint(hwnd);
        case WM_CLOSE:
            return OnClose(hwnd);
        case WM_FOCUSCHANGE:
            return OnFocusChange(hwnd, mp1, mp2);
        case WM_BUTTON1DOWN:
        case WM_BUTTON2DOWN:
        case WM_BUTTON3DOWN:
            return OnButtonDown(hwnd);
        case WM_MOUSEMOVE:
            return OnMouseMove(hwnd);
        case WM_CHAR:
        case WM_CONTROLPOINTER:
            return ToOwner(hwnd, msg, mp1, mp2);
        case WM_HELP:
            return OnHelp(hwnd, mp1, mp2);
        default:
            return nullptr;
    }
}
