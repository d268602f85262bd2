#pragma once
// Alias/Wavefront RLA channel run-length bytes: a signed header h; h ≥ 0 the next byte repeated
// h + 1 times, h < 0 a literal of −h bytes.
#include "codecs/decoder.h"

namespace vermaline {

class TRLADecoder : public TDecoder {
public:
    // Decodes packedSize bytes of packets (the unpacked size is not used; the destination bounds
    // the output).
    void Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                int64_t unpackedSize) override;
    void Encode(std::span<const uint8_t>, std::span<uint8_t>, int64_t, int64_t&) override {}
};

} // namespace vermaline
