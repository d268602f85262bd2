#include "app/output_writers.h"

#include "app/drawing_step.h"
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

namespace vermaline {

namespace {

void WriteBitmap(TGraphic& graphic, TTargetSize size, const TConversionOptions& options, const std::string& path) {
    std::unique_ptr<TBitmap> bitmap = DrawOnNewBitmap(graphic, size, options.Background);
    ApplyColorDepth(*bitmap, options.ColorIndex, options.Palette, options.Quantizer);
    TReplacingFile file(path, ReplacesExisting(options));
    bitmap->SaveToStream(file.Stream());
    file.Commit();
}

void WriteJpeg(TGraphic& graphic, TTargetSize size, const TConversionOptions& options, const std::string& path,
               const TSourceMetadata& metadata) {
    std::unique_ptr<TBitmap> bitmap = DrawOnNewBitmap(graphic, size, options.Background);
    TJPEGImage jpeg;
    if (options.JpegAccepted) {
        jpeg.SetPixelFormat(options.Jpeg.PixelFormat == 1 ? TJPEGPixelFormat::jf8Bit : TJPEGPixelFormat::jf24Bit);
        jpeg.SetPerformance(options.Jpeg.Performance == 1 ? TJPEGPerformance::jpBestSpeed
                                                          : TJPEGPerformance::jpBestQuality);
        jpeg.SetGrayscale(options.Jpeg.Grayscale);
        jpeg.SetCompressionQuality(JpegQualityFromRate(StrToInt(options.Jpeg.Rate)));
    }
    jpeg.Assign(*bitmap);
    jpeg.SetExifData(metadata.Exif);
    jpeg.Compress();
    TReplacingFile file(path, ReplacesExisting(options));
    jpeg.SaveToStream(file.Stream());
    file.Commit();
}

void WriteTiff(TGraphic& graphic, TTargetSize size, const TConversionOptions& options, const std::string& path) {
    std::unique_ptr<TBitmap> bitmap = DrawOnNewBitmap(graphic, size, options.Background);
    ApplyColorDepth(*bitmap, options.ColorIndex, options.Palette, options.Quantizer);
    TReplacingFile file(path, ReplacesExisting(options));
    WriteTiffToStream(file.Stream(), *bitmap);
    file.Commit();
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

void WriteOutput(TGraphic& graphic, TTargetSize size, const std::string& path, const TConversionOptions& options,
                 const TSourceMetadata& metadata) {
    const int index = options.FormatIndex;
    if (!HasWriter(index)) return;
    CheckTargetSize(size);
    switch (static_cast<TOutputFormat>(index)) {
    case TOutputFormat::ofBitmap: WriteBitmap(graphic, size, options, path); break;
    case TOutputFormat::ofJpeg: WriteJpeg(graphic, size, options, path, metadata); break;
    case TOutputFormat::ofWindowsMetafile:
    case TOutputFormat::ofEnhancedMetafile: WriteMetafileOutput(graphic, size, options, path); break;
    case TOutputFormat::ofGif: WriteGifOutput(graphic, size, options, path); break;
    case TOutputFormat::ofTiff: WriteTiff(graphic, size, options, path); break;
    case TOutputFormat::ofTarga: WriteTargaOutput(graphic, size, options, path); break;
    case TOutputFormat::ofPng: WritePngOutput(graphic, size, options, path); break;
    default: return;
    }
}

} // namespace vermaline
