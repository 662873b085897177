// Window descriptors: a GuiWindow record defined with a template identifier, a type ("Frame",
// "Dialog") and a procedure, loaded from its dialog template, run modally, dismissed and
// destroyed; child records bound to the windows inside a loaded one; and the window operations.
//
// Every operation on a record without a window reports "Window not created" through the runtime
// error box and returns without touching any window.
#pragma once

#include "gui/app/window_record.h"
#include "platform/pm.h"

void Define(GuiWindow* record, LONG id, const char* type, PFNWP proc, HMODULE module);
// Binds child to the window with id inside the parent's client ("Menu Bar": the frame's menu;
// "Sub Menu", "Menu Item": the parent's own window). Returns child, or 0 when the parent has
// no window.
GuiControl* BindChild(GuiWindow* parent, GuiControl* child, LONG id, const char* type);
// 1 when the window was loaded; 0 when a quit is waiting (no report) or loading failed.
LONG Load(GuiWindow* record, GuiWindow* owner);
// While Load makes a template's windows on this thread: the template's module, for controls of
// it that look for their images before their owner can answer (a "Frame"'s client's controls are
// made while the frame is not yet the framework's). 0 otherwise.
HMODULE ModuleBeingLoaded();
// Shows, activates and runs the window modally; the result given to Dismiss.
SHORT Run(GuiWindow* record);
// Load, Run and Destroy; -1 when the load failed.
SHORT RunModal(GuiWindow* record, GuiWindow* owner);
BOOL Dismiss(GuiWindow* record, SHORT result);
// Destroys the window (detaching top-level windows of other threads it owns); the record can
// be loaded again.
LONG Destroy(GuiWindow* record);

BOOL Restore(GuiWindow* record);
BOOL Minimize(GuiWindow* record);
BOOL Maximize(GuiWindow* record);
BOOL TakeFocus(GuiWindow* record);
BOOL Activate(GuiWindow* record);
BOOL CaptureMouse(GuiWindow* record);
BOOL QueryClientRect(GuiWindow* record, LONG& x, LONG& y, LONG& cx, LONG& cy);

// A colour presentation parameter of the window (or its index form), else the default: a
// system colour (SYSCLR_*) or an index of the window's space.
LONG QueryColor(HWND hwnd, ULONG id, ULONG indexId, LONG defaultColor);
// Fills the window with its background colour (the dialog background by default).
BOOL PaintBackground(HWND hwnd, HPS hps);
