#include "platform/accessibility/atk/atk_bridge.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/accessibility/accessible_tree.h"
#include "platform/accessibility/atk/atk_events.h"
#include "platform/accessibility/atk/atk_objects.h"
#include "platform/wm/accessible.h"
#include "platform/wm/wm.h"

// After the window system's headers, which define TRUE and FALSE themselves: GLib makes them
// macros.
#include <atk-bridge.h>
#include <atk/atk.h>
#include <gio/gio.h>

namespace pevrold::platform::accessibility::atk {
namespace {

// How long the accessibility bus's address may take to come from the session bus: a launcher
// that is registered but does not answer would otherwise hold the bridge's own lookup for the
// bus's default of 25 s. A running launcher answers in milliseconds; one started for the call
// takes a few dozen.
constexpr int kLookupLimitMs = 2000;
// The window was shown and took the focus before the bridge registered, and atk-bridge learns
// which events a screen reader listens to only after its registration is answered: once that
// has surely come, the active window and the focus are told again, so that a screen reader
// running before the program started says where the user is.
constexpr guint kRetellAfterMs = 1000;

struct Bridge {
    bool started = false;
    BridgeState state = BridgeState::Off;
    std::thread::id thread;
    GCancellable* lookup = nullptr;
    guint lookupTimer = 0;
    AccessHook previousHook = nullptr;
};

Bridge& TheBridge() {
    static Bridge bridge;
    return bridge;
}

// GLib's default main context as the display's poll sees it.
struct MainContextPoll {
    bool acquired = false;
    gint maxPriority = 0;
    std::vector<GPollFD> fds;
    std::size_t first = 0;  // where its descriptors start in the display's set
};

MainContextPoll& ThePoll() {
    static MainContextPoll poll;
    return poll;
}

// The session bus's address, without starting one: DBUS_SESSION_BUS_ADDRESS, else the user's
// bus socket where systemd keeps it. "" when there is none (GLib and libdbus would then try to
// launch a bus of their own, which a program must not do for this).
std::string SessionBusAddress() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        return address;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        return "";
    }
    const std::string socket = std::string(runtime) + "/bus";
    struct stat info {};
    if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
        return "";
    }
    gchar* escaped = g_dbus_address_escape_value(socket.c_str());
    std::string result = std::string("unix:path=") + escaped;
    g_free(escaped);
    return result;
}

void OnAccessNotice(const AccessNotice& notice);

void EndLookup() {
    Bridge& b = TheBridge();
    if (b.lookupTimer != 0) {
        g_source_remove(b.lookupTimer);
        b.lookupTimer = 0;
    }
    if (b.lookup != nullptr) {
        g_cancellable_cancel(b.lookup);
        g_object_unref(b.lookup);
        b.lookup = nullptr;
    }
}

gboolean Retell(gpointer) {
    if (TheBridge().state == BridgeState::Running) {
        RetellFocusAndActivation();
    }
    return G_SOURCE_REMOVE;
}

// Registers the program on the accessibility bus at address. atk-bridge reads the address from
// AT_SPI_BUS_ADDRESS before anything else, so it never asks the session bus itself.
void Connect(const std::string& address) {
    Bridge& b = TheBridge();
    EndLookup();
    g_setenv("AT_SPI_BUS_ADDRESS", address.c_str(), TRUE);
    InstallAtkTypes();
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        b.state = BridgeState::Off;
        return;
    }
    b.state = BridgeState::Running;
    // Where the focus and activation are now: their next changes take them from there.
    FollowFrom(Node{WinQueryFocus(HWND_DESKTOP)}, Node{WinQueryActiveWindow(HWND_DESKTOP)});
    b.previousHook = SetAccessHook(OnAccessNotice);
    g_timeout_add(kRetellAfterMs, Retell, nullptr);
}

void GiveUp() {
    EndLookup();
    TheBridge().state = BridgeState::Off;
}

void OnAddress(GObject* source, GAsyncResult* result, gpointer) {
    auto* connection = G_DBUS_CONNECTION(source);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(connection, result, &error);
    g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
    g_object_unref(connection);
    if (reply == nullptr) {
        const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_error_free(error);
        if (!cancelled) {
            GiveUp();
        }
        return;
    }
    const gchar* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    const std::string found = address != nullptr ? address : "";
    g_variant_unref(reply);
    if (found.empty()) {
        GiveUp();
    } else {
        Connect(found);
    }
}

void OnSessionBus(GObject*, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, &error);
    if (connection == nullptr) {
        const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_error_free(error);
        if (!cancelled) {
            GiveUp();
        }
        return;
    }
    g_dbus_connection_call(connection, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                           "GetAddress", nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
                           kLookupLimitMs, TheBridge().lookup, OnAddress, nullptr);
}

gboolean OnLookupTimeout(gpointer) {
    TheBridge().lookupTimer = 0;
    GiveUp();
    return G_SOURCE_REMOVE;
}

void OnAccessNotice(const AccessNotice& notice) {
    // GObject signals go out only from the thread that serves the bus.
    if (TheBridge().state == BridgeState::Running &&
        std::this_thread::get_id() == TheBridge().thread) {
        SendAccessNotice(notice);
    }
}

}  // namespace

void StartBridge(const std::string& addressFromDisplay) {
    Bridge& b = TheBridge();
    if (b.started) {
        return;
    }
    b.started = true;
    const char* off = std::getenv(kNoBridge);
    if (off != nullptr && std::atoi(off) == 1) {
        return;
    }
    b.thread = std::this_thread::get_id();
    const char* chosen = std::getenv("AT_SPI_BUS_ADDRESS");
    if (chosen != nullptr && *chosen != '\0') {
        Connect(chosen);
        return;
    }
    if (!addressFromDisplay.empty()) {
        Connect(addressFromDisplay);
        return;
    }
    const std::string session = SessionBusAddress();
    if (session.empty()) {
        return;
    }
    b.state = BridgeState::LookingUp;
    b.lookup = g_cancellable_new();
    b.lookupTimer = g_timeout_add(kLookupLimitMs, OnLookupTimeout, nullptr);
    g_dbus_connection_new_for_address(
        session.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, b.lookup, OnSessionBus, nullptr);
}

BridgeState TheBridgeState() {
    return TheBridge().state;
}

void StopBridge() {
    Bridge& b = TheBridge();
    EndLookup();
    if (b.state == BridgeState::Running) {
        SetAccessHook(b.previousHook);
        atk_bridge_adaptor_cleanup();
        DropAllObjects();
    }
    b.state = BridgeState::Off;
}

void PrepareMainContext(std::vector<pollfd>& fds, int* timeoutMs) {
    MainContextPoll& p = ThePoll();
    GMainContext* context = g_main_context_default();
    if (!p.acquired) {
        p.acquired = g_main_context_acquire(context) != FALSE;
    }
    g_main_context_prepare(context, &p.maxPriority);
    gint timeout = -1;
    p.fds.resize(std::max<std::size_t>(p.fds.size(), 8));
    gint count;
    while ((count = g_main_context_query(context, p.maxPriority, &timeout, p.fds.data(),
                                         static_cast<gint>(p.fds.size()))) >
           static_cast<gint>(p.fds.size())) {
        p.fds.resize(static_cast<std::size_t>(count));
    }
    p.fds.resize(static_cast<std::size_t>(count));
    p.first = fds.size();
    for (const GPollFD& fd : p.fds) {
        fds.push_back(pollfd{fd.fd, static_cast<short>(fd.events), 0});
    }
    if (timeout >= 0 && (*timeoutMs < 0 || timeout < *timeoutMs)) {
        *timeoutMs = timeout;
    }
}

bool DispatchMainContext(const std::vector<pollfd>& fds) {
    MainContextPoll& p = ThePoll();
    GMainContext* context = g_main_context_default();
    for (std::size_t i = 0; i < p.fds.size(); ++i) {
        p.fds[i].revents =
            p.first + i < fds.size() ? static_cast<gushort>(fds[p.first + i].revents) : 0;
    }
    if (!g_main_context_check(context, p.maxPriority, p.fds.data(),
                              static_cast<gint>(p.fds.size()))) {
        return false;
    }
    g_main_context_dispatch(context);
    return true;
}

bool OfferKey(const KeyEvent& key) {
    if (TheBridge().state != BridgeState::Running) {
        return false;
    }
    std::string text = key.text;
    AtkKeyEventStruct event{};
    event.type = key.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    event.state = key.modifiers;
    event.keyval = key.keysym;
    event.length = static_cast<gint>(text.size());
    event.string = text.data();
    event.keycode = static_cast<guint16>(key.keycode);
    event.timestamp = key.timestamp;
    return CallKeyListeners(&event);
}

}  // namespace pevrold::platform::accessibility::atk
