/*
 * Keeps the process-wide list of window records: constructing a GuiWindow puts a new node at the
 * front, and destroying it takes the node out again. The functions that walk or change the list
 * first take the lock from RegistryLock, and without it they leave the list as it is and report
 * nothing found. The lookups give the lock back on return, so a caller that needs the node to stay
 * in place holds the lock around both lookup and use, as Unregister does.
 */
#include "gui/app/window_record.h"

#include "gui/app/lock_guard.h"
#include "gui/app/memory.h"

#include <cstring>
#include <new>

namespace pevrold::gui {
namespace {

// The head is laid out like an entry: its pNext is the first entry.
GuiHandleNode gHead{nullptr, nullptr, 0, 0, nullptr, 0};

// The local static is made on the first call, so static records in other files can already use it.
// The reference lets SetRegistryLockForTesting swap the handle in place.
HMTX& LockHandle() {
    static HMTX lock = CreateUnownedMutex();
    return lock;
}

// Made at program start, before the static records of any file, whatever the link order: the
// first record's construction would make it anyway.
const HMTX kLockAtStart = RegistryLock();

// Needs no special case for the first entry, since its pPrev is the head. A node left pointing at
// itself can be unlinked again without touching the list.
void Unlink(GuiHandleNode* node) {
    node->pPrev->pNext = node->pNext;
    if (node->pNext != nullptr) {
        node->pNext->pPrev = node->pPrev;
    }
    node->pNext = nullptr;
    node->pPrev = node;
}

TID CurrentThread(PID* pid) {
    PTIB tib = nullptr;
    PPIB pib = nullptr;
    DosGetInfoBlocks(&tib, &pib);
    if (pid != nullptr) {
        *pid = pib->pib_ulpid;
    }
    return tib->tib_ptib2->tib2_ultid;
}

void Register(GuiWindow* record) {
    // If no node can be had, the record simply stays out of the list; the constructor has no way
    // to fail.
    auto* node = NewObject<GuiHandleNode>(nullptr, nullptr, ULONG{0}, ULONG{0}, record, HWND{0});
    if (node == nullptr) {
        return;
    }
    node->pPrev = node;
    node->ulTid = CurrentThread(&node->ulPid);
    LockGuard guard(RegistryLock());
    if (!guard.Held()) {
        DeleteObject(node);
        return;
    }
    node->pNext = gHead.pNext;
    node->pPrev = &gHead;
    if (gHead.pNext != nullptr) {
        gHead.pNext->pPrev = node;
    }
    gHead.pNext = node;
}

void Unregister(const GuiWindow* record) {
    LockGuard guard(RegistryLock());
    if (!guard.Held()) {
        return;
    }
    // FindByRecord takes the lock a second time, which a re-entrant mutex allows. Finding nothing
    // is normal: after DestroyRecord without bit 0, the destructor comes here again.
    if (GuiHandleNode* node = FindByRecord(record)) {
        Unlink(node);
        DeleteObject(node);
    }
}

}  // namespace

HMTX RegistryLock() {
    return LockHandle();
}

HMTX SetRegistryLockForTesting(HMTX lock) {
    const HMTX previous = LockHandle();
    LockHandle() = lock;
    return previous;
}

int RegistryCount() {
    LockGuard guard(RegistryLock());
    int count = 0;
    for (GuiHandleNode* node = gHead.pNext; guard.Held() && node != nullptr; node = node->pNext) {
        ++count;
    }
    return count;
}

}  // namespace pevrold::gui

using namespace pevrold::gui;

GuiWindow::GuiWindow()
    : szType{}, lId(0), hwnd(0), hwndClient(0), hwndParent(0), pfnWndProc(nullptr), hmod(0) {
    Register(this);
}

GuiWindow::GuiWindow(const GuiWindow& other) : GuiWindow() {
    *this = other;
}

GuiWindow& GuiWindow::operator=(const GuiWindow& other) {
    // Assigning a record to itself would hand memcpy overlapping memory.
    if (this != &other) {
        std::memcpy(szType, other.szType, sizeof szType);
        lId = other.lId;
        hwnd = other.hwnd;
        hwndClient = other.hwndClient;
        hwndParent = other.hwndParent;
        pfnWndProc = other.pfnWndProc;
        hmod = other.hmod;
    }
    return *this;
}

GuiWindow::~GuiWindow() {
    Unregister(this);
}

void DestroyRecord(GuiWindow* record, ULONG flags) {
    if (record == nullptr) {
        return;
    }
    if (flags & 1) {
        delete record;  // the destructor unregisters
    } else {
        Unregister(record);  // the storage and the fields stay the caller's
    }
}

GuiHandleNode* FindByRecord(const GuiWindow* record) {
    LockGuard guard(RegistryLock());
    if (!guard.Held()) {
        return nullptr;
    }
    for (GuiHandleNode* node = gHead.pNext; node != nullptr; node = node->pNext) {
        if (node->pHandle == record) {
            return node;
        }
    }
    return nullptr;
}

GuiHandleNode* FindByWindow(HWND hwnd) {
    LockGuard guard(RegistryLock());
    if (!guard.Held()) {
        return nullptr;
    }
    for (GuiHandleNode* node = gHead.pNext; node != nullptr; node = node->pNext) {
        // The record is read through its node, so the entry has to go before the record's storage
        // does. An hwnd of 0 finds the newest record that has no window.
        if (node->pHandle->hwnd == hwnd) {
            return node;
        }
    }
    return nullptr;
}

void RemoveThreadEntries() {
    LockGuard guard(RegistryLock());
    if (!guard.Held()) {
        DosBeep(2000, 100);
        return;
    }
    const TID self = CurrentThread(nullptr);
    for (GuiHandleNode* node = gHead.pNext; node != nullptr;) {
        if (node->ulTid == self) {
            Unlink(node);
            DeleteObject(node);
            // The deleted node's pNext can no longer be read. Entries of other threads are merely
            // passed over again.
            node = gHead.pNext;  // the walk starts again from the front
        } else {
            node = node->pNext;
        }
    }
}
