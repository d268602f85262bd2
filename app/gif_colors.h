#pragma once
// The colour reduction of the GIF output: the drawn picture brought to a GIF's colours as the
// GIF image's settings say, before the GIF writer (writers/gif_output.h) encodes it.
#include <memory>

#include "app/conversion_options.h"

namespace vermaline {

class TBitmap;
class TGIFImage;

// The GIF image's settings from the options: "Couleurs" picks the colour reduction (monochrome,
// 16 or 256 optimised colours by the chosen quantizer; for "Identiques", "Vraies couleurs" and
// anything else the image's own default, the web palette, or 256 colours of the best quantizer).
// When the GIF dialog was accepted its settings are taken too (ApplyGifDialog). A colour number
// that is not an integer raises EConvertError.
void ApplyGifOptions(TGIFImage& image, const TConversionOptions& options);

// The colour reduction of a GIF image with those settings (the one its bitmap import makes): a
// new 8-bit palette bitmap of the drawn picture. The drawn picture is left in 24 bits. Raises
// ApplyGifOptions's errors.
std::unique_ptr<TBitmap> ReduceToGifColors(TBitmap& drawn, const TConversionOptions& options);

} // namespace vermaline
