#pragma once
// The JPEG output (".jpg"): the finished bitmap encoded by the JPEG image class's encoder.
#include <cstdint>
#include <vector>

#include "writers/output_options.h"

namespace vermaline {

class TBitmap;
class TStream;

// Encodes the rows of the bitmap (24 bits: JPEG takes no colour depth) at the encoder's defaults
// (quality 90, colour) unless the dialog was accepted, then at its rate's quality and grey
// choice; an EXIF block ("Exif\0\0" first, empty for none) goes with it. Pixel format and
// performance only govern decoding, so they change nothing here. A rate that is not an integer
// raises EConvertError.
void WriteJpeg(const TBitmap& bitmap, const TJpegOptions& options, bool accepted, const std::vector<uint8_t>& exif,
               TStream& stream);

} // namespace vermaline
