/*
 * Registers the window classes of the standard controls, tying each class name to the procedure
 * that handles its messages. The work is done once per process however often it is asked for. Each
 * class asks for the same window data, where a control keeps the pointer to its state.
 */
#include <mutex>

#include "platform/controls/controls.h"
#include "platform/wm/state.h"

namespace pevrold::platform::controls {

void InstallStandardControls() {
    // Callers on several threads may arrive together: one registers, and the others wait until it
    // has finished.
    static std::once_flag once;
    std::call_once(once, [] {
        wm::RegisterStandardClass(WC_FRAME, FrameProc, CS_FRAME, kControlWindowData);
        wm::RegisterStandardClass(WC_BUTTON, ButtonProc, CS_PARENTCLIP | CS_SYNCPAINT,
                                  kControlWindowData);
        wm::RegisterStandardClass(WC_STATIC, StaticProc, CS_PARENTCLIP | CS_SYNCPAINT,
                                  kControlWindowData);
        wm::RegisterStandardClass(WC_ENTRYFIELD, EntryFieldProc, CS_PARENTCLIP | CS_SYNCPAINT,
                                  kControlWindowData);
        wm::RegisterStandardClass(WC_LISTBOX, ListBoxProc, CS_PARENTCLIP | CS_SYNCPAINT,
                                  kControlWindowData);
        wm::RegisterStandardClass(WC_SCROLLBAR, ScrollBarProc, CS_PARENTCLIP | CS_SYNCPAINT,
                                  kControlWindowData);
        wm::RegisterStandardClass(WC_MLE, MleProc, CS_PARENTCLIP | CS_SYNCPAINT,
                                  kControlWindowData);
        wm::RegisterStandardClass(WC_COMBOBOX, ComboBoxProc, CS_PARENTCLIP | CS_SYNCPAINT,
                                  kControlWindowData);
        wm::RegisterStandardClass(WC_MENU, MenuProc, CS_PARENTCLIP | CS_SYNCPAINT,
                                  kControlWindowData);
    });
}

}  // namespace pevrold::platform::controls
