#pragma once
// Writes an output as the batch does: into a folder under a base name with the format's
// extension.
#include <optional>
#include <string>

#include "app/conversion_pipeline.h"

namespace vermaline::test {

// The path written, or none when the format index has no writer.
inline std::optional<std::string> WriteInto(TGraphic& graphic, TTargetSize size, const std::string& folder,
                                            const std::string& baseName, const TConversionOptions& options) {
    if (!HasWriter(options.FormatIndex)) return std::nullopt;
    const std::string path = OutputPath(folder, baseName, options.FormatIndex);
    WriteOutput(graphic, size, path, options);
    return path;
}

} // namespace vermaline::test
