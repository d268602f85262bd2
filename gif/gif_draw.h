#pragma once
// Drawing frames onto canvases: through their transparency masks, stretched or tiled.
#include "formats/platform/bitmap.h"
#include "formats/platform/canvas.h"

namespace vermaline {

// Draws source stretched into rect of the destination, keeping the destination where the mask
// (a pf1bit bitmap of the source's size, 1 = transparent) is set.
void MaskedStretchBlt(TCanvas& destination, const TRect& rect, const TBitmap& source, const TBitmap& mask);

} // namespace vermaline
