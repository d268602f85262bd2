/*
 * Keeps a JPEG either as its compressed bytes (data_) or as a decoded bitmap (bitmap_), converting
 * between them only when needed. LoadFromStream keeps the rest of the stream as data_, along with
 * the header's size, the EXIF orientation, the ICC profile and the EXIF block. Bitmap decodes
 * data_ on first use with the current settings; the grayscale, pixel-format, performance and
 * smoothing setters drop that cached bitmap so the next call decodes again. Compress goes the
 * other way, encoding a bitmap given through Assign into data_ when SaveToStream needs it.
 */
#include "readers/jpeg/jpeg_image.h"

#include <algorithm>

#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"
#include "readers/jpeg/jpeg_codec.h"
#include "platform/image/orientation.h"
#include "platform/image/picture.h"
#include "platform/system/stream.h"

namespace vermaline {

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::Clear() {
    data_.clear();
    dataWidth_ = dataHeight_ = 0;
    // 1 is the EXIF value for an unrotated image.
    orientation_ = 1;
    profile_.clear();
    exif_.clear();
    bitmap_.reset();
}

void TJPEGImage::FreeDecodedBitmap() {
    // Without compressed data the bitmap is the only copy of the pixels, so it is kept.
    if (!data_.empty()) bitmap_.reset();
}

void TJPEGImage::Assign(const TGraphic& source) {
    if (&source == this) return;
    if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(&source)) {
        data_ = jpeg->data_;
        dataWidth_ = jpeg->dataWidth_;
        dataHeight_ = jpeg->dataHeight_;
        orientation_ = jpeg->orientation_;
        profile_ = jpeg->profile_;
        exif_ = jpeg->exif_;
        bitmap_.reset();
        // The bitmap is copied rather than shared, so later changes to either image do not reach
        // the other.
        if (jpeg->bitmap_) {
            bitmap_ = std::make_unique<TBitmap>();
            bitmap_->Assign(*jpeg->bitmap_);
        }
        quality_ = jpeg->quality_;
        progressive_ = jpeg->progressive_;
        grayscale_ = jpeg->grayscale_;
        pixelFormat_ = jpeg->pixelFormat_;
        performance_ = jpeg->performance_;
        smoothing_ = jpeg->smoothing_;
    } else {
        // TBitmap::Assign copies a bitmap and draws any other graphic at its own size.
        auto bitmap = std::make_unique<TBitmap>();
        // The conversion happens before Clear, so a failing Assign leaves this image as it was.
        bitmap->Assign(source);
        Clear();
        bitmap_ = std::move(bitmap);
    }
    Changed();
}

void TJPEGImage::Draw(TCanvas& canvas, const TRect& rect) {
    if (Empty() || rect.IsEmpty()) return;
    canvas.DrawBitmap(rect, Bitmap());
}

bool TJPEGImage::Empty() const { return data_.empty() && (!bitmap_ || bitmap_->Empty()); }

// A decoded or assigned bitmap decides the size; otherwise the header read by LoadFromStream does.
int TJPEGImage::Width() const { return bitmap_ ? bitmap_->Width() : dataWidth_; }
int TJPEGImage::Height() const { return bitmap_ ? bitmap_->Height() : dataHeight_; }

void TJPEGImage::SetWidth(int) { throw EInvalidGraphicOperation(messages::kJpegSizeFixed); }
void TJPEGImage::SetHeight(int) { throw EInvalidGraphicOperation(messages::kJpegSizeFixed); }

void TJPEGImage::LoadFromStream(TStream& stream) {
    Clear();
    // Everything from the position to the end is taken as the file; a position past the end counts
    // as 0 bytes.
    const int64_t size = stream.Size() - stream.Position();
    std::vector<uint8_t> data(static_cast<size_t>(std::max<int64_t>(size, 0)));
    stream.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
    // The header is checked before anything is stored, so a bad file leaves the image cleared.
    const TJpegHeader header = ReadJpegHeader(data);
    CheckImageSize(header.Width, header.Height, 24);
    orientation_ = ExifOrientation(data);
    profile_ = header.IccProfile;
    exif_ = header.Exif;
    data_ = std::move(data);
    dataWidth_ = header.Width;
    dataHeight_ = header.Height;
    Changed();
}

void TJPEGImage::SaveToStream(TStream& stream) {
    Compress();
    stream.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size()));
}

void TJPEGImage::SetGrayscale(bool value) {
    if (value == grayscale_) return;
    grayscale_ = value;
    FreeDecodedBitmap();
    Changed();
}

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat value) {
    if (value == pixelFormat_) return;
    pixelFormat_ = value;
    FreeDecodedBitmap();
    Changed();
}

void TJPEGImage::SetPerformance(TJPEGPerformance value) {
    if (value == performance_) return;
    performance_ = value;
    FreeDecodedBitmap();
    Changed();
}

void TJPEGImage::SetSmoothing(bool value) {
    if (value == smoothing_) return;
    smoothing_ = value;
    FreeDecodedBitmap();
    Changed();
}

void TJPEGImage::Compress() {
    // Does nothing when compressed bytes already exist or there is no bitmap to encode.
    if (!data_.empty() || !bitmap_ || bitmap_->Empty()) return;
    const TBitmap* source = bitmap_.get();
    TBitmap converted;
    if (source->BitsPerPixel() != 24) {
        converted.Assign(*source);
        converted.SetPixelFormat(TPixelFormat::pf24bit);
        source = &converted;
    }
    const int width = source->Width();
    const int height = source->Height();
    const TRect bounds = Rect(0, 0, width, height);
    // An EXIF block kept from a loaded file, for example after ReleaseData, is written back into
    // the new data.
    const TJpegEncodeSettings settings{quality_, grayscale_, progressive_, exif_};
    try {
        Progress(TProgressStage::psStarting, 0, false, bounds, "");
        try {
            data_ = EncodeJpeg(source->ScanLine(0), static_cast<std::ptrdiff_t>(source->RowStride()), width, height,
                               settings);
        } catch (...) {
            data_.clear();
            Progress(TProgressStage::psEnding, 0, false, bounds, "");
            throw;
        }
        dataWidth_ = width;
        dataHeight_ = height;
        Progress(TProgressStage::psEnding, 100, false, bounds, "");
    } catch (const EAbort&) {
        Clear();
        throw;
    }
}

const TBitmap& TJPEGImage::Bitmap() {
    if (!bitmap_) {
        auto bitmap = std::make_unique<TBitmap>();
        if (!data_.empty()) {
            // Only jpBestSpeed selects libjpeg's fast DCT and plain upsampling.
            const TJpegDecodeSettings settings{grayscale_, performance_ == TJPEGPerformance::jpBestSpeed, smoothing_, profile_};
            DecodeJpeg(data_, settings, *bitmap);
        }
        // An empty bitmap is cached even without data, so the returned reference is always valid.
        bitmap_ = std::move(bitmap);
    }
    return *bitmap_;
}

void TJPEGImage::ReleaseData() {
    // Decoding first keeps the pixels in bitmap_ before the bytes go; swapping with an empty
    // vector also frees their memory. Width and Height then come from the bitmap.
    Bitmap();
    std::vector<uint8_t>().swap(data_);
    dataWidth_ = dataHeight_ = 0;
}

} // namespace vermaline
