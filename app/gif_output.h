#pragma once
// The GIF output (".gif"): the drawn picture reduced to a GIF's colours as the GIF image's
// settings say, then saved as a single-frame file whose colour table is the smallest power of
// two that holds the indices used. Pixels the drawing marked transparent take a transparent
// index (GIF89a, Graphic Control Extension).
#include <memory>
#include <vector>

#include "app/conversion_options.h"

namespace vermaline {

class TBitmap;
class TGIFImage;
class TStream;

// The GIF image's settings from the options: "Couleurs" picks the colour reduction (monochrome,
// 16 or 256 optimised colours by the chosen quantizer; for "Identiques", "Vraies couleurs" and
// anything else the image's own default, the web palette, or 256 colours of the best quantizer). When the GIF dialog was accepted its compression, dither
// mode and colour number (low 8 bits: the background colour index) are taken too; a compression
// or dither index outside its list (a settings file may hold one) counts as the first entry. A
// colour number that is not an integer raises EConvertError.
void ApplyGifOptions(TGIFImage& image, const TConversionOptions& options);

// The colour reduction of a GIF image with those settings (the one its bitmap import makes): a
// new 8-bit palette bitmap of the drawn picture. The drawn picture is left in 24 bits. Raises
// ApplyGifOptions's errors.
std::unique_ptr<TBitmap> ReduceToGifColors(TBitmap& drawn, const TConversionOptions& options);

// Writes the reduced picture as a single-frame GIF; transparent (row after row, empty for none)
// marks the pixels that take the transparent index.
void WriteGifOutput(const TBitmap& reduced, const std::vector<bool>& transparent, const TConversionOptions& options,
                    TStream& stream);

} // namespace vermaline
