// The runtime error box.
#include "gui/app/runtime_error.h"

#include <cstdio>
#include <iterator>

namespace {

constexpr const char* kErrorTexts[] = {
    "No Error",           "Out of memory",        "Divide by zero",         "Window load failed",
    "Window not created", "Recursive event loop", "Thread already started", "Thread not started"};

// Each call overwrites them, as the box is shown and answered before the next report.
char gCause[256];
char gMessage[256];

}  // namespace

const char* ErrorText(LONG code) {
    return code >= 0 && code < static_cast<LONG>(std::size(kErrorTexts)) ? kErrorTexts[code]
                                                                         : "Unknown error";
}

LONG ShowRuntimeError(LONG code, ULONG subCode, const char* cause) {
    if (cause != nullptr && cause[0] != '\0') {
        std::snprintf(gCause, sizeof gCause, "(%s)", cause);
    } else {
        gCause[0] = '\0';
    }
    // Cutting a long cause at the end of the buffer is the intent.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
    std::snprintf(gMessage, sizeof gMessage, "ErrCode: %08lX\nSubCode: %08lX %s\nCause: %s.",
                  static_cast<unsigned long>(static_cast<ULONG>(code)),
                  static_cast<unsigned long>(subCode), gCause, ErrorText(code));
#pragma GCC diagnostic pop
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, gMessage, "Runtime Error", 0,
                  MB_OK | MB_ERROR | MB_MOVEABLE);
    return 0;
}
