/*
 * Encodes a finished bitmap as JPEG. The dialog's settings, when accepted, and any EXIF block fill
 * the encoder settings. The bitmap's rows from row 0 go to the encoder, and the whole encoded file
 * is written to the stream in one call.
 */
#include "writers/jpeg_output.h"

#include "base/str_to_int.h"
#include "platform/image/bitmap.h"
#include "platform/system/stream.h"
#include "readers/jpeg/jpeg_codec.h"
#include "readers/jpeg/jpeg_image.h"

namespace vermaline {

void WriteJpeg(const TBitmap& bitmap, const TJpegOptions& options, bool accepted, const std::vector<uint8_t>& exif,
               TStream& stream) {
    TJpegEncodeSettings settings;
    if (accepted) {
        // The rate text is parsed before anything is encoded or written, so a bad rate leaves the
        // stream untouched.
        settings.Quality = JpegQualityFromRate(StrToInt(options.Rate));
        settings.Grayscale = options.Grayscale;
    }
    settings.Exif = exif;
    const std::vector<uint8_t> data = EncodeJpeg(bitmap.ScanLine(0), static_cast<std::ptrdiff_t>(bitmap.RowStride()),
                                                 bitmap.Width(), bitmap.Height(), settings);
    stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
}

} // namespace vermaline
