// Text on a canvas, shared by the text calls and by whoever draws text without a space.
#pragma once

#include <string>
#include <string_view>

#include "platform/gpi/fonts.h"
#include "platform/gpi/raster.h"

namespace pevrold::platform::gpi {

// The font a space's font name asks for at the display's resolution (the default for an empty
// name); nullptr only when no font can be loaded at all.
const Font* FontForName(const std::string& name);

// Draws the text with its baseline at y from x, with the font's underscore and strikeout lines;
// returns the width drawn.
LONG DrawTextAt(Canvas& canvas, const Font& font, LONG x, LONG y, std::string_view cp850,
                ULONG rgb);

}  // namespace pevrold::platform::gpi
