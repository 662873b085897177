/*
 * Edits the text held in MleState and reports each edit. Cut and Paste go through
 * ReplaceSelection, a DeleteRange followed by an InsertAt; those two save the undo text, alter the
 * string, tell the accessibility hook and then call Changed. The read-only style is tested in Cut
 * and Paste, not in the functions beneath them, so other callers must test it themselves.
 */
#include "platform/controls/mle_edit.h"

#include <algorithm>

#include "platform/controls/clipboard.h"
#include "platform/controls/control_procs.h"
#include "platform/controls/mle_view.h"
#include "platform/dos/dos.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::controls {
namespace {

// Has to run before the text is altered. While canUndo is set the saved text stays, so after
// typing "a" and "b" one Undo takes back both.
void KeepForUndo(MleState& s) {
    if (!s.canUndo) {
        s.undoText = s.text;
        s.canUndo = true;
    }
}

void Tell(HWND hwnd, AccessEvent event, std::size_t at, std::string text) {
    if (AccessHookInstalled()) {
        NotifyAccess(AccessNotice{event, hwnd, static_cast<LONG>(at), std::move(text)});
    }
}

// What every change of the text does after it is made.
void Changed(HWND hwnd, MleState& s) {
    s.changed = true;
    // Raised before KeepInView, because lines laid out for the old revision no longer match the
    // text.
    ++s.revision;
    KeepInView(hwnd, s);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    NotifyOwner(hwnd, MLN_CHANGE);
}

std::string Selected(const MleState& s) {
    const std::size_t start = std::min(s.anchor, s.cursor);
    return s.text.substr(start, std::max(s.anchor, s.cursor) - start);
}

}  // namespace

bool IsReadOnly(HWND hwnd) {
    return (WinQueryWindowULong(hwnd, QWL_STYLE) & MLS_READONLY) != 0;
}

std::size_t InsertAt(HWND hwnd, MleState& s, std::size_t at, const std::string& text) {
    // A text already over the limit gives 0, not a negative number turned into a huge size. With
    // limit 10 and 8 characters held, inserting 5 puts in 2.
    const std::size_t room =
        static_cast<std::size_t>(std::max<LONG>(0, s.limit - static_cast<LONG>(s.text.size())));
    const std::string fitted = text.substr(0, room);
    if (fitted.size() < text.size()) {
        NotifyOwner(hwnd, MLN_OVERFLOW);
    }
    if (fitted.empty()) {
        return 0;
    }
    KeepForUndo(s);
    at = std::min(at, s.text.size());
    s.text.insert(at, fitted);
    Tell(hwnd, AccessEvent::TextInserted, at, fitted);
    Changed(hwnd, s);
    return fitted.size();
}

std::size_t DeleteRange(HWND hwnd, MleState& s, std::size_t from, std::size_t count) {
    // Clamped first, or the unsigned subtraction below could wrap.
    from = std::min(from, s.text.size());
    count = std::min(count, s.text.size() - from);
    if (count == 0) {
        return 0;
    }
    KeepForUndo(s);
    std::string removed = s.text.substr(from, count);
    s.text.erase(from, count);
    s.anchor = std::min(s.anchor, s.text.size());
    s.cursor = std::min(s.cursor, s.text.size());
    Tell(hwnd, AccessEvent::TextRemoved, from, std::move(removed));
    Changed(hwnd, s);
    return count;
}

std::size_t ReplaceSelection(HWND hwnd, MleState& s, const std::string& text) {
    const std::size_t start = std::min(s.anchor, s.cursor);
    const std::size_t end = std::max(s.anchor, s.cursor);
    // Deleting first frees room under the limit. When both steps change the text, the owner gets
    // MLN_CHANGE twice.
    DeleteRange(hwnd, s, start, end - start);
    const std::size_t inserted = InsertAt(hwnd, s, start, text);
    s.anchor = s.cursor = start + inserted;
    return inserted;
}

void Copy(const MleState& s) {
    if (s.anchor != s.cursor) {
        SetClipboardText(Selected(s));
    }
}

void Cut(HWND hwnd, MleState& s) {
    Copy(s);
    if (!IsReadOnly(hwnd)) {
        ReplaceSelection(hwnd, s, "");
    }
}

void Paste(HWND hwnd, MleState& s) {
    if (IsReadOnly(hwnd)) {
        return;
    }
    const std::string text = ClipboardText();
    if (text.empty()) {
        DosBeep(1000, 50);
        return;
    }
    ReplaceSelection(hwnd, s, text);
}

bool Undo(HWND hwnd, MleState& s) {
    if (!s.canUndo) {
        return false;
    }
    // The replaced text stays in undoText and canUndo stays set, so a second Undo brings it back.
    std::swap(s.text, s.undoText);
    s.anchor = s.cursor = std::min(s.cursor, s.text.size());
    ++s.revision;
    KeepInView(hwnd, s);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    NotifyAccess(AccessEvent::TextChanged, hwnd);
    NotifyOwner(hwnd, MLN_CHANGE);
    return true;
}

}  // namespace pevrold::platform::controls
