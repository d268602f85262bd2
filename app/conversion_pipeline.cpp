#include "app/conversion_pipeline.h"

#include <filesystem>

#include "app/drawing_step.h"
#include "app/gif_colors.h"
#include "platform/image/bitmap.h"
#include "base/exceptions.h"
#include "readers/jpeg/jpeg_image.h"
#include "readers/metafile/metafile.h"
#include "platform/image/orientation.h"
#include "platform/image/picture.h"
#include "platform/system/replacing_file.h"
#include "writers/metafile_output.h"
#include "writers/png_output.h"

namespace vermaline {

namespace {

TOutputFormat OutputFormat(const TConversionOptions& options) { return static_cast<TOutputFormat>(options.FormatIndex); }

// The options an output reads before it draws: a PNG level outside zlib's and a metafile frame
// without area fail the file before any work.
void CheckOutputOptions(TTargetSize size, const TConversionOptions& options) {
    switch (OutputFormat(options)) {
    case TOutputFormat::ofPng: CheckPngLevel(options.PngAccepted ? options.Png.Level : kDefaultPngLevel); return;
    case TOutputFormat::ofWindowsMetafile:
    case TOutputFormat::ofEnhancedMetafile: MetafileFrame(size, options.Metafile); return;
    default: return;
    }
}

// Step 4. Every output is opaque over the background colour except where it keeps transparency.
TFinishedPicture Draw(TGraphic& graphic, TTargetSize size, const TConversionOptions& options) {
    TFinishedPicture picture;
    picture.Size = size;
    switch (OutputFormat(options)) {
    case TOutputFormat::ofWindowsMetafile:
    case TOutputFormat::ofEnhancedMetafile:
        // A metafile drawn into a metafile keeps its records (lines, shapes stay sharp at any
        // size); every other picture is wrapped as the bitmap drawn.
        if (dynamic_cast<TMetafile*>(&graphic)) {
            picture.Records = &graphic;
            return picture;
        }
        break;
    case TOutputFormat::ofGif:
        // A GIF pixel is either transparent or opaque.
        if (HasTransparency(graphic)) {
            picture.Bitmap = DrawOnNewBitmapWithMask(graphic, size, options.Background, picture.Transparent);
            return picture;
        }
        break;
    case TOutputFormat::ofPng:
        // PNG keeps alpha, except in the palette depths, which flatten the picture.
        if (!IsIndexedDepth(options.ColorIndex) && HasTransparency(graphic)) {
            picture.Bitmap = DrawOnNewTransparentBitmap(graphic, size);
            return picture;
        }
        break;
    default: break;
    }
    picture.Bitmap = DrawOnNewBitmap(graphic, size, options.Background);
    return picture;
}

// Step 5. JPEG and the metafiles take the drawn colours as they are.
void Reduce(TFinishedPicture& picture, const TConversionOptions& options) {
    switch (OutputFormat(options)) {
    case TOutputFormat::ofPng:
        // A picture that keeps its alpha keeps its colours too.
        if (picture.Bitmap->AlphaChannel()) return;
        [[fallthrough]];
    case TOutputFormat::ofBitmap:
    case TOutputFormat::ofTiff:
    case TOutputFormat::ofTarga:
        ApplyColorDepth(*picture.Bitmap, options.ColorIndex, options.Palette, options.Quantizer);
        return;
    case TOutputFormat::ofGif: picture.Bitmap = ReduceToGifColors(*picture.Bitmap, options); return;
    default: return;
    }
}

void CreateFolderOf(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error)) return;
    std::filesystem::create_directories(folder, error);
    if (error) throw EFCreateError(Format(messages::kFolderCreate, folder.c_str()));
}

} // namespace

void ConvertPicture(TPicture& picture, const std::optional<std::string>& outputPath, const TConversionOptions& options,
                    bool keepSource, const std::function<void()>& onPrepared) {
    TSourceMetadata metadata;
    // Taken before the picture is turned upright: the block then says upright too.
    if (options.KeepMetadata) metadata.Exif = UprightExif(picture.Graphic()->ExifData());
    // Steps 2 and 3.
    PrepareForDrawing(picture, options.AutoOrient);
    if (onPrepared) onPrepared();
    TGraphic& graphic = *picture.Graphic();
    const TTargetSize size = ComputeTargetSize(options.Size, graphic.Width(), graphic.Height());
    if (!outputPath) return;
    std::function<void()> release;
    if (!keepSource) release = [&picture] { picture.SetGraphic(nullptr); };
    WriteOutput(graphic, size, *outputPath, options, metadata, release);
}

void WriteOutput(TGraphic& graphic, TTargetSize size, const std::string& path, const TConversionOptions& options,
                 const TSourceMetadata& metadata, const std::function<void()>& releaseSource) {
    if (!HasWriter(options.FormatIndex)) return;
    CreateFolderOf(path);
    CheckTargetSize(size);
    CheckOutputOptions(size, options);
    // A source that goes once drawn is drawn from its decoded bitmap alone: a JPEG's compressed
    // bytes leave before the drawing's bitmap is made.
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(&graphic); jpeg && releaseSource) jpeg->ReleaseData();
    TFinishedPicture picture = Draw(graphic, size, options);
    // Only recorded metafiles still draw from their source.
    if (!picture.Records && releaseSource) releaseSource();
    Reduce(picture, options);
    // Step 6.
    TReplacingFile file(path, ReplacesExisting(options));
    EncodeOutput(picture, file.Stream(), options, metadata);
    file.Commit();
}

} // namespace vermaline
