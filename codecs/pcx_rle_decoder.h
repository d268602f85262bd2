#pragma once
// ZSoft PCX run-length bytes: h ≥ 0xC0 repeats the next byte h & 0x3F times, any other byte is
// itself one literal byte.
#include "codecs/decoder.h"

namespace vermaline {

class TPCXRLEDecoder : public TDecoder {
public:
    // Decodes unpackedSize bytes (the packed size is not used); a run is clipped to what remains.
    void Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                int64_t unpackedSize) override;
    void Encode(std::span<const uint8_t>, std::span<uint8_t>, int64_t, int64_t&) override {}
};

} // namespace vermaline
