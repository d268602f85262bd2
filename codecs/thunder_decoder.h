#pragma once
// ThunderScan 4-bit (TIFF compression 32809): code bytes whose top two bits select a run of the
// last pixel value (00), three 2-bit deltas (01), two 3-bit deltas (10) or a raw value (11), into
// 4-bit grey pixels, two per byte, first pixel in the high nibble. Every image row starts from a
// last value of 0 and holds width pixels ((width + 1) / 2 bytes); nothing is written past a row.
#include "codecs/decoder.h"

namespace vermaline {

class TThunderDecoder : public TDecoder {
public:
    explicit TThunderDecoder(uint32_t width) : DecodeWidth(width) {}
    // Decodes packedSize code bytes into whole rows within unpackedSize bytes; rows the data does
    // not reach are left as they were.
    void Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                int64_t unpackedSize) override;
    void Encode(std::span<const uint8_t>, std::span<uint8_t>, int64_t, int64_t& bytesStored) override { bytesStored = 0; }

private:
    uint32_t DecodeWidth;
};

} // namespace vermaline
