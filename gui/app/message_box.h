// Message boxes: texts from the program's message file, captions from the box's style or the
// program's title.
#pragma once

#include "platform/pm.h"

// A message of the program's message file for a message box: its number (also the box's window
// identifier) and the box's style.
struct GuiMessage {
    ULONG ulNumber = 0;
    ULONG ulStyle = 0;

    // The shared default descriptor: 0 and 0.
    static const GuiMessage& Default();
};

struct GuiWindow;
class GuiString;

// The text of a message from the application's message file, without line ends at its end; the
// null string when the file or the message cannot be read.
GuiString GetMessageText(ULONG number);
// A box with the message's text and the caption the style's icon chooses.
SHORT ShowMessage(const GuiWindow& owner, const GuiMessage& message);
// A box owned by the record's client window; an empty caption becomes "Warning" (MB_WARNING),
// "Error" (MB_ERROR) or the program's title. Returns the button pressed.
SHORT ShowMessageBox(const GuiWindow& owner, const GuiMessage& message, const GuiString& caption,
                     const GuiString& text);
