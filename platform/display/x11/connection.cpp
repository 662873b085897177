/*
 * Opens a connection to an X server, turns down a screen whose pels are laid out differently from
 * what is drawn, and then asks for the shared memory extension and the atoms in one batch. The
 * object owns the XCB connection: a move passes it on and leaves null behind, and the destructor
 * disconnects what is left. The setters and SendToRoot queue their requests without flushing or
 * waiting for an answer, while Property waits for its reply.
 */
#include "platform/display/x11/connection.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/display/common/x_display_name.h"

namespace pevrold::platform::x11 {
namespace {

// A name's position is its index in atoms_, so this order must match constants such as kUtf8String
// and kXsettingsScreen. The null entry works only at kXsettingsScreen, where Open puts another
// name in; elsewhere it would reach strlen.
constexpr const char* kAtomNames[kAtomCount] = {
    "AT_SPI_BUS",
    "CLIPBOARD",
    "CLIPBOARD_MANAGER",
    "INCR",
    "MANAGER",
    "_MOTIF_WM_HINTS",
    "MULTIPLE",
    "_NET_ACTIVE_WINDOW",
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_ICON",
    "_NET_WM_MOVERESIZE",
    "_NET_WM_NAME",
    "_NET_WM_PID",
    "_NET_WM_PING",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_MODAL",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WORKAREA",
    "_PEVROLD_SELECTION",
    "SAVE_TARGETS",
    "TARGETS",
    "TEXT",
    "text/plain",
    "text/plain;charset=utf-8",
    "TIMESTAMP",
    "UTF8_STRING",
    "WM_CHANGE_STATE",
    "WM_CLIENT_MACHINE",
    "WM_DELETE_WINDOW",
    "WM_PROTOCOLS",
    "WM_STATE",
    nullptr,  // _XSETTINGS_S<screen>, named for the screen
    "_XSETTINGS_SETTINGS",
};

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// XCB allocates replies with malloc and leaves them to the caller to free. A null reply gives an
// empty pointer, which the callers test.
template <typename T>
Reply<T> Own(T* reply) {
    return Reply<T>(reply, &std::free);
}

// What XCB says when a connection fails, in words.
std::string ConnectionError(int code) {
    switch (code) {
        case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
            return "an extension it needs is missing";
        case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
            return "out of memory";
        case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
            return "a request was too long";
        case XCB_CONN_CLOSED_PARSE_ERR:
            return "the display name cannot be read";
        case XCB_CONN_CLOSED_INVALID_SCREEN:
            return "the display has no such screen";
        default:
            return "the server closed the connection";
    }
}

// A visual whose pels are 32-bit words of 0x00RRGGBB: the layout the window system draws in, so
// that pels go to the server as they are.
bool DrawsAsItIs(const xcb_setup_t* setup, const xcb_screen_t* screen) {
    // Least significant byte first, the word 0x00112233 goes out as the bytes 33 22 11 00.
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
        (screen->root_depth != 24 && screen->root_depth != 32)) {
        return false;
    }
    // Depth 24 tells how many bits carry colour, not how many a pel takes up; a server may store
    // it in 24 or 32, so the format list decides.
    bool thirtyTwoBits = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == screen->root_depth) {
            thirtyTwoBits = f.data->bits_per_pixel == 32;
        }
    }
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual) {
                return thirtyTwoBits && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                       v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                       v.data->blue_mask == 0xFF;
            }
        }
    }
    return false;
}

}  // namespace

std::optional<Connection> Connection::Open(const char* name, std::string* error) {
    const char* display = name != nullptr ? name : std::getenv("DISPLAY");
    const std::string shown = display != nullptr ? display : "";
    auto fail = [&](const std::string& why) {
        if (error != nullptr) {
            *error = "the X display \"" + shown + "\" (DISPLAY) cannot be opened: " + why;
        }
        return std::nullopt;
    };
    Connection c;
    c.c_ = xcb_connect(display, &c.screenNumber_);
    // xcb_connect gives an object even when it fails, so the error has to be asked for, and c's
    // destructor frees that object on the early return.
    if (const int code = xcb_connection_has_error(c.c_); code != 0) {
        return fail(code == XCB_CONN_ERROR || code == XCB_CONN_CLOSED_PARSE_ERR
                        ? display::WhyXDisplayFails(shown)
                        : ConnectionError(code));
    }
    c.name_ = shown;
    const xcb_setup_t* setup = xcb_get_setup(c.c_);
    auto screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < c.screenNumber_ && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return fail("the display has no such screen");
    }
    c.screen_ = screens.data;
    if (!DrawsAsItIs(setup, c.screen_)) {
        return fail("its screen is not in 24-bit TrueColor, which the program draws in");
    }

    // One batch: the shared memory extension's presence and every atom. Its version is asked
    // when it is first used (pixels.h); the keyboard's extension with the keyboard.
    xcb_prefetch_maximum_request_length(c.c_);
    constexpr char kShm[] = "MIT-SHM";
    const xcb_query_extension_cookie_t shm = xcb_query_extension(c.c_, sizeof kShm - 1, kShm);
    xcb_intern_atom_cookie_t cookies[kAtomCount];
    const std::string xsettings = "_XSETTINGS_S" + std::to_string(c.screenNumber_);
    // The atom requests are all queued before the first reply is read, so together they cost about
    // one round trip instead of one each.
    for (int i = 0; i < kAtomCount; ++i) {
        const char* atomName = i == kXsettingsScreen ? xsettings.c_str() : kAtomNames[i];
        cookies[i] =
            xcb_intern_atom(c.c_, 0, static_cast<std::uint16_t>(std::strlen(atomName)), atomName);
    }
    if (auto reply = Own(xcb_query_extension_reply(c.c_, shm, nullptr)); reply && reply->present) {
        c.extensions_.shm = true;
        c.extensions_.shmEvent = reply->first_event;
    }
    for (int i = 0; i < kAtomCount; ++i) {
        if (auto reply = Own(xcb_intern_atom_reply(c.c_, cookies[i], nullptr))) {
            c.atoms_[i] = reply->atom;
        }
    }
    // A connection lost during the batch shows above only as null replies, so it is caught here.
    if (c.Broken()) {
        return fail(ConnectionError(xcb_connection_has_error(c.c_)));
    }
    return c;
}

// The copied screen_ stays valid, as it points into setup data that belongs to the connection
// being passed on.
Connection::Connection(Connection&& other) noexcept
    : c_(other.c_),
      name_(std::move(other.name_)),
      screenNumber_(other.screenNumber_),
      screen_(other.screen_),
      extensions_(other.extensions_) {
    std::memcpy(atoms_, other.atoms_, sizeof atoms_);
    // Otherwise both objects would disconnect the same connection.
    other.c_ = nullptr;
}

Connection::~Connection() {
    if (c_ != nullptr) {
        xcb_disconnect(c_);
    }
}

std::size_t Connection::MaximumRequestBytes() const {
    // The length is in units of four bytes: 65535 units make 262140 bytes.
    return static_cast<std::size_t>(xcb_get_maximum_request_length(c_)) * 4;
}

std::optional<std::vector<std::uint8_t>> Connection::Property(xcb_window_t window,
                                                              xcb_atom_t property, xcb_atom_t type,
                                                              std::uint8_t format,
                                                              std::uint32_t longest) const {
    // The length asked for is in four-byte units, rounded up: longest 10 gives 3 units, so up to
    // 12 bytes can come back. A longer property is cut there.
    auto reply = Own(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, property, type, 0, (longest + 3) / 4), nullptr));
    // A missing property answers with type None, and one of another type answers with its real
    // type but no data, so a reply alone does not mean success. An empty property that matches
    // gives an empty vector, not nullopt.
    if (reply == nullptr || reply->type == XCB_ATOM_NONE ||
        (type != XCB_GET_PROPERTY_TYPE_ANY && reply->type != type) ||
        (format != 0 && reply->format != format)) {
        return std::nullopt;
    }
    const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint8_t>(data, data + xcb_get_property_value_length(reply.get()));
}

void Connection::SetProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                             std::uint8_t format, const void* data, std::uint32_t count) const {
    // count is in elements of format bits, not bytes: 3 atoms at format 32 make 12 bytes.
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, property, type, format, count, data);
}

void Connection::SetAtoms(xcb_window_t window, xcb_atom_t property,
                          const std::vector<xcb_atom_t>& atoms) const {
    SetProperty(window, property, XCB_ATOM_ATOM, 32, atoms.data(),
                static_cast<std::uint32_t>(atoms.size()));
}

void Connection::SetText(xcb_window_t window, xcb_atom_t property, const std::string& utf8) const {
    SetProperty(window, property, atom(kUtf8String), 8, utf8.data(),
                static_cast<std::uint32_t>(utf8.size()));
}

void Connection::SendToRoot(xcb_window_t window, xcb_atom_t type,
                            const std::uint32_t (&data)[5]) const {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    // data is a reference to the array, so sizeof gives all 20 bytes rather than a pointer's size.
    std::memcpy(event.data.data32, data, sizeof data);
    // The event goes to the root though its window field names the one concerned; the substructure
    // masks bring it to the window manager, which listens there.
    xcb_send_event(c_, 0, Root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

}  // namespace pevrold::platform::x11
