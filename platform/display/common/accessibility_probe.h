// Whether a screen reader wants the program, asked of the desktop without blocking and without
// any bus library: the screen-reader bridge (ATK, atk-bridge, GLib and libdbus behind them) is
// loaded only when one does, so a start without a screen reader maps none of it.
//
// The desktop tells it on the session bus: the accessibility bus launcher owns org.a11y.Bus and
// keeps the properties IsEnabled and ScreenReaderEnabled of org.a11y.Status on /org/a11y/bus. The
// probe reads them once, follows their changes, and once either is true asks the launcher for
// the accessibility bus's address, which the bridge then registers on. Nothing is ever started to
// answer: no bus (there is no autolaunch), and no launcher (every call to it is sent with
// NO_AUTO_START). It serves one descriptor in the display's poll(), on the display's thread.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/common/dbus_message.h"

namespace pevrold::platform::display {

enum class AccessibilityChoice {
    Off,            // never load the bridge
    On,             // load it after the first frame, without asking
    AskTheDesktop,  // run the probe, and load it when a screen reader asks
};

// The environment's value of a variable, or null; std::getenv in the program.
using EnvironmentLookup = std::function<const char*(const char*)>;

// What the environment says: NO_AT_BRIDGE=1 (which every ATK program honours, and which the
// bridge would obey anyway) turns it off; PEVROLD_ACCESSIBILITY=0 or 1 is the program's own
// switch; an accessibility bus given in AT_SPI_BUS_ADDRESS means one is wanted; otherwise the
// desktop is asked.
AccessibilityChoice ChooseAccessibility();
AccessibilityChoice ChooseAccessibility(const EnvironmentLookup& env);

// The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the user's bus socket in
// XDG_RUNTIME_DIR ("unix:path=.../bus") when it is there; "" when there is neither. Never starts a
// bus to find one.
std::string SessionBusAddress();
std::string SessionBusAddress(const EnvironmentLookup& env);

// A local socket a D-Bus address names: a path, or a name in Linux's abstract namespace.
struct UnixSocketName {
    std::string name;
    bool abstract = false;
    bool operator==(const UnixSocketName&) const = default;
};
// The sockets an address offers, in its order (alternatives are separated by ';', each is
// "transport:key=value,...", values %-escaped). Transports other than unix:path= and
// unix:abstract= (tcp, launchd, autolaunch, ...) and malformed entries are left out.
std::vector<UnixSocketName> UnixSocketsOf(std::string_view address);

class AccessibilityProbe {
  public:
    // A call to the bus or the launcher not answered by then counts as failed.
    static constexpr std::chrono::milliseconds kCallTimeout{2000};

    // The probe of the session bus (SessionBusAddress() at Start).
    AccessibilityProbe();
    // The probe of the bus at address; callTimeout also limits connecting and authenticating.
    explicit AccessibilityProbe(std::string address,
                                std::chrono::milliseconds callTimeout = kCallTimeout);
    ~AccessibilityProbe();
    AccessibilityProbe(const AccessibilityProbe&) = delete;
    AccessibilityProbe& operator=(const AccessibilityProbe&) = delete;

    // Connects without blocking. False, and Finished(), when there is no bus address or none of
    // its sockets can be connected to.
    bool Start();
    // What to poll: POLLIN, and POLLOUT while connecting or while output waits; fd -1 when
    // finished (or not started).
    pollfd PollFd() const;
    // Milliseconds to the next deadline (connecting, authenticating, an unanswered call), -1 when
    // there is none.
    int TimeoutMs() const;
    // After poll(), with the descriptor's revents (0 when the wait timed out).
    void Dispatch(short revents);

    // A screen reader asks for the program: IsEnabled or ScreenReaderEnabled, as last known.
    bool Wanted() const { return isEnabled_ || screenReaderEnabled_; }
    // Whether the status has been read from the launcher that now owns org.a11y.Bus.
    bool StatusKnown() const { return statusKnown_; }
    // The accessibility bus, from org.a11y.Bus.GetAddress, asked once Wanted(); "" until known,
    // and again when the launcher goes or another takes its place.
    const std::string& AccessibilityBusAddress() const { return busAddress_; }
    // The connection is gone (it failed, or the bus closed it): nothing more to poll.
    bool Finished() const { return stage_ == Stage::Finished; }

  private:
    using Clock = std::chrono::steady_clock;
    enum class Stage { Idle, Connecting, Authenticating, Running, Finished };
    enum class Call { Hello, AddMatch, GetStatus, GetAddress };
    struct PendingCall {
        std::uint32_t serial;
        Call call;
        Clock::time_point deadline;
    };

    bool ConnectNext();
    void ConnectionMade();
    void Close();
    void ReadInput();
    void Received(const char* bytes, std::size_t size);
    void Flush();
    void ReadAuthentication();
    void ReadMessages();
    void Handle(const Message& message);
    void Signal(const Message& signal);
    void Send(Call call, const std::string& destination, const std::string& path,
              const std::string& interface, const std::string& member,
              const std::vector<std::string>& args, std::uint8_t flags);
    bool Pending(Call call) const;
    void Answered(Call call, const Message* reply);
    void ExpireCalls();
    void AskStatus();
    void AskAddressIfWanted();
    void OwnerChanged(const std::string& owner);
    void StatusChanged(const Message& signal);

    std::string address_;
    bool addressGiven_ = false;
    std::chrono::milliseconds callTimeout_;
    std::vector<UnixSocketName> sockets_;
    std::size_t nextSocket_ = 0;
    int fd_ = -1;
    Stage stage_ = Stage::Idle;
    Clock::time_point stageDeadline_{};
    std::string input_;
    std::string output_;
    std::size_t discard_ = 0;  // bytes still to drop of a message too large to keep
    std::uint32_t serial_ = 0;
    std::vector<PendingCall> pending_;
    std::string owner_;           // the unique name owning org.a11y.Bus; "" when none is known
    std::string addressAskedOf_;  // the owner GetAddress was last sent to
    bool statusAgain_ = false;    // ask the status again once the call in flight is answered
    bool statusKnown_ = false;
    bool isEnabled_ = false;
    bool screenReaderEnabled_ = false;
    std::string busAddress_;
};

}  // namespace pevrold::platform::display
