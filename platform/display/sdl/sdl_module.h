// The SDL display as a module of its own (pevrold-display-sdl.so), which a program loads only when
// it runs on Wayland: a start on X maps none of SDL2 and the libraries it brings. The module finds
// the window system in the program that loads it, which exports it for that.
#pragma once

#include <string>

namespace pevrold::platform::sdl {

struct SdlDisplayModule {
    int version;
    // Opens the display (SdlDisplay::Open); null, with a one-line reason, when it cannot.
    void* (*open)(std::string* error);
    // Closes what open gave.
    void (*close)(void* display);
};

inline constexpr int kSdlDisplayModuleVersion = 1;
inline constexpr char kSdlDisplayModuleFile[] = "lib/pevrold/pevrold-display-sdl.so";
inline constexpr char kSdlDisplayModuleEntry[] = "pevrold_sdl_display_module";

}  // namespace pevrold::platform::sdl
