// Runtime errors.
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
