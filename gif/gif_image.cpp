/*
 * Implements TGIFImage, which owns the frame list and the header. It derives image-wide values
 * such as version, colour depth and transparency from them, guards changes to the screen size, and
 * passes warnings to an optional handler.
 */
#include "gif/gif_image.h"

#include <algorithm>

#include "gif/gif_messages.h"

namespace vermaline {

TGIFImage::TGIFImage() : frames_(*this), header_(*this) { NewImage(); }

// Frames are cleared explicitly before the members are torn down.
TGIFImage::~TGIFImage() { frames_.Clear(); }

void TGIFImage::SetWidth(int width) {
    // A size any frame would overflow is rejected. For example, a frame at Left 10 with Width 50
    // needs a width of at least 60.
    for (const TGIFSubImage* frame : frames_.Frames())
        if (frame->Left() + frame->Width() > width) RaiseGifError(sBadWidth);
    // An unchanged width keeps the cached bitmap and raises no change event.
    if (width != header_.Width()) {
        header_.SetWidth(static_cast<uint16_t>(width));
        FreeBitmap();
        Changed();
    }
}

void TGIFImage::SetHeight(int height) {
    for (const TGIFSubImage* frame : frames_.Frames())
        if (frame->Top() + frame->Height() > height) RaiseGifError(sBadHeight);
    if (height != header_.Height()) {
        header_.SetHeight(static_cast<uint16_t>(height));
        FreeBitmap();
        Changed();
    }
}

void TGIFImage::Clear() {
    PaintStop();  // also releases the cached bitmap
    frames_.Clear();
    header_.ColorMap().Clear();
    header_.SetWidth(0);
    header_.SetHeight(0);
    // Recomputes the header's flags byte now that the table and size are empty.
    header_.Prepare();
    SetPalette(nullptr);
}

TGIFVersion TGIFImage::GetVersion() const {
    // The highest version any frame needs, starting from gvUnknown, which is also the result when
    // there are no frames. The loop stops at 89a because nothing ranks higher.
    TGIFVersion version = TGIFVersion::gvUnknown;
    for (const TGIFSubImage* frame : frames_.Frames()) {
        version = std::max(version, frame->GetVersion());
        if (version == TGIFVersion::gv89a) break;
    }
    return version;
}

int TGIFImage::GetColorResolution() const {
    int result = header_.GetColorResolution();
    for (const TGIFSubImage* frame : frames_.Frames()) result = std::max(result, frame->GetColorResolution());
    return result;
}

int TGIFImage::GetBitsPerPixel() const {
    int result = header_.GetBitsPerPixel();
    for (const TGIFSubImage* frame : frames_.Frames()) result = std::max(result, frame->GetBitsPerPixel());
    return result;
}

bool TGIFImage::GetIsTransparent() const {
    // Any graphic control extension with its transparent bit set makes the whole image count as
    // transparent.
    for (const TGIFSubImage* frame : frames_.Frames())
        for (const TGIFExtension* extension : frame->Extensions().Extensions())
            if (auto* gce = dynamic_cast<const TGIFGraphicControlExtension*>(extension); gce && gce->GetTransparent()) return true;
    return false;
}

bool TGIFImage::GetDoDither() const {
    if (!DrawOptions.Contains(TGIFDrawOption::goDither)) return false;
    // With auto-dither on, DoAutoDither decides. With only goDither set, dithering is always on.
    if (DrawOptions.Contains(TGIFDrawOption::goAutoDither)) return DoAutoDither;
    return true;
}

void TGIFImage::SetReductionBits(int bits) {
    // Only 3 to 8 bits are accepted. Any other value is refused before the stored value changes.
    if (bits < 3 || bits > 8) RaiseGifError(sInvalidBitSize);
    reductionBits_ = bits;
}

void TGIFImage::SetAnimationSpeed(int percent) {
    // Out-of-range speeds are clamped, not rejected. For example, 1500 becomes 1000.
    percent = std::clamp(percent, 0, 1000);
    if (percent == animationSpeed_) return;
    animationSpeed_ = percent;
    // The painter lock is taken before ActivePainter is read, and held while the new speed is
    // passed on.
    auto lock = painters_->Lock();
    if (ActivePainter) ActivePainter->SetAnimationSpeed(percent);
}

void TGIFImage::Warning(const TGIFPersistent& sender, TGIFSeverity severity, const std::string& message) const {
    // Without a handler the warning is dropped.
    if (WarningHandler) WarningHandler(sender, severity, message);
}

} // namespace vermaline
