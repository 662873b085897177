// Pictures the end-to-end runs compare: a screenshot against the headless rendering, whole or
// found inside it.
#pragma once

#include <optional>

#include "platform/display/image.h"
#include "platform/pm.h"

namespace pevrold::e2e {

// The number of pels in which two pictures of one size differ; -1 when their sizes differ.
long DifferingPels(const platform::Image& a, const platform::Image& b);

// Where a picture stands whole in a larger one, by the top-left corner, if it does.
std::optional<POINTL> FindImage(const platform::Image& screen, const platform::Image& part);

// The part of a picture at (x, y), rows counted downwards, cx by cy pels, cut to the picture.
platform::Image Crop(const platform::Image& image, LONG x, LONG y, LONG cx, LONG cy);

}  // namespace pevrold::e2e
