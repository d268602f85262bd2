#include "codecs/ccitt_mh_decoder.h"

namespace vermaline {

void TCCITTMHDecoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                             int64_t unpackedSize) {
    BeginDecode(source, destination, packedSize, unpackedSize);
    while (RowsLeft() && !InputDone()) {
        DecodeRow1D();
        EmitRow();
        // The next row starts on a byte boundary, or a 16-bit one.
        AlignToByte();
        if (WordAlignedRows && BitPosition / 8 % 2 == 1 && !InputDone()) BitPosition += 8;
    }
}

} // namespace vermaline
