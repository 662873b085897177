/*
 * Runs a sway compositor without a screen and drives it through command-line tools: swaymsg for
 * commands, wtype for keys, grim for pictures. Start makes a private directory, writes the
 * configuration there, launches sway, waits for its two sockets and then starts a wtype that stays
 * for its keyboard; the order matters, as each stage uses what an earlier one made. The socket
 * names found there are how the other methods reach this instance. Capture passes grim's output to
 * ReadPpm, which turns it into an Image.
 */
#include "tests/e2e/headless_sway.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace pevrold::e2e {
namespace {

constexpr milliseconds kToolTimeout(10000);

// wtype's arguments for keys named as xdotool names them: each "mod+...+key" as the modifiers
// pressed, the key pressed and released, the modifiers released; a modifier alone as its key.
std::vector<std::string> WtypeKeys(const std::string& keys) {
    // "shift+End ctrl+c" becomes -M shift -k End -m shift -M ctrl -k c -m ctrl. Chords are parted
    // by exactly one space; a second one would yield an empty key name.
    std::vector<std::string> argv;
    std::size_t at = 0;
    while (at < keys.size()) {
        std::size_t end = keys.find(' ', at);
        end = end == std::string::npos ? keys.size() : end;
        const std::string chord = keys.substr(at, end - at);
        at = end + 1;
        std::vector<std::string> parts;
        std::size_t from = 0;
        while (from <= chord.size()) {
            const std::size_t plus = std::min(chord.find('+', from), chord.size());
            parts.push_back(chord.substr(from, plus - from));
            from = plus + 1;
        }
        auto modifier = [](const std::string& name) {
            return name == "ctrl" || name == "alt" || name == "shift";
        };
        if (parts.size() == 1 && modifier(parts[0])) {
            // As a key of its own, pressed and released: wtype's -M and -m change only the
            // modifiers' state, which a program never sees as a key.
            argv.insert(argv.end(), {"-k", parts[0] == "ctrl"  ? "Control_L"
                                           : parts[0] == "alt" ? "Alt_L"
                                                               : "Shift_L"});
            continue;
        }
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            argv.insert(argv.end(), {"-M", parts[i]});
        }
        argv.insert(argv.end(), {"-k", parts.back()});
        // Counts down over the modifiers alone, last pressed first; the test comes before the
        // decrement, so the unsigned index stops at 0. Three parts visit 1, then 0.
        for (std::size_t i = parts.size() - 1; i-- > 0;) {
            argv.insert(argv.end(), {"-m", parts[i]});
        }
    }
    return argv;
}

}  // namespace

HeadlessSway::HeadlessSway(HeadlessSway&& other) noexcept
    : server_(std::move(other.server_)),
      keyboard_(std::move(other.keyboard_)),
      runtimeDir_(std::move(other.runtimeDir_)),
      socket_(std::move(other.socket_)),
      ipc_(std::move(other.ipc_)) {
    // A moved-from string may keep its text. Start's return moves its local object into the
    // optional and then destroys it, and without this clear that destructor could delete the
    // directory the running sway uses.
    other.runtimeDir_.clear();
}

HeadlessSway::~HeadlessSway() {
    // The client goes before its server, and the directory with their socket last. Start's early
    // returns also clean up through here.
    keyboard_.Kill();
    server_.Kill();
    if (!runtimeDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(runtimeDir_, ec);
    }
}

std::optional<HeadlessSway> HeadlessSway::Start(int width, int height, int scale,
                                                std::string* error) {
    for (const char* tool : {"sway", "swaymsg", "grim", "wtype"}) {
        if (FindProgram(tool).empty()) {
            *error = std::string(tool) + " is not installed (scripts/install-deps)";
            return std::nullopt;
        }
    }
    HeadlessSway sway;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/pevrold-sway-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        *error = std::string("mkdtemp: ") + std::strerror(errno);
        return std::nullopt;
    }
    sway.runtimeDir_ = pattern;
    const std::string config = sway.runtimeDir_ + "/sway.conf";
    // The unnamed stream is closed at the end of the statement, so the file is written before sway
    // starts. Width and height are physical pixels: 2048 by 1536 at scale 2 leaves clients 1024 by
    // 768. Floating windows keep their own size instead of being tiled to fill the output.
    std::ofstream(config) << "output HEADLESS-1 mode " << width << "x" << height << " scale "
                          << scale << " position 0 0\n"
                          << "default_border none\ndefault_floating_border none\n"
                          << "for_window [title=\".*\"] floating enable\n";
    std::vector<std::string> argv = {"sway", "-c", config};
    // sway refuses to run as root, so setpriv starts it as nobody. mkdtemp's directory has mode
    // 0700, so nobody must own it to create the sockets; root can still read it.
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr ||
            chown(sway.runtimeDir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            *error = "sway cannot run as root, and there is no user nobody to run it as";
            return std::nullopt;
        }
        argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                                   "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"});
    }
    const Environment env = {{"WLR_BACKENDS", "headless"},
                             {"WLR_LIBINPUT_NO_DEVICES", "1"},
                             {"WLR_RENDERER", "pixman"},  // no graphics library needed
                             {"XDG_RUNTIME_DIR", sway.runtimeDir_},
                             {"HOME", sway.runtimeDir_},
                             {"WAYLAND_DISPLAY", ""},
                             {"WAYLAND_SOCKET", ""},
                             {"DISPLAY", ""},
                             {"SWAYSOCK", ""}};
    if (!sway.server_.Start(argv, SpawnOptions{.env = env, .quiet = true}, error)) {
        return std::nullopt;
    }
    // One deadline covers both waits, the sockets and the keyboard. WaitFor doubles as the pause
    // between looks and cuts the wait short when the process ends.
    const auto deadline = Clock::now() + milliseconds(15000);
    while (sway.socket_.empty() || sway.ipc_.empty()) {
        if (Clock::now() > deadline || sway.server_.WaitFor(milliseconds(50))) {
            *error = "sway did not open its sockets in " + sway.runtimeDir_ +
                     (geteuid() == 0 ? " (run as nobody, who must reach that folder)" : "");
            return std::nullopt;
        }
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(sway.runtimeDir_, ec)) {
            const std::string name = entry.path().filename().string();
            // wayland-1 comes with wayland-1.lock, which is no socket. The bare name is kept,
            // since WAYLAND_DISPLAY is looked up inside XDG_RUNTIME_DIR, whereas swaymsg -s takes
            // the full path.
            if (name.starts_with("wayland-") && !name.ends_with(".lock")) {
                sway.socket_ = name;
            } else if (name.starts_with("sway-ipc.")) {
                sway.ipc_ = entry.path().string();
            }
        }
    }
    // The keyboard that stays, there before any client starts.
    if (!sway.keyboard_.Start({"wtype", "-s", "3600000", "-k", "F24"},
                              SpawnOptions{.env = sway.ClientEnvironment(), .quiet = true},
                              error)) {
        return std::nullopt;
    }
    // The quotes in the search text matter: they match the input's type in the JSON, not a device
    // name that merely contains the word.
    while (RunTool({"swaymsg", "-s", sway.ipc_, "-t", "get_inputs", "-r"}, {}, kToolTimeout)
               .output.find("\"keyboard\"") == std::string::npos) {
        if (Clock::now() > deadline || sway.keyboard_.WaitFor(milliseconds(50))) {
            *error = "sway did not take wtype's keyboard";
            return std::nullopt;
        }
    }
    return sway;
}

Environment HeadlessSway::ClientEnvironment() const {
    return {{"WAYLAND_DISPLAY", socket_}, {"XDG_RUNTIME_DIR", runtimeDir_}, {"DISPLAY", ""}};
}

bool HeadlessSway::Command(const std::string& command) const {
    return RunTool({"swaymsg", "-s", ipc_, command}, {}, kToolTimeout).Succeeded();
}

bool HeadlessSway::Key(const std::string& keys) const {
    std::vector<std::string> argv = {"wtype"};
    const std::vector<std::string> more = WtypeKeys(keys);
    argv.insert(argv.end(), more.begin(), more.end());
    return RunTool(argv, ClientEnvironment(), kToolTimeout).Succeeded();
}

bool HeadlessSway::Type(const std::string& text) const {
    // The -- ends wtype's options, so text that starts with a dash is typed and not parsed.
    return RunTool({"wtype", "-d", "20", "--", text}, ClientEnvironment(), kToolTimeout)
        .Succeeded();
}

bool HeadlessSway::Capture(platform::Image& out, std::string* error) const {
    const ToolResult shot = RunTool({"grim", "-t", "ppm", "-"}, ClientEnvironment(), kToolTimeout);
    if (!shot.Succeeded()) {
        *error = "grim failed";
        return false;
    }
    return ReadPpm(shot.output, out, error);
}

bool ReadPpm(std::string_view data, platform::Image& out, std::string* error) {
    // "P6", then width, height and the largest value, each after white space (and comments),
    // then one white space character and the pels.
    std::size_t at = 0;
    auto field = [&](std::string& word) {
        while (at < data.size() &&
               (std::isspace(static_cast<unsigned char>(data[at])) || data[at] == '#')) {
            if (data[at] == '#') {
                while (at < data.size() && data[at] != '\n') {
                    ++at;
                }
            } else {
                ++at;
            }
        }
        word.clear();
        while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) {
            word += data[at++];
        }
        return !word.empty();
    };
    std::string magic, width, height, maximum;
    if (!field(magic) || magic != "P6" || !field(width) || !field(height) || !field(maximum) ||
        maximum != "255" || at >= data.size()) {
        *error = "not a binary pixmap of 8 bits a channel";
        return false;
    }
    // Just one byte is skipped, as a pel byte may itself look like white space. For the header "P6
    // 2 1 255 " the pels start at byte 11, and 6 bytes must follow.
    ++at;
    out.width = std::atoi(width.c_str());
    out.height = std::atoi(height.c_str());
    const std::size_t count = static_cast<std::size_t>(out.width) * out.height;
    // atoi gives 0 for a word that is no number, which is refused here, as are negative sizes. On
    // failure out already holds the new width and height, but its old pixels.
    if (out.width <= 0 || out.height <= 0 || data.size() - at < count * 3) {
        *error = "the pixmap is cut short";
        return false;
    }
    out.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Read as unsigned: a plain char of 128 or more could turn negative and spread its sign
        // over the other channels. Bytes 255, 128, 0 make 0xFF8000.
        const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at + i * 3);
        out.pixels[i] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
    return true;
}

}  // namespace pevrold::e2e
