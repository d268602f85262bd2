#pragma once
// The PNG output (".png"): the drawn picture written as a PNG file, deflated at the level of the
// "Options PNG" dialog. PNG is the one output that keeps transparency: a picture drawn with alpha
// is written with it; every other output flattens it over the background.
namespace vermaline {

class TBitmap;
class TStream;
struct TFinishedPicture;

namespace messages {
inline constexpr const char* kInvalidPngLevel = "Niveau de compression PNG incorrect (%d) : de 0 à 9.";
} // namespace messages

// zlib's scale of deflate levels: 0 stores the data, 9 compresses most.
inline constexpr int kMinPngLevel = 0;
inline constexpr int kMaxPngLevel = 9;
inline constexpr int kDefaultPngLevel = 6;

// Writes the bitmap as a complete PNG stream at the deflate level (kInvalidPngLevel outside 0 to
// 9, before anything is written):
// - 1-, 4- and 8-bit bitmaps as palette images (colour type 3) of the smallest bit depth that
//   holds the palette, rows unfiltered;
// - a 32-bit bitmap with an alpha channel in which some pixel is not opaque as 8-bit RGBA
//   (colour type 6);
// - every other bitmap as 8-bit RGB (colour type 2).
// Rows of RGB and RGBA images take, each, the filter whose output has the smallest sum of
// magnitudes (as signed bytes).
void SavePngToStream(const TBitmap& bitmap, TStream& stream, int level);

// Raises kInvalidPngLevel unless the level is one of zlib's.
void CheckPngLevel(int level);

// The output step: SavePngToStream of the finished bitmap at the level (kInvalidPngLevel
// outside 0 to 9). The bitmap is let go once its rows are filtered.
void WritePngOutput(TFinishedPicture& picture, int level, TStream& stream);

} // namespace vermaline
