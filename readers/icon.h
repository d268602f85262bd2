#pragma once
// Windows icons (.ico): the largest, deepest image of the file, drawn with its transparency.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/image/bitmap.h"
#include "platform/image/graphic.h"
#include "base/byte_view.h"

namespace vermaline {

// The 6-byte icon directory header, parsed and checked once for the content test, the image
// count and the decoder.
struct TIconDirectory {
    static constexpr size_t kSize = 6;

    uint16_t Type = 0;   // 1 icon, 2 cursor
    uint16_t Count = 0;  // of the 16-byte entries that follow
};

// The directory header at the start of bytes (at least TIconDirectory::kSize of them), or none
// unless its reserved word is 0, its type an icon's or a cursor's, and it lists an image.
std::optional<TIconDirectory> ParseIconDirectory(const TByteView& bytes);

class TIcon : public TGraphic {
public:
    // Decodes a PNG stream into a bitmap; set by the PNG reader so icons may hold PNG images.
    using TPngDecoder = std::function<void(TStream&, TBitmap&)>;
    static void SetPngDecoder(TPngDecoder decoder);

    TIcon();
    ~TIcon() override;

    const char* ClassName() const override { return "TIcon"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TIcon>(); }
    void Assign(const TGraphic& source) override;
    // Composites the image over the canvas: where the mask is set (alpha 0) the canvas shows.
    void Draw(TCanvas& canvas, const TRect& rect) override;
    bool Empty() const override { return image_.Empty(); }
    int Width() const override { return image_.Width(); }
    int Height() const override { return image_.Height(); }
    // Resizing keeps the top-left pixels; the new area is transparent.
    void SetWidth(int width) override { SetSize(width, Height()); }
    void SetHeight(int height) override { SetSize(Width(), height); }
    void SetSize(int width, int height);

    // Reads an icon directory and keeps its largest image (the deepest of equal sizes), or the
    // image ImageIndex names.
    void LoadFromStream(TStream& stream) override;
    // The number of images the icon directory at the stream's position lists (0 when it is not
    // one); the stream is left where it was.
    static int CountImages(TStream& stream);
    // The directory entry LoadFromStream reads (0 the first); -1: the largest and deepest.
    int ImageIndex = -1;
    // Writes a single-image icon: 32-bit colour pixels with alpha and the AND mask.
    void SaveToStream(TStream& stream) override;

    // The image as 32-bit pixels with straight alpha (the alpha flag always set).
    const TBitmap& Image() const { return image_; }
    // The AND mask: a pf1bit bitmap, index 1 where the image is transparent.
    const TBitmap& Mask() const { return mask_; }

private:
    void SetImage(const TBitmap& image);
    void RebuildMask();

    TBitmap image_;
    TBitmap mask_;
};

} // namespace vermaline
