#pragma once
// CCITT Group 3 (TIFF compression 3): every row starts after an end-of-line code (fill bits before it are skipped); with T4Options bit 0 a tag bit after the code says whether the row is one-dimensional (1) or coded against the row above (0). A row cut short by an end-of-line code keeps what it has.
#include "codecs/ccitt_decoder.h"

namespace vermaline {

class TCCITTFax3Decoder : public TCCITTDecoder {
public:
    using TCCITTDecoder::TCCITTDecoder;
    // Decodes packedSize bytes into rows of (width + 7) / 8 bytes, as many as unpackedSize
    // holds; rows the data does not reach stay white. Raises nothing.
    void Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                int64_t unpackedSize) override;
};

} // namespace vermaline
