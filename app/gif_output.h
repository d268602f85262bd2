#pragma once
// The GIF output (".gif"): the loaded graphic drawn on a new bitmap of the target size, imported
// by a GIF image through colour reduction and saved as a single-frame file whose colour table
// is the smallest power of two that holds the indices used. A source with transparency keeps
// it: pixels under half opacity take a transparent index (GIF89a, Graphic Control Extension),
// the others are composited over the background colour.
#include <string>

#include "app/conversion_options.h"
#include "app/target_size.h"

namespace vermaline {

class TGIFImage;
class TGraphic;

// The GIF image's settings from the options: "Couleurs" picks the colour reduction (monochrome,
// 16 or 256 optimised colours by the chosen quantizer; for "Identiques", "Vraies couleurs" and
// anything else the image's own default, the web palette, or 256 colours of the best quantizer). When the GIF dialog was accepted its compression, dither
// mode and colour number (low 8 bits: the background colour index) are taken too; a compression
// or dither index outside its list (a settings file may hold one) counts as the first entry. A
// colour number that is not an integer raises EConvertError.
void ApplyGifOptions(TGIFImage& image, const TConversionOptions& options);

void WriteGifOutput(TGraphic& graphic, TTargetSize size, const TConversionOptions& options, const std::string& path);

} // namespace vermaline
