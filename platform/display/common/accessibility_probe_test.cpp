// The probe that asks the desktop whether a screen reader wants the program: the environment's
// say, the session bus's address, a bus of the test's own making that answers (or does not) as
// the test scripts it, and a real bus with the real accessibility bus launcher.
#include "platform/display/common/accessibility_probe.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/display/common/dbus_message.h"
#include "tests/e2e/x_session.h"

namespace {

using namespace pevrold::platform::display;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A folder of the test's own, removed with what is in it.
class TempDir {
  public:
    explicit TempDir(const char* name = "pevrold-probe-XXXXXX") {
        std::string pattern = (std::filesystem::temp_directory_path() / name).string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TempDir() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A socket listening at path, or at a name in the abstract namespace; closed by the destructor.
class Listener {
  public:
    explicit Listener(const std::string& name, bool abstract = false) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t at = abstract ? 1 : 0;
        std::memcpy(address.sun_path + at, name.data(),
                    std::min(name.size(), sizeof address.sun_path - 1 - at));
        const auto length = static_cast<socklen_t>(
            abstract ? offsetof(sockaddr_un, sun_path) + 1 + name.size() : sizeof address);
        if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
            listen(fd_, 4) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Listener() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
};

EnvironmentLookup Environment(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](const char* name) -> const char* {
        const auto it = variables.find(name);
        return it == variables.end() ? nullptr : it->second.c_str();
    };
}

// ---- the environment ----

TEST(AccessibilityChoice, FollowsTheEnvironment) {
    using C = AccessibilityChoice;
    const struct {
        std::map<std::string, std::string> env;
        C choice;
    } cases[] = {
        {{}, C::AskTheDesktop},
        {{{"NO_AT_BRIDGE", "1"}}, C::Off},
        {{{"NO_AT_BRIDGE", "0"}}, C::AskTheDesktop},
        {{{"NO_AT_BRIDGE", ""}}, C::AskTheDesktop},
        {{{"NO_AT_BRIDGE", "1"}, {"PEVROLD_ACCESSIBILITY", "1"}}, C::Off},
        {{{"NO_AT_BRIDGE", "1"}, {"AT_SPI_BUS_ADDRESS", "unix:path=/a"}}, C::Off},
        {{{"PEVROLD_ACCESSIBILITY", "0"}}, C::Off},
        {{{"PEVROLD_ACCESSIBILITY", "1"}}, C::On},
        {{{"PEVROLD_ACCESSIBILITY", "0"}, {"AT_SPI_BUS_ADDRESS", "unix:path=/a"}}, C::Off},
        {{{"PEVROLD_ACCESSIBILITY", "yes"}}, C::AskTheDesktop},
        {{{"PEVROLD_ACCESSIBILITY", ""}}, C::AskTheDesktop},
        {{{"AT_SPI_BUS_ADDRESS", "unix:path=/a"}}, C::On},
        {{{"AT_SPI_BUS_ADDRESS", ""}}, C::AskTheDesktop},
        {{{"PEVROLD_ACCESSIBILITY", "2"}, {"AT_SPI_BUS_ADDRESS", "unix:path=/a"}}, C::On},
    };
    for (const auto& c : cases) {
        std::string described;
        for (const auto& [name, value] : c.env) {
            described += name + "=" + value + " ";
        }
        EXPECT_EQ(ChooseAccessibility(Environment(c.env)), c.choice) << described;
    }
}

TEST(SessionBusAddress, IsGivenOrTheUsersSocket) {
    TempDir dir("pevrold probe %XXXXXX");  // a space and a % to escape
    ASSERT_FALSE(dir.path().empty());
    const std::string runtime = dir.path() + "/run";
    const std::string plain = dir.path() + "/plain";
    std::filesystem::create_directory(runtime);
    std::filesystem::create_directory(plain);
    Listener socket(runtime + "/bus");
    ASSERT_GE(socket.fd(), 0);
    std::ofstream(plain + "/bus") << "not a socket";

    std::string escaped;
    for (const char c : runtime) {
        escaped += c == ' '   ? std::string("%20")
                   : c == '%' ? std::string("%25")
                              : std::string(1, c);
    }
    const struct {
        const char* name;
        std::map<std::string, std::string> env;
        std::string address;
    } cases[] = {
        {"given",
         {{"DBUS_SESSION_BUS_ADDRESS", "unix:abstract=/x"}, {"XDG_RUNTIME_DIR", runtime}},
         "unix:abstract=/x"},
        {"given empty",
         {{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", runtime}},
         "unix:path=" + escaped + "/bus"},
        {"the runtime folder's socket",
         {{"XDG_RUNTIME_DIR", runtime}},
         "unix:path=" + escaped + "/bus"},
        {"a file that is no socket", {{"XDG_RUNTIME_DIR", plain}}, ""},
        {"no socket", {{"XDG_RUNTIME_DIR", dir.path()}}, ""},
        {"no runtime folder", {{"XDG_RUNTIME_DIR", ""}}, ""},
        {"nothing", {}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SessionBusAddress(Environment(c.env)), c.address) << c.name;
    }
    // The escaped address names the socket again.
    const std::vector<UnixSocketName> back = UnixSocketsOf("unix:path=" + escaped + "/bus");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].name, runtime + "/bus");
}

TEST(SessionBusAddress, NamesItsSocketsInOrder) {
    using S = std::vector<UnixSocketName>;
    const std::string longest(107, 'p');
    const struct {
        std::string address;
        S sockets;
    } cases[] = {
        {"unix:path=/run/user/1000/bus", {{"/run/user/1000/bus", false}}},
        {"unix:abstract=/tmp/dbus-x,guid=0123", {{"/tmp/dbus-x", true}}},
        {"unix:guid=0123,path=/a%20b%2C%3b", {{"/a b,;", false}}},
        {"tcp:host=localhost,port=4;unix:path=/b;unix:abstract=c", {{"/b", false}, {"c", true}}},
        {"autolaunch:;unix:path=/b;", {{"/b", false}}},
        {"unix:path=/a%zz;unix:path=/b", {{"/b", false}}},  // a broken escape
        {"unix:path=/a%2", {}},
        {"unix:path=/a%00b", {}},  // a NUL inside
        {"unix:path=/a,abstract=b", {}},
        {"unix:tmpdir=/tmp", {}},  // where a server listens, not a socket
        {"unix:runtime=yes", {}},
        {"unix:path=", {}},
        {"unix:path", {}},
        {"unix:=x", {}},
        {"unix:path=/" + longest, {}},
        {"unix:path=" + longest, {{longest, false}}},
        {"unix", {}},
        {"", {}},
        {";;", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnixSocketsOf(c.address), c.sockets) << c.address;
    }
}

// ---- driving the probe ----

// Polls the probe, and beside it whatever else serves it, until done() or ten seconds have gone.
struct Served {
    std::function<pollfd()> fd;
    std::function<void(short)> dispatch;
};

bool DriveUntil(AccessibilityProbe& probe, const std::function<bool()>& done,
                const Served* other = nullptr) {
    const auto deadline = Clock::now() + 10s;
    while (!done()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        pollfd fds[2] = {probe.PollFd(), other != nullptr ? other->fd() : pollfd{-1, 0, 0}};
        // Short waits, so that what a process outside does is seen soon without a descriptor.
        int timeout = probe.TimeoutMs();
        timeout = timeout < 0 || timeout > 50 ? 50 : timeout;
        if (poll(fds, 2, timeout) < 0 && errno != EINTR) {
            return false;
        }
        probe.Dispatch(fds[0].revents);
        if (other != nullptr) {
            other->dispatch(fds[1].revents);
        }
    }
    return true;
}

// ---- a bus of the test's own ----

constexpr char kLauncher[] = ":1.1";  // the unique name of the fake launcher
constexpr char kStatusRule[] =
    "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
    "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
    "arg0='org.a11y.Status'";
constexpr char kOwnerRule[] =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.a11y.Bus'";

// A message bus as far as the probe sees one: one connection, authentication as scripted, Hello
// and AddMatch answered, every call kept for the test to look at and answer.
class FakeBus {
  public:
    explicit FakeBus(const std::string& folder, bool abstract = false)
        : path_(folder + "/bus"), abstract_(abstract), listener_(path_, abstract) {}
    ~FakeBus() { Hangup(); }

    std::string Address() const { return (abstract_ ? "unix:abstract=" : "unix:path=") + path_; }
    bool Listening() const { return listener_.fd() >= 0; }

    // What to answer the authentication with ("" for nothing), whether to answer Hello, and how
    // many bytes to write at a time.
    std::string authReply = "OK 1234567890abcdef1234567890abcdef\r\n";
    bool answerHello = true;
    std::size_t chunk = 1 << 20;

    std::string authLine;  // what came before BEGIN
    std::vector<Message> calls;

    std::size_t Count(const std::string& member) const {
        std::size_t n = 0;
        for (const Message& m : calls) {
            n += m.member == member ? 1 : 0;
        }
        return n;
    }
    const Message* Last(const std::string& member) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->member == member) {
                return &*it;
            }
        }
        return nullptr;
    }

    void Write(const std::string& bytes) { output_ += bytes; }

    void Reply(const Message& call, const std::string& signature, const std::string& body,
               const std::string& sender = kLauncher) {
        Message m;
        m.type = MessageType::MethodReturn;
        m.flags = kNoReplyExpected;
        m.serial = ++serial_;
        m.replySerial = call.serial;
        m.sender = sender;
        m.destination = ":1.42";
        m.signature = signature;
        m.body = body;
        Write(MarshalMessage(m));
    }
    void Error(const Message& call, const std::string& name) {
        Message m;
        m.type = MessageType::Error;
        m.serial = ++serial_;
        m.replySerial = call.serial;
        m.errorName = name;
        m.sender = "org.freedesktop.DBus";
        Write(MarshalMessage(m));
    }
    void Signal(const std::string& sender, const std::string& path, const std::string& interface,
                const std::string& member, const std::string& signature, const std::string& body) {
        Message m;
        m.type = MessageType::Signal;
        m.serial = ++serial_;
        m.sender = sender;
        m.path = path;
        m.interface = interface;
        m.member = member;
        m.signature = signature;
        m.body = body;
        Write(MarshalMessage(m));
    }
    void OwnerChanged(const std::string& from, const std::string& to,
                      const std::string& sender = "org.freedesktop.DBus") {
        BodyWriter w;
        w.String("org.a11y.Bus");
        w.String(from);
        w.String(to);
        Signal(sender, "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged", "sss",
               w.bytes());
    }

    void Hangup() {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

    Served Serving() {
        return {[this] { return PollFd(); }, [this](short revents) { Dispatch(revents); }};
    }

  private:
    pollfd PollFd() const {
        if (fd_ < 0) {
            return {listener_.fd(), POLLIN, 0};
        }
        return {fd_, static_cast<short>(POLLIN | (output_.empty() ? 0 : POLLOUT)), 0};
    }

    void Dispatch(short revents) {
        if (fd_ < 0 && (revents & POLLIN) != 0) {
            fd_ = accept4(listener_.fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            return;
        }
        if (fd_ < 0) {
            return;
        }
        char buffer[4096];
        ssize_t n = 0;
        while ((n = recv(fd_, buffer, sizeof buffer, 0)) > 0) {
            input_.append(buffer, static_cast<std::size_t>(n));
        }
        Read();
        if (!output_.empty()) {
            n = send(fd_, output_.data(), std::min(chunk, output_.size()), MSG_NOSIGNAL);
            if (n > 0) {
                output_.erase(0, static_cast<std::size_t>(n));
            }
        }
    }

    void Read() {
        if (!authenticated_) {
            const std::size_t end = input_.find("\r\n");
            if (end == std::string::npos) {
                return;
            }
            authLine = input_.substr(0, end + 2);
            input_.erase(0, end + 2);
            Write(authReply);
            authenticated_ = true;
        }
        if (!begun_) {
            if (input_.compare(0, 7, "BEGIN\r\n") != 0) {
                return;
            }
            input_.erase(0, 7);
            begun_ = true;
        }
        for (;;) {
            const Parsed p = ParseMessage(input_);
            if (p.result != ParseResult::Message) {
                return;
            }
            input_.erase(0, p.size);
            calls.push_back(p.message);
            if (p.message.member == "Hello" && answerHello) {
                BodyWriter w;
                w.String(":1.42");
                Reply(p.message, "s", w.bytes(), "org.freedesktop.DBus");
            } else if (p.message.member == "AddMatch") {
                Reply(p.message, "", "", "org.freedesktop.DBus");
            }
        }
    }

    std::string path_;
    bool abstract_;
    Listener listener_;
    int fd_ = -1;
    std::string input_;
    std::string output_;
    bool authenticated_ = false;
    bool begun_ = false;
    std::uint32_t serial_ = 0;
};

// An a{sv} of booleans, and anything else a launcher might add.
std::string Properties(const std::vector<std::pair<std::string, bool>>& values,
                       bool withOthers = false) {
    BodyWriter w;
    const auto dict = w.BeginArray(8);
    if (withOthers) {
        w.BeginStruct();
        w.String("Version");
        w.Variant("(ss)");
        w.BeginStruct();
        w.String("2");
        w.String("46");
    }
    for (const auto& [name, value] : values) {
        w.BeginStruct();
        w.String(name);
        w.Variant("b");
        w.Boolean(value);
    }
    w.EndArray(dict);
    return w.bytes();
}

std::string PropertiesChangedBody(const std::vector<std::pair<std::string, bool>>& changed,
                                  const std::vector<std::string>& invalidated,
                                  const std::string& interface = "org.a11y.Status") {
    BodyWriter rest;
    rest.String(interface);
    const auto dict = rest.BeginArray(8);
    for (const auto& [name, value] : changed) {
        rest.BeginStruct();
        rest.String(name);
        rest.Variant("b");
        rest.Boolean(value);
    }
    rest.EndArray(dict);
    const auto names = rest.BeginArray(4);
    for (const std::string& name : invalidated) {
        rest.String(name);
    }
    rest.EndArray(names);
    return rest.bytes();
}

void StatusChanged(FakeBus& bus, const std::vector<std::pair<std::string, bool>>& changed,
                   const std::vector<std::string>& invalidated = {},
                   const std::string& sender = kLauncher) {
    bus.Signal(sender, "/org/a11y/bus", "org.freedesktop.DBus.Properties", "PropertiesChanged",
               "sa{sv}as", PropertiesChangedBody(changed, invalidated));
}

std::vector<std::string> StringArgs(const Message& m) {
    std::vector<std::string> args;
    BodyReader r = m.Body();
    std::string s;
    while (r.Next() == 's' && r.ReadString(&s)) {
        args.push_back(s);
    }
    return args;
}

class ProbeOnAFakeBus : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        ASSERT_TRUE(bus_.Listening());
    }
    bool Drive(AccessibilityProbe& probe, const std::function<bool()>& done) {
        const Served served = bus_.Serving();
        return DriveUntil(probe, done, &served);
    }
    // Starts the probe and brings it to its first GetAll.
    void StartProbe(AccessibilityProbe& probe) {
        ASSERT_TRUE(probe.Start());
        ASSERT_TRUE(Drive(probe, [&] { return bus_.Count("GetAll") == 1; }));
    }

    TempDir dir_;
    FakeBus bus_{dir_.path()};
};

TEST_F(ProbeOnAFakeBus, AsksWhatItMustAndNothingMore) {
    AccessibilityProbe probe(bus_.Address());
    StartProbe(probe);
    std::string uid;
    for (const char digit : std::to_string(geteuid())) {
        uid += {'3', digit};  // the digits' ASCII codes, in hex
    }
    EXPECT_EQ(bus_.authLine, std::string("\0AUTH EXTERNAL ", 15) + uid + "\r\n");

    ASSERT_EQ(bus_.calls.size(), 4u);
    const struct {
        const char* member;
        const char* destination;
        const char* path;
        const char* interface;
        std::vector<std::string> args;
        bool noAutoStart;
    } expected[] = {
        {"Hello",
         "org.freedesktop.DBus",
         "/org/freedesktop/DBus",
         "org.freedesktop.DBus",
         {},
         false},
        {"AddMatch",
         "org.freedesktop.DBus",
         "/org/freedesktop/DBus",
         "org.freedesktop.DBus",
         {kStatusRule},
         false},
        {"AddMatch",
         "org.freedesktop.DBus",
         "/org/freedesktop/DBus",
         "org.freedesktop.DBus",
         {kOwnerRule},
         false},
        {"GetAll",
         "org.a11y.Bus",
         "/org/a11y/bus",
         "org.freedesktop.DBus.Properties",
         {"org.a11y.Status"},
         true},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const Message& m = bus_.calls[i];
        SCOPED_TRACE(expected[i].member);
        EXPECT_EQ(m.type, MessageType::MethodCall);
        EXPECT_EQ(m.member, expected[i].member);
        EXPECT_EQ(m.destination, expected[i].destination);
        EXPECT_EQ(m.path, expected[i].path);
        EXPECT_EQ(m.interface, expected[i].interface);
        EXPECT_EQ(StringArgs(m), expected[i].args);
        EXPECT_EQ((m.flags & kNoAutoStart) != 0, expected[i].noAutoStart);
    }
    EXPECT_FALSE(probe.Wanted());
    EXPECT_FALSE(probe.StatusKnown());
    EXPECT_GT(probe.TimeoutMs(), 0);  // the calls wait for their answers

    bus_.Reply(bus_.calls[3], "a{sv}",
               Properties({{"IsEnabled", false}, {"ScreenReaderEnabled", true}}, true));
    ASSERT_TRUE(Drive(probe, [&] { return bus_.Count("GetAddress") == 1; }));
    EXPECT_TRUE(probe.Wanted());
    EXPECT_TRUE(probe.StatusKnown());
    const Message& ask = *bus_.Last("GetAddress");
    EXPECT_EQ(ask.destination, "org.a11y.Bus");
    EXPECT_EQ(ask.path, "/org/a11y/bus");
    EXPECT_EQ(ask.interface, "org.a11y.Bus");
    EXPECT_EQ(ask.signature, "");
    EXPECT_NE(ask.flags & kNoAutoStart, 0);

    BodyWriter address;
    address.String("unix:path=/run/a11y,guid=00");
    bus_.Reply(ask, "s", address.bytes());
    ASSERT_TRUE(Drive(probe, [&] { return !probe.AccessibilityBusAddress().empty(); }));
    EXPECT_EQ(probe.AccessibilityBusAddress(), "unix:path=/run/a11y,guid=00");
    EXPECT_EQ(probe.TimeoutMs(), -1);  // nothing left to wait for
    EXPECT_EQ(bus_.calls.size(), 5u);
    EXPECT_FALSE(probe.Finished());
}

// The launcher's changes, taken from the launcher and the bus only; a change the probe is told
// of with an invalidated property makes it ask again, which also shows that what came before was
// read.
TEST_F(ProbeOnAFakeBus, FollowsTheLauncherAndNobodyElse) {
    AccessibilityProbe probe(bus_.Address());
    StartProbe(probe);
    bus_.Reply(*bus_.Last("GetAll"), "a{sv}", Properties({{"IsEnabled", false}}));
    ASSERT_TRUE(Drive(probe, [&] { return probe.StatusKnown(); }));
    EXPECT_FALSE(probe.Wanted());

    const auto askedAgain = [&](std::size_t times) {
        return Drive(probe, [&] { return bus_.Count("GetAll") == times; });
    };
    // Somebody else's word is not the launcher's.
    StatusChanged(bus_, {{"IsEnabled", true}}, {}, ":1.9");
    StatusChanged(bus_, {}, {"ScreenReaderEnabled"});
    ASSERT_TRUE(askedAgain(2));
    EXPECT_FALSE(probe.Wanted());
    bus_.Reply(*bus_.Last("GetAll"), "a{sv}", Properties({}));

    // Another interface's properties are not the status.
    bus_.Signal(kLauncher, "/org/a11y/bus", "org.freedesktop.DBus.Properties", "PropertiesChanged",
                "sa{sv}as", PropertiesChangedBody({{"IsEnabled", true}}, {}, "org.a11y.Other"));
    StatusChanged(bus_, {}, {"IsEnabled"});
    ASSERT_TRUE(askedAgain(3));
    EXPECT_FALSE(probe.Wanted());
    bus_.Reply(*bus_.Last("GetAll"), "a{sv}", Properties({}));

    StatusChanged(bus_, {{"IsEnabled", true}});
    ASSERT_TRUE(Drive(probe, [&] { return probe.Wanted() && bus_.Count("GetAddress") == 1; }));

    // Only the bus says who owns a name.
    bus_.OwnerChanged(kLauncher, "", ":1.9");
    StatusChanged(bus_, {}, {"IsEnabled"});
    ASSERT_TRUE(askedAgain(4));
    EXPECT_TRUE(probe.Wanted());
    bus_.Reply(*bus_.Last("GetAll"), "a{sv}", Properties({{"IsEnabled", true}}));

    // The launcher goes: nobody wants the program, and its bus is gone.
    bus_.OwnerChanged(kLauncher, "");
    ASSERT_TRUE(Drive(probe, [&] { return !probe.Wanted(); }));
    EXPECT_FALSE(probe.StatusKnown());
    EXPECT_EQ(probe.AccessibilityBusAddress(), "");

    // A new one comes and is asked, and asked for its bus.
    bus_.OwnerChanged("", ":1.5");
    ASSERT_TRUE(askedAgain(5));
    bus_.Reply(*bus_.Last("GetAll"), "a{sv}", Properties({{"ScreenReaderEnabled", true}}), ":1.5");
    ASSERT_TRUE(Drive(probe, [&] { return bus_.Count("GetAddress") == 2; }));
    EXPECT_TRUE(probe.Wanted());
    EXPECT_FALSE(probe.Finished());
}

// Every byte on its own: authentication, replies and signals arrive in pieces.
TEST_F(ProbeOnAFakeBus, ReadsWhatComesInPieces) {
    bus_.chunk = 1;
    AccessibilityProbe probe(bus_.Address());
    StartProbe(probe);
    bus_.Reply(*bus_.Last("GetAll"), "a{sv}", Properties({{"IsEnabled", true}}, true));
    ASSERT_TRUE(Drive(probe, [&] { return bus_.Count("GetAddress") == 1; }));
    BodyWriter address;
    address.String("unix:abstract=/a11y");
    bus_.Reply(*bus_.Last("GetAddress"), "s", address.bytes());
    ASSERT_TRUE(Drive(probe, [&] { return !probe.AccessibilityBusAddress().empty(); }));
    EXPECT_EQ(probe.AccessibilityBusAddress(), "unix:abstract=/a11y");
}

// What the probe may not keep, it drops as it comes, unread, and reads on after it. The one here
// breaks the protocol inside its body (its array's length is wrong), which would end the
// connection were it read.
TEST_F(ProbeOnAFakeBus, PassesOverMessagesTooLargeToKeep) {
    AccessibilityProbe probe(bus_.Address());
    StartProbe(probe);
    BodyWriter w;
    const auto bytes = w.BeginArray(1);
    for (int i = 0; i < 300000; ++i) {
        w.Byte(static_cast<std::uint8_t>(i));
    }
    w.EndArray(bytes);
    Message call;
    call.type = MessageType::MethodCall;
    call.serial = 77;
    call.path = "/";
    call.member = "Flood";
    call.sender = ":1.9";
    call.signature = "ay";
    call.body = w.bytes();
    std::string flood = MarshalMessage(call);
    ASSERT_FALSE(flood.empty());
    flood[flood.size() - call.body.size()] = 1;  // the array's length, little-endian
    bus_.Write(flood);
    bus_.Reply(*bus_.Last("GetAll"), "a{sv}", Properties({{"IsEnabled", true}}));
    ASSERT_TRUE(Drive(probe, [&] { return probe.Wanted() || probe.Finished(); }));
    EXPECT_TRUE(probe.Wanted());
    EXPECT_FALSE(probe.Finished());
}

// A call without answer fails after its time; what was known stays, the answer that comes late
// is not taken, and a launcher that did not say where its bus is is not asked again.
TEST_F(ProbeOnAFakeBus, GivesUpOnCallsNotAnswered) {
    AccessibilityProbe probe(bus_.Address(), 200ms);
    StartProbe(probe);
    bus_.Reply(*bus_.Last("GetAll"), "a{sv}", Properties({{"IsEnabled", true}}));
    ASSERT_TRUE(Drive(probe, [&] { return bus_.Count("GetAddress") == 1; }));
    const Message ask = *bus_.Last("GetAddress");
    ASSERT_TRUE(Drive(probe, [&] { return probe.TimeoutMs() == -1; }));  // given up
    EXPECT_TRUE(probe.Wanted());

    BodyWriter late;
    late.String("unix:path=/late");
    bus_.Reply(ask, "s", late.bytes());
    StatusChanged(bus_, {{"ScreenReaderEnabled", true}}, {"IsEnabled"});
    ASSERT_TRUE(Drive(probe, [&] { return bus_.Count("GetAll") == 2; }));
    EXPECT_EQ(probe.AccessibilityBusAddress(), "");
    bus_.Reply(*bus_.Last("GetAll"), "a{sv}", Properties({{"IsEnabled", true}}));
    ASSERT_TRUE(Drive(probe, [&] { return probe.TimeoutMs() == -1; }));
    EXPECT_EQ(bus_.Count("GetAddress"), 1u);
    EXPECT_TRUE(probe.Wanted());

    // The status asked again and not answered: still as it was.
    StatusChanged(bus_, {}, {"IsEnabled"});
    ASSERT_TRUE(Drive(probe, [&] { return bus_.Count("GetAll") == 3; }));
    ASSERT_TRUE(Drive(probe, [&] { return probe.TimeoutMs() == -1; }));
    EXPECT_TRUE(probe.Wanted());
    EXPECT_FALSE(probe.Finished());
}

// What ends the connection: a bus that refuses the probe or does not answer it, bytes that are not
// D-Bus, and a bus that hangs up.
TEST(ProbeOnABrokenBus, EndsTheConnection) {
    const struct {
        const char* name;
        std::function<void(FakeBus&)> script;
        std::function<void(FakeBus&)> afterwards;  // once the probe has asked its status
        // Short only where giving up is the point; elsewhere too long to be what ends it.
        std::chrono::milliseconds timeout = 60s;
    } cases[] = {
        {"rejected", [](FakeBus& b) { b.authReply = "REJECTED EXTERNAL\r\n"; }, nullptr},
        {"an error", [](FakeBus& b) { b.authReply = "ERROR\r\n"; }, nullptr},
        {"no end of line", [](FakeBus& b) { b.authReply = std::string(5000, 'O'); }, nullptr},
        {"no answer to the authentication", [](FakeBus& b) { b.authReply = ""; }, nullptr, 300ms},
        {"no answer to Hello", [](FakeBus& b) { b.answerHello = false; }, nullptr, 300ms},
        {"Hello refused", [](FakeBus& b) { b.answerHello = false; },
         [](FakeBus& b) { b.Error(*b.Last("Hello"), "org.freedesktop.DBus.Error.AccessDenied"); }},
        {"not D-Bus", nullptr, [](FakeBus& b) { b.Write("HTTP/1.1 400 Bad Request\r\n\r\n"); }},
        {"a message too large for any bus", nullptr,
         [](FakeBus& b) { b.Write(std::string("l\4\0\1\xff\xff\xff\x7f\1\0\0\0\0\0\0\0", 16)); }},
        {"hung up", nullptr, [](FakeBus& b) { b.Hangup(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FakeBus bus(dir.path());
        if (c.script) {
            c.script(bus);
        }
        AccessibilityProbe probe(bus.Address(), c.timeout);
        ASSERT_TRUE(probe.Start());
        const Served served = bus.Serving();
        if (c.afterwards) {
            ASSERT_TRUE(DriveUntil(
                probe, [&] { return bus.Count("GetAll") == 1 || probe.Finished(); }, &served));
            c.afterwards(bus);
        }
        ASSERT_TRUE(DriveUntil(
            probe, [&] { return probe.Finished(); }, &served));
        EXPECT_EQ(probe.PollFd().fd, -1);
        EXPECT_EQ(probe.TimeoutMs(), -1);
        EXPECT_FALSE(probe.Wanted());
    }
}

TEST(ProbeWithoutABus, DoesNotStart) {
    TempDir dir;
    for (const std::string& address : {std::string(""), "unix:path=" + dir.path() + "/nothing",
                                       std::string("tcp:host=127.0.0.1,port=1"),
                                       std::string("autolaunch:"), "unix:tmpdir=" + dir.path()}) {
        AccessibilityProbe probe(address);
        EXPECT_FALSE(probe.Start()) << address;
        EXPECT_TRUE(probe.Finished()) << address;
        EXPECT_EQ(probe.PollFd().fd, -1) << address;
        EXPECT_EQ(probe.TimeoutMs(), -1) << address;
    }
    // Of several sockets, the first that answers (here one in the abstract namespace).
    FakeBus bus(dir.path(), true);
    ASSERT_TRUE(bus.Listening());
    AccessibilityProbe probe("unix:path=" + dir.path() + "/nothing;tcp:host=x,port=1;" +
                             bus.Address());
    ASSERT_TRUE(probe.Start());
    const Served served = bus.Serving();
    EXPECT_TRUE(DriveUntil(
        probe, [&] { return bus.Count("GetAll") == 1; }, &served));
}

// ---- the real desktop: a session bus of the test's own and the accessibility bus launcher ----

using pevrold::e2e::FindProgram;
using pevrold::e2e::Process;
using pevrold::e2e::RunTool;
using pevrold::e2e::SpawnOptions;

std::string LauncherProgram() {
    for (const char* path :
         {"/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"}) {
        if (!FindProgram(path).empty()) {
            return path;
        }
    }
    return "";
}

// A session bus that knows one service, org.a11y.Bus, whose start would leave a mark: the probe
// must never be the reason it starts.
class Desktop : public ::testing::Test {
  protected:
    void SetUp() override {
        if (FindProgram("dbus-daemon").empty() || FindProgram("dbus-send").empty() ||
            LauncherProgram().empty() || FindProgram("sh").empty()) {
            GTEST_SKIP() << "dbus-daemon, dbus-send or at-spi-bus-launcher is not installed";
        }
        ASSERT_FALSE(dir_.path().empty());
        const std::string services = dir_.path() + "/services";
        std::filesystem::create_directory(services);
        std::ofstream(services + "/org.a11y.Bus.service")
            << "[D-BUS Service]\nName=org.a11y.Bus\nExec=" << FindProgram("sh") << " -c 'touch "
            << Marker() << "'\n";
        std::ofstream(dir_.path() + "/bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n  <type>session</type>\n"
               "  <listen>unix:path="
            << dir_.path() << "/bus</listen>\n  <auth>EXTERNAL</auth>\n  <servicedir>" << services
            << "</servicedir>\n"
               // The session bus's own policy: without a rule that allows receiving, the bus
               // refuses to deliver anything, even its answer to Hello.
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
               "  </policy>\n</busconfig>\n";
        std::string error;
        ASSERT_TRUE(bus_.Start({"dbus-daemon", "--config-file=" + dir_.path() + "/bus.conf",
                                "--nofork", "--print-address=1"},
                               SpawnOptions{.captureOutput = true, .quiet = true}, &error))
            << error;
        const auto deadline = Clock::now() + 10s;
        while (bus_.Output().find('\n') == std::string::npos && Clock::now() < deadline) {
            if (bus_.WaitFor(std::chrono::milliseconds(50))) {
                break;  // it ended
            }
        }
        const std::size_t newline = bus_.Output().find('\n');
        ASSERT_NE(newline, std::string::npos) << "dbus-daemon gave no address";
        address_ = bus_.Output().substr(0, newline);
    }

    std::string Marker() const { return dir_.path() + "/activated"; }
    bool Activated() const { return std::filesystem::exists(Marker()); }

    // The launcher as a desktop session starts it, in a session of the test's own: no display, no
    // user settings (which could turn accessibility on), its bus's socket in the test's folder.
    void StartLauncher(const std::vector<std::string>& options = {}) {
        std::vector<std::string> argv = {LauncherProgram(), "--launch-immediately"};
        argv.insert(argv.end(), options.begin(), options.end());
        std::string error;
        ASSERT_TRUE(launcher_.Start(argv, SpawnOptions{.env = LauncherEnvironment(), .quiet = true},
                                    &error))
            << error;
    }

    pevrold::e2e::Environment LauncherEnvironment() const {
        return {{"DBUS_SESSION_BUS_ADDRESS", address_},
                {"DISPLAY", ""},
                {"WAYLAND_DISPLAY", ""},
                {"AT_SPI_BUS_ADDRESS", ""},
                {"GSETTINGS_BACKEND", "memory"},
                {"XDG_RUNTIME_DIR", dir_.path()},
                {"XDG_CACHE_HOME", dir_.path() + "/cache"}};
    }

    bool SetStatus(const std::string& property) {
        const auto result =
            RunTool({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                     "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                     "string:org.a11y.Status", "string:" + property, "variant:boolean:true"},
                    LauncherEnvironment(), 10s);
        return result.Succeeded();
    }

    // Starts the launcher and waits until it answers on the bus, watched by a probe of its own.
    void StartLauncherAndWait() {
        AccessibilityProbe watcher(address_);
        ASSERT_TRUE(watcher.Start());
        ASSERT_TRUE(DriveUntil(watcher, [&] { return watcher.TimeoutMs() == -1; }));
        ASSERT_FALSE(watcher.Finished());
        StartLauncher();
        ASSERT_TRUE(DriveUntil(watcher, [&] { return watcher.StatusKnown(); }))
            << "the launcher did not take its name";
    }

    TempDir dir_;
    Process bus_;  // ended after the launcher, which the destructors end first
    Process launcher_;
    std::string address_;
};

// Each of the two properties the launcher keeps is a screen reader asking; the launcher runs
// before the probe starts.
class DesktopStatus : public Desktop, public ::testing::WithParamInterface<const char*> {};

TEST_P(DesktopStatus, TellsWhenAScreenReaderAsks) {
    StartLauncherAndWait();
    AccessibilityProbe probe(address_);
    ASSERT_TRUE(probe.Start());
    ASSERT_TRUE(DriveUntil(probe, [&] { return probe.StatusKnown(); }));
    EXPECT_FALSE(probe.Wanted());
    EXPECT_EQ(probe.AccessibilityBusAddress(), "");

    ASSERT_TRUE(SetStatus(GetParam()));
    ASSERT_TRUE(DriveUntil(
        probe, [&] { return probe.Wanted() && !probe.AccessibilityBusAddress().empty(); }));
    EXPECT_EQ(probe.AccessibilityBusAddress().rfind("unix:", 0), 0u)
        << probe.AccessibilityBusAddress();
    EXPECT_FALSE(probe.Finished());
    EXPECT_FALSE(Activated());
}

INSTANTIATE_TEST_SUITE_P(Desktop, DesktopStatus,
                         ::testing::Values("ScreenReaderEnabled", "IsEnabled"),
                         [](const auto& info) { return std::string(info.param); });

// Without a launcher nothing is wanted and nothing is started; one that starts later is found.
TEST_F(Desktop, StartsNothingAndWaitsForTheLauncher) {
    AccessibilityProbe probe(address_);
    ASSERT_TRUE(probe.Start());
    // Every call answered (the status's with an error): nothing is pending any more.
    ASSERT_TRUE(DriveUntil(probe, [&] { return probe.TimeoutMs() == -1; }));
    ASSERT_FALSE(probe.Finished());
    EXPECT_FALSE(probe.Wanted());
    EXPECT_FALSE(probe.StatusKnown());
    EXPECT_FALSE(Activated());

    StartLauncher({"--screen-reader=1"});
    ASSERT_TRUE(DriveUntil(
        probe, [&] { return probe.Wanted() && !probe.AccessibilityBusAddress().empty(); }));
    EXPECT_EQ(probe.AccessibilityBusAddress().rfind("unix:", 0), 0u);
    EXPECT_FALSE(Activated());

    // The launcher goes: its bus with it.
    launcher_.Kill();
    ASSERT_TRUE(DriveUntil(probe, [&] { return !probe.Wanted(); }));
    EXPECT_EQ(probe.AccessibilityBusAddress(), "");
    EXPECT_FALSE(probe.Finished());
}

TEST_F(Desktop, EndsWhenTheBusGoes) {
    AccessibilityProbe probe(address_);
    ASSERT_TRUE(probe.Start());
    ASSERT_TRUE(DriveUntil(probe, [&] { return probe.TimeoutMs() == -1; }));
    ASSERT_FALSE(probe.Finished());
    bus_.Kill();
    ASSERT_TRUE(DriveUntil(probe, [&] { return probe.Finished(); }));
    EXPECT_EQ(probe.PollFd().fd, -1);
}

}  // namespace
