/*
 * Opens the fontconfig shared library at run time and fills one process-wide table of its
 * functions. The table is all or nothing: callers get a pointer to it only when every lookup
 * succeeded.
 */
#include "platform/gpi/fontconfig_library.h"

#include "platform/base/shared_library.h"

namespace pevrold::platform::gpi {

const FontconfigLibrary* LoadFontconfig() {
    static FontconfigLibrary library;
    static bool tried = false;
    static bool loaded = false;
    if (!tried) {
        // Set before the attempt, so a failure is final too: later calls return null without
        // trying the library again.
        tried = true;
        void* so = LoadSharedLibrary("libfontconfig.so.1");
        FontconfigLibrary& l = library;
        // The chain stops at the first function not found, and the pointers after it stay null. A
        // function added to the struct needs a lookup here too, or it stays null while loaded is
        // true.
        loaded = FindFunction(so, "FcInit", l.FcInit) &&
                 FindFunction(so, "FcPatternCreate", l.FcPatternCreate) &&
                 FindFunction(so, "FcPatternDestroy", l.FcPatternDestroy) &&
                 FindFunction(so, "FcPatternAddString", l.FcPatternAddString) &&
                 FindFunction(so, "FcPatternAddInteger", l.FcPatternAddInteger) &&
                 FindFunction(so, "FcPatternAddBool", l.FcPatternAddBool) &&
                 FindFunction(so, "FcPatternGetString", l.FcPatternGetString) &&
                 FindFunction(so, "FcPatternGetInteger", l.FcPatternGetInteger) &&
                 FindFunction(so, "FcConfigSubstitute", l.FcConfigSubstitute) &&
                 FindFunction(so, "FcDefaultSubstitute", l.FcDefaultSubstitute) &&
                 FindFunction(so, "FcFontMatch", l.FcFontMatch) &&
                 FindFunction(so, "FcFontList", l.FcFontList) &&
                 FindFunction(so, "FcFontSetDestroy", l.FcFontSetDestroy) &&
                 FindFunction(so, "FcObjectSetBuild", l.FcObjectSetBuild) &&
                 FindFunction(so, "FcObjectSetDestroy", l.FcObjectSetDestroy);
    }
    return loaded ? &library : nullptr;
}

}  // namespace pevrold::platform::gpi
