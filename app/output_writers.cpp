#include "app/output_writers.h"

#include "app/gif_output.h"
#include "app/metafile_output.h"
#include "app/png_output.h"
#include "app/str_to_int.h"
#include "app/targa_output.h"
#include "platform/image/bitmap.h"
#include "base/exceptions.h"
#include "platform/system/file_names.h"
#include "readers/jpeg/jpeg_image.h"
#include "platform/system/replacing_file.h"
#include "writers/tiff_writer.h"
#include "readers/jpeg/jpeg_codec.h"
#include "platform/system/stream.h"

namespace vermaline {

namespace {

// The JPEG image class's encoding, straight from the rows of the finished bitmap (24 bits: JPEG
// takes no colour depth): its defaults (quality 90, colour) unless the dialog was accepted. Pixel
// format and performance only govern decoding, so they change nothing here.
void WriteJpeg(const TBitmap& bitmap, const TConversionOptions& options, const TSourceMetadata& metadata,
               TStream& stream) {
    TJpegEncodeSettings settings;
    if (options.JpegAccepted) {
        settings.Quality = JpegQualityFromRate(StrToInt(options.Jpeg.Rate));
        settings.Grayscale = options.Jpeg.Grayscale;
    }
    settings.Exif = metadata.Exif;
    const std::vector<uint8_t> data = EncodeJpeg(bitmap.ScanLine(0), static_cast<std::ptrdiff_t>(bitmap.RowStride()),
                                                 bitmap.Width(), bitmap.Height(), settings);
    stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
}

} // namespace

std::string OutputPath(const std::string& folder, const std::string& baseName, int formatIndex) {
    return IncludeTrailingPathDelimiter(folder) + baseName + OutputExtension(formatIndex);
}

void CheckTargetSize(TTargetSize size) {
    if (size.Width <= 0 || size.Height <= 0)
        throw EInvalidGraphicOperation(Format(messages::kInvalidTargetSize, size.Width, size.Height));
}

bool HasWriter(int formatIndex) { return formatIndex >= 0 && formatIndex < kOutputFormatCount; }

void EncodeOutput(TFinishedPicture& picture, TStream& stream, const TConversionOptions& options,
                  const TSourceMetadata& metadata) {
    switch (static_cast<TOutputFormat>(options.FormatIndex)) {
    case TOutputFormat::ofBitmap: picture.Bitmap->SaveToStream(stream); return;
    case TOutputFormat::ofJpeg: WriteJpeg(*picture.Bitmap, options, metadata, stream); return;
    case TOutputFormat::ofWindowsMetafile:
    case TOutputFormat::ofEnhancedMetafile: WriteMetafileOutput(picture, options, stream); return;
    case TOutputFormat::ofGif: WriteGifOutput(*picture.Bitmap, picture.Transparent, options, stream); return;
    case TOutputFormat::ofTiff: WriteTiffToStream(stream, *picture.Bitmap); return;
    case TOutputFormat::ofTarga: WriteTargaOutput(picture, stream); return;
    case TOutputFormat::ofPng: WritePngOutput(picture, options, stream); return;
    }
}

} // namespace vermaline
