#pragma once
// Bitmap to frame: the rows of a bitmap become a frame's colour indices and local colour table,
// and a transparency mask becomes a transparent colour with a graphic control extension.
#include "platform/image/bitmap.h"
#include "gif/gif_sub_image.h"
#include "reduce/dib.h"

namespace vermaline {

class TIcon;

// Fill the frame's pixels (already sized like the bitmap) from rows of 1, 4, 8 or 24 bits per
// pixel. The indexed imports take the local table from the bitmap's palette; ImportRows24 builds
// it from the pixels and raises "Color table overflow" at the 257th distinct colour.
void ImportRows1(TGIFSubImage& frame, const TBitmap& bitmap, TDIB& rows);
void ImportRows4(TGIFSubImage& frame, const TBitmap& bitmap, TDIB& rows);
void ImportRows8(TGIFSubImage& frame, const TBitmap& bitmap, TDIB& rows);
void ImportRows24(TGIFSubImage& frame, TDIB& rows);

// Pixels whose mask value is not 0 become a new transparent colour (black), unless the table is
// empty or full. The mask itself is only read.
void ImportMaskBitmap(TGIFSubImage& frame, const TBitmap& mask);
// As ImportMaskBitmap; nothing for a null mask.
void ImportMaskHandle(TGIFSubImage& frame, const TBitmap* mask);
void ImportIconMask(TGIFSubImage& frame, const TIcon& icon);
// Where the metafile paints nothing: the pixels that differ between drawings on white and black.
void ImportMetafileMask(TGIFSubImage& frame, TGraphic& metafile);

// The graphic at its own size on a 24-bit bitmap, drawn over what the new bitmap holds.
void RenderGraphic(TBitmap& bitmap, TGraphic& graphic);
// The graphic at its own size on a 24-bit bitmap filled with the colour first.
void RenderOnBackground(TBitmap& bitmap, TGraphic& graphic, TColor color);

} // namespace vermaline
