/*
 * Holds a frame's pixel buffer (one byte per index, Width bytes per row), its descriptor bounds,
 * its colour table and its extensions. It passes image data to the LZW decoder when reading and to
 * the LZW or RLE encoder when writing. Resizing through DoSetBounds discards the buffer, rendering
 * and mask, and grows the owning image's screen to fit. The list classes give vector views of
 * their frames and extensions.
 */
#include "gif/gif_sub_image.h"

#include <algorithm>
#include <cstring>

#include "base/decoding_limits.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_lzw_decoder.h"
#include "gif/gif_lzw_encoder.h"
#include "gif/gif_messages.h"
#include "gif/gif_rle_encoder.h"

namespace vermaline {

// ---- Lists -----------------------------------------------------------------------------------

TGIFExtensionList::TGIFExtensionList(TGIFSubImage& frame) : TGIFList(frame.OwnerImage()), frame_(frame) {}

std::vector<TGIFExtension*> TGIFExtensionList::Extensions() const {
    std::vector<TGIFExtension*> extensions;
    for (int i = 0; i < Count(); ++i) extensions.push_back(Extension(i));
    return extensions;
}

TGIFSubImage* TGIFImageList::Image(int index) const { return static_cast<TGIFSubImage*>(Item(index)); }

std::vector<TGIFSubImage*> TGIFImageList::Frames() const {
    std::vector<TGIFSubImage*> frames;
    for (int i = 0; i < Count(); ++i) frames.push_back(Image(i));
    return frames;
}

// ---- Frame -----------------------------------------------------------------------------------

TGIFSubImage::TGIFSubImage(TGIFImage& owner) : TGIFItem(owner), colorMap_(*this), extensions_(*this) {}

TGIFSubImage::~TGIFSubImage() { extensions_.Clear(); }

TGIFVersion TGIFSubImage::GetVersion() const {
    // A usage-sorted colour table already requires 89a. Otherwise the extensions raise the
    // version, and the loop stops once 89a is reached.
    TGIFVersion version = colorMap_.UsageSorted() ? TGIFVersion::gv89a : TGIFVersion::gv87a;
    for (int i = 0; i < extensions_.Count() && version != TGIFVersion::gv89a; ++i)
        version = std::max(version, extensions_.Extension(i)->GetVersion());
    return version;
}

const TGIFColorMap& TGIFSubImage::ActiveColorMap() const {
    if (colorMap_.EntryCount() > 0) return colorMap_;
    const TGIFColorMap& global = OwnerImage().Header().ColorMap();
    // If neither table has entries, the frame's own empty table is returned, which IndexColors
    // turns into grey levels.
    return global.EntryCount() > 0 ? global : colorMap_;
}

TGIFColorMap& TGIFSubImage::ActiveColorMap() {
    return const_cast<TGIFColorMap&>(static_cast<const TGIFSubImage*>(this)->ActiveColorMap());
}

int TGIFSubImage::GetBounds(int i) const {
    // Indices start at 1: 1 is left, 2 top, 3 width, 4 height, and any other index gives 0.
    switch (i) {
    case 1: return Left();
    case 2: return Top();
    case 3: return Width();
    case 4: return Height();
    default: return 0;
    }
}

void TGIFSubImage::SetBounds(int i, int value) {
    int bounds[4] = {Left(), Top(), Width(), Height()};
    // An index outside 1..4 changes nothing.
    if (i < 1 || i > 4) return;
    bounds[i - 1] = value;
    DoSetBounds(bounds[0], bounds[1], bounds[2], bounds[3]);
}

void TGIFSubImage::DoSetBounds(int left, int top, int width, int height) {
    if (left < 0 || top < 0 || width < 0 || height < 0 || left > 0xFFFF || top > 0xFFFF || width > 0xFFFF ||
        height > 0xFFFF)
        RaiseGifError(sBadDimension);
    // A frame too large to hold is refused as every reader refuses such an image.
    CheckImageSize(width, height, 8);
    const bool resized = width != Width() || height != Height();
    descriptor_.Left = static_cast<uint16_t>(left);
    descriptor_.Top = static_cast<uint16_t>(top);
    descriptor_.Width = static_cast<uint16_t>(width);
    descriptor_.Height = static_cast<uint16_t>(height);
    // A new size gets a new zero-filled buffer, so the old pixels are lost; a move alone keeps
    // them.
    if (resized) {
        FreeBitmap();
        FreeMask();
        NewImage();
    }

    TGIFImage& image = OwnerImage();
    bool exceeded = false;
    // The screen grows to hold the frame, capped at 0xFFFF, with a warning only if the screen
    // already had a size. Example: screen width 100, left 80, width 40 sets the screen width to
    // 120 and warns.
    if (image.Width() < left + width) {
        if (image.Width() > 0) {
            Warning(TGIFSeverity::gsWarning, sBadWidth);
            exceeded = true;
        }
        image.SetWidth(std::min(left + width, 0xFFFF));
    }
    if (image.Height() < top + height) {
        if (image.Height() > 0) {
            Warning(TGIFSeverity::gsWarning, sBadHeight);
            exceeded = true;
        }
        image.SetHeight(std::min(top + height, 0xFFFF));
    }
    if (exceeded) Warning(TGIFSeverity::gsWarning, sScreenSizeExceeded);
}

void TGIFSubImage::SetInterlaced(bool value) {
    descriptor_.PackedFields = static_cast<uint8_t>(value ? descriptor_.PackedFields | 0x40 : descriptor_.PackedFields & ~0x40);
}

bool TGIFSubImage::Empty() const { return pixels_.empty() || Width() == 0 || Height() == 0; }

void TGIFSubImage::NewImage() {
    pixels_ = {};
    // The size is computed in size_t, so 65535 × 65535 cannot overflow an int.
    pixels_.resize(static_cast<size_t>(Width()) * static_cast<size_t>(Height()), 0);
}

void TGIFSubImage::NeedImage() {
    if (pixels_.empty()) NewImage();
    // A zero-sized frame still has no buffer after NewImage, so pixel access raises.
    if (pixels_.empty()) RaiseGifError(sEmptyImage);
}

uint8_t* TGIFSubImage::GetScanline(int y) {
    if (y < 0 || y >= Height()) RaiseGifError(sBadPixelCoordinates);
    NeedImage();
    return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(Width());
}

uint8_t TGIFSubImage::GetPixel(int x, int y) {
    if (x < 0 || x >= Width()) RaiseGifError(sBadPixelCoordinates);
    return GetScanline(y)[x];
}

void TGIFSubImage::Clear() {
    extensions_.Clear();
    colorMap_.Clear();
    FreeImage();
    // Zeroing the size through SetBounds also goes through the resize path of DoSetBounds.
    SetBounds(4, 0);
    SetBounds(3, 0);
    transparentFlag_ = false;
    controlExtension_ = nullptr;
    FreeBitmap();
    FreeMask();
}

// ---- Image data ------------------------------------------------------------------------------

void TGIFSubImage::Decompress(TStream& stream) {
    // Checked again here because descriptors read from a stream are stored without passing through
    // DoSetBounds.
    CheckImageSize(Width(), Height(), 8);
    NewImage();
    // Pixels the data does not reach show the transparent colour, or colour 0.
    if (transparentFlag_ && controlExtension_ && !pixels_.empty())
        std::memset(pixels_.data(), controlExtension_->GetTransparentColorIndex(), pixels_.size());
    TGIFLZWDecoder decoder(stream, [this](const char* message) { Warning(TGIFSeverity::gsWarning, message); });
    decoder.Decode(pixels_.data(), Width(), Height(), GetInterlaced());
}

void TGIFSubImage::Compress(TStream& stream) {
    int bits, colorCount;
    if (colorMap_.EntryCount() > 0) {
        bits = colorMap_.GetBitsPerPixel();
        colorCount = colorMap_.EntryCount();
    } else {
        bits = OwnerImage().GetBitsPerPixel();
        // Without a local table, the count is the full range of the image's depth: 8 bits gives
        // 256.
        colorCount = 1 << bits;
    }
    std::unique_ptr<TGIFEncoder> encoder;
    if (OwnerImage().Compression == TGIFCompression::gcRLE)
        encoder = std::make_unique<TRLEEncoder>();
    else
        encoder = std::make_unique<TLZWEncoder>();
    // An empty buffer is passed to the encoder as null.
    encoder->EncodeImage(stream, bits, Width(), Height(), GetInterlaced(), pixels_.empty() ? nullptr : pixels_.data(), colorCount);
}

} // namespace vermaline
