#pragma once
// The size an image is drawn at, from the "Taille" choice.
#include <cstdint>

#include "app/conversion_options.h"
#include "writers/target_size.h"

namespace vermaline {

// "Identique": the graphic's size. "Proportionnelle": percent × size / 100, a 32-bit product
// (wrapping as 32-bit arithmetic does) divided with truncation toward zero, the percentage read
// once per dimension. "Fixe": the width and height fields. Fields that are not integers raise
// EConvertError; zero or negative results are passed on unchecked.
// Fit makes "Fixe" a box: the picture keeps its proportions and fills the box on one side (the
// other side rounded, at least 1). NoEnlarge never scales up: a picture already inside keeps its
// size, a percentage above 100 counts as 100, and a side larger than the picture's is the
// picture's.
TTargetSize ComputeTargetSize(const TSizeOptions& size, int32_t graphicWidth, int32_t graphicHeight);

} // namespace vermaline
