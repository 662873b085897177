// Every message box shown, as the boxes report it: for tests and for a display that names its
// host windows.
#pragma once

#include <functional>
#include <string>

#include "platform/base/types.h"

namespace pevrold::platform {

struct MessageBoxRecord {
    HWND hwnd;  // the box's frame while it is shown
    HWND owner;
    std::string caption;
    std::string text;
    ULONG idWindow;
    ULONG style;
    ULONG result;  // MBID_*; MBID_ERROR until answered
};

// Called when a box is shown (result MBID_ERROR) and again when it is answered.
using MessageBoxObserver = std::function<void(const MessageBoxRecord&)>;
MessageBoxObserver SetMessageBoxObserver(MessageBoxObserver observer);

}  // namespace pevrold::platform
