#pragma once
// PackBits (TIFF compression 32773, Photoshop channels): a signed header byte h; 0..127 a literal
// of h + 1 bytes, −127..−1 the next byte repeated 1 − h times, −128 no operation.
#include "codecs/decoder.h"

namespace vermaline {

class TPackbitsRLEDecoder : public TDecoder {
public:
    // Both sizes count bytes; decoding stops when either is used up (or the buffers are).
    void Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                int64_t unpackedSize) override;
    void Encode(std::span<const uint8_t>, std::span<uint8_t>, int64_t, int64_t&) override {}
};

} // namespace vermaline
