// The window manager's state: windows, classes, anchor blocks and queues, behind one lock.
//
// The lock is held only while the state is read or changed, never while a window procedure or
// hook runs: API functions look up what they need under the lock, release it, and then call out.
// Window procedures may therefore call any API function, and a destroyed window is detected by
// looking its handle up again.
//
// A window procedure runs on the thread that owns its window. A send to another thread's window
// waits in that thread's queue (Queue::sent) until the thread reads its queue or waits in a send
// of its own; the sender waits for the answer and meanwhile answers the sends made to its own
// windows, so that two threads sending to each other both go on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/handle_table.h"
#include "platform/wm/popup_request.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::wm {

struct WindowClass {
    std::string name;
    PFNWP proc = nullptr;
    ULONG style = 0;
    ULONG cbWindowData = 0;
};

struct PresParam {
    ULONG id;
    std::vector<BYTE> value;
};

struct Window {
    HWND hwnd = 0;
    std::string className;
    PFNWP proc = nullptr;
    ULONG classStyle = 0;
    ULONG style = 0;
    USHORT id = 0;
    USHORT flags = 0;  // QWS_FLAGS
    HWND focusSave = 0;
    HWND parent = 0;
    HWND owner = 0;
    std::vector<HWND> children;  // front (top of the z-order) first
    LONG x = 0, y = 0, cx = 0, cy = 0;
    std::string text;
    std::vector<BYTE> words;  // the class's extra bytes
    std::vector<PresParam> presParams;
    HMQ hmq = 0;
    PID pid = 0;
    TID tid = 0;
    bool invalid = false;  // needs WM_PAINT
    RECTL invalidRect{};
    bool updateEnabled = true;
    HWND helpInstance = 0;
    bool destroying = false;
    std::optional<PopupRequest> popup;  // what it was opened against, if a popup (popup.h)
};

struct Timer {
    HWND hwnd;
    ULONG id;
    std::chrono::milliseconds interval;
    std::chrono::steady_clock::time_point due;
};

// A message sent to a window of another thread. It lives with the sender, which waits until
// `answered`; the queue of the window's thread holds it until that thread runs the procedure.
struct SentMessage {
    HWND hwnd = 0;
    ULONG msg = 0;
    MPARAM mp1 = nullptr;
    MPARAM mp2 = nullptr;
    MRESULT result = nullptr;
    bool answered = false;  // also when it failed: its window's thread lost its queue
};

struct Queue {
    HMQ hmq = 0;
    HAB hab = 0;
    TID tid = 0;
    std::size_t capacity = 32;
    struct Posted {
        QMSG qmsg;
        bool input = false;  // routed from the system's input queue
    };
    std::deque<Posted> messages;
    std::vector<PFNMSGFILTERHOOK> msgFilterHooks;  // the most recent first
    std::vector<Timer> timers;
    std::condition_variable wake;
    std::deque<SentMessage*> sent;  // sends from other threads, oldest first
    bool shutdownCancelled = false;
    bool altAlone = false;  // Alt is down and no other key went down since
};

// Keyboard or mouse input as a display reported it, not yet given to a window. It waits in the
// system's input queue (State::input) until a queue reader comes to it with nothing posted before
// it, and only then goes to the window it is for: the focus for a key; the capture, or the window
// under the point, for the mouse. Keys typed after one that opens a menu or a window thus reach
// that menu or window, however long it takes to open.
struct InputEvent {
    ULONG msg = 0;         // WM_CHAR, WM_MOUSEMOVE or a button message
    MPARAM mp1 = nullptr;  // WM_CHAR's parameters
    MPARAM mp2 = nullptr;
    POINTL point{0, 0};  // where the pointer was, on the desktop (or in top)
    HWND top = 0;        // the top-level window the host said the pointer was over, if it said
    POINTL inTop{0, 0};  // the point as the host gave it in top, once placed on the desktop
    USHORT fsFlags = 0;  // a mouse message's KC_* flags
    ULONG time = 0;
};

struct Anchor {
    HAB hab = 0;
    TID tid = 0;
    HMQ hmq = 0;
};

struct Enumeration {
    std::vector<HWND> windows;
    std::size_t next = 0;
};

class State {
  public:
    State();

    std::mutex mutex;
    HandleTable<Window> windows;
    HandleTable<Queue> queues;
    HandleTable<Anchor> anchors;
    HandleTable<Enumeration> enumerations;
    std::map<std::string, WindowClass> classes;
    std::vector<PFNMSGFILTERHOOK> systemMsgFilterHooks;
    // Signalled when a send arrives in a queue and when one is answered or fails: what a thread
    // waiting for an answer waits on.
    std::condition_variable sendsMoved;

    HWND desktop = 0;
    HWND object = 0;
    HWND focus = 0;
    HWND active = 0;
    HWND capture = 0;
    POINTL pointerPos{0, 0};
    HPOINTER pointer = 0;
    std::deque<InputEvent> input;  // the system's input queue, oldest first
    // Input goes to its windows one event at a time, as the old system's single input queue gave
    // it: the next event is routed only once what the last one became has been taken from its
    // queue and the thread that took it reads its queue again (its handler has run), and never
    // while another reader is routing one.
    int inputPending = 0;  // messages routed from input, not yet taken from their queues
    TID inputHolder = 0;   // the thread handling the input it took last, till it reads again
    bool routing = false;
    LONG sysValues[SV_CSYSVALUES];
    RECTL workArea{0, 0, 0, 0};  // empty: the whole screen

    // Under the lock. Resolves HWND_DESKTOP and HWND_OBJECT; null for anything not a window.
    Window* Find(HWND hwnd);
    // As Find, and for nothing found sets PMERR_INVALID_HWND.
    Window* FindOrFail(HWND hwnd);
    HWND Resolve(HWND hwnd) const;
    // The calling thread's queue, or null.
    Queue* CurrentQueue();
    // hwnd's top-level ancestor (a child of the desktop or object window), or 0.
    HWND TopLevel(HWND hwnd);
    bool IsDescendant(HWND hwnd, HWND ancestor);
    // Whether hwnd may receive keyboard and mouse input: it and every parent below the desktop
    // are visible and enabled. A window in a disabled dialog or frame takes none.
    bool TakesInput(HWND hwnd);
    // hwnd's position relative to the desktop's lower-left corner.
    POINTL ScreenOrigin(HWND hwnd);
    void Unlink(Window& window);
    void Link(Window& window, HWND parent, HWND insertBehind);
    bool Post(Queue& queue, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
    // As Post, for input: with the time and pointer position of when it happened, and counted in
    // inputPending until it is taken.
    bool PostInput(Queue& queue, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG time,
                   POINTL ptl);
    void Invalidate(Window& window, const RECTL* rect, bool includeChildren);
};

State& TheState();
TID CallingThread();
// Now, as a message's time (QMSG::time): milliseconds of the steady clock.
ULONG MessageTime();

// Under the lock: turns a WM_CHAR that an accelerator table names into its command.
bool TranslateAccelLocked(State& state, const Queue& queue, QMSG& qmsg);
// Under the lock: a window that goes takes its accelerator table with it, unless another window
// or a queue uses the same table, which then keeps it.
void DropAccelTableOf(HWND hwnd);
// Under the lock: turns the window manager's own menu keys into WM_SYSCOMMAND for the frame
// around the window they are for: F10, and Alt pressed and released alone, give SC_APPMENU;
// Alt+Space gives SC_SYSMENU; Alt+F6 gives SC_NEXTWINDOW. F1 becomes WM_HELP for the window it
// is for (the focus).
bool TranslateSystemKeyLocked(State& state, Queue& queue, QMSG& qmsg);

// The window whose default procedure is passing WM_HELP on to its owner on this thread, or 0: a
// frame does not hand help back to the client it comes from.
HWND HelpPassedOnBy();
// Takes the oldest event of the system's input queue and posts it to the queue of the window it
// is for now; an event no window takes is dropped. False when there is no input, when its turn
// has not come (see State::inputPending) or when its window's queue is full (it then waits where
// it is). Called under the lock, which it releases while it asks windows (WM_HITTEST) where the
// event goes.
bool RouteNextInput(State& state, std::unique_lock<std::mutex>& lock);
// Ends the display's input wait, if one is installed.
void WakeInputWait();
// Signals the queue's reader that there is work: its condition and, when the reader is another
// thread, the display's input wait.
void WakeReader(Queue& queue);

// Registers (or replaces) a standard class ("#1" to "#10"); the controls call this to install
// their procedures. Every standard class keeps at least the pointer-sized QWL_USER word.
void RegisterStandardClass(PCSZ name, PFNWP proc, ULONG style, ULONG cbWindowData);

// Where the focus goes when the window holding it is disabled or hidden: the next item of its
// dialog or client that can take the focus, or 0. The dialog manager installs its tab-item
// search here when the window system starts; without one the focus goes to the frame.
using FocusSuccessor = HWND (*)(HWND lost);
void SetFocusSuccessor(FocusSuccessor successor);

// WinInitialize's own part: the calling thread's anchor block (the one it has, or a new one).
// The start-up above the window manager installs the standard controls first.
HAB InitializeThread();
// Called after hwnd was disabled or hidden: when the focus is in it, the focus moves on, to the
// successor within the same top-level window, else to that window; a top-level window hidden
// with the focus hands the activation on (ActivateInsteadOf).
void MoveFocusFrom(HWND hwnd);
// Where the focus goes from a window that can no longer hold it: the next item of its dialog or
// client that can take it, else its top-level window when that can, else nowhere (0).
HWND FocusAfter(HWND hwnd);
// Whether the window and every window around it are shown and enabled (State::TakesInput, with
// the lock taken).
bool WindowTakesInput(HWND hwnd);
// A top-level window that holds the focus goes (hidden or destroyed): the activation goes to its
// owner when the owner can take input, else to the front-most other top-level window that can (a
// menu's popup aside), else nowhere. A window being destroyed is never chosen.
void ActivateInsteadOf(HWND top);

// Runs the work a WM_ACCESSWORK message stands for (PostAccessWork), if its window is still there.
void RunAccessWork(const QMSG& qmsg);

// The error WinGetLastError reports for the calling thread.
void SetLastError(ERRORID error);

}  // namespace pevrold::platform::wm
