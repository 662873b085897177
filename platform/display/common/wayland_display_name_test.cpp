// What the program says when the Wayland display named cannot be opened.
#include "platform/display/common/wayland_display_name.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using pevrold::platform::display::WaylandSocketPath;
using pevrold::platform::display::WhyWaylandDisplayFails;

// Only strings are compared, so none of these paths need exist. The cases cover a directory with
// and without its final slash, an absolute name that ignores the directory, and a relative
// directory, which counts as none.
TEST(WaylandDisplayName, TheSocketIsTheNameInTheRuntimeDirectoryOrAnAbsolutePath) {
    const struct {
        const char* name;
        const char* runtimeDir;
        const char* path;
    } cases[] = {
        {"wayland-0", "/run/user/1000", "/run/user/1000/wayland-0"},
        {"wayland-1", "/run/user/1000/", "/run/user/1000/wayland-1"},
        {"/tmp/compositor", "/run/user/1000", "/tmp/compositor"},
        {"/tmp/compositor", "", "/tmp/compositor"},
        {"wayland-0", "", ""},
        {"wayland-0", "relative", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + c.runtimeDir);
        EXPECT_EQ(WaylandSocketPath(c.name, c.runtimeDir), c.path);
    }
}

// A local socket at path that listens, or, bound and closed, is left behind as a compositor that
// went away leaves it.
int BoundSocket(const std::string& path, bool listening) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure starts zeroed and the last byte is left alone, so the path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        (listening && listen(fd, 1) != 0)) {
        // A fatal assertion needs a function returning void, so this records the failure and
        // carries on.
        ADD_FAILURE() << "no socket at " << path;
    }
    // Closing does not remove the file that bind made, so a later connect finds a socket and is
    // refused.
    if (!listening) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST(WaylandDisplayName, SaysWhatStandsInTheWayNamingTheSocket) {
    const std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) / "pevrold_wayland_name";
    // Files left by an interrupted run would make bind fail, as it does not replace an existing
    // path.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const std::string dir = root.string();
    std::FILE* file = std::fopen((dir + "/a-file").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    BoundSocket(dir + "/wayland-gone", false);
    // The kernel completes connections into the backlog without accept, so the probes succeed with
    // no server loop. The descriptor must stay open until the last check.
    const int listener = BoundSocket(dir + "/wayland-9", true);
    // Whole answers are compared, including the system's own words for ECONNREFUSED, so a change
    // of wording in WhyWaylandDisplayFails must be made here too.
    const struct {
        const char* name;
        std::string runtimeDir;
        std::string said;  // the whole answer
    } cases[] = {
        {"wayland-missing", dir,
         "no compositor runs there (there is no " + dir + "/wayland-missing)"},
        {"a-file", dir, dir + "/a-file is not a socket"},
        {"wayland-gone", dir,
         "no compositor answers there (nothing listens at " + dir +
             "/wayland-gone: Connection refused)"},
        {"wayland-0", "", "XDG_RUNTIME_DIR, where its socket would be, is not set"},
        {"wayland-9", dir, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WhyWaylandDisplayFails(c.name, c.runtimeDir), c.said);
    }
    // The runtime directory is empty here, which must not matter to an absolute path.
    EXPECT_EQ(WhyWaylandDisplayFails(dir + "/wayland-9", ""), "");  // an absolute name
    close(listener);
    std::filesystem::remove_all(root);
}

}  // namespace
