// Which windows have framework data: the frames and dialogs Load made, each with a GuiFrameData
// in its first user word.
#pragma once

#include "platform/pm.h"

struct GuiFrameData;

// The windows Load gave framework data. Only their first user word (QWL_USER) is the
// framework's; every other window's belongs to its program, whatever it holds.
// False, with nothing attached, when memory is short.
bool AttachFrameData(HWND hwnd, GuiFrameData* data);
// Forgets the window's framework data and answers it (null when it had none).
GuiFrameData* DetachFrameData(HWND hwnd);
// The window's framework data, or null for a window Load did not make (or whose first user word
// the program has since taken).
GuiFrameData* FrameDataOf(HWND hwnd);
