// Fonts as the framework names them: "<points>.<face>[.Outline][.Underscore][.Strikeout]", the
// form of the font presentation parameter ("8.Helv", "8.Helv Italic", "10.Courier.Underscore").
//
// The fonts listed are the usable ones of the screen, in the order the graphics list them: every
// outline font, and the bitmap fonts made for the screen's font resolution (bitmap fonts made for
// another screen are left out). A window's font and colours are read and changed through its
// control handle (GuiWindow::GetFont, SetFont, GetColor, SetColor in gui/app/window_record.h).
#pragma once

#include "platform/pm.h"
#include "text/gui_string.h"

// The number of usable fonts; 0 when the list cannot be had.
LONG CountFonts();

// "<points>.<face>" of the usable font at index (from 0), its nominal size in whole points
// (truncated); the null string past the last one or before the first.
GuiString QueryFontName(LONG index);

// Fills the attributes of a logical font for the name: the face between the first and the second
// point (the whole name without a point), cut to 32 characters and not terminated when exactly 32
// long; the size read from the start of the name (0 without leading digits) scaled by the screen's
// font resolutions into lMaxBaselineExt and lAveCharWidth; a selection bit for every
// ".Outline", ".Underscore" or ".Strikeout" that starts at one of the name's points, the face's
// own segment included. A null name reads as an empty one. Returns 1.
LONG ParseFontName(const char* name, FATTRS& attributes);
