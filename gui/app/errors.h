// Runtime errors and message tracing.
//
// A failing framework operation reports a numbered error through ShowRuntimeError, an
// application-modal box titled "Runtime Error", and then returns a neutral result; the program
// goes on.
#pragma once

#include "platform/pm.h"

inline constexpr LONG GUIERR_NONE = 0;
inline constexpr LONG GUIERR_NOMEMORY = 1;
inline constexpr LONG GUIERR_DIVIDEBYZERO = 2;
inline constexpr LONG GUIERR_LOADFAILED = 3;
inline constexpr LONG GUIERR_NOTCREATED = 4;
inline constexpr LONG GUIERR_RECURSION = 5;
inline constexpr LONG GUIERR_THREADSTARTED = 6;
inline constexpr LONG GUIERR_THREADNOTSTARTED = 7;

// The text of an error code; "Unknown error" for any code outside 0 to 7.
const char* ErrorText(LONG code);

// Shows "ErrCode: %08lX\nSubCode: %08lX %s\nCause: %s." with the cause in brackets (or nothing
// for none or an empty cause) and the code's text, and waits for the user. The message is
// composed in a buffer of 256 bytes: a cause too long for it is cut there. Always returns 0.
LONG ShowRuntimeError(LONG code, ULONG subCode, const char* cause);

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

// Writes "<name>: <message name>" (or the number in hexadecimal) to the standard error stream,
// without a line end; WM_HITTEST, WM_CONTROLPOINTER, WM_MOUSEMOVE and the pointer property write
// nothing. Returns the characters written.
int TraceMessage(const char* name, ULONG msg, MPARAM mp1);
