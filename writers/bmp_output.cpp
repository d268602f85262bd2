/*
 * Saves the bitmap output by passing the stream to the bitmap's SaveToStream.
 */
#include "writers/bmp_output.h"

#include "platform/image/bitmap.h"

namespace vermaline {

void WriteBmpOutput(TBitmap& bitmap, TStream& stream) { bitmap.SaveToStream(stream); }

} // namespace vermaline
