/*
 * Keeps a local copy of what the desktop publishes in X properties, so that the getters answer
 * without asking the server. The constructor selects events and fills the copy; afterwards
 * Handle() takes each event, rereads the part it concerns and tells the caller what kind of change
 * it was. FindSettingsManager() sets the window that ReadScale() reads from, so it has to run
 * first whenever the manager may have changed. The other readers stand alone, and each clears its
 * old values before it stores new ones, so a property that has gone leaves nothing stale behind.
 */
#include "platform/display/x11/desktop_settings.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/display/common/display_scale.h"

namespace pevrold::platform::x11 {
namespace {

using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

// Waits for the reply and owns it. A failed request, such as one on a destroyed window, gives
// null, which callers have to test; the error itself is dropped.
PropertyReply Read(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    return PropertyReply(xcb_get_property_reply(c, cookie, nullptr), &std::free);
}

// 256 KiB: far more than a desktop's settings.
constexpr std::uint32_t kLongestSettings = 1 << 16;

// A property that is not set comes back with type and format 0 and so gives nothing, like one of
// the wrong type or too short for a window id.
std::optional<xcb_window_t> WindowIn(const PropertyReply& reply) {
    if (reply == nullptr || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) < 4) {
        return std::nullopt;
    }
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

void SelectStructureAndProperties(xcb_connection_t* c, xcb_window_t window) {
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    // This replaces the whole event mask this client has on the window, so any other event wanted
    // from the root window has to be added to the mask here.
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
}

}  // namespace

DesktopSettings::DesktopSettings(const Connection& x) : x_(x) {
    // Events are selected before the first read, so that a change made while the reads are under
    // way is still reported.
    SelectStructureAndProperties(x_.get(), x_.Root());
    FindSettingsManager();
    ReadScale();
    ReadWindowManager();
    ReadWorkArea();
}

bool DesktopSettings::Supports(xcb_atom_t hint) const {
    return WindowManagerRuns() &&
           std::find(supported_.begin(), supported_.end(), hint) != supported_.end();
}

// The XSETTINGS manager owns the screen's selection; its window holds the settings and is
// watched for their change and for its end.
void DesktopSettings::FindSettingsManager() {
    xcb_connection_t* c = x_.get();
    auto owner = std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)>(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, x_.atom(kXsettingsScreen)),
                                      nullptr),
        &std::free);
    // A failed reply counts as no manager, and ReadScale() then uses the resource database alone.
    settingsManager_ = owner != nullptr ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
    if (settingsManager_ != XCB_WINDOW_NONE) {
        SelectStructureAndProperties(c, settingsManager_);
    }
}

void DesktopSettings::ReadScale() {
    xcb_connection_t* c = x_.get();
    // The length is counted in units of 4 bytes, so 1 << 16 units make the 256 KiB. Both requests
    // go out before either reply is awaited, which saves a round trip.
    const auto resources = xcb_get_property(c, 0, x_.Root(), XCB_ATOM_RESOURCE_MANAGER,
                                            XCB_ATOM_STRING, 0, kLongestSettings);
    std::optional<xcb_get_property_cookie_t> settings;
    if (settingsManager_ != XCB_WINDOW_NONE) {
        settings = xcb_get_property(c, 0, settingsManager_, x_.atom(kXsettingsSettings),
                                    x_.atom(kXsettingsSettings), 0, kLongestSettings);
    }
    scale_ = DesktopScale{};
    if (auto reply = Read(c, resources); reply != nullptr && reply->format == 8) {
        scale_.xftDpi = display::XftDpiOf(
            std::string_view(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))));
    }
    if (!settings) {
        return;
    }
    if (auto reply = Read(c, *settings); reply != nullptr && reply->format == 8) {
        const auto* data = static_cast<const unsigned char*>(xcb_get_property_value(reply.get()));
        const auto values = display::XSettingsIntegers(
            std::vector<unsigned char>(data, data + xcb_get_property_value_length(reply.get())));
        if (auto dpi = values.find("Xft/DPI"); dpi != values.end() && dpi->second > 0) {
            // The setting is in 1024ths of a dot per inch: 98304 stands for 96. Zero and negative
            // values leave the field empty.
            scale_.xsettingsXftDpi = dpi->second / 1024.0;
        }
        if (auto scale = values.find("Gdk/WindowScalingFactor");
            scale != values.end() && scale->second > 0) {
            scale_.xsettingsWindowScale = scale->second;
        }
    }
}

// An EWMH window manager names a window of its own on the root window, and names it again on
// that window: a name left behind by a manager that died names a window that is gone, or one
// that does not name itself.
void DesktopSettings::ReadWindowManager() {
    xcb_connection_t* c = x_.get();
    const xcb_atom_t check = x_.atom(kNetSupportingWmCheck);
    const auto named = xcb_get_property(c, 0, x_.Root(), check, XCB_ATOM_WINDOW, 0, 1);
    const auto supported = xcb_get_property(c, 0, x_.Root(), x_.atom(kNetSupported), XCB_ATOM_ATOM,
                                            0, kLongestSettings);
    windowManager_ = XCB_WINDOW_NONE;
    supported_.clear();
    const std::optional<xcb_window_t> window = WindowIn(Read(c, named));
    // Taken before the early returns below, because a reply nobody collects would stay queued in
    // XCB.
    auto list = Read(c, supported);
    if (!window) {
        return;
    }
    // This request has to wait for the first reply, which names the window to ask. If that window
    // is gone, the null reply becomes an empty optional, which differs from the name and ends the
    // read with no manager set.
    if (WindowIn(Read(c, xcb_get_property(c, 0, *window, check, XCB_ATOM_WINDOW, 0, 1))) !=
        window) {
        return;
    }
    windowManager_ = *window;
    if (list != nullptr && list->type == XCB_ATOM_ATOM && list->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(list.get()));
        // The length is in bytes and an atom takes four: 240 bytes give 60 atoms.
        supported_.assign(atoms, atoms + xcb_get_property_value_length(list.get()) / 4);
    }
}

void DesktopSettings::ReadWorkArea() {
    workArea_.reset();
    // 16 bytes are the first four values, x, y, width and height of the first desktop; those of
    // further desktops are not fetched.
    const auto area = x_.Property(x_.Root(), x_.atom(kNetWorkarea), XCB_ATOM_CARDINAL, 32, 16);
    if (area && area->size() >= 16) {
        const auto* v = reinterpret_cast<const std::uint32_t*>(area->data());
        if (v[2] > 0 && v[3] > 0) {
            // Position and size become two corners, with y still growing downwards: 0, 32, 1920,
            // 1048 gives 0, 32, 1920, 1080.
            workArea_ = RECTL{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]),
                              static_cast<LONG>(v[0] + v[2]), static_cast<LONG>(v[1] + v[3])};
        }
    }
}

DesktopSettings::Change DesktopSettings::Handle(const xcb_generic_event_t* event) {
    // The top bit marks an event sent by another client, as the MANAGER message is; without the
    // mask such an event would match no case.
    switch (event->response_type & 0x7F) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (e->window == x_.Root() && e->atom == XCB_ATOM_RESOURCE_MANAGER) {
                const DesktopScale before = scale_;
                ReadScale();
                return scale_ == before ? Change::None : Change::Scale;
            }
            if (e->window == settingsManager_ && e->atom == x_.atom(kXsettingsSettings)) {
                const DesktopScale before = scale_;
                ReadScale();
                // The manager rewrites one property for all its settings, so a change that leaves
                // the scale as it was is reported as None.
                return scale_ == before ? Change::None : Change::Scale;
            }
            if (e->window == x_.Root() &&
                (e->atom == x_.atom(kNetSupportingWmCheck) || e->atom == x_.atom(kNetSupported))) {
                ReadWindowManager();
                // Reported without comparing old and new, so a caller may be told of a change when
                // the values are the same.
                return Change::WindowManager;
            }
            if (e->window == x_.Root() && e->atom == x_.atom(kNetWorkarea)) {
                ReadWorkArea();
                return Change::WorkArea;
            }
            return Change::None;
        }
        case XCB_CLIENT_MESSAGE: {
            // A new XSETTINGS manager announces itself on the root window.
            const auto* e = reinterpret_cast<const xcb_client_message_event_t*>(event);
            // The second item of a MANAGER message is the selection that was taken; managers of
            // other selections are ignored.
            if (e->window != x_.Root() || e->type != x_.atom(kManager) || e->format != 32 ||
                e->data.data32[1] != x_.atom(kXsettingsScreen)) {
                return Change::None;
            }
            [[fallthrough]];
        }
        case XCB_DESTROY_NOTIFY: {
            // The type is tested again because an accepted MANAGER message arrives here too, and
            // its fields are not those of a destroy event.
            if ((event->response_type & 0x7F) == XCB_DESTROY_NOTIFY &&
                reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window !=
                    settingsManager_) {
                return Change::None;
            }
            const DesktopScale before = scale_;
            // The owner is looked up afresh for both events. After a manager's end there may be
            // none, and the reread then drops its two values from the scale.
            FindSettingsManager();
            ReadScale();
            return scale_ == before ? Change::None : Change::Scale;
        }
        default:
            return Change::None;
    }
}

}  // namespace pevrold::platform::x11
