#include "app/targa_output.h"

#include "app/output_writers.h"
#include "formats/platform/bitmap.h"
#include "formats/readers/targa.h"

namespace vermaline {

void WriteTargaOutput(TFinishedPicture& picture, TStream& stream) {
    TTargaGraphic targa;
    targa.Assign(*picture.Bitmap);
    picture.Bitmap.reset();
    targa.SaveToStream(stream);
}

} // namespace vermaline
