// Message tracing.
#include "gui/app/errors.h"

#include "gui/app/framework_messages.h"

#include <cstdio>
#include <iterator>

namespace {

// Pairs a message number with the text printed for it; the names are string literals, so the
// pointers stay valid for the whole run.
struct NamedMessage {
    ULONG msg;
    const char* name;
};

// TraceMessage searches this from the top and stops at the first match, so a number entered twice
// would only ever show its first name. The order does not matter otherwise.
constexpr NamedMessage kStandardMessages[] = {
    {0x0000, "WM_NULL"},
    {0x0001, "WM_CREATE"},
    {0x0002, "WM_DESTROY"},
    {0x0004, "WM_ENABLE"},
    {0x0005, "WM_SHOW"},
    {0x0006, "WM_MOVE"},
    {0x0007, "WM_SIZE"},
    {0x0008, "WM_ADJUSTWINDOWPOS"},
    {0x0009, "WM_CALCVALIDRECTS"},
    {0x000A, "WM_SETWINDOWPARAMS"},
    {0x000B, "WM_QUERYWINDOWPARAMS"},
    {0x000D, "WM_ACTIVATE"},
    {0x000F, "WM_SETFOCUS"},
    {0x0010, "WM_SETSELECTION"},
    {0x0020, "WM_COMMAND"},
    {0x0021, "WM_SYSCOMMAND"},
    {0x0022, "WM_HELP"},
    {0x0023, "WM_PAINT"},
    {0x0024, "WM_TIMER"},
    {0x0025, "WM_SEM1"},
    {0x0026, "WM_SEM2"},
    {0x0027, "WM_SEM3"},
    {0x0028, "WM_SEM4"},
    {0x0029, "WM_CLOSE"},
    {0x002A, "WM_QUIT"},
    {0x002B, "WM_SYSCOLORCHANGE"},
    {0x002D, "WM_SYSVALUECHANGED"},
    {0x0030, "WM_CONTROL"},
    {0x0031, "WM_VSCROLL"},
    {0x0032, "WM_HSCROLL"},
    {0x0033, "WM_INITMENU"},
    {0x0034, "WM_MENUSELECT"},
    {0x0035, "WM_MENUEND"},
    {0x0036, "WM_DRAWITEM"},
    {0x0037, "WM_MEASUREITEM"},
    {0x0039, "WM_CONTROLHEAP"},
    {0x003A, "WM_QUERYDLGCODE"},
    {0x003B, "WM_INITDLG"},
    {0x003C, "WM_SUBSTITUTESTRING"},
    {0x003D, "WM_MATCHMNEMONIC"},
    {0x0040, "WM_FLASHWINDOW"},
    {0x0041, "WM_FORMATFRAME"},
    {0x0042, "WM_UPDATEFRAME"},
    {0x0043, "WM_FOCUSCHANGE"},
    {0x0044, "WM_SETBORDERSIZE"},
    {0x0045, "WM_TRACKFRAME"},
    {0x0046, "WM_MINMAXFRAME"},
    {0x0047, "WM_SETICON"},
    {0x0048, "WM_QUERYICON"},
    {0x0049, "WM_SETACCELTABLE"},
    {0x004A, "WM_QUERYACCELTABLE"},
    {0x004B, "WM_TRANSLATEACCEL"},
    {0x004C, "WM_QUERYTRACKINFO"},
    {0x004D, "WM_QUERYBORDERSIZE"},
    {0x004E, "WM_NEXTMENU"},
    {0x004F, "WM_ERASEBACKGROUND"},
    {0x0050, "WM_QUERYFRAMEINFO"},
    {0x0051, "WM_QUERYFOCUSCHAIN"},
    {0x0052, "WM_OWNERPOSCHANGE"},
    {0x0053, "WM_CALCFRAMERECT"},
    {0x0054, "WM_SYSTEMSHUTDOWN"},
    {0x0055, "WM_WINDOWPOSCHANGED"},
    {0x0056, "WM_ADJUSTFRAMEPOS"},
    {0x0057, "WM_FRAMEDESTROY"},
    {0x0058, "WM_QUERYTASKFOCUS"},
    {0x0059, "WM_QUERYFRAMECTLCOUNT"},
    {0x0071, "WM_BUTTON1DOWN"},
};
// Stops the build when a row is added or lost without changing the number here, so both have to be
// edited together.
static_assert(std::size(kStandardMessages) == 67);

}  // namespace

// Returns what fprintf returns, the number of characters written or a negative value on failure,
// and 0 for a message it skips. Name "main" with WM_PAINT prints "main: WM_PAINT" and returns 14.
// No newline is written.
int TraceMessage(const char* name, ULONG msg, MPARAM mp1) {
    // These arrive with nearly every pointer movement and would drown the other messages in the
    // trace.
    if (msg == WM_HITTEST || msg == WM_CONTROLPOINTER || msg == WM_MOUSEMOVE) {
        return 0;
    }
    // The high half of the first parameter holds a property only for the get and set property
    // messages; for others the value goes unused.
    const ULONG property = SHORT2FROMMP(mp1);
    for (const NamedMessage& known : kStandardMessages) {
        if (known.msg == msg) {
            return std::fprintf(stderr, "%s: %s", name, known.name);
        }
    }
    switch (msg) {
        case WM_GUIDATAINDEX:
            return std::fprintf(stderr, "%s: WM_GUIDATAINDEX", name);
        case WM_GUIGETWINDOW:
            return std::fprintf(stderr, "%s: WM_GUIGETWINDOW", name);
        case WM_GUIGETPROPERTY:
            // Reads of this one property are left out of the trace, while setting it is still
            // printed below.
            if (property == GUIP_POINTER) {
                return 0;
            }
            return std::fprintf(stderr, "%s: WM_GUIGETPROPERTY(%d)", name,
                                static_cast<int>(property));
        case WM_GUISETPROPERTY:
            return std::fprintf(stderr, "%s: WM_GUISETPROPERTY(%d)", name,
                                static_cast<int>(property));
        case WM_GUIWINDOWLOADED:
            return std::fprintf(stderr, "%s: WM_GUIWINDOWLOADED", name);
        case WM_GUIPARENTRESIZED:
            return std::fprintf(stderr, "%s: WM_GUIPARENTRESIZED", name);
        case WM_GUITHREADENDED:
            return std::fprintf(stderr, "%s: WM_GUITHREADENDED", name);
        default:
            // A number without a name is printed as eight hexadecimal digits, so 0x0401 appears as
            // 00000401.
            return std::fprintf(stderr, "%s: %08X", name, static_cast<unsigned>(msg));
    }
}
