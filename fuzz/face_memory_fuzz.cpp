// Fuzz target for the face memory, the start-up cache of fontconfig's answers that the program
// keeps in ~/.cache/pevrold/faces: whatever bytes that file holds, a question gets either a face
// that is really there as it was remembered, or no answer (and fontconfig is asked); never a
// crash. What the memory writes after it learns a new answer reads back with every answer it
// trusted and the new one.
//
// The bytes are the file, with three bytes standing for what the fuzzer cannot guess: 0x01 for
// the path of a real face file, 0x02 for its size and 0x03 for its time of change, so that
// entries a real run would trust are reached as well as damaged ones.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/gpi/face_memory.h"

namespace {

using pevrold::platform::gpi::FaceMemory;
using pevrold::platform::gpi::RememberedFace;

constexpr char kStamp[] = "fuzz stamp";

struct Scratch {
    std::string folder;
    std::string face;  // a file that stands for a face
    std::string memory;
    std::string size;
    std::string changed;
};

// Made at the first input and kept to the end (never destroyed, so that the folder can be removed
// at exit after every static is gone).
const Scratch& TheScratch() {
    static const Scratch* const scratch = [] {
        auto* made = new Scratch;
        Scratch& s = *made;
        char pattern[] = "/tmp/pevrold-face-memory-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::abort();
        }
        s.folder = pattern;
        s.face = s.folder + "/face.ttf";
        s.memory = s.folder + "/faces";
        std::ofstream(s.face) << "a face file";
        struct stat st {};
        if (stat(s.face.c_str(), &st) != 0) {
            std::abort();
        }
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(TheScratch().folder, ec);
        });
        s.size = std::to_string(st.st_size);
        s.changed = std::to_string(static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL +
                                   st.st_mtim.tv_nsec);
        return made;
    }();
    return *scratch;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// The families the file names: the first field of each line, a few of them.
std::vector<std::string> FamiliesIn(const std::string& text) {
    std::vector<std::string> families = {"Helv", ""};
    std::size_t at = 0;
    while (at < text.size() && families.size() < 10) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
        families.push_back(line.substr(0, line.find('\t')));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return families;
}

struct Answer {
    std::string family;
    bool bold;
    bool italic;
    RememberedFace face;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Scratch& s = TheScratch();
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        text += c == '\x01'   ? s.face
                : c == '\x02' ? s.size
                : c == '\x03' ? s.changed
                              : std::string(1, c);
    }
    std::ofstream(s.memory, std::ios::binary | std::ios::trunc) << text;

    std::vector<Answer> trusted;
    FaceMemory memory(s.memory, kStamp);
    for (const std::string& family : FamiliesIn(text)) {
        for (int style = 0; style < 4; ++style) {
            const bool bold = (style & 1) != 0;
            const bool italic = (style & 2) != 0;
            if (const std::optional<RememberedFace> face = memory.Find(family, bold, italic)) {
                // Only a file that is there can have the size and time remembered for it.
                if (face->path.empty() || !Exists(face->path) || face->index < 0 ||
                    face->index > 0xFFFF) {
                    std::abort();
                }
                trusted.push_back(Answer{family, bold, italic, *face});
            }
        }
    }
    // A new answer is written with what was trusted, and all of it reads back.
    memory.Remember("Fuzzed Sans", true, false, RememberedFace{s.face, 7});
    FaceMemory again(s.memory, kStamp);
    const std::optional<RememberedFace> learned = again.Find("Fuzzed Sans", true, false);
    if (!learned || learned->path != s.face || learned->index != 7) {
        std::abort();
    }
    for (const Answer& answer : trusted) {
        if (answer.family == "Fuzzed Sans" && answer.bold && !answer.italic) {
            continue;  // learned anew
        }
        const std::optional<RememberedFace> read =
            again.Find(answer.family, answer.bold, answer.italic);
        if (!read || read->path != answer.face.path || read->index != answer.face.index) {
            std::abort();
        }
    }
    return 0;
}
