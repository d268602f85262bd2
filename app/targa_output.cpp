#include "app/targa_output.h"

#include "app/drawing_step.h"
#include "platform/image/bitmap.h"
#include "platform/system/replacing_file.h"
#include "readers/targa.h"

namespace vermaline {

void WriteTargaOutput(TGraphic& graphic, TTargetSize size, const TConversionOptions& options, const std::string& path) {
    std::unique_ptr<TBitmap> bitmap = DrawOnNewBitmap(graphic, size, options.Background);
    ApplyColorDepth(*bitmap, options.ColorIndex, options.Palette, options.Quantizer);
    TTargaGraphic targa;
    targa.Assign(*bitmap);
    bitmap.reset();
    TReplacingFile file(path, ReplacesExisting(options));
    targa.SaveToStream(file.Stream());
    file.Commit();
}

} // namespace vermaline
