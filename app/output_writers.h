#pragma once
// The writers of the output formats, by entry of the format list. A writer only encodes: it is
// handed the picture the conversion pipeline finished (drawn at the target size, its colours
// reduced where the output asks; see conversion_pipeline.h) and a stream, which the pipeline
// renames over the output path once the writer is done.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/conversion_options.h"
#include "app/target_size.h"

namespace vermaline {

class TBitmap;
class TGraphic;
class TStream;

namespace messages {
// A target of zero or negative width or height: nothing is drawn, so nothing may be written.
inline constexpr const char* kInvalidTargetSize = "Taille de l'image cible incorrecte (%d x %d).";
} // namespace messages

// Raises EInvalidGraphicOperation kInvalidTargetSize unless both sides are positive.
void CheckTargetSize(TTargetSize size);

// The output path: the folder, a separator unless it ends with one, the base name and the
// extension of the format.
std::string OutputPath(const std::string& folder, const std::string& baseName, int formatIndex);

// Whether the index is an entry of the format list, each of which has its writer.
bool HasWriter(int formatIndex);

// What an output may carry of its source beside the pixels.
struct TSourceMetadata {
    std::vector<uint8_t> Exif;   // an EXIF block for JPEG outputs, "Exif\0\0" first (empty: none)
};

// The picture a writer encodes, as the pipeline leaves it.
struct TFinishedPicture {
    TTargetSize Size;
    // Drawn at Size: opaque, over the background colour, unless the output keeps alpha (PNG);
    // in the output's colour depth or palette. A writer may let it go once it has encoded it.
    std::unique_ptr<TBitmap> Bitmap;
    // The pixels that stay transparent where the output keeps transparency as a mask (GIF), row
    // after row; empty when none does.
    std::vector<bool> Transparent;
    // A metafile drawn into a metafile: the source itself, whose drawing records are kept
    // (drawn into Size) instead of a bitmap; null otherwise.
    TGraphic* Records = nullptr;
};

// Encodes the finished picture into stream in the format options.FormatIndex selects (one that
// HasWriter accepts).
void EncodeOutput(TFinishedPicture& picture, TStream& stream, const TConversionOptions& options,
                  const TSourceMetadata& metadata);

} // namespace vermaline
