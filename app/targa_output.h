#pragma once
// The Targa output (".tga"): the loaded graphic drawn on a new bitmap of the target size, the
// colour choice applied, written run-length encoded by the Targa writer.
#include <string>

#include "app/target_size.h"

namespace vermaline {

class TGraphic;

void WriteTargaOutput(TGraphic& graphic, TTargetSize size, const TConversionOptions& options, const std::string& path);

} // namespace vermaline
