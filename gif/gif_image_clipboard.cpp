// The image on the clipboard: "GIF Image" holds a complete GIF file; the bitmap format holds
// the picture other programs paste.
#include "platform/image/bitmap.h"
#include "base/exceptions.h"
#include "platform/system/stream.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_module.h"

namespace vermaline {

void TGIFImage::LoadFromClipboardFormat(unsigned format, const std::vector<uint8_t>& data) {
    const std::vector<uint8_t> bytes = data.empty() ? Clipboard().GetData(format) : data;
    // Requiring CF_GIF to be non-zero keeps a format number of zero from being taken as GIF data.
    if (format == CF_GIF && CF_GIF != 0) {
        TMemoryStream stream(bytes);
        LoadFromStream(stream);
    } else if (format == CF_BITMAP) {
        TBitmap bitmap;
        TMemoryStream stream(bytes);
        bitmap.LoadFromStream(stream);
        // Assign makes the decoded bitmap the only frame, clearing the frames already held.
        Assign(bitmap);
    } else {
        RaiseGifError(messages::kUnknownClipboardFormat);
    }
}

std::vector<uint8_t> TGIFImage::SaveToClipboardFormat(unsigned format) {
    // An image without frames yields no bytes for any format, so an unknown format raises nothing
    // here.
    if (Empty()) return {};
    TMemoryStream stream;
    if (format == CF_GIF && CF_GIF != 0) {
        SaveToStream(stream);
    } else if (format == CF_BITMAP) {
        // Without a rendering the stream stays empty and the result is an empty vector.
        if (TBitmap* bitmap = GetBitmap()) bitmap->SaveToStream(stream);
    } else {
        RaiseGifError(messages::kUnknownClipboardFormat);
    }
    return stream.Bytes();
}

void TGIFImage::SaveToClipboard(TClipboard& clipboard) {
    if (Empty()) return;
    // Both encodings are made before the clipboard is cleared, so a failing encoding leaves its
    // earlier contents in place.
    const std::vector<uint8_t> picture = SaveToClipboardFormat(CF_BITMAP);
    const std::vector<uint8_t> gif = SaveToClipboardFormat(CF_GIF);
    clipboard.Clear();
    if (!clipboard.AddData(CF_GIF, gif)) RaiseGifError(sFailedPaste);
    // An empty bitmap encoding is not offered, and a failed bitmap add is ignored, unlike the GIF
    // one.
    if (!picture.empty()) clipboard.AddData(CF_BITMAP, picture);
}

} // namespace vermaline
