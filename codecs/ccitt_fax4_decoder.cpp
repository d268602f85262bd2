/*
 * Decodes a Group 4 strip row by row, each row coded against the one painted before it.
 */
#include "codecs/ccitt_fax4_decoder.h"

namespace vermaline {

void TCCITTFax4Decoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                               int64_t unpackedSize) {
    BeginDecode(source, destination, packedSize, unpackedSize);
    while (RowsLeft() && !InputDone()) {
        const bool complete = DecodeRow2D();
        if (!complete && Changes.empty()) break;
        EmitRow();
        // A row cut short is still painted with the changes it found, and then the strip ends.
        if (!complete) break;
    }
}

} // namespace vermaline
