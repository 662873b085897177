// Message boxes with texts from the program's message file.
#include "gui/app/message_box.h"

#include "gui/app/application.h"
#include "gui/app/window_record.h"
#include "text/gui_string.h"

const GuiMessage& GuiMessage::Default() {
    static const GuiMessage message;
    return message;
}

GuiString GetMessageText(ULONG number) {
    char buffer[1024] = {};
    ULONG length = 0;
    // The call is offered 1023 of the 1024 bytes, so the terminator written at index length still
    // fits when the text fills them.
    if (DosGetMessage(nullptr, 0, buffer, 1023, number, GetApplication().szMsgFile, &length) !=
        NO_ERROR) {
        return GuiString::Empty();
    }
    buffer[length] = '\0';
    // Strips from the back only: "Disk full\r\n" loses two characters, while line ends inside the
    // text stay.
    while (length > 0 && (buffer[length - 1] == '\r' || buffer[length - 1] == '\n')) {
        buffer[--length] = '\0';
    }
    return GuiString(buffer);
}

SHORT ShowMessage(const GuiWindow& owner, const GuiMessage& message) {
    return ShowMessageBox(owner, message, GuiString(""), GetMessageText(message.ulNumber));
}

SHORT ShowMessageBox(const GuiWindow& owner, const GuiMessage& message, const GuiString& caption,
                     const GuiString& text) {
    const char* chosen = caption.Text();
    if (caption.Length() == 0) {
        // Only the bits under 0x70 choose the caption, so other flags do not disturb the match:
        // MB_ERROR | MB_MOVEABLE still gives "Error". A caption passed in by the caller is used
        // whatever the style.
        switch (message.ulStyle & 0x70) {
            case MB_WARNING:
                chosen = "Warning";
                break;
            case MB_ERROR:
                chosen = "Error";
                break;
            default:
                chosen = GetApplication().szTitle;
                break;
        }
    }
    return static_cast<SHORT>(WinMessageBox(HWND_DESKTOP, owner.hwndClient, text.Text(), chosen,
                                            message.ulNumber, message.ulStyle));
}
