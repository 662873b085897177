#include "platform/accessibility/atk/atk_bridge.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/accessibility/accessible_tree.h"
#include "platform/accessibility/atk/atk_objects.h"
#include "platform/gpi/codepage850.h"
#include "platform/wm/accessible.h"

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

struct Bridge {
    bool started = false;
    BridgeState state = BridgeState::Off;
    std::thread::id thread;
    GCancellable* lookup = nullptr;
    guint lookupTimer = 0;
    AccessHook previousHook = nullptr;
    Node focused;
    Node active;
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
    b.previousHook = SetAccessHook(OnAccessNotice);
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

bool IsWindowObject(AtkObject* object) {
    return object != nullptr && ATK_IS_WINDOW(object);
}

void NotifyState(Node node, AtkStateType state, bool on) {
    if (AtkObject* object = ObjectFor(node)) {
        atk_object_notify_state_change(object, state, on ? TRUE : FALSE);
    }
}

gint CharacterCount(const std::string& utf8) {
    return static_cast<gint>(g_utf8_strlen(utf8.c_str(), static_cast<gssize>(utf8.size())));
}

std::string CurrentText(Node node) {
    const std::optional<Description> d = Describe(node);
    return d && d->text ? d->text->text : "";
}

void Created(Node node) {
    // Listeners hear of a new child only under a parent they know of.
    const Node parent = Parent(node);
    AtkObject* parentObject = parent == Node{} ? RootObject() : ExistingObjectFor(parent);
    if (parentObject == nullptr) {
        return;
    }
    AtkObject* object = ObjectFor(node);
    if (object == nullptr) {
        return;
    }
    g_signal_emit_by_name(parentObject, "children-changed::add",
                          atk_object_get_index_in_parent(object), object);
    if (IsWindowObject(object)) {
        g_signal_emit_by_name(object, "create");
    }
}

void Destroyed(Node node) {
    Bridge& b = TheBridge();
    if (AtkObject* object = ExistingObjectFor(node)) {
        const Node parent = Parent(node);
        AtkObject* parentObject = parent == Node{} ? RootObject() : ExistingObjectFor(parent);
        if (parentObject != nullptr) {
            g_signal_emit_by_name(parentObject, "children-changed::remove",
                                  atk_object_get_index_in_parent(object), object);
        }
        if (IsWindowObject(object)) {
            g_signal_emit_by_name(object, "destroy");
        }
    }
    DropObjectsOf(node.hwnd);
    if (b.focused.hwnd == node.hwnd) {
        b.focused = Node{};
    }
    if (b.active.hwnd == node.hwnd) {
        b.active = Node{};
    }
}

void FocusChanged(Node node) {
    Bridge& b = TheBridge();
    if (node == b.focused) {
        return;
    }
    if (AtkObject* previous = ExistingObjectFor(b.focused)) {
        atk_object_notify_state_change(previous, ATK_STATE_FOCUSED, FALSE);
    }
    b.focused = node;
    if (node == Node{}) {
        return;
    }
    if (AtkObject* object = ObjectFor(node)) {
        atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        atk_focus_tracker_notify(object);  // atk-bridge's "focus:" event
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
}

void ActiveChanged(Node node) {
    Bridge& b = TheBridge();
    if (node == b.active) {
        return;
    }
    if (AtkObject* previous = ExistingObjectFor(b.active)) {
        atk_object_notify_state_change(previous, ATK_STATE_ACTIVE, FALSE);
        if (IsWindowObject(previous)) {
            g_signal_emit_by_name(previous, "deactivate");
        }
    }
    b.active = node;
    if (AtkObject* object = node == Node{} ? nullptr : ObjectFor(node)) {
        atk_object_notify_state_change(object, ATK_STATE_ACTIVE, TRUE);
        if (IsWindowObject(object)) {
            g_signal_emit_by_name(object, "activate");
        }
    }
}

// A text inserted into or removed from an entry field, at a position in characters.
void TextEdited(Node node, const char* signal, LONG position, const std::string& cp850) {
    AtkObject* object = ObjectFor(node);
    if (object == nullptr) {
        return;
    }
    const std::string text = gpi::Cp850ToUtf8(cp850);
    g_signal_emit_by_name(object, signal, static_cast<gint>(position), CharacterCount(text),
                          text.c_str());
    SetToldText(object, CurrentText(node));
}

// A window's text set as a whole: an entry field's text is replaced (removed and inserted), any
// other window's name changes. A live field's new text is announced unless the user is in it.
void TextChanged(Node node) {
    AtkObject* object = ObjectFor(node);
    const std::optional<Description> d = Describe(node);
    if (object == nullptr || !d) {
        return;
    }
    if (!d->text) {
        g_object_notify(G_OBJECT(object), "accessible-name");
        return;
    }
    // The field has told the edit itself as a removal and an insertion; what it did not tell (a
    // field that only says it was set) is told here as the same pair.
    const std::string before = ToldText(object);
    const std::string& after = d->text->text;
    if (before != after) {
        if (!before.empty()) {
            g_signal_emit_by_name(object, "text-remove", 0, CharacterCount(before), before.c_str());
        }
        if (!after.empty()) {
            g_signal_emit_by_name(object, "text-insert", 0, CharacterCount(after), after.c_str());
        }
        SetToldText(object, after);
    }
    if (d->live && TheBridge().focused != node && !after.empty()) {
        Announce(d->name.empty() ? after : d->name + " " + after);
    }
}

// A list's selection, or the item a menu highlights, which has the focus within the menu.
void SelectionChanged(Node node, LONG position) {
    const std::optional<Description> d = Describe(node);
    if (!d) {
        return;
    }
    if (d->role == Role::Menu || d->role == Role::MenuBar) {
        const Node item{node.hwnd, position};
        if (Describe(item)) {
            NotifyState(item, ATK_STATE_SELECTED, true);
            FocusChanged(item);
        }
        return;
    }
    if (AtkObject* object = ObjectFor(node)) {
        g_signal_emit_by_name(object, "visible-data-changed");
    }
}

void OnAccessNotice(const AccessNotice& notice) {
    Bridge& b = TheBridge();
    // GObject signals go out only from the thread that serves the bus.
    if (b.state != BridgeState::Running || std::this_thread::get_id() != b.thread) {
        return;
    }
    const Node node{notice.hwnd};
    switch (notice.event) {
        case AccessEvent::Created:
            Created(node);
            break;
        case AccessEvent::Destroyed:
            Destroyed(node);
            break;
        case AccessEvent::Shown:
        case AccessEvent::Hidden:
            NotifyState(node, ATK_STATE_VISIBLE, notice.event == AccessEvent::Shown);
            NotifyState(node, ATK_STATE_SHOWING, notice.event == AccessEvent::Shown);
            break;
        case AccessEvent::Enabled:
        case AccessEvent::Disabled:
            NotifyState(node, ATK_STATE_ENABLED, notice.event == AccessEvent::Enabled);
            NotifyState(node, ATK_STATE_SENSITIVE, notice.event == AccessEvent::Enabled);
            break;
        case AccessEvent::FocusChanged:
            FocusChanged(node);
            break;
        case AccessEvent::ActiveChanged:
            ActiveChanged(node);
            break;
        case AccessEvent::CheckChanged:
            NotifyState(node, ATK_STATE_CHECKED, notice.position != 0);
            break;
        case AccessEvent::TextInserted:
            TextEdited(node, "text-insert", notice.position, notice.text);
            break;
        case AccessEvent::TextRemoved:
            TextEdited(node, "text-remove", notice.position, notice.text);
            break;
        case AccessEvent::CaretMoved:
            if (AtkObject* object = ObjectFor(node)) {
                g_signal_emit_by_name(object, "text-caret-moved",
                                      static_cast<gint>(notice.position));
            }
            break;
        case AccessEvent::TextChanged:
            TextChanged(node);
            break;
        case AccessEvent::SelectionChanged:
            SelectionChanged(node, notice.position);
            break;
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
