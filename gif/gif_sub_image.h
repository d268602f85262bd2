#pragma once
// One frame of a GIF image: its descriptor, local colour table, extensions and pixel indices,
// and the lists of frames and of a frame's extensions.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/image/graphics_types.h"
#include "platform/image/palette.h"
#include "gif/gif_color_map.h"
#include "gif/gif_extensions.h"
#include "gif/gif_interlace.h"
#include "gif/gif_item.h"

namespace vermaline {

class TCanvas;
class TGraphic;
class TGIFGraphicControlExtension;
class TGIFSubImage;
class TPicture;

class TGIFExtensionList : public TGIFList {
public:
    explicit TGIFExtensionList(TGIFSubImage& frame);
    TGIFExtension* Extension(int index) const { return static_cast<TGIFExtension*>(Item(index)); }
    std::vector<TGIFExtension*> Extensions() const;
    // Reads extensions up to the byte that ends them (an image, the trailer or anything else).
    void LoadFromStream(TStream& stream) override;

private:
    TGIFSubImage& frame_;
};

class TGIFImageList : public TGIFList {
public:
    using TGIFList::TGIFList;
    TGIFSubImage* Image(int index) const;
    std::vector<TGIFSubImage*> Frames() const;
    void SaveToStream(TStream& stream) const override;
    void LoadFromStream(TStream& stream) override;
};

class TGIFSubImage : public TGIFItem {
public:
    explicit TGIFSubImage(TGIFImage& owner);
    ~TGIFSubImage() override;

    TGIFVersion GetVersion() const override;
    void SaveToStream(TStream& stream) override;
    void LoadFromStream(TStream& stream) override;
    // Recomputes the descriptor flags from the local table.
    void Prepare();

    // Decodes the image data (LZW minimum code size and data sub-blocks) into the pixels.
    void Decompress(TStream& stream);
    // Encodes the pixels as image data with the image's compression.
    void Compress(TStream& stream);

    const TImageDescriptor& Descriptor() const { return descriptor_; }
    TImageDescriptor& Descriptor() { return descriptor_; }
    TGIFLocalColorMap& ColorMap() { return colorMap_; }
    const TGIFLocalColorMap& ColorMap() const { return colorMap_; }
    TGIFExtensionList& Extensions() { return extensions_; }
    const TGIFExtensionList& Extensions() const { return extensions_; }
    // The local table when it has entries, else the global one when it has, else the local one.
    const TGIFColorMap& ActiveColorMap() const;
    TGIFColorMap& ActiveColorMap();

    bool TransparentFlag() const { return transparentFlag_; }
    void SetTransparentFlag(bool value) { transparentFlag_ = value; }
    TGIFGraphicControlExtension* ControlExtension() const { return controlExtension_; }
    void SetControlExtension(TGIFGraphicControlExtension* extension) { controlExtension_ = extension; }

    int Left() const { return descriptor_.Left; }
    int Top() const { return descriptor_.Top; }
    int Width() const { return descriptor_.Width; }
    int Height() const { return descriptor_.Height; }
    // 1 left, 2 top, 3 width, 4 height; 0 for others.
    int GetBounds(int i) const;
    void SetBounds(int i, int value);
    void DoSetBounds(int left, int top, int width, int height);
    TRect GetBoundsRect() const { return {Left(), Top(), Left() + Width(), Top() + Height()}; }
    TRect GetClientRect() const { return {0, 0, Width(), Height()}; }
    bool GetInterlaced() const { return (descriptor_.PackedFields & 0x40) != 0; }
    void SetInterlaced(bool value);
    bool Empty() const;
    int GetColorResolution() const { return colorMap_.GetBitsPerPixel() - 1; }
    int GetBitsPerPixel() const { return colorMap_.GetBitsPerPixel(); }

    uint8_t* PixelData() { return pixels_.data(); }
    const uint8_t* PixelData() const { return pixels_.data(); }
    uint64_t PixelDataSize() const { return pixels_.size(); }
    void NewImage();
    void FreeImage() { pixels_ = {}; }
    void NeedImage();
    uint8_t* GetScanline(int y);
    uint8_t GetPixel(int x, int y);

    void Clear();

    // ---- Import: pixels and colours from other graphics (gif_import.cpp) ----
    // Assigning the frame itself does nothing, null clears it. A bitmap becomes the local table
    // and indices (through colour reduction above 8 bits per pixel), its transparency a
    // transparent colour; any other graphic is rendered into a bitmap first.
    void Assign(const TGIFSubImage* source);
    void Assign(const TGraphic* source);
    void Assign(const TPicture* source);
    // Releases the cached bitmap, then assigns from the bitmap unless it is null.
    void SetBitmap(TBitmap* bitmap);
    // A bitmap receives the frame's rendering; other graphics raise the conversion error.
    void AssignTo(TGraphic& destination);

    // ---- Rendering: the cached 8-bit bitmap, mask and palette (gif_render.cpp) ----
    // The cached rendering, made on demand; null for an empty frame or an aborted rendering.
    TBitmap* GetBitmap();
    std::unique_ptr<TBitmap> DoGetBitmap();
    std::unique_ptr<TBitmap> DoGetDitherBitmap();
    // Whether a transparency mask exists (a transparent frame with transparent pixels); renders
    // again when the mask is still pending.
    bool HasMask();
    // The mask: a pf1bit bitmap, 1 where the pixel is transparent; null when there is none.
    TBitmap* Mask() const { return mask_.get(); }
    bool MaskPending() const { return maskPending_; }
    void FreeBitmap();
    void FreeMask();
    HPALETTE GetPalette();
    // Drops the cached palette when it is not p, and the cached bitmap when its palette differs.
    void SetPalette(const HPALETTE& palette);

    // ---- Drawing (gif_draw.cpp) ----
    // The frame's place on the logical screen mapped into rect.
    TRect ScaleRect(const TRect& rect) const;
    void Draw(TCanvas& canvas, const TRect& rect, bool doTransparent, bool doTile);
    void StretchDraw(TCanvas& canvas, const TRect& rect, bool doTransparent, bool doTile);

    // ---- Pixel operations of the optimiser (gif_frame_ops.cpp) ----
    // Shrinks a transparent frame to the bounding box of its opaque pixels.
    void Crop();
    // Makes pixels transparent where the previous frame already shows the same colour.
    void Merge(TGIFSubImage* previous);

private:
    void AssignFrame(const TGIFSubImage& source);
    void AssignBitmap(const TBitmap& source);
    void AssignGraphic(const TGraphic& source);
    // A rendering of a frame without pixels: the frame's size and palette, nothing drawn.
    std::unique_ptr<TBitmap> NewEmptyRendering();
    // A blank mask when one is still to be built (a transparent frame without a mask yet), else
    // null; either way the mask is no longer pending.
    std::unique_ptr<TBitmap> NewPendingMask();

    TImageDescriptor descriptor_;
    TGIFLocalColorMap colorMap_;
    TGIFExtensionList extensions_;
    std::vector<uint8_t> pixels_;
    HPALETTE cachedPalette_;
    std::unique_ptr<TBitmap> bitmap_;
    std::unique_ptr<TBitmap> mask_;
    bool maskPending_ = true;
    bool transparentFlag_ = false;
    TGIFGraphicControlExtension* controlExtension_ = nullptr;
};

} // namespace vermaline
