#include "platform/display/common/accessibility_probe.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/accessibility/atk/atk_bridge.h"

namespace pevrold::platform::display {
namespace {

constexpr char kProgramSwitch[] = "PEVROLD_ACCESSIBILITY";
constexpr char kAccessibilityBus[] = "AT_SPI_BUS_ADDRESS";

constexpr char kBusName[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";
constexpr char kLauncherName[] = "org.a11y.Bus";
constexpr char kLauncherPath[] = "/org/a11y/bus";
constexpr char kStatusInterface[] = "org.a11y.Status";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";

// The launcher's status changes, and only those: the bus filters them for the probe.
constexpr char kStatusRule[] =
    "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
    "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
    "arg0='org.a11y.Status'";
// The launcher coming and going.
constexpr char kOwnerRule[] =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.a11y.Bus'";

// What the probe is sent is a few hundred bytes; anything larger (anyone on the bus may send a
// message to the probe's name) is dropped as it comes, never kept.
constexpr std::size_t kMaxKeptMessage = 64 * 1024;
constexpr std::size_t kMaxAuthLine = 1024;
// A flood does not hold the display's thread: the rest waits for the next poll().
constexpr std::size_t kMaxReadPerDispatch = 64 * 1024;

const char* Getenv(const char* name) {
    return std::getenv(name);
}

bool Set(const char* value) {
    return value != nullptr && *value != '\0';
}

// D-Bus addresses escape every byte but these as %xx.
bool IsOptionallyEscaped(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::strchr("-_/.\\*", c) != nullptr;
}

std::string EscapeAddressValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string escaped;
    for (const char c : value) {
        if (IsOptionallyEscaped(c)) {
            escaped.push_back(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            escaped += {'%', kHex[byte >> 4], kHex[byte & 0xF]};
        }
    }
    return escaped;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<std::string> UnescapeAddressValue(std::string_view value) {
    std::string plain;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            plain.push_back(value[i]);
            continue;
        }
        const int high = i + 2 < value.size() ? HexDigit(value[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(value[i + 2]) : -1;
        if (low < 0) {
            return std::nullopt;
        }
        plain.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return plain;
}

// One "unix:key=value,..." entry, or nothing when it names no socket this side connects to.
std::optional<UnixSocketName> UnixSocketOf(std::string_view entry) {
    const std::size_t colon = entry.find(':');
    if (colon == std::string_view::npos || entry.substr(0, colon) != "unix") {
        return std::nullopt;
    }
    std::optional<UnixSocketName> socket;
    int places = 0;  // path, abstract, and the kinds that only a server listens at
    std::string_view rest = entry.substr(colon + 1);
    while (!rest.empty()) {
        const std::size_t comma = std::min(rest.find(','), rest.size());
        const std::string_view pair = rest.substr(0, comma);
        rest = rest.substr(std::min(comma + 1, rest.size()));
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos || equals == 0) {
            return std::nullopt;
        }
        const std::string_view key = pair.substr(0, equals);
        const std::optional<std::string> value = UnescapeAddressValue(pair.substr(equals + 1));
        if (!value) {
            return std::nullopt;
        }
        if (key == "path" || key == "abstract") {
            socket = UnixSocketName{*value, key == "abstract"};
        }
        if (key == "path" || key == "abstract" || key == "dir" || key == "tmpdir" ||
            key == "runtime") {
            ++places;
        }
    }
    const std::size_t room = sizeof(sockaddr_un::sun_path) - 1;
    if (places != 1 || !socket || socket->name.empty() || socket->name.size() > room ||
        socket->name.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return socket;
}

std::string HexOf(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        hex += {kHex[byte >> 4], kHex[byte & 0xF]};
    }
    return hex;
}

// The properties of org.a11y.Status in an a{sv}; the others are passed over.
void ReadStatus(BodyReader properties, bool* isEnabled, bool* screenReaderEnabled) {
    while (properties.Next() == '{') {
        BodyReader entry;
        BodyReader value;
        std::string name;
        bool truth = false;
        if (!properties.EnterDictEntry(&entry) || !entry.ReadString(&name) ||
            !entry.EnterVariant(&value)) {
            return;
        }
        if (value.Next() != 'b' || !value.ReadBoolean(&truth)) {
            continue;
        }
        if (name == "IsEnabled") {
            *isEnabled = truth;
        } else if (name == "ScreenReaderEnabled") {
            *screenReaderEnabled = truth;
        }
    }
}

}  // namespace

AccessibilityChoice ChooseAccessibility() {
    return ChooseAccessibility(Getenv);
}

AccessibilityChoice ChooseAccessibility(const EnvironmentLookup& env) {
    // Read as a number, as ATK programs read it; the bridge refuses to start under it anyway.
    const char* noBridge = env(accessibility::atk::kNoBridge);
    if (noBridge != nullptr && std::strtol(noBridge, nullptr, 10) == 1) {
        return AccessibilityChoice::Off;
    }
    const char* chosen = env(kProgramSwitch);
    if (chosen != nullptr && std::strcmp(chosen, "0") == 0) {
        return AccessibilityChoice::Off;
    }
    if (chosen != nullptr && std::strcmp(chosen, "1") == 0) {
        return AccessibilityChoice::On;
    }
    return Set(env(kAccessibilityBus)) ? AccessibilityChoice::On
                                       : AccessibilityChoice::AskTheDesktop;
}

std::string SessionBusAddress() {
    return SessionBusAddress(Getenv);
}

// GLib and libdbus would launch a bus of their own when there is none (dbus-launch, which also
// wants an X display); a program that only wants to know whether a screen reader runs must not.
std::string SessionBusAddress(const EnvironmentLookup& env) {
    const char* given = env("DBUS_SESSION_BUS_ADDRESS");
    if (Set(given)) {
        return given;
    }
    const char* runtime = env("XDG_RUNTIME_DIR");
    if (!Set(runtime)) {
        return "";
    }
    const std::string socket = std::string(runtime) + "/bus";
    struct stat info {};
    if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
        return "";
    }
    return "unix:path=" + EscapeAddressValue(socket);
}

std::vector<UnixSocketName> UnixSocketsOf(std::string_view address) {
    std::vector<UnixSocketName> sockets;
    while (!address.empty()) {
        const std::size_t semicolon = std::min(address.find(';'), address.size());
        if (const std::optional<UnixSocketName> socket =
                UnixSocketOf(address.substr(0, semicolon))) {
            sockets.push_back(*socket);
        }
        address = address.substr(std::min(semicolon + 1, address.size()));
    }
    return sockets;
}

AccessibilityProbe::AccessibilityProbe() : callTimeout_(kCallTimeout) {}

AccessibilityProbe::AccessibilityProbe(std::string address, std::chrono::milliseconds callTimeout)
    : address_(std::move(address)), addressGiven_(true), callTimeout_(callTimeout) {}

AccessibilityProbe::~AccessibilityProbe() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool AccessibilityProbe::Start() {
    if (stage_ != Stage::Idle) {
        return stage_ != Stage::Finished;
    }
    if (!addressGiven_) {
        address_ = SessionBusAddress();
    }
    sockets_ = UnixSocketsOf(address_);
    return ConnectNext();
}

// The address's sockets in turn, until one connects or is connecting.
bool AccessibilityProbe::ConnectNext() {
    while (nextSocket_ < sockets_.size()) {
        const UnixSocketName& socketName = sockets_[nextSocket_++];
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            continue;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t at = socketName.abstract ? 1 : 0;  // the abstract namespace's NUL
        std::memcpy(address.sun_path + at, socketName.name.data(), socketName.name.size());
        // A path's length counts its NUL; an abstract name is exactly its bytes.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at +
                                                   socketName.name.size() + (1 - at));
        const int result = connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
        if (result == 0) {
            fd_ = fd;
            ConnectionMade();
            return true;
        }
        // Interrupted, a non-blocking connect goes on by itself, as one in progress does.
        if (errno == EINPROGRESS || errno == EINTR) {
            fd_ = fd;
            stage_ = Stage::Connecting;
            stageDeadline_ = Clock::now() + callTimeout_;
            return true;
        }
        close(fd);
    }
    Close();
    return false;
}

// The client's side of the authentication: the NUL byte the protocol opens with, then EXTERNAL
// with the user's id, which the bus checks against the socket's peer credentials.
void AccessibilityProbe::ConnectionMade() {
    stage_ = Stage::Authenticating;
    stageDeadline_ = Clock::now() + callTimeout_;
    output_.assign(1, '\0');
    output_ += "AUTH EXTERNAL " + HexOf(std::to_string(geteuid())) + "\r\n";
    Flush();
}

void AccessibilityProbe::Close() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    stage_ = Stage::Finished;
    input_.clear();
    input_.shrink_to_fit();
    output_.clear();
    pending_.clear();
    discard_ = 0;
    statusAgain_ = false;
}

pollfd AccessibilityProbe::PollFd() const {
    if (fd_ < 0) {
        return pollfd{-1, 0, 0};
    }
    const bool writing = stage_ == Stage::Connecting || !output_.empty();
    return pollfd{fd_, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
}

int AccessibilityProbe::TimeoutMs() const {
    if (fd_ < 0) {
        return -1;
    }
    std::optional<Clock::time_point> next;
    if (stage_ == Stage::Connecting || stage_ == Stage::Authenticating) {
        next = stageDeadline_;
    }
    for (const PendingCall& call : pending_) {
        next = next ? std::min(*next, call.deadline) : call.deadline;
    }
    if (!next) {
        return -1;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

void AccessibilityProbe::Dispatch(short revents) {
    if (fd_ < 0) {
        return;
    }
    if (stage_ == Stage::Connecting) {
        if ((revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            int error = 0;
            socklen_t size = sizeof error;
            if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
                ConnectionMade();
                return;
            }
        } else if (Clock::now() < stageDeadline_) {
            return;
        }
        close(fd_);
        fd_ = -1;
        ConnectNext();
        return;
    }
    if ((revents & POLLNVAL) != 0) {
        Close();  // not a descriptor any more: polling it again would return at once, forever
        return;
    }
    if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        ReadInput();
    }
    if (fd_ >= 0 && (revents & POLLOUT) != 0) {
        Flush();
    }
    if (fd_ >= 0) {
        ExpireCalls();
    }
}

void AccessibilityProbe::ReadInput() {
    char buffer[4096];
    std::size_t total = 0;
    while (fd_ >= 0 && total < kMaxReadPerDispatch) {
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            total += static_cast<std::size_t>(n);
            Received(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            Close();  // the bus closed the connection, or it broke
        }
    }
}

void AccessibilityProbe::Received(const char* bytes, std::size_t size) {
    const std::size_t dropped = std::min(discard_, size);
    discard_ -= dropped;
    input_.append(bytes + dropped, size - dropped);
    if (stage_ == Stage::Authenticating) {
        ReadAuthentication();
    }
    if (stage_ == Stage::Running) {
        ReadMessages();
    }
}

void AccessibilityProbe::Flush() {
    while (fd_ >= 0 && !output_.empty()) {
        // MSG_NOSIGNAL: a bus that has gone is an error here, not a SIGPIPE for the program.
        const ssize_t n = send(fd_, output_.data(), output_.size(), MSG_NOSIGNAL);
        if (n > 0) {
            output_.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            Close();
        }
    }
}

// The bus answers "OK <its guid>" to the user it recognises; anything else (REJECTED, ERROR) means
// there is nothing more this side can offer. After BEGIN, messages may follow at once: the bus
// reads them in order, so the match rules are in place before the status is asked for, and no
// change falls between the two.
void AccessibilityProbe::ReadAuthentication() {
    const std::size_t end = input_.find("\r\n");
    if (end == std::string::npos) {
        if (input_.size() > kMaxAuthLine) {
            Close();
        }
        return;
    }
    const bool accepted = input_.compare(0, 3, "OK ") == 0;
    input_.erase(0, end + 2);
    if (!accepted) {
        Close();
        return;
    }
    stage_ = Stage::Running;
    output_ += "BEGIN\r\n";
    Send(Call::Hello, kBusName, kBusPath, kBusName, "Hello", {}, 0);
    Send(Call::AddMatch, kBusName, kBusPath, kBusName, "AddMatch", {kStatusRule}, 0);
    Send(Call::AddMatch, kBusName, kBusPath, kBusName, "AddMatch", {kOwnerRule}, 0);
    AskStatus();
}

void AccessibilityProbe::ReadMessages() {
    while (stage_ == Stage::Running && !input_.empty()) {
        const Parsed parsed = ParseMessage(input_);
        if (parsed.result == ParseResult::Malformed) {
            Close();  // there is no finding where the next message would start
            return;
        }
        if (parsed.size > kMaxKeptMessage) {
            const std::size_t here = std::min(parsed.size, input_.size());
            discard_ = parsed.size - here;
            input_.erase(0, here);
            continue;
        }
        if (parsed.result == ParseResult::NeedMore) {
            return;
        }
        input_.erase(0, parsed.size);
        Handle(parsed.message);
    }
}

void AccessibilityProbe::Send(Call call, const std::string& destination, const std::string& path,
                              const std::string& interface, const std::string& member,
                              const std::vector<std::string>& args, std::uint8_t flags) {
    if (++serial_ == 0) {
        serial_ = 1;
    }
    output_ += MarshalMethodCall({destination, path, interface, member, args, flags}, serial_);
    pending_.push_back({serial_, call, Clock::now() + callTimeout_});
    Flush();
}

bool AccessibilityProbe::Pending(Call call) const {
    return std::any_of(pending_.begin(), pending_.end(),
                       [call](const PendingCall& p) { return p.call == call; });
}

void AccessibilityProbe::Handle(const Message& message) {
    if (message.type == MessageType::Signal) {
        Signal(message);
        return;
    }
    if (message.type != MessageType::MethodReturn && message.type != MessageType::Error) {
        return;  // calls to the probe are not answered: it offers nothing
    }
    const auto it = std::find_if(pending_.begin(), pending_.end(), [&](const PendingCall& p) {
        return p.serial == message.replySerial;
    });
    if (it == pending_.end()) {
        return;  // the answer to a call given up on
    }
    const Call call = it->call;
    pending_.erase(it);
    Answered(call, message.type == MessageType::MethodReturn ? &message : nullptr);
}

// reply is null when the call failed: an error, or no answer in time.
void AccessibilityProbe::Answered(Call call, const Message* reply) {
    switch (call) {
        case Call::Hello:
            if (reply == nullptr) {
                Close();  // the bus will not have the probe
            }
            return;
        case Call::AddMatch:
            return;  // without the rules there are no changes to hear, but the status is still read
        case Call::GetStatus:
            if (reply != nullptr && reply->signature == "a{sv}") {
                owner_ = reply->sender;
                BodyReader body = reply->Body();
                BodyReader properties;
                if (body.EnterArray(&properties)) {
                    ReadStatus(properties, &isEnabled_, &screenReaderEnabled_);
                    statusKnown_ = true;
                }
            }
            if (statusAgain_) {
                statusAgain_ = false;
                AskStatus();
            }
            AskAddressIfWanted();
            return;
        case Call::GetAddress:
            if (reply != nullptr && reply->signature == "s") {
                BodyReader body = reply->Body();
                std::string address;
                if (body.ReadString(&address) && !address.empty()) {
                    busAddress_ = address;
                }
            }
            return;
    }
}

void AccessibilityProbe::ExpireCalls() {
    const Clock::time_point now = Clock::now();
    if (stage_ == Stage::Authenticating && now >= stageDeadline_) {
        Close();
        return;
    }
    // One at a time: answering one may send another call or close the connection.
    for (;;) {
        const auto it = std::find_if(pending_.begin(), pending_.end(),
                                     [now](const PendingCall& p) { return p.deadline <= now; });
        if (it == pending_.end() || fd_ < 0) {
            return;
        }
        const Call call = it->call;
        pending_.erase(it);
        Answered(call, nullptr);
    }
}

// Signals are taken only from who may send them: the bus itself for owners, the launcher that
// owns org.a11y.Bus for its status (anyone may send a signal to the probe's own name).
void AccessibilityProbe::Signal(const Message& signal) {
    if (signal.sender == kBusName && signal.path == kBusPath && signal.interface == kBusName &&
        signal.member == "NameOwnerChanged" && signal.signature == "sss") {
        BodyReader body = signal.Body();
        std::string name;
        std::string oldOwner;
        std::string newOwner;
        if (body.ReadString(&name) && body.ReadString(&oldOwner) && body.ReadString(&newOwner) &&
            name == kLauncherName) {
            OwnerChanged(newOwner);
        }
        return;
    }
    if (!owner_.empty() && signal.sender == owner_ && signal.path == kLauncherPath &&
        signal.interface == kPropertiesInterface && signal.member == "PropertiesChanged" &&
        signal.signature == "sa{sv}as") {
        StatusChanged(signal);
    }
}

// A launcher that goes takes its accessibility bus with it: nobody can want the program then. One
// that comes (or replaces another) is asked afresh.
void AccessibilityProbe::OwnerChanged(const std::string& owner) {
    owner_ = owner;
    statusKnown_ = false;
    busAddress_.clear();
    std::erase_if(pending_, [](const PendingCall& p) { return p.call == Call::GetAddress; });
    if (owner.empty()) {
        isEnabled_ = false;
        screenReaderEnabled_ = false;
        return;
    }
    AskStatus();
}

void AccessibilityProbe::StatusChanged(const Message& signal) {
    BodyReader body = signal.Body();
    std::string interface;
    BodyReader changed;
    BodyReader invalidated;
    if (!body.ReadString(&interface) || interface != kStatusInterface ||
        !body.EnterArray(&changed) || !body.EnterArray(&invalidated)) {
        return;
    }
    ReadStatus(changed, &isEnabled_, &screenReaderEnabled_);
    bool askAgain = false;
    std::string name;
    while (invalidated.ReadString(&name)) {
        askAgain = askAgain || name == "IsEnabled" || name == "ScreenReaderEnabled";
    }
    if (askAgain) {
        AskStatus();
    }
    AskAddressIfWanted();
}

// One GetAll in flight at a time; a change meanwhile asks once more after it.
void AccessibilityProbe::AskStatus() {
    if (Pending(Call::GetStatus)) {
        statusAgain_ = true;
        return;
    }
    Send(Call::GetStatus, kLauncherName, kLauncherPath, kPropertiesInterface, "GetAll",
         {kStatusInterface}, kNoAutoStart);
}

// Once for each launcher: one that fails to say where its bus is will not say it on asking again.
void AccessibilityProbe::AskAddressIfWanted() {
    if (!Wanted() || !busAddress_.empty() || owner_.empty() || addressAskedOf_ == owner_ ||
        Pending(Call::GetAddress)) {
        return;
    }
    addressAskedOf_ = owner_;
    Send(Call::GetAddress, kLauncherName, kLauncherPath, kLauncherName, "GetAddress", {},
         kNoAutoStart);
}

}  // namespace pevrold::platform::display
