// The seat's events as window-system input: the pointer, routed by the surface the compositor
// names; the keyboard through the compositor's keymap, its keys repeated by the program; title
// bar and border presses handed to the compositor's own move and resize.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/display/common/top_level.h"
#include "platform/display/common/xkbcommon_library.h"
#include "platform/display/wayland/host.h"
#include "platform/wm/input.h"
#include "platform/wm/wm.h"
#include "xdg-shell-client-protocol.h"

namespace pevrold::platform::wayland {

namespace {

Host* HostOf(void* data) {
    return static_cast<Host*>(data);
}

void OnPointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface,
                    wl_fixed_t x, wl_fixed_t y) {
    HostOf(data)->PointerEnter(serial, surface, x, y);
}
void OnPointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface* surface) {
    HostOf(data)->PointerLeave(surface);
}
void OnPointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    HostOf(data)->PointerMotion(x, y);
}
void OnPointerButton(void* data, wl_pointer*, std::uint32_t serial, std::uint32_t,
                     std::uint32_t button, std::uint32_t state) {
    HostOf(data)->PointerButton(serial, button, state);
}
void OnPointerAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t axis, wl_fixed_t value) {
    HostOf(data)->PointerAxis(axis, value);
}
void OnPointerFrame(void* data, wl_pointer*) {
    HostOf(data)->PointerFrame();
}
void OnPointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void OnPointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void OnPointerAxisDiscrete(void* data, wl_pointer*, std::uint32_t axis, std::int32_t discrete) {
    HostOf(data)->PointerAxisDiscrete(axis, discrete);
}
const wl_pointer_listener kPointerListener = {
    OnPointerEnter, OnPointerLeave,      OnPointerMotion,   OnPointerButton,      OnPointerAxis,
    OnPointerFrame, OnPointerAxisSource, OnPointerAxisStop, OnPointerAxisDiscrete};

void OnKeymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    HostOf(data)->Keymap(format, fd, size);
}
void OnKeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
    HostOf(data)->KeyboardEnter(surface);
}
void OnKeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
    HostOf(data)->KeyboardLeave();
}
void OnKey(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t time, std::uint32_t key,
           std::uint32_t state) {
    HostOf(data)->Key(serial, time, key, state);
}
void OnModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                 std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    HostOf(data)->Modifiers(depressed, latched, locked, group);
}
void OnRepeatInfo(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
    HostOf(data)->RepeatInfo(rate, delay);
}
const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnKeyboardEnter, OnKeyboardLeave,
                                                OnKey,    OnModifiers,     OnRepeatInfo};

// PM numbers the buttons left, right, middle.
int PmButton(std::uint32_t button) {
    switch (button) {
        case BTN_LEFT:
            return 1;
        case BTN_RIGHT:
            return 2;
        case BTN_MIDDLE:
            return 3;
        default:
            return 0;
    }
}

// The axis units of one notch of a wheel, where the compositor does not count notches.
constexpr double kAxisPerNotch = 10.0;

}  // namespace

void Host::SeatCapabilities(std::uint32_t capabilities) {
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (pointer && pointer_ == nullptr) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &kPointerListener, this);
    } else if (!pointer && pointer_ != nullptr) {
        wl_pointer_destroy(pointer_);
        pointer_ = nullptr;
        pointerIn_ = nullptr;
    }
    if (keyboard && keyboard_ == nullptr) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
    } else if (!keyboard && keyboard_ != nullptr) {
        wl_keyboard_destroy(keyboard_);
        keyboard_ = nullptr;
        KeyboardLeave();
    }
}

// A point of what the surface shows (the frame last committed, whatever the window system has
// drawn since) as the window system's pel.
POINTL Host::PelOf(const HostWindow& w, wl_fixed_t x, wl_fixed_t y) const {
    const double across =
        static_cast<double>(w.scale.bufferWidth) / std::max(w.scale.logicalWidth, 1);
    const double down =
        static_cast<double>(w.scale.bufferHeight) / std::max(w.scale.logicalHeight, 1);
    const POINTL pel = PelOfSurfacePoint(x, 0, across, 1);
    const POINTL row = PelOfSurfacePoint(0, y, down, w.shownHeight);
    return POINTL{pel.x, row.y};
}

USHORT Host::PointerModifiers() const {
    return xkb_.HasKeymap() ? xkb_.ModifierFlags() : 0;
}

void Host::PointerEnter(std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    enterSerial_ = serial;
    pointerIn_ = FindSurface(surface);
    if (pointerIn_ == nullptr) {
        return;
    }
    SyncPointer(true);
    pointerAt_ = PelOf(*pointerIn_, x, y);
    posted_ = PostPointerMoveIn(pointerIn_->hwnd, pointerAt_.x, pointerAt_.y, PointerModifiers()) ||
              posted_;
}

void Host::PointerLeave(wl_surface* surface) {
    if (pointerIn_ != nullptr && pointerIn_->surface == surface) {
        pointerIn_ = nullptr;
    }
}

void Host::PointerMotion(wl_fixed_t x, wl_fixed_t y) {
    if (pointerIn_ == nullptr) {
        return;
    }
    pointerAt_ = PelOf(*pointerIn_, x, y);
    posted_ = PostPointerMoveIn(pointerIn_->hwnd, pointerAt_.x, pointerAt_.y, PointerModifiers()) ||
              posted_;
}

void Host::PointerButton(std::uint32_t serial, std::uint32_t button, std::uint32_t state) {
    const bool press = state == WL_POINTER_BUTTON_STATE_PRESSED;
    const int pm = PmButton(button);
    if (press) {
        inputSerial_ = serial;
    }
    if (pm == 0 || pointerIn_ == nullptr) {
        return;
    }
    HostWindow& w = *pointerIn_;
    if (press && pm == 1 && w.toplevel != nullptr && FrameEdgePress(w, pointerAt_, serial)) {
        return;
    }
    posted_ =
        PostButtonIn(w.hwnd, pm, press, pointerAt_.x, pointerAt_.y, PointerModifiers()) || posted_;
}

// Button 1 went down on a title bar or a sizing border: the compositor moves or sizes the window,
// as it does its own. The frame sees a click (which activates it, and starts and ends its own
// drag at once); the compositor takes the pointer from the press on.
bool Host::FrameEdgePress(HostWindow& w, POINTL at, std::uint32_t serial) {
    if (seat_ == nullptr) {
        return false;
    }
    POINTL inside = at;
    const HWND hit = WinWindowFromPoint(w.hwnd, &inside, TRUE);
    std::uint32_t edge = XDG_TOPLEVEL_RESIZE_EDGE_NONE;
    if (hit == w.hwnd && (WinQueryWindowULong(w.hwnd, QWL_STYLE) & FS_SIZEBORDER) != 0) {
        SWP swp{};
        WinQueryWindowPos(w.hwnd, &swp);
        const LONG bx = std::max<LONG>(WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER), 2);
        const LONG by = std::max<LONG>(WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER), 2);
        const bool left = at.x < bx;
        const bool right = at.x >= swp.cx - bx;
        const bool bottom = at.y < by;
        const bool top = at.y >= swp.cy - by;
        edge = top      ? (left    ? XDG_TOPLEVEL_RESIZE_EDGE_TOP_LEFT
                           : right ? XDG_TOPLEVEL_RESIZE_EDGE_TOP_RIGHT
                                   : XDG_TOPLEVEL_RESIZE_EDGE_TOP)
               : bottom ? (left    ? XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM_LEFT
                           : right ? XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM_RIGHT
                                   : XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM)
               : left   ? XDG_TOPLEVEL_RESIZE_EDGE_LEFT
               : right  ? XDG_TOPLEVEL_RESIZE_EDGE_RIGHT
                        : XDG_TOPLEVEL_RESIZE_EDGE_NONE;
        if (edge == XDG_TOPLEVEL_RESIZE_EDGE_NONE) {
            return false;
        }
    } else if (!display::IsTitleBar(hit)) {
        return false;
    }
    const USHORT modifiers = PointerModifiers();
    posted_ = PostButtonIn(w.hwnd, 1, true, at.x, at.y, modifiers) || posted_;
    PostButtonIn(w.hwnd, 1, false, at.x, at.y, modifiers);
    if (edge == XDG_TOPLEVEL_RESIZE_EDGE_NONE) {
        xdg_toplevel_move(w.toplevel, seat_, serial);
    } else {
        xdg_toplevel_resize(w.toplevel, seat_, serial, edge);
    }
    return true;
}

void Host::PointerAxis(std::uint32_t axis, wl_fixed_t value) {
    if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL) {
        return;
    }
    axisAccumulated_ += wl_fixed_to_double(value);
    if (wl_pointer_get_version(pointer_) < WL_POINTER_FRAME_SINCE_VERSION) {
        PointerFrame();
    }
}

void Host::PointerAxisDiscrete(std::uint32_t axis, std::int32_t discrete) {
    if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL) {
        axisDiscrete_ += discrete;
        axisDiscreteSeen_ = true;
    }
}

// The end of one event of the pointer: the wheel's turn in it goes as notches, towards the user
// (positive values) being down.
void Host::PointerFrame() {
    LONG notches = 0;
    if (axisDiscreteSeen_) {
        notches = -axisDiscrete_;
        axisAccumulated_ = 0;
    } else if (std::abs(axisAccumulated_) >= kAxisPerNotch) {
        const double whole = std::trunc(axisAccumulated_ / kAxisPerNotch);
        notches = -static_cast<LONG>(whole);
        axisAccumulated_ -= whole * kAxisPerNotch;
    }
    axisDiscrete_ = 0;
    axisDiscreteSeen_ = false;
    if (notches != 0 && pointerIn_ != nullptr) {
        posted_ = PostWheelIn(pointerIn_->hwnd, pointerAt_.x, pointerAt_.y, notches) || posted_;
    }
}

// The compositor's keymap, kept as text and compiled at the first key: compiling takes
// milliseconds a start without keys need not pay.
void Host::Keymap(std::uint32_t format, int fd, std::uint32_t size) {
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            keymapText_.assign(static_cast<const char*>(text),
                               strnlen(static_cast<const char*>(text), size));
            munmap(text, size);
            keymapPending_ = true;
        }
    }
    close(fd);
    StopRepeat();
}

bool Host::LoadKeymap() {
    if (!keymapPending_) {
        return xkb_.HasKeymap();
    }
    keymapPending_ = false;
    const display::XkbcommonLibrary* xkb = display::LoadXkbcommon();
    if (xkb == nullptr || xkb_.Context() == nullptr) {
        return false;
    }
    xkb_keymap* keymap =
        xkb->xkb_keymap_new_from_string(xkb_.Context(), keymapText_.c_str(),
                                        XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_state* state = keymap != nullptr ? xkb->xkb_state_new(keymap) : nullptr;
    if (state == nullptr) {
        if (keymap != nullptr) {
            xkb->xkb_keymap_unref(keymap);
        }
        return xkb_.HasKeymap();
    }
    xkb_.SetKeymap(keymap, state);
    xkb_.UpdateModifiers(modifiers_[0], modifiers_[1], modifiers_[2], modifiers_[3]);
    return true;
}

void Host::Modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                     std::uint32_t group) {
    modifiers_[0] = depressed;
    modifiers_[1] = latched;
    modifiers_[2] = locked;
    modifiers_[3] = group;
    if (keymapPending_ && depressed != 0) {
        LoadKeymap();  // a modifier held for a click wants the keymap before any key
    } else if (xkb_.HasKeymap() && !keymapPending_) {
        xkb_.UpdateModifiers(depressed, latched, locked, group);
    }
}

void Host::RepeatInfo(std::int32_t rate, std::int32_t delay) {
    repeatRate_ = std::max(rate, 0);
    repeatDelay_ = std::max(delay, 0);
    if (repeatRate_ == 0) {
        StopRepeat();
    }
}

// The compositor gave one of the program's windows the keyboard; a window disabled by a modal one
// stays inactive, and a menu's surface never takes the keyboard from its frame.
void Host::KeyboardEnter(wl_surface* surface) {
    const HostWindow* w = FindSurface(surface);
    keyboardIn_ = w != nullptr ? w->hwnd : 0;
    if (w == nullptr || w->popup) {
        return;
    }
    if (WinQueryActiveWindow(HWND_DESKTOP) != w->hwnd && WinIsWindowEnabled(w->hwnd)) {
        WinSetActiveWindow(HWND_DESKTOP, w->hwnd);
    }
}

// The keyboard went elsewhere: keys held now are no longer the program's, and none repeats.
void Host::KeyboardLeave() {
    keyboardIn_ = 0;
    StopRepeat();
    xkb_.FocusLost();
}

void Host::Key(std::uint32_t serial, std::uint32_t time, std::uint32_t key, std::uint32_t state) {
    const bool press = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    if (press) {
        inputSerial_ = serial;
    }
    const std::uint32_t keycode = key + 8;  // evdev to X key codes
    if (!LoadKeymap()) {
        return;
    }
    if (!press && keycode == repeatKey_) {
        StopRepeat();
    }
    if (OfferedToBridge(keycode, press, time)) {
        if (press) {
            xkb_.Forget(keycode);
        }
        return;
    }
    PostKeys(keycode, press ? display::KeyAction::Press : display::KeyAction::Release);
    // The key pressed last repeats, if it may; a modifier pressed meanwhile does not stop the
    // key held (Shift and a held letter go on as capitals).
    if (press && xkb_.Repeats(keycode)) {
        repeatKey_ = repeatRate_ > 0 ? keycode : 0;
        repeatNext_ = Clock::now() + std::chrono::milliseconds(repeatDelay_);
    }
}

void Host::PostKeys(std::uint32_t keycode, display::KeyAction action) {
    for (const display::PmKey& key : xkb_.Key(keycode, action)) {
        posted_ = PostKey(key.flags, key.repeat, key.scan, key.ch, key.vk) || posted_;
    }
}

void Host::StopRepeat() {
    repeatKey_ = 0;
}

// A held key repeats at the compositor's rate once its delay has passed, one repeat a wait, and
// only after the wait has read what the compositor sent (the key's release may be among it). A
// program too busy to keep up loses the repeats it missed rather than catching up with them.
void Host::RepeatDue(Clock::time_point now) {
    if (repeatKey_ == 0 || now < repeatNext_ || repeatRate_ <= 0) {
        return;
    }
    const auto period = std::chrono::microseconds(1000000 / repeatRate_);
    repeatNext_ += period;
    if (repeatNext_ + period <= now) {
        repeatNext_ = now + period;
    }
    PostKeys(repeatKey_, display::KeyAction::Repeat);
}

// Offers a key to the accessibility bridge's key listeners; true when one consumed it.
bool Host::OfferedToBridge(std::uint32_t keycode, bool press, std::uint32_t time) {
    if (!screenReaders_.Listening()) {
        return false;
    }
    const display::XKeyName name = xkb_.NameOf(keycode);
    accessibility::atk::KeyEvent offered;
    offered.press = press;
    offered.modifiers = name.modifiers;
    offered.keysym = name.keysym;
    offered.keycode = keycode;
    offered.text = name.text;
    offered.timestamp = time;
    return screenReaders_.OfferKey(offered);
}

}  // namespace pevrold::platform::wayland
