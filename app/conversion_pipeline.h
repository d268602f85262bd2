#pragma once
// One picture's way from the loaded file to the written output. Every output takes the same
// steps, each once and in this order:
//   1. decode   the picture container loads the file (ConvertFile, ForEachFrame)
//   2. orient   the picture turned upright as its EXIF orientation or TIFF Orientation tag says
//   3. profile  its colours taken through its embedded ICC profile into sRGB
//   4. draw     stretch-drawn at the target size over the background colour, keeping what the
//               output keeps of transparency: PNG its alpha, GIF a mask of transparent pixels;
//               a metafile keeps a metafile source's own drawing records instead
//   5. reduce   the colour depth or palette: "Couleurs" and "Palette" for the bitmap, TIFF,
//               Targa and PNG outputs, the GIF image's colour reduction for GIF
//   6. encode   the output's writer (output_writers.h) stores the finished picture in a file
//               that replaces the output only once complete
// The decoded source is let go once drawn, unless the caller keeps it (the window's preview).
#include <functional>
#include <optional>
#include <string>

#include "app/conversion_options.h"
#include "app/output_writers.h"
#include "app/target_size.h"

namespace vermaline {

class TGraphic;
class TPicture;

namespace messages {
inline constexpr const char* kFolderCreate = "Impossible de créer le dossier %s";
} // namespace messages

// Steps 2 to 6 for a decoded picture. Its graphic is replaced by the upright sRGB one, then
// onPrepared runs and the target size is computed from it (EConvertError for size fields that
// are not integers). Without an output path nothing more happens. With KeepMetadata the
// source's EXIF block goes into JPEG outputs. Unless keepSource is set the picture lets its
// graphic go once the output no longer needs it.
void ConvertPicture(TPicture& picture, const std::optional<std::string>& outputPath, const TConversionOptions& options,
                    bool keepSource, const std::function<void()>& onPrepared = {});

// Steps 4 to 6 for a graphic ready to be drawn (upright, in sRGB): written to path in the format
// options.FormatIndex selects; an index outside the list (no entry selected) writes nothing. The
// path's folder is created first, with its parents, when missing (EFCreateError kFolderCreate
// when it cannot be). A size that is not positive on both sides, a metafile frame without area
// and a PNG level outside zlib's are refused before anything is drawn. releaseSource, when
// given, is called as soon as the graphic is no longer needed.
void WriteOutput(TGraphic& graphic, TTargetSize size, const std::string& path, const TConversionOptions& options,
                 const TSourceMetadata& metadata = {}, const std::function<void()>& releaseSource = {});

} // namespace vermaline
