// The OS/2 bitmap file formats in memory: bitmaps ("BM"), icons and pointers ("IC", "PT"; in
// colour "CI", "CP") and bitmap arrays ("BA") of them, with either header form.
#pragma once

#include <vector>

#include "platform/gpi/image_file.h"
#include "platform/gpi/objects.h"

namespace pevrold::platform::gpi {

struct ParsedImage {
    USHORT type = 0;  // the file header's usType: 0x4D42 "BM", 0x4349 "IC", ...
    Bitmap image;     // the bitmap, or a pointer's 1-bit mask of twice its height
    bool hasColor = false;
    Bitmap color;  // a colour icon's or pointer's colour bitmap
    LONG xHotspot = 0;
    LONG yHotspot = 0;
};

// Reads an image file's bytes into bitmaps, on the header reader of image_file.h. The resource
// loader's rules are stricter than those the framework applies to files: every element of an
// array marked "BA", one plane, uncompressed bits, a monochrome icon holding a mask alone.
// Reads an image file's bytes. From a bitmap array it takes the first element made for a screen
// of cx by cy pels, or else the first element. False for anything malformed: every offset and
// size is checked against the data, and the walk through an array ends.
bool ParseImageFile(const std::vector<BYTE>& file, LONG screenCx, LONG screenCy, ParsedImage& out);

}  // namespace pevrold::platform::gpi
