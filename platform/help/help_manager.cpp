// Help instances and their help window.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/help/help.h"
#include "platform/help/help_library.h"
#include "platform/wm/constants.h"
#include "platform/wm/wm.h"

using pevrold::platform::help::HelpLibrary;
using pevrold::platform::help::HelpPanel;
using pevrold::platform::help::LoadHelpLibrary;

namespace {

// Answers help requests by showing text panels in a frame with a read-only field. An instance is
// an object window whose HelpInstance hangs from QWL_USER, where HelpInstanceProc fetches it for
// each message. Requests pick or build a text and meet in ShowPanel, which makes the frame if need
// be. The frame's own QWL_USER holds the instance window's handle, so that closing the frame can
// find and update the instance. The instance window owns the HelpInstance and frees it at
// WM_DESTROY.
constexpr PCSZ kInstanceClass = "HelpManagerInstance";
constexpr LONG kHelpWindowWidth = 480;
constexpr LONG kHelpWindowHeight = 320;

// What an instance keeps, behind its window's QWL_USER.
struct HelpInstance {
    HelpLibrary library;
    std::string windowTitle;  // HELPINIT's or HM_SET_HELP_WINDOW_TITLE's
    std::string panelTitle;   // of the panel shown
    // May name a frame that was destroyed by a route other than CloseHelpWindow, so ShowPanel
    // checks it with WinIsWindow before use.
    HWND helpWindow = 0;      // the frame showing a panel, or 0
    HWND returnTo = 0;        // the window active before the help window came
    // While this is 0, HM_EXT_HELP finds no panel by window and shows the general one.
    HWND activeWindow = 0;    // from HM_SET_ACTIVE_WINDOW
};

// One variable serves the help windows of all instances, because each is created from WC_FRAME.
PFNWP gFrameProc = nullptr;  // the frame class's procedure, under the help window's

// The 19 characters of the class name and its NUL fit well within the buffer.
bool IsHelpInstance(HWND hwnd) {
    char name[32] = {};
    return WinQueryClassName(hwnd, sizeof name, name) > 0 && std::strcmp(name, kInstanceClass) == 0;
}

// The class is checked before QWL_USER is read as a pointer, since other windows keep other things
// there: the help frame keeps a window handle. Null also comes back for an instance window that
// has no HelpInstance attached.
HelpInstance* InstanceOf(HWND hwnd) {
    return IsHelpInstance(hwnd) ? static_cast<HelpInstance*>(WinQueryWindowPtr(hwnd, QWL_USER))
                                : nullptr;
}

// Finds the instance from the frame's side. If the instance is gone or already shows another
// frame, its state is left alone and this frame is just destroyed, with no activation handed back.
void CloseHelpWindow(HWND frame) {
    const auto instanceWindow = static_cast<HWND>(WinQueryWindowULong(frame, QWL_USER));
    HWND returnTo = 0;
    if (HelpInstance* instance = InstanceOf(instanceWindow);
        instance != nullptr && instance->helpWindow == frame) {
        // Forgotten before the activation changes and the frame goes, so that a request arriving
        // meanwhile does not write into a dying window.
        instance->helpWindow = 0;
        returnTo = std::exchange(instance->returnTo, 0);
    }
    // The window the help was asked from is active again before the help window goes, so that
    // the activation passes once, straight back to it.
    if (returnTo != 0 && WinIsWindow(0, returnTo)) {
        WinSetActiveWindow(HWND_DESKTOP, returnTo);
    }
    WinDestroyWindow(frame);
}

// The virtual key in the second parameter counts only with KC_VIRTUALKEY set. Releases are left
// out, or one press of Escape would ask for two closes.
bool IsEscapeDown(MPARAM mp1, MPARAM mp2) {
    const USHORT flags = SHORT1FROMMP(mp1);
    return (flags & KC_VIRTUALKEY) != 0 && (flags & KC_KEYUP) == 0 && SHORT2FROMMP(mp2) == VK_ESC;
}

// The help window's frame: Escape and closing destroy it rather than reaching a client that
// would end the program's loop.
MRESULT HelpFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CHAR:
            if (IsEscapeDown(mp1, mp2)) {
                // Posted, not sent, so that the frame is not destroyed while its WM_CHAR is still
                // being handled.
                WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
                return MRFROMLONG(TRUE);
            }
            break;
        case WM_CLOSE:
            CloseHelpWindow(hwnd);
            // The window no longer exists here, so the message must not go on to gFrameProc.
            return nullptr;
        default:
            break;
    }
    return gFrameProc(hwnd, msg, mp1, mp2);
}

// Builds the frame hidden; ShowPanel shows it once the text is in. Returns 0 with nothing left
// behind on failure. The frame is centred: on a 640 by 480 screen it stands at x = (640 - 480) / 2
// = 80 and y = (480 - 320) / 2 = 80. On a smaller screen the negative result becomes 0.
HWND CreateHelpWindow(HWND instanceWindow) {
    const FRAMECDATA data{sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER, 0, 0};
    const LONG x =
        std::max<LONG>(0, (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - kHelpWindowWidth) / 2);
    const LONG y =
        std::max<LONG>(0, (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - kHelpWindowHeight) / 2);
    const HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", WS_CLIPSIBLINGS | FS_SIZEBORDER,
                                       x, y, kHelpWindowWidth, kHelpWindowHeight, 0, HWND_TOP, 0,
                                       const_cast<FRAMECDATA*>(&data), nullptr);
    if (frame == 0) {
        return 0;
    }
    const HWND text =
        WinCreateWindow(frame, WC_MLE, "", WS_VISIBLE | MLS_READONLY | MLS_VSCROLL | MLS_WORDWRAP,
                        0, 0, 0, 0, frame, HWND_TOP, FID_CLIENT, nullptr, nullptr);
    if (text == 0) {
        WinDestroyWindow(frame);
        return 0;
    }
    // Stored before the frame gets HelpFrameProc, whose WM_CLOSE reads it to find the instance.
    WinSetWindowULong(frame, QWL_USER, instanceWindow);
    gFrameProc = WinSubclassWindow(frame, HelpFrameProc);
    // The field was created with no size; this makes the frame lay out its controls and give the
    // client its place.
    WinSendMsg(frame, WM_UPDATEFRAME, nullptr, nullptr);
    return frame;
}

// The help window's title sets it apart from the program's windows, on the screen and to a
// listener; the panel's follows it.
std::string FrameTitle(const HelpInstance& instance) {
    if (instance.windowTitle.empty()) {
        return instance.panelTitle;
    }
    return instance.windowTitle + " - " + instance.panelTitle;
}

// Shows a panel in the instance's help window, made when there is none.
ULONG ShowPanel(HWND instanceWindow, HelpInstance& instance, const std::string& title,
                const std::string& text) {
    if (instance.helpWindow == 0 || !WinIsWindow(0, instance.helpWindow)) {
        instance.helpWindow = CreateHelpWindow(instanceWindow);
        if (instance.helpWindow == 0) {
            return HMERR_WINDOW_FAILED;
        }
    }
    // The window the help was asked from gets the keyboard back when the help window closes: the
    // one active now, unless that is the help window itself (a panel shown from within it).
    if (const HWND active = WinQueryActiveWindow(HWND_DESKTOP); active != instance.helpWindow) {
        // Has to be noted before the calls below make the help window the active one.
        instance.returnTo = active;
    }
    const HWND frame = instance.helpWindow;
    const HWND field = WinWindowFromID(frame, FID_CLIENT);
    // Kept so that OnSetTitle can rebuild the frame's title without knowing which panel is shown.
    instance.panelTitle = title;
    WinSetWindowText(frame, FrameTitle(instance).c_str());
    // The field's limit would cut a long panel.
    WinSendMsg(field, MLM_SETTEXTLIMIT, MPFROMLONG(static_cast<ULONG>(text.size() + 1)), nullptr);
    WinSetWindowText(field, text.c_str());
    // Puts the cursor at the start, so that a new panel does not open at the place reached in the
    // last one.
    WinSendMsg(field, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
    // Without SWP_MOVE and SWP_SIZE the four zeros are ignored, so a window the user has moved or
    // sized stays as it is.
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
    WinSetActiveWindow(HWND_DESKTOP, frame);
    WinSetFocus(HWND_DESKTOP, field);
    return HMERR_NONE;
}

// A failed lookup is turned away before any window is touched: none is made, and one already open
// keeps its panel.
ULONG ShowPanel(HWND instanceWindow, HelpInstance& instance, const HelpPanel* panel) {
    if (panel == nullptr) {
        return HMERR_PANEL_NOT_FOUND;
    }
    return ShowPanel(instanceWindow, instance, panel->title, panel->text);
}

// The pointer leads into the library's vector and is good only until OnSetLibrary replaces the
// library.
const HelpPanel* GeneralPanel(const HelpInstance& instance) {
    return instance.library.panels.empty() ? nullptr : &instance.library.panels.front();
}

// The panel of the window's identifier or of the first of its parents that has one.
const HelpPanel* PanelOfWindow(const HelpInstance& instance, HWND hwnd) {
    const HWND desktop = WinQueryDesktopWindow(0, 0);
    for (; hwnd != 0 && hwnd != desktop; hwnd = WinQueryWindow(hwnd, QW_PARENT)) {
        // Help asked for from within the help window ends the walk here, and OnWindowHelp falls
        // back to the general panel.
        if (hwnd == instance.helpWindow) {
            return nullptr;
        }
        if (const HelpPanel* panel = instance.library.Find(WinQueryWindowUShort(hwnd, QWS_ID))) {
            return panel;
        }
    }
    return nullptr;
}

ULONG OnDisplayHelp(HWND hwnd, HelpInstance& instance, MPARAM mp1) {
    const auto id = static_cast<USHORT>(LONGFROMMP(mp1));
    // An identifier without a panel is an error here, unlike in OnWindowHelp, which falls back to
    // the general panel.
    return ShowPanel(hwnd, instance, id == 0 ? GeneralPanel(instance) : instance.library.Find(id));
}

ULONG OnWindowHelp(HWND hwnd, HelpInstance& instance, HWND window) {
    const HelpPanel* panel = PanelOfWindow(instance, window);
    return ShowPanel(hwnd, instance, panel != nullptr ? panel : GeneralPanel(instance));
}

// The titles of all panels, one a line: in file order for the contents, sorted for the index.
ULONG OnList(HWND hwnd, HelpInstance& instance, bool sorted) {
    // Titles are copied, since sorting the panels themselves would change which one is first and
    // so the general panel.
    std::vector<std::string> titles;
    for (const HelpPanel& panel : instance.library.panels) {
        titles.push_back(panel.title);
    }
    if (sorted) {
        // Compares bytes, so capitals come before small letters: "Zoom" sorts ahead of "about".
        std::sort(titles.begin(), titles.end());
    }
    std::string text;
    for (const std::string& title : titles) {
        text += (text.empty() ? "" : "\n") + title;
    }
    return ShowPanel(hwnd, instance, sorted ? "Index" : "Contents", text);
}

ULONG OnSetLibrary(HelpInstance& instance, MPARAM mp1) {
    const auto* name = static_cast<const char*>(PVOIDFROMMP(mp1));
    if (name == nullptr) {
        return HMERR_INVALID_PARAMETERS;
    }
    pevrold::platform::help::HelpParseResult read = LoadHelpLibrary(name);
    if (read.error != HMERR_NONE) {
        return read.error;
    }
    // Replaced only after the new file has been read without error. A help window already open
    // keeps its text until the next request.
    instance.library = std::move(read.library);
    return HMERR_NONE;
}

ULONG OnSetTitle(HelpInstance& instance, MPARAM mp1) {
    const auto* title = static_cast<const char*>(PVOIDFROMMP(mp1));
    if (title == nullptr) {
        return HMERR_INVALID_PARAMETERS;
    }
    // An empty title is accepted and leaves the panel's title alone in the frame.
    instance.windowTitle = title;
    if (instance.helpWindow != 0) {
        WinSetWindowText(instance.helpWindow, FrameTitle(instance).c_str());
    }
    return HMERR_NONE;
}

MRESULT HelpInstanceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HelpInstance* instance = static_cast<HelpInstance*>(WinQueryWindowPtr(hwnd, QWL_USER));
    // Messages sent while the window is being created, before the HelpInstance is attached, and
    // those after WM_DESTROY take this way.
    if (instance == nullptr) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    switch (msg) {
        case HM_DISPLAY_HELP:
            return MRFROMLONG(OnDisplayHelp(hwnd, *instance, mp1));
        case HM_EXT_HELP:
            return MRFROMLONG(OnWindowHelp(hwnd, *instance, instance->activeWindow));
        case WM_HELP:
            return MRFROMLONG(OnWindowHelp(hwnd, *instance, WinQueryFocus(HWND_DESKTOP)));
        case HM_HELP_CONTENTS:
            return MRFROMLONG(OnList(hwnd, *instance, false));
        case HM_HELP_INDEX:
            return MRFROMLONG(OnList(hwnd, *instance, true));
        case HM_SET_HELP_LIBRARY_NAME:
            return MRFROMLONG(OnSetLibrary(*instance, mp1));
        case HM_SET_HELP_WINDOW_TITLE:
            return MRFROMLONG(OnSetTitle(*instance, mp1));
        case HM_LOAD_HELP_TABLE:
            return MRFROMLONG(HMERR_NONE);
        case HM_SET_ACTIVE_WINDOW:
            instance->activeWindow = HWNDFROMMP(mp1);
            return MRFROMLONG(HMERR_NONE);
        case WM_DESTROY:
            // Cleared before the delete, so that later messages to this window find null and not
            // freed memory.
            WinSetWindowPtr(hwnd, QWL_USER, nullptr);
            delete instance;
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

HWND WinCreateHelpInstance(HAB hab, PHELPINIT phinitHMStruct) {
    if (phinitHMStruct == nullptr) {
        return 0;
    }
    HELPINIT& init = *phinitHMStruct;
    if (init.pszHelpLibraryName == nullptr || *init.pszHelpLibraryName == '\0') {
        init.ulReturnCode = HMERR_INVALID_PARAMETERS;
        return 0;
    }
    // Read before any window is made, so a bad library leaves nothing to undo.
    pevrold::platform::help::HelpParseResult read = LoadHelpLibrary(init.pszHelpLibraryName);
    if (read.error != HMERR_NONE) {
        init.ulReturnCode = read.error;
        return 0;
    }
    // The extra window bytes make room for the pointer at QWL_USER.
    WinRegisterClass(hab, kInstanceClass, HelpInstanceProc, 0, sizeof(PVOID));
    const HWND hwnd = WinCreateWindow(HWND_OBJECT, kInstanceClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP,
                                      0, nullptr, nullptr);
    if (hwnd == 0) {
        init.ulReturnCode = HMERR_WINDOW_FAILED;
        return 0;
    }
    auto instance = std::make_unique<HelpInstance>();
    instance->library = std::move(read.library);
    instance->windowTitle = init.pszHelpWindowTitle != nullptr ? init.pszHelpWindowTitle : "";
    // Ownership passes to the window here; WM_DESTROY deletes the object.
    WinSetWindowPtr(hwnd, QWL_USER, instance.release());
    init.ulReturnCode = HMERR_NONE;
    return hwnd;
}

BOOL WinDestroyHelpInstance(HWND hwndHelpInstance) {
    HelpInstance* instance = InstanceOf(hwndHelpInstance);
    if (instance == nullptr) {
        return FALSE;
    }
    if (instance->helpWindow != 0) {
        // Destroyed directly, without WM_CLOSE, so CloseHelpWindow does not run and returnTo is
        // not used.
        WinDestroyWindow(std::exchange(instance->helpWindow, 0));
    }
    // WM_DESTROY frees the instance during this call, so the pointer must not be used afterwards.
    return WinDestroyWindow(hwndHelpInstance);
}
