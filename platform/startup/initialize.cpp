// The window system's start. The window manager knows nothing of the layers above it; here, at
// the top, the standard controls take the places of its class placeholders and the dialog
// manager's tab-item search becomes where the focus goes from a window that is disabled or
// hidden, once, before any thread gets its anchor block.
#include <mutex>

#include "platform/controls/control_procs.h"
#include "platform/dialogs/focus_successor.h"
#include "platform/wm/state.h"
#include "platform/wm/wm.h"

HAB WinInitialize(ULONG) {
    static std::once_flag once;
    std::call_once(once, [] {
        pevrold::platform::controls::InstallStandardControls();
        pevrold::platform::wm::SetFocusSuccessor(pevrold::platform::NextFocusAfter);
    });
    return pevrold::platform::wm::InitializeThread();
}
