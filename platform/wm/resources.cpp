/*
 * Keeps the resources that a program registers, in four maps keyed by module and identifier, and
 * turns key presses into commands. Registration fills the maps under their own mutex; dialog and
 * menu lookups hand out pointers into them, while strings and accelerator keys are copied out.
 * Accelerator tables in use live apart from the resources, in a handle table, and a second map
 * assigns them to windows and queues, both under the window manager's lock. The two translate
 * functions at the end rewrite a WM_CHAR message in place and return true, or leave the message as
 * it was and return false.
 */
#include "platform/wm/resources.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/base/handle_tags.h"
#include "platform/dos/dos.h"
#include "platform/dos/resource_lookup.h"
#include "platform/wm/resource_lookup.h"
#include "platform/wm/state.h"
#include "platform/wm/wm.h"

namespace pevrold::platform {
namespace {

using Key = std::pair<HMODULE, ULONG>;

// One mutex guards all four maps. Templates sit behind unique_ptr, so their addresses stay the
// same while other entries come and go.
struct Resources {
    std::mutex mutex;
    std::map<Key, std::unique_ptr<DialogItem>> dialogs;
    std::map<Key, std::unique_ptr<MenuTemplate>> menus;
    std::map<Key, std::vector<ACCEL>> accelTables;
    std::map<Key, std::string> strings;
};

// Built on the first call, so a registration made from another file's static initializer finds the
// maps ready.
Resources& TheResources() {
    static Resources resources;
    return resources;
}

// Every registration and lookup goes through this key, so handles that ResourceModuleOf maps to
// the same module reach the same entries.
Key KeyOf(HMODULE hmod, ULONG id) {
    return Key{ResourceModuleOf(hmod), id};
}

// The map comes in by reference, unlocked, and is read only once the lock is held. The pointer
// returned is used after the lock is gone, which works because the map entry keeps owning the
// object.
template <typename T>
const T* FindIn(const std::map<Key, std::unique_ptr<T>>& table, HMODULE hmod, ULONG id) {
    std::lock_guard<std::mutex> lock(TheResources().mutex);
    auto it = table.find(KeyOf(hmod, id));
    return it != table.end() ? it->second.get() : nullptr;
}

}  // namespace

// The value is the ULONG's bytes in the machine's own order.
PresParamValue PresParamValue::Rgb(ULONG id, ULONG rgb) {
    std::vector<BYTE> value(sizeof rgb);
    std::memcpy(value.data(), &rgb, sizeof rgb);
    return PresParamValue{id, std::move(value)};
}

// The terminator counts as part of the value: "Hi" gives three bytes.
PresParamValue PresParamValue::Text(ULONG id, const std::string& text) {
    std::vector<BYTE> value(text.begin(), text.end());
    value.push_back(0);
    return PresParamValue{id, std::move(value)};
}

void RegisterDialogTemplate(HMODULE hmod, ULONG id, DialogItem root) {
    Resources& r = TheResources();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Registering the same key again frees the earlier template, and with it each pointer a lookup
    // gave out for it.
    r.dialogs[KeyOf(hmod, id)] = std::make_unique<DialogItem>(std::move(root));
}

void RegisterMenuResource(HMODULE hmod, ULONG id, MenuTemplate menu) {
    Resources& r = TheResources();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.menus[KeyOf(hmod, id)] = std::make_unique<MenuTemplate>(std::move(menu));
}

void RegisterAccelTableResource(HMODULE hmod, ULONG id, std::vector<ACCEL> keys) {
    Resources& r = TheResources();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.accelTables[KeyOf(hmod, id)] = std::move(keys);
}

void RegisterStringResource(HMODULE hmod, ULONG id, std::string text) {
    Resources& r = TheResources();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.strings[KeyOf(hmod, id)] = std::move(text);
}

const DialogItem* FindDialogTemplate(HMODULE hmod, ULONG id) {
    return FindIn(TheResources().dialogs, hmod, id);
}

// Class name and text are copied into std::string members, so neither may be null; an empty text
// is passed as "".
DialogItem TemplateControl(PCSZ className, ULONG id, PCSZ text, ULONG style, LONG x, LONG y,
                           LONG cx, LONG cy) {
    return DialogItem{.className = className,
                      .id = id,
                      .text = text,
                      .style = style | WS_VISIBLE,
                      .x = x,
                      .y = y,
                      .cx = cx,
                      .cy = cy};
}

const MenuTemplate* FindMenuResource(HMODULE hmod, ULONG id) {
    return FindIn(TheResources().menus, hmod, id);
}

}  // namespace pevrold::platform

using namespace pevrold::platform;

namespace {

// Only the keys are kept. WinCopyAccelTable makes up the count and code page again when it fills a
// caller's ACCELTABLE.
struct AccelTable {
    std::vector<ACCEL> keys;
};

pevrold::platform::HandleTable<AccelTable>& AccelTables() {
    static pevrold::platform::HandleTable<AccelTable> tables(tags::kAccelTable);
    return tables;
}

// The tables set for windows and queues, by handle (guarded by the window manager's lock).
std::map<LHANDLE, HACCEL>& AccelAssignments() {
    // Windows and queues share this one map, so a queue's handle must never equal a window's.
    // Several entries may name the same table.
    static std::map<LHANDLE, HACCEL> assignments;
    return assignments;
}

// Takes the window manager's lock, which is not recursive, so a caller must not hold it already.
// Returns 0, with the error set, when the handle table gives no handle.
HACCEL AddAccelTable(std::vector<ACCEL> keys) {
    auto table = std::make_unique<AccelTable>();
    table->keys = std::move(keys);
    wm::State& state = wm::TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    const HACCEL haccel = AccelTables().Add(std::move(table));
    if (haccel == 0) {
        wm::SetLastError(PMERR_NOT_ENOUGH_MEMORY);
    }
    return haccel;
}

// The window or queue an accelerator table is set for.
LHANDLE AssignmentTarget(wm::State& state, HWND hwndFrame) {
    if (hwndFrame == 0) {
        wm::Queue* queue = state.CurrentQueue();
        return queue != nullptr ? queue->hmq : 0;
    }
    wm::Window* window = state.Find(hwndFrame);
    return window != nullptr ? window->hwnd : 0;
}

}  // namespace

HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu) {
    const MenuTemplate* menu = FindMenuResource(hmod, idMenu);
    if (menu == nullptr) {
        wm::SetLastError(PMERR_RESOURCE_NOT_FOUND);
        return 0;
    }
    // The menu bar is one of the frame's controls, shown with it.
    return WinCreateWindow(hwndFrame, WC_MENU, "", WS_VISIBLE, 0, 0, 0, 0, hwndFrame, HWND_TOP,
                           FID_MENU, const_cast<MenuTemplate*>(menu), nullptr);
}

LONG WinLoadString(HAB, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer) {
    if (pchBuffer == nullptr || cchMax <= 0) {
        return 0;
    }
    // Emptied before the lookup, so a caller that ignores a result of 0 still finds a terminated
    // string.
    pchBuffer[0] = '\0';
    Resources& r = TheResources();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.strings.find(KeyOf(hmod, id));
    if (it == r.strings.end()) {
        wm::SetLastError(PMERR_RESOURCE_NOT_FOUND);
        return 0;
    }
    // One place is kept for the terminator. With cchMax 5, "Monday" is cut to "Mond" and 4 is
    // returned; with cchMax 1 only the terminator is written.
    const std::size_t length = std::min(it->second.size(), static_cast<std::size_t>(cchMax - 1));
    std::memcpy(pchBuffer, it->second.data(), length);
    pchBuffer[length] = '\0';
    return static_cast<LONG>(length);
}

// Each load makes a new table with its own handle and its own copy of the keys. The inner block
// ends the resource lock before AddAccelTable takes the window manager's, so the two are not
// nested here.
HACCEL WinLoadAccelTable(HAB, HMODULE hmod, ULONG idAccelTable) {
    std::vector<ACCEL> keys;
    {
        Resources& r = TheResources();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.accelTables.find(KeyOf(hmod, idAccelTable));
        if (it == r.accelTables.end()) {
            wm::SetLastError(PMERR_RESOURCE_NOT_FOUND);
            return 0;
        }
        keys = it->second;
    }
    return AddAccelTable(std::move(keys));
}

HACCEL WinCreateAccelTable(HAB, PACCELTABLE pAccelTable) {
    if (pAccelTable == nullptr) {
        wm::SetLastError(PMERR_INVALID_PARAMETERS);
        return 0;
    }
    // aaccel is declared with one element, but the caller's memory must hold cAccel of them. They
    // are copied, so the caller may free its table afterwards.
    return AddAccelTable(
        std::vector<ACCEL>(pAccelTable->aaccel, pAccelTable->aaccel + pAccelTable->cAccel));
}

BOOL WinDestroyAccelTable(HACCEL haccel) {
    wm::State& state = wm::TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (AccelTables().Remove(haccel) == nullptr) {
        wm::SetLastError(PMERR_INVALID_PARAMETERS);
        return FALSE;
    }
    // Assignments of the table go with it, so no window or queue keeps a handle that no longer
    // names a table.
    auto& assignments = AccelAssignments();
    std::erase_if(assignments, [haccel](const auto& entry) { return entry.second == haccel; });
    return TRUE;
}

BOOL WinSetAccelTable(HAB, HACCEL haccel, HWND hwndFrame) {
    wm::State& state = wm::TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    const LHANDLE target = AssignmentTarget(state, hwndFrame);
    // A target of 0 is refused here, so the map never holds an entry under 0 and
    // WinQueryAccelTable can look up a failed target and simply find nothing.
    if (target == 0 || (haccel != 0 && AccelTables().Find(haccel) == nullptr)) {
        wm::SetLastError(target == 0 ? PMERR_INVALID_HWND : PMERR_INVALID_PARAMETERS);
        return FALSE;
    }
    if (haccel == 0) {
        AccelAssignments().erase(target);
    } else {
        AccelAssignments()[target] = haccel;
    }
    return TRUE;
}

HACCEL WinQueryAccelTable(HAB, HWND hwndFrame) {
    wm::State& state = wm::TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto it = AccelAssignments().find(AssignmentTarget(state, hwndFrame));
    if (it == AccelAssignments().end() || AccelTables().Find(it->second) == nullptr) {
        return 0;
    }
    return it->second;
}

ULONG WinCopyAccelTable(HACCEL haccel, PACCELTABLE pAccelTable, ULONG cbCopy) {
    wm::State& state = wm::TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    AccelTable* table = AccelTables().Find(haccel);
    if (table == nullptr) {
        wm::SetLastError(PMERR_INVALID_PARAMETERS);
        return 0;
    }
    // The header before aaccel takes 4 bytes and each key 6, so a table of three keys needs 4 + 3
    // * 6 = 22.
    const ULONG needed =
        static_cast<ULONG>(offsetof(ACCELTABLE, aaccel) + table->keys.size() * sizeof(ACCEL));
    if (cbCopy == 0 || pAccelTable == nullptr) {
        return needed;
    }
    // Whole keys that fit after the header: cbCopy 17 gives (17 - 4) / 6 = 2. A cbCopy below the
    // header's size is caught first, because the unsigned subtraction would wrap to a huge number.
    const ULONG room =
        cbCopy < offsetof(ACCELTABLE, aaccel)
            ? 0
            : (cbCopy - static_cast<ULONG>(offsetof(ACCELTABLE, aaccel))) / sizeof(ACCEL);
    // Without room for a single key nothing is written, not even the header.
    if (room == 0) {
        return 0;
    }
    const ULONG count = std::min<ULONG>(room, static_cast<ULONG>(table->keys.size()));
    pAccelTable->cAccel = static_cast<USHORT>(count);
    pAccelTable->codepage = 850;
    std::memcpy(pAccelTable->aaccel, table->keys.data(), count * sizeof(ACCEL));
    return static_cast<ULONG>(offsetof(ACCELTABLE, aaccel) + count * sizeof(ACCEL));
}

namespace pevrold::platform::wm {
namespace {

// Shift, Ctrl and Alt must agree exactly with the entry: one for Ctrl+S does not match
// Ctrl+Shift+S. An entry with neither AF_VIRTUALKEY nor AF_SCANCODE is compared as a character.
bool Matches(const ACCEL& accel, USHORT flags, USHORT ch, USHORT vk, UCHAR scan) {
    const bool modifiers = ((accel.fs & AF_SHIFT) != 0) == ((flags & KC_SHIFT) != 0) &&
                           ((accel.fs & AF_CONTROL) != 0) == ((flags & KC_CTRL) != 0) &&
                           ((accel.fs & AF_ALT) != 0) == ((flags & KC_ALT) != 0);
    if (!modifiers) {
        return false;
    }
    if (accel.fs & AF_VIRTUALKEY) {
        return (flags & KC_VIRTUALKEY) != 0 && vk == accel.key;
    }
    if (accel.fs & AF_SCANCODE) {
        return (flags & KC_SCANCODE) != 0 && scan == accel.key;
    }
    // Case is ignored, so an entry for 's' also matches 'S' when Shift is not down. The masks keep
    // the values in the range std::tolower accepts, and a ch of 0 matches nothing.
    return (flags & KC_CHAR) != 0 && ch != 0 &&
           std::tolower(ch & 0xFF) == std::tolower(accel.key & 0xFF);
}

}  // namespace

// A key pressed that an accelerator table of the window with the focus, of one of its parents,
// or of the queue names becomes that table's command for the frame that holds it (for the
// queue's table: the active window).
void DropAccelTableOf(HWND hwnd) {
    // Takes no lock, so the caller must hold the window manager's. That also rules out calling
    // WinDestroyAccelTable from here.
    auto& assignments = AccelAssignments();
    const auto it = assignments.find(hwnd);
    if (it == assignments.end()) {
        return;
    }
    const HACCEL haccel = it->second;
    // Erased before the search below, which would otherwise count this window's own entry as
    // another user of the table.
    assignments.erase(it);
    const bool shared = std::any_of(assignments.begin(), assignments.end(),
                                    [haccel](const auto& entry) { return entry.second == haccel; });
    if (!shared) {
        AccelTables().Remove(haccel);
    }
}

bool TranslateAccelLocked(State& state, const Queue& queue, QMSG& qmsg) {
    if (qmsg.msg != WM_CHAR) {
        return false;
    }
    const USHORT flags = SHORT1FROMMP(qmsg.mp1);
    if (flags & KC_KEYUP) {
        return false;
    }
    const USHORT ch = SHORT1FROMMP(qmsg.mp2);
    const USHORT vk = SHORT2FROMMP(qmsg.mp2);
    // The scan code is the upper byte of mp1's high word: 0x1E01 gives 0x1E.
    const auto scan = static_cast<UCHAR>(SHORT2FROMMP(qmsg.mp1) >> 8);
    // Tries one owner's table from the front, so the first matching entry wins. The message is
    // changed only on a match, and an entry with both AF_SYSCOMMAND and AF_HELP gives
    // WM_SYSCOMMAND.
    auto translate = [&](LHANDLE owner, HWND target) {
        auto it = AccelAssignments().find(owner);
        const AccelTable* table =
            it != AccelAssignments().end() ? AccelTables().Find(it->second) : nullptr;
        if (table == nullptr || target == 0) {
            return false;
        }
        for (const ACCEL& accel : table->keys) {
            if (Matches(accel, flags, ch, vk, scan)) {
                qmsg.hwnd = target;
                qmsg.msg = (accel.fs & AF_SYSCOMMAND) ? WM_SYSCOMMAND
                           : (accel.fs & AF_HELP)     ? WM_HELP
                                                      : WM_COMMAND;
                qmsg.mp1 = MPFROMSHORT(accel.cmd);
                qmsg.mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
                return true;
            }
        }
        return false;
    };
    // The nearest window's table comes first, then those of its parents, stopping short of the
    // desktop.
    for (Window* window = state.Find(qmsg.hwnd); window != nullptr && window->hwnd != state.desktop;
         window = state.Find(window->parent)) {
        if (translate(window->hwnd, window->hwnd)) {
            return true;
        }
    }
    // The queue's table comes last. With no active window the target is 0 and nothing is
    // translated.
    return translate(queue.hmq, state.active);
}

bool TranslateSystemKeyLocked(State& state, Queue& queue, QMSG& qmsg) {
    if (qmsg.msg != WM_CHAR) {
        return false;
    }
    const USHORT flags = SHORT1FROMMP(qmsg.mp1);
    // Without KC_VIRTUALKEY this is 0, so a plain character also counts as a key other than Alt
    // below.
    const USHORT vk = (flags & KC_VIRTUALKEY) ? SHORT2FROMMP(qmsg.mp2) : 0;
    const bool up = (flags & KC_KEYUP) != 0;
    USHORT command = 0;
    if (!up) {
        // altAlone remembers that no other key went down since Alt did. Alt down, F6 down, Alt up
        // gives only SC_NEXTWINDOW, since F6 clears the flag; Alt down and up gives SC_APPMENU on
        // the release.
        if (vk != VK_ALT) {
            queue.altAlone = false;
        } else if ((flags & KC_PREVDOWN) == 0) {
            queue.altAlone = true;  // a repeat of Alt held down changes nothing
        }
        if (vk == VK_F10 && (flags & (KC_SHIFT | KC_CTRL | KC_ALT)) == 0) {
            command = SC_APPMENU;
        } else if (vk == VK_SPACE && (flags & (KC_ALT | KC_CTRL)) == KC_ALT) {
            // Shift is left out of the mask, so Alt+Shift+Space counts too.
            command = SC_SYSMENU;
        } else if (vk == VK_F6 && (flags & (KC_SHIFT | KC_CTRL | KC_ALT)) == KC_ALT) {
            command = SC_NEXTWINDOW;
        }
    } else if (vk == VK_ALT && queue.altAlone) {
        queue.altAlone = false;
        command = SC_APPMENU;
    }
    if (!up && vk == VK_F1 && (flags & (KC_SHIFT | KC_CTRL | KC_ALT)) == 0) {
        // The help key asks the window with the focus; what it leaves goes to its owners.
        qmsg.msg = WM_HELP;
        qmsg.mp1 = nullptr;
        qmsg.mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
        return true;
    }
    // A key with no command, or a window with no top-level window, leaves the message as a
    // WM_CHAR, though altAlone may have changed.
    const HWND frame = command != 0 ? state.TopLevel(qmsg.hwnd) : 0;
    if (frame == 0) {
        return false;
    }
    qmsg.hwnd = frame;
    qmsg.msg = WM_SYSCOMMAND;
    qmsg.mp1 = MPFROMSHORT(command);
    qmsg.mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
    return true;
}

}  // namespace pevrold::platform::wm
