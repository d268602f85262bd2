#pragma once
// The writers of the output formats, by entry of the format list. Each writes a complete file
// under a temporary name in the destination folder and renames it over the output path only
// when it is complete.
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "app/conversion_options.h"
#include "app/target_size.h"

namespace vermaline {

class TGraphic;

namespace messages {
// A target of zero or negative width or height: nothing is drawn, so nothing may be written.
inline constexpr const char* kInvalidTargetSize = "Taille de l'image cible incorrecte (%d x %d).";
} // namespace messages

// Raises EInvalidGraphicOperation kInvalidTargetSize unless both sides are positive.
void CheckTargetSize(TTargetSize size);

// The output path: the folder, a separator unless it ends with one, the base name and the
// extension of the format.
std::string OutputPath(const std::string& folder, const std::string& baseName, int formatIndex);

// What an output may carry of its source beside the pixels.
struct TSourceMetadata {
    std::vector<uint8_t> Exif;   // an EXIF block for JPEG outputs, "Exif\0\0" first (empty: none)
};

// Writes graphic, drawn at size, to path in the format options.FormatIndex selects. A size that
// is not positive on both sides is refused before anything is written. An index outside the
// list (no entry selected) writes nothing.
void WriteOutput(TGraphic& graphic, TTargetSize size, const std::string& path, const TConversionOptions& options,
                 const TSourceMetadata& metadata = {});

// Whether the index is an entry of the format list, each of which has its writer.
bool HasWriter(int formatIndex);

} // namespace vermaline
