#pragma once
// Process-wide settings of the GIF codec: what a new image starts with, and the animation delays.
#include <array>

#include "gif/gif_types.h"
#include "reduce/reduce_colors.h"

namespace vermaline {

extern int GIFDelayExp;       // 12
extern int GIFDefaultDelay;   // 10
extern int GIFMinimumDelay;   // 3
extern int GIFMaximumDelay;   // 1000
// The version texts written for gv87a and gv89a.
extern const std::array<const char*, 2> GIFVersions;

extern TGIFDrawOptions GIFImageDefaultDrawOptions;
extern TColorReduction GIFImageDefaultColorReduction;
extern int GIFImageDefaultColorReductionBits;
extern TDitherMode GIFImageDefaultDitherMode;
extern TGIFCompression GIFImageDefaultCompression;
extern int GIFImageDefaultAnimationSpeed;

// The simulated screen has 24 bits per pixel: no palette device, so no automatic dithering.
extern bool PaletteDevice;
extern bool DoAutoDither;

extern bool GIFImageRenderOnLoad;
extern bool GIFImageOptimizeOnStream;

} // namespace vermaline
