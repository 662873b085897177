// fontconfig's answers remembered between runs. Starting fontconfig reads and parses its whole
// configuration (some fifty XML files on a desktop), which costs more than anything else in the
// program's start; yet the faces the window system asks for at start are always the same few,
// and fontconfig answers them the same way until its configuration or the installed fonts change.
//
// A memory is a small text file of the program's own. It holds a stamp of fontconfig's
// configuration and font caches (where they are and when they last changed) and, for each family
// and style fontconfig found by its own name, the face file it gave with the file's size and
// time of change. An answer is trusted only while the stamp is the same and the face file is
// unchanged; anything else, an unreadable or damaged file included, sends the question to
// fontconfig again. Answers for families fontconfig did not have (it gives its fallback then,
// which its configuration chooses) are never remembered.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace pevrold::platform::gpi {

struct RememberedFace {
    std::string path;
    int index = 0;
};

class FaceMemory {
  public:
    // The memory in file, under the given stamp; an empty file name remembers nothing.
    FaceMemory(std::string file, std::string stamp);

    // The remembered face of a family and style, if the stamp is the one it was remembered under
    // and its file is as it was then.
    std::optional<RememberedFace> Find(const std::string& family, bool bold, bool italic);
    // Remembers fontconfig's answer and writes the memory (whole, through a new file put in the
    // old one's place, so that a program starting meanwhile reads either one).
    void Remember(const std::string& family, bool bold, bool italic, const RememberedFace& face);

  private:
    struct Entry {
        RememberedFace face;
        long long size = -1;
        long long changedNs = -1;
    };
    using Key = std::tuple<std::string, bool, bool>;
    void Load();
    void Save() const;

    std::string file_;
    std::string stamp_;
    bool loaded_ = false;
    std::map<Key, Entry> entries_;
};

// The stamp of fontconfig's state as this process would find it: the settings that move its
// configuration, and the place, size and time of change of its configuration files and folders and
// of its font caches.
std::string FontconfigStamp();

}  // namespace pevrold::platform::gpi
