// Shared libraries loaded when first needed rather than at start: a library a program links is
// mapped, bound and initialised before main, whether the program uses it or not; one loaded
// here costs nothing until the moment it serves. Loaded libraries are never unloaded.
#pragma once

#include <dlfcn.h>

namespace pevrold::platform {

// The library (a file name the dynamic linker looks up, "libfoo.so.1"), or null when it cannot
// be loaded.
inline void* LoadSharedLibrary(const char* file) {
    return dlopen(file, RTLD_NOW | RTLD_LOCAL);
}

// Sets function to the library's function of that name; false when it has none.
template <typename Function>
bool FindFunction(void* library, const char* name, Function*& function) {
    function = library != nullptr ? reinterpret_cast<Function*>(dlsym(library, name)) : nullptr;
    return function != nullptr;
}

}  // namespace pevrold::platform
