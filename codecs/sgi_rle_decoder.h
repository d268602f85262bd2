#pragma once
// SGI image run-length rows, 8- or 16-bit samples: a header (a byte, or a big-endian word for
// 16-bit samples) with n = h & 0x7F; n = 0 ends the row; bit 7 set: a literal of n samples,
// clear: the next sample repeated n times. Samples stay in file byte order.
#include "codecs/decoder.h"

namespace vermaline {

class TSGIRLEDecoder : public TDecoder {
public:
    // sampleWidth: 8 or 16 bits.
    explicit TSGIRLEDecoder(uint8_t sampleWidth) : SampleWidth(sampleWidth) {}

    // Decodes one row until its ending header; neither size is used, the buffers bound it.
    void Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                int64_t unpackedSize) override;
    void Encode(std::span<const uint8_t>, std::span<uint8_t>, int64_t, int64_t&) override {}

    uint8_t SampleWidth;
};

} // namespace vermaline
