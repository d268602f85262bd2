#pragma once
// CCITT modified Huffman (TIFF compression 2, and 32771 with word-aligned rows): one-dimensional rows without end-of-line codes, each starting on a byte (or 16-bit word) boundary of the input.
#include "codecs/ccitt_decoder.h"

namespace vermaline {

class TCCITTMHDecoder : public TCCITTDecoder {
public:
    using TCCITTDecoder::TCCITTDecoder;
    // Decodes packedSize bytes into rows of (width + 7) / 8 bytes, as many as unpackedSize
    // holds; rows the data does not reach stay white. Raises nothing.
    void Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                int64_t unpackedSize) override;
};

} // namespace vermaline
