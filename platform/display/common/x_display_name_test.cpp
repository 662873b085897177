// What the program says when the X display named cannot be opened.
#include "platform/display/common/x_display_name.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

using pevrold::platform::display::WhyXDisplayFails;

TEST(XDisplayName, SaysWhatStandsInTheWay) {
    const struct {
        const char* name;
        const char* said;  // a part of the answer
    } cases[] = {
        {"", "not an X display name"},
        {"garbage", "not an X display name"},
        {":", "not an X display name"},
        {":x", "not an X display name"},
        {":1.", "not an X display name"},
        {":1.a", "not an X display name"},
        {":1x", "not an X display name"},
        {"host::0", "not an X display name"},
        {":99999999999999999999", "not an X display name"},
        {":58999", "no X server runs there (there is no /tmp/.X11-unix/X58999)"},
        {"unix:58999.0", "no X server runs there"},
        {"localhost:59000", "nothing answers at localhost port 65000"},
        {"localhost:70000", "display 70000 has no TCP port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string said = WhyXDisplayFails(c.name);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), std::string::npos);
    }
}

// Something listening where the server of a display would: the server is there, and the fault
// is that it refused the program.
TEST(XDisplayName, AServerThatAnswersRefusedTheProgram) {
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    const std::string path = "/tmp/.X11-unix/X58998";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.data(), path.size());  // the abstract namespace
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    const std::string said = WhyXDisplayFails(":58998");
    EXPECT_NE(said.find("refused this program"), std::string::npos) << said;
    close(listener);
}

}  // namespace
