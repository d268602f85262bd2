#pragma once
// An optimised palette better than the octree's alone: the octree palette of a fixed subsample
// of the pixels is the starting point of a few k-means passes over that subsample, which move
// every entry to the mean of the colours nearest to it. Everything is integer and
// the subsample is chosen by a fixed sequence, so the same pixels always give the same palette.
#include <cstdint>

#include "platform/image/palette.h"
#include "reduce/dib.h"

namespace vermaline {

// A palette of `colors` entries (1 to 256) for the pixels of a pf24bit reader. When the image
// has fewer distinct colours than that, the entries beyond them are black.
HPALETTE BuildRefinedPalette(TDIBReader& reader, int32_t colors);

} // namespace vermaline
