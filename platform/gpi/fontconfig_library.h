// fontconfig, loaded at its first question: the face memory (face_memory.h) answers a usual start
// without it, and a start that does not ask maps neither it nor the XML parser it brings.
#pragma once

#include <fontconfig/fontconfig.h>

namespace pevrold::platform::gpi {

// The functions the fonts use, by their own names.
struct FontconfigLibrary {
    decltype(&::FcInit) FcInit;
    decltype(&::FcPatternCreate) FcPatternCreate;
    decltype(&::FcPatternDestroy) FcPatternDestroy;
    decltype(&::FcPatternAddString) FcPatternAddString;
    decltype(&::FcPatternAddInteger) FcPatternAddInteger;
    decltype(&::FcPatternAddBool) FcPatternAddBool;
    decltype(&::FcPatternGetString) FcPatternGetString;
    decltype(&::FcPatternGetInteger) FcPatternGetInteger;
    decltype(&::FcConfigSubstitute) FcConfigSubstitute;
    decltype(&::FcDefaultSubstitute) FcDefaultSubstitute;
    decltype(&::FcFontMatch) FcFontMatch;
    decltype(&::FcFontList) FcFontList;
    decltype(&::FcFontSetDestroy) FcFontSetDestroy;
    decltype(&::FcObjectSetBuild) FcObjectSetBuild;
    decltype(&::FcObjectSetDestroy) FcObjectSetDestroy;
};

// The library, loaded on the first call; null when it is not installed. Not thread-safe: the
// fonts call it under their lock.
const FontconfigLibrary* LoadFontconfig();

}  // namespace pevrold::platform::gpi
