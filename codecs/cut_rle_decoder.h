#pragma once
// Dr. Halo CUT rows: a 16-bit byte count (skipped), then packets with a header h; h = 0 ends the
// row; n = h & 0x7F; bit 7 set: the next byte repeated n times, clear: a literal of n bytes.
#include "codecs/decoder.h"

namespace vermaline {

class TCUTRLEDecoder : public TDecoder {
public:
    // Decodes one row; neither size is used. Narrows source to the next row's byte count (just
    // past the ending 0).
    void Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                int64_t unpackedSize) override;
    void Encode(std::span<const uint8_t>, std::span<uint8_t>, int64_t, int64_t&) override {}
};

} // namespace vermaline
