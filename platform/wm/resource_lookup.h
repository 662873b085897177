// The stand-in's own lookup of the templates a module registered (WinLoadDlg, WinLoadMenu).
#pragma once

#include "platform/base/types.h"

namespace pevrold::platform {

struct DialogItem;
struct MenuTemplate;

// Null when the module has no such resource. The results stay valid while the program runs
// unless the same resource is registered again.
const DialogItem* FindDialogTemplate(HMODULE hmod, ULONG id);
const MenuTemplate* FindMenuResource(HMODULE hmod, ULONG id);

}  // namespace pevrold::platform
