// Reading a GIF file into the model: header and logical screen, the block loop of extensions
// and images, and the trailer. Image data goes to the LZW decoder; each extension reads its own
// body.
#include <algorithm>
#include <array>
#include <cctype>

#include "platform/system/stream_bytes.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_stream_io.h"

namespace vermaline {

namespace {

// The next byte that is not a zero filler; nothing at the end of the stream.
std::optional<uint8_t> ReadNonZeroByte(TStream& stream) {
    std::optional<uint8_t> b = ReadByteFrom(stream);
    while (b && *b == 0) b = ReadByteFrom(stream);
    return b;
}

bool IsSignature(const uint8_t* b) {
    return std::toupper(b[0]) == 'G' && std::toupper(b[1]) == 'I' && std::toupper(b[2]) == 'F';
}

} // namespace

void TGIFImage::LoadFromStream(TStream& stream) {
    Progress(TProgressStage::psStarting, 0, false, {}, sProgressLoading);
    try {
        Clear();
        const int64_t start = stream.Position();
        try {
            header_.LoadFromStream(stream);
            frames_.LoadFromStream(stream);
            TGIFTrailer(*this).LoadFromStream(stream);
        } catch (...) {
            stream.SetPosition(start);
            throw;
        }
    } catch (...) {
        Progress(TProgressStage::psEnding, 0, true, {}, sProgressLoading);
        throw;
    }
    Progress(TProgressStage::psEnding, 100, true, {}, sProgressLoading);
}

void TGIFHeader::LoadFromStream(TStream& stream) {
    TStreamBytes bytes = GIFBytes(stream);
    const int64_t start = bytes.Position();
    uint8_t signature[6];
    bytes.Read(signature, 6);
    if (!IsSignature(signature)) {
        // Some containers put a 4-byte length before the file.
        bytes.Seek(start + 4);
        bytes.Read(signature, 6);
        if (!IsSignature(signature)) RaiseGifError(sBadSignature);
    }
    std::array<uint8_t, 7> screen;
    bytes.Read(screen.data(), screen.size());
    const TByteView view(screen, bytes.Truncation());
    width_ = view.U16LE(0);
    height_ = view.U16LE(2);
    packed_ = screen[4];
    background_ = screen[5];
    aspect_ = screen[6];
    if (packed_ & 0x80)
        colorMap_.LoadFromStream(stream, 2 << (packed_ & 7));
    else
        colorMap_.Clear();
}

void TGIFImageList::LoadFromStream(TStream& stream) {
    TGIFImage& image = OwnerImage();
    std::optional<uint8_t> b = ReadNonZeroByte(stream);
    if (!b) return;
    while (*b != bsTrailer) {
        StepBack(stream);
        if (*b != bsExtensionIntroducer && *b != bsImageDescriptor) {
            Warning(TGIFSeverity::gsWarning, sBadBlock);
            return;
        }
        auto frame = std::make_unique<TGIFSubImage>(image);
        frame->LoadFromStream(stream);
        Add(std::move(frame));
        const int64_t size = stream.Size();
        const int percent = size > 0 ? static_cast<int>(std::min<int64_t>(100, stream.Position() * 100 / size)) : 100;
        image.Progress(TProgressStage::psRunning, static_cast<uint8_t>(percent), GIFImageRenderOnLoad, {}, sProgressLoading);
        b = ReadNonZeroByte(stream);
        if (!b) return;
    }
    StepBack(stream);
}

void TGIFSubImage::LoadFromStream(TStream& stream) {
    Clear();
    extensions_.LoadFromStream(stream);
    // Extensions after the last image stay in a frame without pixels.
    const std::optional<uint8_t> b = ReadByteFrom(stream);
    if (!b) return;
    StepBack(stream);
    if (*b != bsImageDescriptor) return;

    std::array<uint8_t, kImageDescriptorSize> d;
    ReadExact(stream, d.data(), kImageDescriptorSize);
    const TByteView view(d, GIFTruncation());
    descriptor_ = {d[0], view.U16LE(1), view.U16LE(3), view.U16LE(5), view.U16LE(7), d[9]};
    TGIFImage& image = OwnerImage();
    if (descriptor_.Width == 0 || descriptor_.Height == 0) {
        descriptor_.Height = static_cast<uint16_t>(image.Height());
        descriptor_.Width = static_cast<uint16_t>(image.Width());
        Warning(TGIFSeverity::gsWarning, sScreenSizeExceeded);
    }
    // The picture is the logical screen: a frame reaching beyond it is clipped when drawn, as
    // other decoders clip it. Only a screen given as empty takes the size of the frames.
    const int right = std::min(Left() + Width(), 0xFFFF), bottom = std::min(Top() + Height(), 0xFFFF);
    if (right > image.Width() || bottom > image.Height()) {
        if (image.Width() > 0 && image.Height() > 0) {
            Warning(TGIFSeverity::gsWarning, sScreenSizeExceeded);
        } else {
            image.Header().SetWidth(static_cast<uint16_t>(std::max(right, image.Width())));
            image.Header().SetHeight(static_cast<uint16_t>(std::max(bottom, image.Height())));
        }
    }
    if (descriptor_.PackedFields & 0x80) colorMap_.LoadFromStream(stream, 2 << (descriptor_.PackedFields & 7));
    Decompress(stream);
    if (GIFImageRenderOnLoad) GetBitmap();
}

void TGIFExtensionList::LoadFromStream(TStream& stream) {
    std::optional<uint8_t> b = ReadNonZeroByte(stream);
    if (!b) return;
    while (*b != bsImageDescriptor && *b != bsTrailer) {
        if (*b != bsExtensionIntroducer) {
            Warning(TGIFSeverity::gsWarning, sBadExtensionLabel);
            break;
        }
        const TGIFExtensionClass* cls = TGIFExtension::FindExtension(stream);
        if (!cls || !cls->Create) {
            // A label no class reads: its sub-blocks are skipped, as other decoders do.
            if (!ReadByteFrom(stream)) return;
            Warning(TGIFSeverity::gsWarning, sUnknownExtension);
            SkipSubBlocks(stream);
        } else {
            StepBack(stream);
            std::unique_ptr<TGIFExtension> extension = cls->Create(frame_);
            extension->LoadFromStream(stream);
            Add(std::move(extension));
        }
        b = ReadNonZeroByte(stream);
        if (!b) return;
    }
    StepBack(stream);
}

} // namespace vermaline
