// Presentation parameters, system colours and values, rectangles.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/dos/dos.h"
#include "platform/gpi/objects.h"
#include "platform/wm/state.h"

using namespace pevrold::platform;
using namespace pevrold::platform::wm;

namespace {

// The RGB value of a colour index: a system colour, white, black or one of the default table.
bool IndexToRgb(LONG index, LONG& rgb) {
    // On failure rgb is left untouched; an index of 16 or of -60, for example, belongs to none of
    // the ranges.
    if (index >= -50 && index <= -10) {
        rgb = gpi::SystemColor(index);
    } else if (index == CLR_WHITE) {
        rgb = 0xFFFFFF;
    } else if (index == CLR_BLACK) {
        rgb = 0x000000;
    } else if (index >= 0 && index < 16) {
        rgb = static_cast<LONG>(gpi::kDefaultColorTable[index]);
    } else {
        return false;
    }
    return true;
}

// The pointer leads into the window's vector, so it holds just until the list changes; callers
// keep the lock while they use it.
const PresParam* Own(const Window& window, ULONG id) {
    for (const PresParam& param : window.presParams) {
        if (param.id == id) {
            return &param;
        }
    }
    return nullptr;
}

// The window and those of its descendants that inherit id from it (a descendant with its own
// value, and everything below that, keeps its own).
void InheritingWindows(State& state, HWND hwnd, ULONG id, std::vector<HWND>& out) {
    // The caller holds the lock. The starting window is added without a test, so a window that has
    // just been given its own value is still told of it. Parents come before their children in the
    // list.
    out.push_back(hwnd);
    for (HWND child : state.Find(hwnd)->children) {
        if (Own(*state.Find(child), id) == nullptr) {
            InheritingWindows(state, child, id, out);
        }
    }
}

// Setting and removing share this path: change the list, collect and invalidate the windows
// affected under the lock, then tell them with the lock released. With remove set, value and cb
// are not used.
BOOL ChangePresParam(HWND hwnd, ULONG id, const BYTE* value, ULONG cb, bool remove) {
    State& state = TheState();
    std::vector<HWND> notify;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = state.FindOrFail(hwnd);
        if (window == nullptr) {
            return FALSE;
        }
        auto& list = window->presParams;
        auto existing =
            std::find_if(list.begin(), list.end(), [id](const PresParam& p) { return p.id == id; });
        if (remove) {
            if (existing == list.end()) {
                SetLastError(PMERR_INVALID_PARAMETERS);
                return FALSE;
            }
            list.erase(existing);
        } else if (existing != list.end()) {
            // A cb of 0 stores an empty value, which still counts as the window's own and so hides
            // the one a parent has.
            existing->value.assign(value, value + cb);
        } else {
            list.push_back(PresParam{id, std::vector<BYTE>(value, value + cb)});
        }
        // Handles are collected, not pointers, because a procedure called in the loop below may
        // destroy windows that come later in the list.
        InheritingWindows(state, window->hwnd, id, notify);
        for (HWND h : notify) {
            state.Invalidate(*state.Find(h), nullptr, false);
        }
    }
    for (HWND h : notify) {
        WinSendMsg(h, WM_PRESPARAMCHANGED, MPFROMLONG(id), nullptr);
    }
    return TRUE;
}

}  // namespace

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam) {
    if (cbParam > 0 && pbParam == nullptr) {
        SetLastError(PMERR_INVALID_PARAMETERS);
        return FALSE;
    }
    return ChangePresParam(hwnd, id, static_cast<const BYTE*>(pbParam), cbParam, false);
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id) {
    return ChangePresParam(hwnd, id, nullptr, 0, true);
}

// At each window from hwnd upwards id1 is looked for before id2; QPF_NOINHERIT stops at hwnd.
// A colour-index value found for an id marked QPF_ID1COLORINDEX or QPF_ID2COLORINDEX is
// returned as its RGB value. Returns the bytes copied, 0 when neither is found.
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf,
                        ULONG fs) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.FindOrFail(hwnd);
    if (window == nullptr) {
        return 0;
    }
    if ((fs & ~QPF_VALIDFLAGS) != 0 || (cbBuf > 0 && pbBuf == nullptr)) {
        SetLastError(PMERR_INVALID_PARAMETERS);
        return 0;
    }
    // Both ids are tried at one window before its parent is looked at, so a nearer id2 wins over
    // an id1 further up. An id of 0 means not asked for and is passed over.
    for (; window != nullptr; window = state.Find(window->parent)) {
        for (ULONG id : {id1, id2}) {
            const PresParam* param = id != 0 ? Own(*window, id) : nullptr;
            if (param == nullptr) {
                continue;
            }
            // Tells the caller which of the two was found. It is written before the value is
            // converted or copied, and stays untouched when neither exists.
            if (pulId != nullptr) {
                *pulId = id;
            }
            const bool isIndex = (id == id1 && (fs & QPF_ID1COLORINDEX) != 0) ||
                                 (id == id2 && (fs & QPF_ID2COLORINDEX) != 0);
            LONG index = 0;
            LONG rgb = 0;
            // A value whose size isn't that of a LONG can't be an index and is copied as it
            // stands, whatever the flag says.
            if (isIndex && param->value.size() == sizeof index) {
                std::memcpy(&index, param->value.data(), sizeof index);
                // An unknown index or too small a buffer ends the search with 0; the parents are
                // not tried, as the value was found here.
                if (!IndexToRgb(index, rgb) || cbBuf < sizeof rgb) {
                    return 0;
                }
                std::memcpy(pbBuf, &rgb, sizeof rgb);
                return sizeof rgb;
            }
            // A value longer than the buffer is cut: 12 bytes into a buffer of 8 copy 8 and return
            // 8. A text cut this way loses its terminating zero.
            const ULONG size = std::min<ULONG>(cbBuf, static_cast<ULONG>(param->value.size()));
            if (size > 0) {
                std::memcpy(pbBuf, param->value.data(), size);
            }
            return size;
        }
        if (fs & QPF_NOINHERIT) {
            break;
        }
    }
    return 0;
}

LONG WinQuerySysColor(HWND, LONG clr, LONG) {
    // Accepts more than the range that IndexToRgb treats as system colours, which ends at -10.
    if (clr < -50 || clr > -1) {
        SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
        return 0;
    }
    return gpi::SystemColor(clr);
}

// Sets cclr system colours from clrFirst on (flFormat 0: a table of RGB values).
BOOL WinSetSysColors(HWND, ULONG, ULONG flFormat, LONG clrFirst, ULONG cclr, PLONG pclr) {
    if (flFormat != 0 || !gpi::SetSystemColors(clrFirst, pclr, cclr)) {
        SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
        return FALSE;
    }
    // Sent after the colours are in place, so that windows asking for them while handling the
    // message get the new ones.
    WinBroadcastMsg(HWND_DESKTOP, WM_SYSCOLORCHANGE, nullptr, nullptr,
                    BMSG_SEND | BMSG_DESCENDANTS);
    return TRUE;
}

LONG WinQuerySysValue(HWND, LONG iSysValue) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // The value indexes the array directly, so both ends of the range are checked first.
    if (iSysValue < 0 || iSysValue >= SV_CSYSVALUES) {
        SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
        return 0;
    }
    return state.sysValues[iSysValue];
}

BOOL WinSetSysValue(HWND, LONG iSysValue, LONG lValue) {
    State& state = TheState();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (iSysValue < 0 || iSysValue >= SV_CSYSVALUES) {
            SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
            return FALSE;
        }
        state.sysValues[iSysValue] = lValue;
        // The desktop window and the drawing layer keep the screen size too, and must follow these
        // two values. The fields are set directly, without the messages WinSetWindowPos sends.
        if (iSysValue == SV_CXSCREEN || iSysValue == SV_CYSCREEN) {
            Window* desktop = state.Find(state.desktop);
            desktop->cx = state.sysValues[SV_CXSCREEN];
            desktop->cy = state.sysValues[SV_CYSCREEN];
            gpi::SetScreenSize(SIZEL{desktop->cx, desktop->cy});
        }
    }
    // The message names the first and last value changed, here the same one. The lock is released
    // by now, so receivers can query the new value.
    WinBroadcastMsg(HWND_DESKTOP, WM_SYSVALUECHANGED, MPFROMLONG(static_cast<ULONG>(iSysValue)),
                    MPFROMLONG(static_cast<ULONG>(iSysValue)), BMSG_SEND);
    return TRUE;
}

BOOL WinPtInRect(HAB, PRECTL prcl, PPOINTL pptl) {
    if (prcl == nullptr || pptl == nullptr) {
        return FALSE;
    }
    // The left and bottom edges belong to the rectangle, the right and top ones don't: {0, 0, 10,
    // 10} holds (0, 0) and (9, 9) but not (10, 5).
    return pptl->x >= prcl->xLeft && pptl->x < prcl->xRight && pptl->y >= prcl->yBottom &&
                   pptl->y < prcl->yTop
               ? TRUE
               : FALSE;
}

BOOL WinSetRect(HAB, PRECTL prcl, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop) {
    if (prcl == nullptr) {
        return FALSE;
    }
    *prcl = RECTL{xLeft, yBottom, xRight, yTop};
    return TRUE;
}

BOOL WinAlarm(HWND, ULONG rgfType) {
    // Also keeps the type within the frequency table below, which it indexes.
    if (rgfType > WA_ERROR) {
        return FALSE;
    }
    // With alarms turned off nothing sounds, yet the call still succeeds.
    if (WinQuerySysValue(HWND_DESKTOP, SV_ALARM) != 0) {
        static constexpr ULONG kFrequencies[] = {880, 440, 220};
        DosBeep(kFrequencies[rgfType], 100);
    }
    return TRUE;
}
