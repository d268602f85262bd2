#pragma once
// Numbers of the TIFF tags and field types the reader uses, and its truncation error.
#include <cstdint>

#include "base/byte_view.h"

namespace vermaline {

// Raises "Erreur de lecture de flux dans le fichier TIF/TIFF." for data outside the file.
const TTruncation& TIFFTruncation();

namespace tiff {

enum : uint16_t {
    kByte = 1, kAscii, kShort, kLong, kRational, kSByte, kUndefined, kSShort, kSLong, kSRational, kFloat, kDouble, kIFD,
    kLong8 = 16, kSLong8, kIFD8,
};

enum : uint16_t {
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kFillOrder = 266,
    kStripOffsets = 273,
    kOrientation = 274,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kXResolution = 282,
    kYResolution = 283,
    kPlanarConfiguration = 284,
    kT4Options = 292,
    kT6Options = 293,
    kResolutionUnit = 296,
    kPredictor = 317,
    kColorMap = 320,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kExtraSamples = 338,
    kSampleFormat = 339,
    kJPEGTables = 347,
    kYCbCrCoefficients = 529,
    kYCbCrSubSampling = 530,
    kYCbCrPositioning = 531,
    kReferenceBlackWhite = 532,
    kICCProfile = 34675,  // InterColorProfile: the ICC profile of the image's colours
};

} // namespace tiff
} // namespace vermaline
