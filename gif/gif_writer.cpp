// Writing the model as a GIF file: header and logical screen, each frame's extensions,
// descriptor, local colour table and image data, and the trailer.
#include <algorithm>

#include "base/byte_view.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_settings.h"
#include "gif/gif_stream_io.h"

namespace vermaline {

// Progress is reported as starting before any byte is written. When anything in the try block
// throws, an ending report with 0 percent goes out before the exception is rethrown, so the
// starting report is followed by an ending one on that path too.
void TGIFImage::SaveToStream(TStream& stream) {
    Progress(TProgressStage::psStarting, 0, false, {}, sProgressSaving);
    try {
        header_.SaveToStream(stream);
        frames_.SaveToStream(stream);
        TGIFTrailer(*this).SaveToStream(stream);
    } catch (...) {
        Progress(TProgressStage::psEnding, 0, true, {}, sProgressSaving);
        throw;
    }
    Progress(TProgressStage::psEnding, 100, true, {}, sProgressSaving);
}

// Bit 7 (global table) and bit 3 (sorted) are set only when the global table has entries. The
// colour resolution goes in bits 6-4. Bits 2-0 hold the table's bits per pixel minus one, or the
// image's when there is no table; for example, 8 bits per pixel gives a size field of 7.
void TGIFHeader::Prepare() {
    const TGIFImage& image = OwnerImage();
    uint8_t packed = 0;
    if (colorMap_.EntryCount() > 0) {
        packed |= 0x80;
        if (colorMap_.UsageSorted()) packed |= 0x08;
    }
    packed = static_cast<uint8_t>(packed | ((image.GetColorResolution() & 7) << 4));
    const int bits = colorMap_.EntryCount() > 0 ? colorMap_.GetBitsPerPixel() : image.GetBitsPerPixel();
    packed_ = static_cast<uint8_t>(packed | ((bits - 1) & 7));
}

void TGIFHeader::SaveToStream(TStream& stream) {
    const TGIFVersion version = OwnerImage().GetVersion();
    // The check comes before Prepare and any write, so an unknown version leaves the stream
    // untouched.
    if (version == TGIFVersion::gvUnknown) RaiseGifError(sBadVersion);
    Prepare();
    uint8_t head[13] = {'G', 'I', 'F'};
    std::copy_n(GIFVersions[version == TGIFVersion::gv87a ? 0 : 1], 3, head + 3);
    StoreU16LE(head + 6, width_);
    StoreU16LE(head + 8, height_);
    head[10] = packed_;
    head[11] = background_;
    head[12] = aspect_;
    stream.WriteBuffer(head, sizeof head);
    // Prepare has just set bit 7 only for a non-empty global table, so the table is written
    // exactly when the header announces it.
    if (packed_ & 0x80) colorMap_.SaveToStream(stream);
}

void TGIFImageList::SaveToStream(TStream& stream) const {
    TGIFImage& image = OwnerImage();
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        Image(i)->SaveToStream(stream);
        // The percentage is rounded to the nearest integer. With 3 frames: (100+1)/3 = 33,
        // (200+1)/3 = 67, (300+1)/3 = 100. With no frames the loop never runs, so there is no
        // division by zero.
        const int percent = static_cast<int>((int64_t(i + 1) * 100 + count / 2) / count);
        image.Progress(TProgressStage::psRunning, static_cast<uint8_t>(percent), false, {}, sProgressSaving);
    }
}

void TGIFSubImage::Prepare() {
    uint8_t& packed = descriptor_.PackedFields;
    if (colorMap_.EntryCount() > 0) {
        // The mask 0x58 keeps only the interlace bit and bits 4 and 3; the table flag, sort flag
        // and size are rebuilt. A 16-entry table at 4 bits per pixel gives 0x80 | 3.
        packed = static_cast<uint8_t>((packed & 0x58) | 0x80 | (colorMap_.UsageSorted() ? 0x20 : 0) |
                                      ((colorMap_.GetBitsPerPixel() - 1) & 7));
    } else {
        packed &= 0x58;
    }
}

void TGIFSubImage::SaveToStream(TStream& stream) {
    extensions_.SaveToStream(stream);
    // Extensions are written even for an empty frame, but its descriptor, table and data are not.
    if (Empty()) return;
    Prepare();
    uint8_t d[kImageDescriptorSize] = {bsImageDescriptor};
    StoreU16LE(d + 1, descriptor_.Left);
    StoreU16LE(d + 3, descriptor_.Top);
    StoreU16LE(d + 5, descriptor_.Width);
    StoreU16LE(d + 7, descriptor_.Height);
    d[9] = descriptor_.PackedFields;
    stream.WriteBuffer(d, kImageDescriptorSize);
    colorMap_.SaveToStream(stream);
    Compress(stream);
}

} // namespace vermaline
