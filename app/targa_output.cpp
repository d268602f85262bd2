/*
 * Writes the finished bitmap as a Targa file: assigned to a Targa graphic, the bitmap released,
 * then saved to the stream.
 */
#include "app/targa_output.h"

#include "app/drawing_step.h"
#include "platform/image/bitmap.h"
#include "platform/system/replacing_file.h"
#include "readers/targa.h"
#include "app/output_writers.h"

namespace vermaline {

void WriteTargaOutput(TFinishedPicture& picture, TStream& stream) {
    TTargaGraphic targa;
    targa.Assign(*picture.Bitmap);
    picture.Bitmap.reset();
    targa.SaveToStream(stream);
}

} // namespace vermaline
