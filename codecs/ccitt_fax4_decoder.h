#pragma once
// CCITT Group 4 (TIFF compression 4): every row coded against the row above, the first against a white row, without end-of-line codes; an end-of-facsimile-block code or damaged data ends the strip.
#include "codecs/ccitt_decoder.h"

namespace vermaline {

class TCCITTFax4Decoder : public TCCITTDecoder {
public:
    using TCCITTDecoder::TCCITTDecoder;
    // Decodes packedSize bytes into rows of (width + 7) / 8 bytes, as many as unpackedSize
    // holds; rows the data does not reach stay white. Raises nothing.
    void Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                int64_t unpackedSize) override;
};

} // namespace vermaline
