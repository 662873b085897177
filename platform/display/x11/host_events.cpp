// The server's events as window-system input: keys, the pointer, the window manager's moves,
// sizes, iconification and closes, the keyboard's focus and its keymap.
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>
#include <cstring>

#include "platform/display/common/top_level.h"
#include "platform/display/common/xkbcommon_library.h"
#include "platform/display/x11/host.h"
#include "platform/display/x11/keyboard_library.h"
#include "platform/wm/input.h"
#include "platform/wm/wm.h"

namespace pevrold::platform::x11 {

namespace {

// PM numbers the buttons left, right, middle; X left, middle, right.
int PmButton(std::uint8_t button) {
    switch (button) {
        case 1:
            return 1;
        case 2:
            return 3;
        case 3:
            return 2;
        default:
            return 0;
    }
}

USHORT PointerModifiers(std::uint16_t state) {
    USHORT flags = 0;
    flags |= (state & XCB_MOD_MASK_SHIFT) ? KC_SHIFT : 0;
    flags |= (state & XCB_MOD_MASK_CONTROL) ? KC_CTRL : 0;
    flags |= (state & XCB_MOD_MASK_1) ? KC_ALT : 0;
    return flags;
}

// The rectangles of a window's pels to copy, in rows from the top of its picture: all of them,

// _NET_WM_MOVERESIZE's move.
constexpr std::uint32_t kMoveResizeMove = 8;

}  // namespace

bool Host::Handle(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == 0) {
        // An error of a request nobody waits for: a window or a clipboard requestor that went
        // away meanwhile. Nothing the program did can be undone for it.
        return false;
    }
    if (selection_.Handle(event)) {
        return false;
    }
    switch (const auto change = desktop_.Handle(event); change) {
        case x11::DesktopSettings::Change::Scale:
            ApplyScale();
            return false;
        case x11::DesktopSettings::Change::WorkArea:
            ApplyWorkArea();
            return false;
        case x11::DesktopSettings::Change::WindowManager:
            keyboardHost_ = 0;
            return false;
        case x11::DesktopSettings::Change::None:
            break;
    }
    if (const std::uint8_t xkb = xkbEvent_; xkb != 0 && type == xkb) {
        XkbEvent(event);
        return false;
    }
    if (x_.extensions().shm && type == x_.extensions().shmEvent) {
        const auto* done = reinterpret_cast<const xcb_shm_completion_event_t*>(event);
        for (auto& w : windows_) {
            w->pixels->Completed(done->shmseg);
        }
        return false;
    }
    switch (type) {
        case XCB_KEY_PRESS:
            return Key(*reinterpret_cast<const xcb_key_press_event_t*>(event), true);
        case XCB_KEY_RELEASE:
            return Key(*reinterpret_cast<const xcb_key_press_event_t*>(event), false);
        case XCB_BUTTON_PRESS:
            return Button(*reinterpret_cast<const xcb_button_press_event_t*>(event), true);
        case XCB_BUTTON_RELEASE:
            return Button(*reinterpret_cast<const xcb_button_press_event_t*>(event), false);
        case XCB_MOTION_NOTIFY:
            return Motion(*reinterpret_cast<const xcb_motion_notify_event_t*>(event));
        case XCB_ENTER_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_enter_notify_event_t*>(event);
            const HostWindow* w = FindHost(e->event);
            if (w == nullptr) {
                return false;
            }
            const POINTL point = DesktopPoint(*w, e->root_x, e->root_y);
            return PostPointerMove(point.x, point.y, PointerModifiers(e->state));
        }
        case XCB_EXPOSE:
            Exposed(*reinterpret_cast<const xcb_expose_event_t*>(event));
            return false;
        case XCB_CONFIGURE_NOTIFY:
            Configured(*reinterpret_cast<const xcb_configure_notify_event_t*>(event));
            return false;
        case XCB_REPARENT_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            if (HostWindow* w = FindHost(e->window)) {
                w->reparented = e->parent != x_.Root();
            }
            return false;
        }
        case XCB_MAP_NOTIFY:
            keyboardHost_ = 0;  // a window shown may have taken the keyboard
            return false;
        case XCB_PROPERTY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (e->atom == x_.atom(x11::kWmState)) {
                if (HostWindow* w = FindHost(e->window)) {
                    StateChanged(*w);
                }
            }
            return false;
        }
        case XCB_FOCUS_IN:
            Focused(*reinterpret_cast<const xcb_focus_in_event_t*>(event));
            return false;
        case XCB_FOCUS_OUT:
            Unfocused(*reinterpret_cast<const xcb_focus_out_event_t*>(event));
            return false;
        case XCB_CLIENT_MESSAGE:
            return ClientMessage(*reinterpret_cast<const xcb_client_message_event_t*>(event));
        case XCB_MAPPING_NOTIFY:
        default:
            return false;
    }
}

void Host::Note(xcb_timestamp_t time) {
    if (time != XCB_CURRENT_TIME) {
        lastTime_ = time;
    }
}

// XKB taken into use on the connection, once, by whichever thread first needs it (a key, or a
// bell); false when the server or the libraries lack it.
bool Host::UseXkb() {
    std::call_once(xkbUsed_, [this] {
        const x11::KeyboardLibrary* xkb = x11::LoadKeyboardLibrary();
        std::uint16_t major = 0;
        std::uint16_t minor = 0;
        std::uint8_t event = 0;
        std::uint8_t error = 0;
        if (xkb != nullptr && display::LoadXkbcommon() != nullptr &&
            xkb->xkb_x11_setup_xkb_extension(
                x_.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &event, &error) != 0) {
            xkbEvent_ = event;
        }
    });
    return xkbEvent_ != 0;
}

// The keyboard, set up at the first key: held keys repeat as presses alone, without a release
// before each; the keymap's changes and the modifiers come as events; then the keymap and its
// state are read from the server.
bool Host::LoadKeymap() {
    if (keyboard_.HasKeymap() || keymapTried_) {
        return keyboard_.HasKeymap();
    }
    keymapTried_ = true;
    if (!UseXkb() || keyboard_.Context() == nullptr) {
        return false;
    }
    xcb_connection_t* c = x_.get();
    const x11::KeyboardLibrary& xkb = *x11::LoadKeyboardLibrary();
    if (!keyboardWatched_) {
        keyboardWatched_ = true;
        xkb.xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
        const std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                     XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                     XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
        const std::uint16_t maps =
            XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
            XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
            XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
        xkb.xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, maps, maps,
                                  nullptr);
    }
    keyboardDevice_ = xkb.xkb_x11_get_core_keyboard_device_id(c);
    if (keyboardDevice_ < 0) {
        return false;
    }
    xkb_keymap* keymap = xkb.xkb_x11_keymap_new_from_device(keyboard_.Context(), c, keyboardDevice_,
                                                            XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_state* state =
        keymap != nullptr ? xkb.xkb_x11_state_new_from_device(keymap, c, keyboardDevice_) : nullptr;
    if (state == nullptr) {
        if (keymap != nullptr) {
            display::LoadXkbcommon()->xkb_keymap_unref(keymap);
        }
        return false;
    }
    keyboard_.SetKeymap(keymap, state);
    return true;
}

// The keyboard's changes: a new keymap (another layout, another keyboard) and the modifiers and
// group the server keeps.
void Host::XkbEvent(const xcb_generic_event_t* event) {
    const auto* any = reinterpret_cast<const xcb_xkb_map_notify_event_t*>(event);
    if (any->deviceID != keyboardDevice_) {
        return;
    }
    switch (any->xkbType) {
        case XCB_XKB_NEW_KEYBOARD_NOTIFY:
        case XCB_XKB_MAP_NOTIFY:
            keymapTried_ = false;
            keyboard_.SetKeymap(nullptr, nullptr);
            LoadKeymap();
            return;
        case XCB_XKB_STATE_NOTIFY: {
            const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
            keyboard_.UpdateModifiers(state->baseMods, state->latchedMods, state->lockedMods,
                                      static_cast<std::uint32_t>(state->lockedGroup));
            return;
        }
        default:
            return;
    }
}

bool Host::Key(const xcb_key_press_event_t& event, bool press) {
    Note(event.time);
    if (!LoadKeymap()) {
        return false;
    }
    // The modifiers and group in effect at this key, as the server reports them with it. The
    // keyboard's own state may be ahead of the key: the state is read from the server with the
    // keymap, at the first key, when the keys typed after it may already have changed it.
    keyboard_.UpdateModifiers(event.state & 0xFF, 0, 0, (event.state >> 13) & 0x3);
    if (OfferedToBridge(event, press)) {
        if (press) {
            keyboard_.Forget(event.detail);
        }
        return false;
    }
    bool posted = false;
    for (const display::PmKey& key : keyboard_.Key(
             event.detail, press ? display::KeyAction::Press : display::KeyAction::Release)) {
        posted = PostKey(key.flags, key.repeat, key.scan, key.ch, key.vk) || posted;
    }
    return posted;
}

// Offers a key to the accessibility bridge's key listeners; true when one consumed it.
bool Host::OfferedToBridge(const xcb_key_press_event_t& event, bool press) {
    if (!screenReaders_.Listening()) {
        return false;
    }
    const display::XKeyName name = keyboard_.NameOf(event.detail);
    accessibility::atk::KeyEvent offered;
    offered.press = press;
    offered.modifiers = name.modifiers;
    offered.keysym = name.keysym;
    offered.keycode = event.detail;
    offered.text = name.text;
    offered.timestamp = event.time;
    return screenReaders_.OfferKey(offered);
}

bool Host::Button(const xcb_button_press_event_t& event, bool press) {
    Note(event.time);
    const int button = PmButton(event.detail);
    HostWindow* w = FindHost(event.event);
    if (w != nullptr && (event.detail == 4 || event.detail == 5)) {
        // A notch of the wheel is a press and a release of button 4 (away from the user) or 5.
        const POINTL point = DesktopPoint(*w, event.root_x, event.root_y);
        return press && PostWheel(point.x, point.y, event.detail == 4 ? 1 : -1);
    }
    if (button == 0) {
        return false;
    }
    if (w == nullptr) {
        // Outside the program's windows, while a popup holds the pointer (a menu's): it closes as
        // the window system's menus do for a click elsewhere.
        if (!grabbing_ || windows_.empty()) {
            return false;
        }
        w = windows_.back().get();
    }
    if (press && !w->popup) {
        // Where no window manager gives the keyboard to the window clicked, the display does, at
        // its next catching up with the active window: another program may have taken it since.
        keyboardHost_ = 0;
    }
    const POINTL point = DesktopPoint(*w, event.root_x, event.root_y);
    const USHORT modifiers = PointerModifiers(event.state);
    if (press && button == 1 && !w->popup && desktop_.Supports(x_.atom(x11::kNetWmMoveResize))) {
        POINTL at = point;
        if (display::IsTitleBar(WinWindowFromPoint(HWND_DESKTOP, &at, TRUE))) {
            return MoveByWindowManager(*w, event, point, modifiers);
        }
    }
    return PostButton(button, press, point.x, point.y, modifiers);
}

// Button 1 went down on a title bar: the window manager moves the window, as it moves its own
// windows. The title bar sees a click (which activates its frame, and starts and ends its own
// drag at once), the pointer is let go, and the window manager is asked to move the window from
// the point the button went down, until it comes up.
bool Host::MoveByWindowManager(HostWindow& w, const xcb_button_press_event_t& event, POINTL point,
                               USHORT modifiers) {
    const bool posted = PostButton(1, true, point.x, point.y, modifiers);
    PostButton(1, false, point.x, point.y, modifiers);
    xcb_ungrab_pointer(x_.get(), event.time);
    const std::uint32_t data[5] = {static_cast<std::uint32_t>(event.root_x),
                                   static_cast<std::uint32_t>(event.root_y), kMoveResizeMove, 1,
                                   x11::kSourceApplication};
    x_.SendToRoot(w.window, x_.atom(x11::kNetWmMoveResize), data);
    xcb_flush(x_.get());
    return posted;
}

bool Host::Motion(const xcb_motion_notify_event_t& event) {
    Note(event.time);
    const HostWindow* w = FindHost(event.event);
    if (w == nullptr) {
        return false;
    }
    const POINTL point = DesktopPoint(*w, event.root_x, event.root_y);
    return PostPointerMove(point.x, point.y, PointerModifiers(event.state));
}

bool Host::AnswerPing(const xcb_client_message_event_t& event) {
    if (event.type != x_.atom(x11::kWmProtocols) || event.format != 32 ||
        event.data.data32[0] != x_.atom(x11::kNetWmPing) || event.window == x_.Root()) {
        return false;
    }
    xcb_client_message_event_t reply = event;
    reply.window = x_.Root();
    xcb_send_event(x_.get(), 0, x_.Root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&reply));
    return true;
}

bool Host::ClientMessage(const xcb_client_message_event_t& event) {
    if (AnswerPing(event)) {
        return false;
    }
    HostWindow* w = FindHost(event.window);
    if (w == nullptr || event.type != x_.atom(x11::kWmProtocols) || event.format != 32 ||
        event.data.data32[0] != x_.atom(x11::kWmDeleteWindow)) {
        return false;
    }
    // Closed by the desktop. A window held by a modal one is not closed from outside either.
    if (!WinIsWindowEnabled(w->hwnd)) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return false;
    }
    return WinPostMsg(w->hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE),
                      MPFROM2SHORT(CMDSRC_OTHER, FALSE)) != FALSE;
}

// Moved or sized by the desktop (the window manager, a tiling layout, a drag of its own). A
// frame that can change its layout (one with a sizing border) takes a new size; any other keeps
// its own, and its picture is centred in the X window with the desktop's colour around.
void Host::Configured(const xcb_configure_notify_event_t& event) {
    HostWindow* w = FindHost(event.window);
    if (w == nullptr) {
        return;
    }
    SWP swp{};
    WinQueryWindowPos(w->hwnd, &swp);
    if (event.width != w->hostSize.cx || event.height != w->hostSize.cy) {
        w->hostSize = SIZEL{event.width, event.height};
        w->fullPresent = true;
        if ((WinQueryWindowULong(w->hwnd, QWL_STYLE) & FS_SIZEBORDER) != 0 &&
            (swp.fl & SWP_MINIMIZE) == 0) {
            w->size = SIZEL{event.width, event.height};
            WinSetWindowPos(w->hwnd, 0, swp.x, swp.y + swp.cy - event.height, event.width,
                            event.height, SWP_MOVE | SWP_SIZE);
            WinQueryWindowPos(w->hwnd, &swp);
        }
    }
    // Only the server's own notices of a window that is the root's child, and the window
    // manager's made-up ones, give a place on the root window; a window the manager put in a
    // frame of its own learns its place from the latter.
    const bool onRoot = (event.response_type & 0x80) != 0 || !w->reparented;
    if (onRoot && (event.x != w->placed.x || event.y != w->placed.y)) {
        w->placed = POINTL{event.x, event.y};
        const LONG x = event.x;
        const LONG y = x_.Screen()->height_in_pixels - event.y - swp.cy;
        if (x != swp.x || y != swp.y) {
            WinSetWindowPos(w->hwnd, 0, x, y, 0, 0, SWP_MOVE);
        }
    }
}

// The window manager iconified the window, or showed it again (ICCCM's WM_STATE): the window
// system follows. Unmapping alone says nothing: a window manager unmaps a window it puts into a
// frame of its own.
void Host::StateChanged(HostWindow& w) {
    const auto state = x_.Property(w.window, x_.atom(x11::kWmState), x_.atom(x11::kWmState), 32, 8);
    if (!state || state->size() < 4) {
        return;
    }
    const bool iconic = *reinterpret_cast<const std::uint32_t*>(state->data()) == x11::kIconicState;
    if (iconic == w.hostMinimized) {
        return;
    }
    w.hostMinimized = iconic;
    w.fullPresent = true;
    SWP swp{};
    if (!WinQueryWindowPos(w.hwnd, &swp) || ((swp.fl & SWP_MINIMIZE) != 0) == iconic) {
        return;
    }
    w.wantMinimized = iconic;
    WinSetWindowPos(w.hwnd, 0, 0, 0, 0, 0, iconic ? SWP_MINIMIZE : SWP_RESTORE);
}

void Host::Exposed(const xcb_expose_event_t& event) {
    if (HostWindow* w = FindHost(event.window)) {
        w->fullPresent = true;
    }
}

// The desktop gave one of the program's windows the keyboard; a window disabled by a modal one
// stays inactive, and a popup (a menu's window) never takes the keyboard from its frame.
void Host::Focused(const xcb_focus_in_event_t& event) {
    // The end of the program's own grab (a popup's) gives the keyboard back to where it was
    // before: the window the menu's command has activated meanwhile keeps it.
    if (event.detail == XCB_NOTIFY_DETAIL_POINTER || event.mode == XCB_NOTIFY_MODE_UNGRAB) {
        return;
    }
    HostWindow* w = FindHost(event.event);
    if (w == nullptr || w->popup) {
        return;
    }
    if (WinQueryActiveWindow(HWND_DESKTOP) != w->hwnd && WinIsWindowEnabled(w->hwnd)) {
        WinSetActiveWindow(HWND_DESKTOP, w->hwnd);
    }
}

// The keyboard went elsewhere: keys held now are no longer the program's. A grab of the
// program's own (an open popup's) leaves the keyboard with it.
void Host::Unfocused(const xcb_focus_out_event_t& event) {
    if (event.detail == XCB_NOTIFY_DETAIL_POINTER || event.detail == XCB_NOTIFY_DETAIL_INFERIOR ||
        grabbing_ || event.mode == XCB_NOTIFY_MODE_UNGRAB) {
        return;
    }
    if (FindHost(event.event) != nullptr) {
        keyboard_.FocusLost();
    }
}

}  // namespace pevrold::platform::x11
