#pragma once
// Orientation as EXIF and TIFF record it (1 to 8): how the stored rows are turned and mirrored
// relative to the upright picture. 1 is upright; 5 to 8 swap width and height.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vermaline {

class TBitmap;
class TGraphic;

inline bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// A new bitmap of the upright picture: the graphic at its own size (a bitmap in its own pixel
// format, with its palette and alpha; any other graphic at 24 bits), turned as orientation says.
// Any value outside 2..8 gives the picture as stored.
std::unique_ptr<TBitmap> UprightBitmap(TGraphic& graphic, int orientation);

// The EXIF block (as JPEG's APP1 holds it) with its orientation set to upright, for a picture
// that was turned upright; empty when the block cannot be read.
std::vector<uint8_t> UprightExif(std::span<const uint8_t> exif);

// The Orientation tag of the EXIF block of a JPEG file (its APP1 segment); 1 when there is none
// or it holds another value than 1 to 8.
int ExifOrientation(std::span<const uint8_t> jpeg);

} // namespace vermaline
