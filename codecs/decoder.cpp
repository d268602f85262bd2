/*
 * Defines the one helper that throws decompression errors as EGraphicCompression.
 */
#include "codecs/decoder.h"

namespace vermaline {

void CompressionError(const std::string& message) { throw EGraphicCompression(message); }

} // namespace vermaline
