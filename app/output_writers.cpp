/*
 * Builds output paths and dispatches a finished picture to the writer of the chosen output format.
 * EncodeOutput switches on the format index and passes each writer only its own dialog's options,
 * plus the source's EXIF block for JPEG. It reads the options through a const reference and never
 * changes them.
 */
#include "app/output_writers.h"

#include "platform/image/bitmap.h"
#include "platform/system/file_names.h"
#include "writers/bmp_output.h"
#include "writers/gif_output.h"
#include "writers/jpeg_output.h"
#include "writers/metafile_output.h"
#include "writers/png_output.h"
#include "writers/targa_output.h"
#include "writers/tiff_writer.h"

namespace vermaline {

std::string OutputPath(const std::string& folder, const std::string& baseName, int formatIndex) {
    // Example: folder "out" and base name "photo" give "out", a separator, "photo" and the
    // format's extension.
    return IncludeTrailingPathDelimiter(folder) + baseName + OutputExtension(formatIndex);
}

// EncodeOutput's switch has no default, so an index that matches no case writes nothing to the
// stream.
bool HasWriter(int formatIndex) { return formatIndex >= 0 && formatIndex < kOutputFormatCount; }

// Each writer takes its own dialog's options; the dialogs of JPEG, GIF and PNG count only once
// accepted, the metafile's width and height always (its creator and description once accepted).
void EncodeOutput(TFinishedPicture& picture, TStream& stream, const TConversionOptions& options,
                  const TSourceMetadata& metadata) {
    switch (static_cast<TOutputFormat>(options.FormatIndex)) {
    case TOutputFormat::ofBitmap: WriteBmpOutput(*picture.Bitmap, stream); return;
    case TOutputFormat::ofJpeg: WriteJpeg(*picture.Bitmap, options.Jpeg, options.JpegAccepted, metadata.Exif, stream); return;
    case TOutputFormat::ofWindowsMetafile:
    case TOutputFormat::ofEnhancedMetafile:
        WriteMetafileOutput(picture, options.Metafile, options.MetafileAccepted,
                            options.FormatIndex != static_cast<int>(TOutputFormat::ofWindowsMetafile), stream);
        return;
    case TOutputFormat::ofGif:
        WriteGifOutput(*picture.Bitmap, picture.Transparent, options.Gif, options.GifAccepted, options.Background, stream);
        return;
    case TOutputFormat::ofTiff: WriteTiffToStream(stream, *picture.Bitmap); return;
    case TOutputFormat::ofTarga: WriteTargaOutput(picture, stream); return;
    case TOutputFormat::ofPng:
        // An unaccepted PNG dialog leaves the level at kDefaultPngLevel whatever its field holds.
        WritePngOutput(picture, options.PngAccepted ? options.Png.Level : kDefaultPngLevel, stream);
        return;
    }
}

} // namespace vermaline
