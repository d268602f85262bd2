#pragma once
// The indexed depths of "Couleurs" with a palette made for the picture: an optimised palette of
// 16 or 256 colours, or black and white, each with Floyd-Steinberg error diffusion.
#include "app/conversion_options.h"

namespace vermaline {

class TBitmap;

// Replaces the bitmap by its reduction to cdMonochrome (pf1bit, black and white diffused on
// luminance), cd16 (pf4bit, 16 entries) or cd256 (pf8bit, 256 entries), the palette built by the
// quantizer. Other depths leave the bitmap as it is.
void ReduceToOptimizedPalette(TBitmap& bitmap, TColorDepth depth, TQuantizer quantizer);

} // namespace vermaline
