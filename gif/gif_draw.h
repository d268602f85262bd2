#pragma once
// Drawing frames onto canvases: through their transparency masks, stretched or tiled.
#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"

namespace vermaline {

// Draws source stretched into rect of the destination, keeping the destination where the mask
// (a pf1bit bitmap of the source's size, 1 = transparent) is set.
void MaskedStretchBlt(TCanvas& destination, const TRect& rect, const TBitmap& source, const TBitmap& mask);

} // namespace vermaline
