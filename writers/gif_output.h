#pragma once
// The GIF output (".gif"): the picture, already reduced to a GIF's colours, saved as a
// single-frame file whose colour table is the smallest power of two that holds the indices used.
// Pixels the drawing marked transparent take a transparent index (GIF89a, Graphic Control
// Extension).
#include <cstdint>
#include <vector>

#include "writers/output_options.h"

namespace vermaline {

class TBitmap;
class TGIFImage;
class TStream;

// The "Options GIF" dialog's settings of a GIF image: its compression, dither mode and colour
// number (low 8 bits: the background colour index). A compression or dither index outside its
// list (a settings file may hold one) counts as the first entry. A colour number that is not an
// integer raises EConvertError.
void ApplyGifDialog(TGIFImage& image, const TGifOptions& options);

// Writes the reduced picture (a palette bitmap) as a single-frame GIF, with the dialog's
// settings when it was accepted; transparent (row after row, empty for none) marks the pixels
// that take the transparent index, whose colour-table entry takes the background colour
// (0xRRGGBB).
void WriteGifOutput(const TBitmap& reduced, const std::vector<bool>& transparent, const TGifOptions& options,
                    bool accepted, uint32_t background, TStream& stream);

} // namespace vermaline
