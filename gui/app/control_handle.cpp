// Control handles: property and list-box operations on a bound GuiControl (declared with the
// record in gui/app/window_record.h).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gui/app/framework.h"
#include "gui/app/image.h"
#include "gui/app/memory.h"
#include "gui/app/runtime_error.h"
#include "gui/app/window_record.h"
#include "text/gui_string.h"

namespace {

// Reports an unbound handle; true when it is one.
bool Unbound(const GuiControl& control) {
    // A zero window handle marks a control that is not bound to a window.
    if (control.hwnd != 0) {
        return false;
    }
    // The error box is shown here, so the callers only have to return a neutral value such as 0 or
    // an empty text.
    ShowRuntimeError(GUIERR_NOTCREATED, 0, nullptr);
    return true;
}

// Packs the control's identifier into the low half and the property into the high half: identifier
// 5 and property 3 give 0x00030005. TraceMessage reads the property back from the high half, so
// both have to keep this layout.
MPARAM Address(const GuiControl& control, ULONG property) {
    return MPFROM2SHORT(static_cast<USHORT>(control.lId), static_cast<USHORT>(property));
}

MRESULT Set(const GuiControl& control, ULONG property, MPARAM value) {
    return GuiSendMsg(control.hwnd, WM_GUISETPROPERTY, Address(control, property), value);
}

// The buffer is for answers that do not come back in the message result, such as a double; other
// callers leave it null.
MRESULT Get(const GuiControl& control, ULONG property, MPARAM buffer = nullptr) {
    return GuiSendMsg(control.hwnd, WM_GUIGETPROPERTY, Address(control, property), buffer);
}

}  // namespace

ULONG GuiWindow::SetText(ULONG property, const GuiString& text) {
    if (Unbound(*this)) {
        return 0;
    }
    return LONGFROMMR(Set(*this, property, const_cast<char*>(text.Text())));
}

GuiString GuiWindow::GetText(ULONG property) {
    if (Unbound(*this)) {
        return GuiString();
    }
    char* answer = static_cast<char*>(PVOIDFROMMR(Get(*this, property)));
    if (answer == nullptr) {
        return GuiString();
    }
    // The answer is a block this method has to release. The text is built from it first, because
    // the characters are gone after the release.
    GuiString text(answer);
    pevrold::gui::ReleaseMemory(answer);
    return text;
}

ULONG GuiWindow::SetProperty(ULONG property, SHORT value) {
    if (Unbound(*this)) {
        return 0;
    }
    // Going through USHORT keeps the upper half zero: -1 travels as 0x0000FFFF, and GetProperty's
    // cast to SHORT turns the low half back into -1.
    return LONGFROMMR(Set(*this, property, MPFROMLONG(static_cast<USHORT>(value))));
}

SHORT GuiWindow::GetProperty(ULONG property) {
    if (Unbound(*this)) {
        return 0;
    }
    return static_cast<SHORT>(SHORT1FROMMR(Get(*this, property)));
}

ULONG GuiWindow::SetLong(ULONG property, ULONG value) {
    if (Unbound(*this)) {
        return 0;
    }
    return LONGFROMMR(Set(*this, property, MPFROMLONG(value)));
}

// A separate overload because a pointer may be wider than ULONG; it passes the address whole and
// returns no result.
void GuiWindow::SetLong(ULONG property, const void* pointer) {
    if (!Unbound(*this)) {
        Set(*this, property, const_cast<void*>(pointer));
    }
}

ULONG GuiWindow::GetLong(ULONG property) {
    if (Unbound(*this)) {
        return 0;
    }
    return LONGFROMMR(Get(*this, property));
}

ULONG GuiWindow::SetDouble(ULONG property, double value) {
    if (Unbound(*this)) {
        return 0;
    }
    // Passes the address of the local copy, which is valid only until the send returns, so a
    // receiver has to read the value during the call.
    return LONGFROMMR(Set(*this, property, &value));
}

double GuiWindow::GetDouble(ULONG property) {
    if (Unbound(*this)) {
        return 0.0;
    }
    // Starts at zero so that a window that writes nothing yields 0.0.
    double value = 0.0;
    Get(*this, property, &value);
    return value;
}

GuiImage GuiWindow::GetPointer(ULONG property) {
    if (Unbound(*this)) {
        return GuiImage::Empty();
    }
    const auto* image = static_cast<const GuiImage*>(PVOIDFROMMR(Get(*this, property)));
    // The result is a new GuiImage made from the one the window points to. Unlike the text in
    // GetText, the answer is not released here.
    return image != nullptr ? GuiImage(*image) : GuiImage::Empty();
}

// This and the list-box methods below send to the control's own window, with the item index as
// first parameter instead of the packed address.
SHORT GuiWindow::QuerySelection(SHORT start) {
    return static_cast<SHORT>(SHORT1FROMMR(
        WinSendMsg(hwnd, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(start)), nullptr)));
}

ULONG GuiWindow::SelectItem(SHORT index, BOOL select) {
    return LONGFROMMR(WinSendMsg(hwnd, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(index)),
                                 MPFROMSHORT(static_cast<USHORT>(select))));
}

ULONG GuiWindow::SetItemHandle(SHORT index, ULONG value) {
    return LONGFROMMR(WinSendMsg(hwnd, LM_SETITEMHANDLE, MPFROMSHORT(static_cast<USHORT>(index)),
                                 MPFROMLONG(value)));
}

ULONG GuiWindow::QueryItemHandle(SHORT index) {
    return LONGFROMMR(
        WinSendMsg(hwnd, LM_QUERYITEMHANDLE, MPFROMSHORT(static_cast<USHORT>(index)), nullptr));
}

ULONG GuiWindow::SetItemText(SHORT index, const GuiString& text) {
    return LONGFROMMR(WinSendMsg(hwnd, LM_SETITEMTEXT, MPFROMSHORT(static_cast<USHORT>(index)),
                                 const_cast<char*>(text.Text())));
}

GuiString GuiWindow::QueryItemText(SHORT index) {
    const auto length = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
        hwnd, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(static_cast<USHORT>(index)), nullptr)));
    // A negative length would turn into a huge size below, so errors and empty items both end
    // here.
    if (length == 0 || length == LIT_ERROR || length < 0) {
        return GuiString();
    }
    const std::size_t size = static_cast<std::size_t>(length) + 1;
    auto* buffer = static_cast<char*>(pevrold::gui::AllocateMemory(size));
    if (buffer == nullptr) {
        return GuiString();
    }
    std::memset(buffer, 0, size);
    // The limit passed includes the terminator: a text of 5 characters uses a zeroed block of 6
    // bytes and a limit of 6.
    WinSendMsg(hwnd, LM_QUERYITEMTEXT,
               MPFROM2SHORT(static_cast<USHORT>(index), static_cast<USHORT>(length + 1)), buffer);
    GuiString text(buffer, length);
    pevrold::gui::ReleaseMemory(buffer);
    return text;
}

ULONG GuiWindow::DeleteAll() {
    return LONGFROMMR(WinSendMsg(hwnd, LM_DELETEALL, nullptr, nullptr));
}

ULONG GuiWindow::DeleteItem(SHORT index) {
    return LONGFROMMR(
        WinSendMsg(hwnd, LM_DELETEITEM, MPFROMSHORT(static_cast<USHORT>(index)), nullptr));
}

SHORT GuiWindow::InsertItem(SHORT index, const GuiString& text) {
    // The cast back to SHORT keeps the list box's negative error codes negative, so they can be
    // told from a real index.
    return static_cast<SHORT>(
        SHORT1FROMMR(WinSendMsg(hwnd, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(index)),
                                const_cast<char*>(text.Text()))));
}
