#pragma once
// Pixel operations the optimiser uses on frames: cropping to the opaque area and merging a
// frame with the one before it (TGIFSubImage::Crop and Merge), and their colour-table helpers.
#include <cstdint>

#include "gif/gif_sub_image.h"

namespace vermaline {

// Whether a transparent colour can still be added to the frame's active table.
bool CanAddTransparentColor(const TGIFSubImage& frame);
// A colour index for the frame's new transparent colour: a new black entry of its local table;
// without one, the transparent index another frame of the global table already uses, when this
// frame's pixels do not use it; failing that, a new black entry of the global table.
uint8_t PickTransparentIndex(TGIFSubImage& frame);

} // namespace vermaline
