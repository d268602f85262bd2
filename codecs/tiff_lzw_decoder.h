#pragma once
// TIFF LZW (compression 5): codes of 9 to 12 bits, 256 clears the table, 257 ends the data. The
// code width grows one code early, most significant bit first; files of early writers (first two
// bytes 0x00 and an odd byte) store the codes least significant bit first and grow the width on
// the code itself, and are read that way.
#include <array>

#include "codecs/decoder.h"
#include "codecs/lzw_bit_reader.h"

namespace vermaline {

class TTIFFLZWDecoder : public TDecoder {
public:
    // Decodes one strip or tile: packedSize bytes of codes into at most unpackedSize bytes; an
    // invalid code or the end of the codes ends it, output past the destination is dropped. The
    // destination is narrowed to what is left; bytes of it past the output's end may have been
    // written (strings are copied by words).
    void Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                int64_t unpackedSize) override;
    void Encode(std::span<const uint8_t>, std::span<uint8_t>, int64_t, int64_t& bytesStored) override { bytesStored = 0; }

private:
    static constexpr unsigned kTableSize = 4096;
    template <TBitOrder Order>
    size_t DecodeCodes(std::span<const uint8_t> packed, uint8_t* out, size_t room);

    // Each code's string: where it starts in the output and how long it is.
    std::array<size_t, kTableSize> offset_{};
    std::array<uint16_t, kTableSize> length_{};
};

} // namespace vermaline
