#pragma once
// The writers of the output formats, by entry of the format list. A writer only encodes: it is
// handed the picture the conversion pipeline finished (drawn at the target size, its colours
// reduced where the output asks; see conversion_pipeline.h) and a stream, which the pipeline
// renames over the output path once the writer is done.
#include <cstdint>
#include <string>
#include <vector>

#include "app/conversion_options.h"
#include "app/target_size.h"
#include "writers/finished_picture.h"

namespace vermaline {

class TStream;

// The output path: the folder, a separator unless it ends with one, the base name and the
// extension of the format.
std::string OutputPath(const std::string& folder, const std::string& baseName, int formatIndex);

// Whether the index is an entry of the format list, each of which has its writer.
bool HasWriter(int formatIndex);

// What an output may carry of its source beside the pixels.
struct TSourceMetadata {
    std::vector<uint8_t> Exif;   // an EXIF block for JPEG outputs, "Exif\0\0" first (empty: none)
};

// Encodes the finished picture into stream in the format options.FormatIndex selects (one that
// HasWriter accepts).
void EncodeOutput(TFinishedPicture& picture, TStream& stream, const TConversionOptions& options,
                  const TSourceMetadata& metadata);

} // namespace vermaline
