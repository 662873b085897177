// The window list: one entry per program window that asks for one.
#include <cstring>
#include <map>
#include <mutex>

#include "platform/dialogs/dialogs.h"
#include "platform/wm/wm.h"

namespace {

// Keeps the window list as a map from handles to copies of the callers' entries, each access made
// under one lock. Removing and querying an entry return 0 on success and 1 on failure.
std::mutex gLock;
std::map<HSWITCH, SWCNTRL> gEntries;
// Starts at 1 because 0 means no entry; removing an entry does not free its number.
HSWITCH gNext = 1;

}  // namespace

HSWITCH WinAddSwitchEntry(PSWCNTRL pswctl) {
    if (pswctl == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(gLock);
    // An entry goes with its window, as a program's entries go when it ends: a program run again
    // and again in one process (the tests, the soak) would otherwise fill the list.
    std::erase_if(gEntries, [](const auto& kept) {
        return kept.second.hwnd != 0 && !WinIsWindow(0, kept.second.hwnd);
    });
    SWCNTRL entry = *pswctl;
    entry.szSwtitle[sizeof entry.szSwtitle - 1] = '\0';  // a title without its end is cut
    gEntries[gNext] = entry;
    return gNext++;
}

ULONG WinRemoveSwitchEntry(HSWITCH hsw) {
    std::lock_guard<std::mutex> lock(gLock);
    return gEntries.erase(hsw) == 1 ? 0 : 1;
}

ULONG WinQuerySwitchEntry(HSWITCH hsw, PSWCNTRL pswctl) {
    std::lock_guard<std::mutex> lock(gLock);
    auto it = gEntries.find(hsw);
    if (it == gEntries.end() || pswctl == nullptr) {
        return 1;
    }
    *pswctl = it->second;
    return 0;
}

HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid) {
    std::lock_guard<std::mutex> lock(gLock);
    for (const auto& [hsw, entry] : gEntries) {
        // Process 0 matches any process, while a null window matches nothing. If a window has
        // several entries, the lowest handle wins.
        if (entry.hwnd == hwnd && hwnd != 0 && (pid == 0 || entry.idProcess == pid)) {
            return hsw;
        }
    }
    return 0;
}
