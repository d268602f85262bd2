#pragma once
// The steps that make the picture an output encodes: the source turned upright and into sRGB,
// drawn at the target size over the background (opaque, keeping alpha, or keeping a mask of
// transparent pixels), and the "Couleurs" depth applied to the drawing.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/conversion_options.h"
#include "app/target_size.h"

namespace vermaline {

class TBitmap;
class TGraphic;
class TPicture;

// A new bitmap (the device format) of the target size, width set first, filled with the
// background colour (0xRRGGBB), with the graphic stretch-drawn into (0, 0, width, height). What
// the graphic leaves transparent shows the background.
std::unique_ptr<TBitmap> DrawOnNewBitmap(TGraphic& graphic, TTargetSize size, uint32_t background = 0xFFFFFF);

// The picture as every output and the preview draw it: its graphic replaced by a bitmap turned
// upright when the file records another orientation (the EXIF orientation of photos, TIFF's
// Orientation tag; only with autoOrient), and in sRGB colours when the file embeds an ICC profile.
void PrepareForDrawing(TPicture& picture, bool autoOrient = true);

// Whether the graphic carries transparency that an output able to keep it should keep: a bitmap
// with an alpha channel or a key colour, a GIF with a transparent colour, an icon.
bool HasTransparency(const TGraphic& graphic);

// A new 32-bit bitmap with an alpha channel, of the target size, transparent everywhere, with
// the graphic stretch-drawn over it: what the graphic leaves transparent stays transparent, and
// partly transparent pixels keep their colour and their alpha.
std::unique_ptr<TBitmap> DrawOnNewTransparentBitmap(TGraphic& graphic, TTargetSize size);

// A new opaque bitmap for outputs whose pixels are either transparent or not (GIF): the graphic
// is drawn over transparency; pixels left under half opacity are marked in transparent (row after
// row, true) and take the background colour (0xRRGGBB), the others are composited over it. When
// no pixel is marked, transparent is left empty and the bitmap is DrawOnNewBitmap's.
std::unique_ptr<TBitmap> DrawOnNewBitmapWithMask(TGraphic& graphic, TTargetSize size, uint32_t background,
                                                 std::vector<bool>& transparent);

// Sets the pixel format chosen in "Couleurs" (0 leaves the creation format; 1 pf1bit, 2 pf4bit,
// 3 pf8bit, 4 pf24bit); any other index leaves the bitmap as it is. The indexed formats take
// the fixed palettes by nearest colour, or with pcOptimized a palette of the quantizer's with
// error diffusion.
void ApplyColorDepth(TBitmap& bitmap, int colorIndex, TPaletteChoice palette = TPaletteChoice::pcFixed,
                     TQuantizer quantizer = TQuantizer::qtOctree);

} // namespace vermaline
