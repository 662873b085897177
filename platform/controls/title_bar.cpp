// The title bar: the frame's text on the active or inactive title colour; dragging it moves the
// frame.
#include <string>

#include "platform/controls/control_procs.h"
#include "platform/controls/control_state.h"
#include "platform/controls/paint.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {
namespace {

// Belongs to one title bar window, from WM_CREATE to WM_DESTROY. The two points are a snapshot
// from the button press and mean something only while dragging is set.
struct TitleBarState {
    bool dragging = false;
    POINTL grab{0, 0};  // the pointer on the desktop when the drag began
    POINTL frameAt{0, 0};
};

// The frame counts as active when it is the active window or lies inside it, as a child frame of
// an active main window does. With no active window the answer is false.
bool FrameIsActive(HWND hwnd) {
    const HWND frame = WinQueryWindow(hwnd, QW_PARENT);
    const HWND active = WinQueryActiveWindow(HWND_DESKTOP);
    return active != 0 && (active == frame || WinIsChild(frame, active));
}

void PaintTitleBar(HWND hwnd) {
    PaintScope paint(hwnd);
    // Asked once per paint, so that the background and the text colours agree.
    const bool active = FrameIsActive(hwnd);
    const RECTL& rect = paint.rect();
    Fill(paint.hps(), rect,
         PresColor(hwnd, active ? PP_ACTIVECOLOR : PP_INACTIVECOLOR,
                   active ? PP_ACTIVECOLORINDEX : PP_INACTIVECOLORINDEX,
                   active ? SYSCLR_ACTIVETITLE : SYSCLR_INACTIVETITLE));
    Bevel(paint.hps(), rect, true);
    // Holds 255 characters and the closing zero; a longer title is drawn cut off.
    char text[256] = {};
    WinQueryWindowText(hwnd, sizeof text, text);
    Text(paint.hps(), text, Inset(rect, 2),
         PresColor(hwnd, active ? PP_ACTIVETEXTFGNDCOLOR : PP_INACTIVETEXTFGNDCOLOR,
                   active ? PP_ACTIVETEXTFGNDCOLORINDEX : PP_INACTIVETEXTFGNDCOLORINDEX,
                   active ? SYSCLR_ACTIVETITLETEXT : SYSCLR_INACTIVETITLETEXT),
         DT_CENTER | DT_VCENTER);
}

}  // namespace

MRESULT TitleBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_QUERYACCESSIBLE:
            return AnswerAccessible(mp1, AccessibleKind::TitleBar);
        case WM_CREATE:
            WinSetWindowPtr(hwnd, kControlDataIndex, new TitleBarState);
            return nullptr;
        case WM_DESTROY:
            delete ControlStateOf<TitleBarState>(hwnd);
            // Cleared so that a later message finds null, which the mouse cases check for, and not
            // a freed pointer.
            WinSetWindowPtr(hwnd, kControlDataIndex, nullptr);
            return nullptr;
        case WM_PAINT:
            PaintTitleBar(hwnd);
            return nullptr;
        case WM_BUTTON1DOWN: {
            WinDefWindowProc(hwnd, msg, mp1, mp2);  // activates the frame
            TitleBarState* state = ControlStateOf<TitleBarState>(hwnd);
            SWP frame{};
            if (state != nullptr && WinQueryWindowPos(WinQueryWindow(hwnd, QW_PARENT), &frame)) {
                state->dragging = true;
                // Taken in desktop coordinates: the title bar moves along with its frame, so a
                // point relative to it would shift during the drag.
                WinQueryPointerPos(HWND_DESKTOP, &state->grab);
                state->frameAt = POINTL{frame.x, frame.y};
                // Keeps the mouse messages coming here when the pointer leaves the title bar,
                // including the button release that ends the drag.
                WinSetCapture(HWND_DESKTOP, hwnd);
            }
            return reinterpret_cast<MRESULT>(TRUE);
        }
        case WM_MOUSEMOVE: {
            TitleBarState* state = ControlStateOf<TitleBarState>(hwnd);
            if (state != nullptr && state->dragging) {
                POINTL now{};
                WinQueryPointerPos(HWND_DESKTOP, &now);
                // Worked out from the snapshot and not from the last move, so errors cannot add
                // up. With the frame at (100, 50), grabbed at (120, 200) and the pointer now at
                // (150, 190), it goes to (130, 40). SWP_MOVE alone leaves size and stacking order
                // as they are.
                WinSetWindowPos(WinQueryWindow(hwnd, QW_PARENT), 0,
                                state->frameAt.x + now.x - state->grab.x,
                                state->frameAt.y + now.y - state->grab.y, 0, 0, SWP_MOVE);
                return reinterpret_cast<MRESULT>(TRUE);
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        }
        case WM_BUTTON1UP:
            if (TitleBarState* state = ControlStateOf<TitleBarState>(hwnd);
                state != nullptr && state->dragging) {
                // Reset before the capture is released, so a mouse move handled from then on no
                // longer moves the frame.
                state->dragging = false;
                WinSetCapture(HWND_DESKTOP, 0);
                return reinterpret_cast<MRESULT>(TRUE);
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pevrold::platform::controls
