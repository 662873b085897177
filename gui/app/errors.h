// Runtime errors, message boxes and message tracing.
//
// The runtime error box (gui/app/runtime_error.h) is what the framework itself reports with, so it
// sits below the application object; message boxes (gui/app/message_box.h) read the application's
// message file and title, so they sit above it. This header brings both, with the tracer.
#pragma once

#include "gui/app/message_box.h"
#include "gui/app/runtime_error.h"
#include "platform/pm.h"

// Writes "<name>: <message name>" (or the number in hexadecimal) to the standard error stream,
// without a line end; WM_HITTEST, WM_CONTROLPOINTER, WM_MOUSEMOVE and the pointer property write
// nothing. Returns the characters written.
int TraceMessage(const char* name, ULONG msg, MPARAM mp1);
