/*
 * Answers font lookups from a map keyed by family, bold and italic, and mirrors that map in a
 * tab-separated text file. Find and Remember both pass through Load, which reads the file at most
 * once per object and takes entries from it only when the header and stamp lines match. Remember
 * then has Save rewrite the file from the whole map. StateOf supplies size and modification time
 * for face files and for FontconfigStamp alike. Nothing here locks, so the caller must serialise
 * calls on one object.
 */
#include "platform/gpi/face_memory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace pevrold::platform::gpi {
namespace {

constexpr char kHeader[] = "pevrold face memory 1";

struct FileState {
    long long size = -1;
    long long changedNs = -1;
};

std::optional<FileState> StateOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    // Seconds and nanoseconds are joined into one number, so 5 s and 7 ns become 5000000007; whole
    // seconds alone would miss a second change within the same second.
    return FileState{static_cast<long long>(st.st_size),
                     static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A field must not hold the separators of the file.
bool Storable(const std::string& text) {
    return text.find_first_of("\t\n\r") == std::string::npos;
}

}  // namespace

std::string FontconfigStamp() {
    const std::string home = Setting("HOME");
    std::string configHome = Setting("XDG_CONFIG_HOME");
    if (configHome.empty()) {
        configHome = home + "/.config";
    }
    std::string cacheHome = Setting("XDG_CACHE_HOME");
    if (cacheHome.empty()) {
        cacheHome = home + "/.cache";
    }
    std::string configDir = Setting("FONTCONFIG_PATH");
    if (configDir.empty()) {
        configDir = "/etc/fonts";
    }
    std::string configFile = Setting("FONTCONFIG_FILE");
    if (configFile.empty()) {
        configFile = configDir + "/fonts.conf";
    }
    // A folder's modification time moves when entries are added, removed or renamed, not when a
    // file inside is edited in place, so the user's fonts.conf is listed beside the folder that
    // holds it.
    const std::vector<std::string> watched = {
        configFile,
        configDir + "/conf.d",
        configHome + "/fontconfig",
        configHome + "/fontconfig/fonts.conf",
        configHome + "/fontconfig/conf.d",
        home + "/.fonts.conf",
        home + "/.fonts.conf.d",
        "/var/cache/fontconfig",
        cacheHome + "/fontconfig",
        home + "/.fontconfig",
    };
    std::ostringstream stamp;
    stamp << Setting("FONTCONFIG_FILE") << '|' << Setting("FONTCONFIG_PATH") << '|'
          << Setting("FONTCONFIG_SYSROOT");
    for (const std::string& path : watched) {
        stamp << '|' << path;
        // A path that does not exist adds its name without numbers, so creating it later changes
        // the stamp.
        if (const std::optional<FileState> state = StateOf(path)) {
            stamp << ':' << state->size << ':' << state->changedNs;
        }
    }
    std::string text = stamp.str();
    // Load compares the stamp as a single line, so a line break taken from an environment variable
    // would keep it from ever matching.
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

FaceMemory::FaceMemory(std::string file, std::string stamp)
    : file_(std::move(file)), stamp_(std::move(stamp)) {}

std::optional<RememberedFace> FaceMemory::Find(const std::string& family, bool bold, bool italic) {
    Load();
    const auto it = entries_.find(Key{family, bold, italic});
    if (it == entries_.end()) {
        return std::nullopt;
    }
    const std::optional<FileState> now = StateOf(it->second.face.path);
    if (!now || now->size != it->second.size || now->changedNs != it->second.changedNs) {
        // This drops the entry from the map alone; its line stays in the file until the next Save,
        // and a later run repeats this check on it.
        entries_.erase(it);
        return std::nullopt;
    }
    return it->second.face;
}

void FaceMemory::Remember(const std::string& family, bool bold, bool italic,
                          const RememberedFace& face) {
    if (file_.empty() || !Storable(family) || !Storable(face.path) || face.path.empty()) {
        return;
    }
    const std::optional<FileState> state = StateOf(face.path);
    if (!state) {
        return;
    }
    // Save writes nothing but the map, so earlier answers must be loaded first or they would be
    // lost from the file.
    Load();
    entries_[Key{family, bold, italic}] = Entry{face, state->size, state->changedNs};
    Save();
}

// Reads the memory once; a memory of another stamp, or one that cannot be read, is empty.
void FaceMemory::Load() {
    if (loaded_) {
        return;
    }
    // Set before reading, so a failed read is not retried and a later call cannot overwrite newer
    // entries with those on disk.
    loaded_ = true;
    if (file_.empty()) {
        return;
    }
    std::ifstream in(file_);
    std::string line;
    if (!std::getline(in, line) || line != kHeader || !std::getline(in, line) ||
        line != "stamp\t" + stamp_) {
        return;
    }
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) {
            fields.push_back(field);
        }
        // The seven fields are family, bold, italic, path, index, size and time; a bad line is
        // skipped and reading goes on.
        if (fields.size() != 7 || (fields[1] != "0" && fields[1] != "1") ||
            (fields[2] != "0" && fields[2] != "1") || fields[3].empty()) {
            continue;
        }
        Entry entry;
        entry.face.path = fields[3];
        char* end = nullptr;
        const long index = std::strtol(fields[4].c_str(), &end, 10);
        // Trailing text as in "12x" leaves end on the "x"; an empty field leaves it on the
        // terminator, hence the separate test.
        if (*end != '\0' || fields[4].empty() || index < 0 || index > 0xFFFF) {
            continue;
        }
        entry.face.index = static_cast<int>(index);
        entry.size = std::strtoll(fields[5].c_str(), &end, 10);
        if (*end != '\0' || fields[5].empty()) {
            continue;
        }
        entry.changedNs = std::strtoll(fields[6].c_str(), &end, 10);
        if (*end != '\0' || fields[6].empty()) {
            continue;
        }
        entries_[Key{fields[0], fields[1] == "1", fields[2] == "1"}] = std::move(entry);
    }
}

void FaceMemory::Save() const {
    // The process id keeps two running programs from writing the same temporary file, and staying
    // beside the target keeps the rename within one folder.
    const std::string temporary = file_ + "." + std::to_string(getpid()) + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (!out) {
            return;
        }
        out << kHeader << '\n' << "stamp\t" << stamp_ << '\n';
        for (const auto& [key, entry] : entries_) {
            out << std::get<0>(key) << '\t' << (std::get<1>(key) ? 1 : 0) << '\t'
                << (std::get<2>(key) ? 1 : 0) << '\t' << entry.face.path << '\t' << entry.face.index
                << '\t' << entry.size << '\t' << entry.changedNs << '\n';
        }
        // Buffered output may fail only when it is flushed, on a full disk for instance, so the
        // stream is tested again before the old file is replaced.
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return;
        }
    }
    if (std::rename(temporary.c_str(), file_.c_str()) != 0) {
        std::remove(temporary.c_str());
    }
}

}  // namespace pevrold::platform::gpi
