/*
 * Keeps image files in memory under a module and an identifier, with bitmaps and pointers in
 * separate maps, so one identifier can name one of each. Registering and finding both reduce the
 * module to its key first, then work under a single mutex. Lookups hand out pointers to the stored
 * bytes, not copies.
 */
#include "platform/dos/resources.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/dos/dos.h"
#include "platform/dos/resource_lookup.h"

namespace pevrold::platform {
namespace {

using Key = std::pair<HMODULE, ULONG>;
using Files = std::map<Key, std::unique_ptr<std::vector<BYTE>>>;

struct ImageResources {
    std::mutex mutex;
    Files bitmaps;
    Files pointers;
};

// Built on first use, so resources can be registered even while other static objects are being
// initialised.
ImageResources& TheImageResources() {
    static ImageResources resources;
    return resources;
}

void Register(Files& files, HMODULE hmod, ULONG id, std::vector<BYTE> file) {
    std::lock_guard<std::mutex> lock(TheImageResources().mutex);
    // Replacing an entry destroys the old bytes, and pointers returned for it earlier dangle.
    // Other entries stay where they are.
    files[Key{ResourceModuleOf(hmod), id}] = std::make_unique<std::vector<BYTE>>(std::move(file));
}

const std::vector<BYTE>* Find(const Files& files, HMODULE hmod, ULONG id) {
    // The lock covers only the lookup; the caller reads the bytes after it is released.
    std::lock_guard<std::mutex> lock(TheImageResources().mutex);
    auto it = files.find(Key{ResourceModuleOf(hmod), id});
    return it != files.end() ? it->second.get() : nullptr;
}

}  // namespace

HMODULE ResourceModuleOf(HMODULE hmod) {
    PPIB pib = nullptr;
    DosGetInfoBlocks(nullptr, &pib);
    // The program's own handle becomes 0, and 0 stays 0, so both reach the same entry. Other
    // handles are keys of their own.
    return hmod == pib->pib_hmte ? 0 : hmod;
}

void RegisterBitmapResource(HMODULE hmod, ULONG id, std::vector<BYTE> file) {
    Register(TheImageResources().bitmaps, hmod, id, std::move(file));
}

void RegisterPointerResource(HMODULE hmod, ULONG id, std::vector<BYTE> file) {
    Register(TheImageResources().pointers, hmod, id, std::move(file));
}

const std::vector<BYTE>* FindBitmapResource(HMODULE hmod, ULONG id) {
    return Find(TheImageResources().bitmaps, hmod, id);
}

const std::vector<BYTE>* FindPointerResource(HMODULE hmod, ULONG id) {
    return Find(TheImageResources().pointers, hmod, id);
}

}  // namespace pevrold::platform
