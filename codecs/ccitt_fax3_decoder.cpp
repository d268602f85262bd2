#include "codecs/ccitt_fax3_decoder.h"

namespace vermaline {

void TCCITTFax3Decoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                               int64_t unpackedSize) {
    BeginDecode(source, destination, packedSize, unpackedSize);
    const bool twoDimensional = (OptionsWord & 1) != 0;
    bool atLineStart = false;  // an end-of-line code has just been read
    while (RowsLeft() && !InputDone()) {
        if (!atLineStart && !FindEndOfLine()) break;
        atLineStart = false;
        const bool oneDimensional = !twoDimensional || NextBit() != 0;
        const bool complete = oneDimensional ? DecodeRow1D() : DecodeRow2D();
        if (!complete && LastCode == kEndOfLine) {
            atLineStart = true;
            // End-of-line codes one after another (the return to control) make no rows.
            if (Changes.empty()) continue;
        }
        if (!complete && LastCode == kEndOfInput && Changes.empty()) break;
        EmitRow();
    }
}

} // namespace vermaline
