/*
 * Copies the finished bitmap into a Targa graphic, which then saves itself to the stream.
 */
#include "writers/targa_output.h"

#include "platform/image/bitmap.h"
#include "readers/targa.h"
#include "writers/finished_picture.h"

namespace vermaline {

void WriteTargaOutput(TFinishedPicture& picture, TStream& stream) {
    TTargaGraphic targa;
    targa.Assign(*picture.Bitmap);
    // Released before saving, so only the copy stays alive while the file is written.
    picture.Bitmap.reset();
    targa.SaveToStream(stream);
}

} // namespace vermaline
