/*
 * Decodes ThunderScan 4-bit code bytes row by row into packed grey nibbles. Each row takes (width
 * + 1) / 2 bytes of the destination, starts from a last value of 0, and ends once it holds width
 * pixels. The next code byte then begins the next row. Decoding stops when the input runs out or
 * no whole row fits in the room left.
 */
#include "codecs/thunder_decoder.h"

#include <algorithm>

namespace vermaline {
namespace {

// The switch skips index 2 of a 2-bit delta and index 4 of a 3-bit delta, so such a group puts
// fewer pixels.
constexpr int kTwoBitDeltas[4] = {0, 1, 0, -1};           // index 2 writes no pixel
constexpr int kThreeBitDeltas[8] = {0, 1, 2, 3, 0, -3, -2, -1};  // index 4 writes no pixel

} // namespace

void TThunderDecoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                             int64_t unpackedSize) {
    const size_t packed = static_cast<size_t>(std::clamp<int64_t>(packedSize, 0, int64_t(source.size())));
    const size_t room = static_cast<size_t>(std::clamp<int64_t>(unpackedSize, 0, int64_t(destination.size())));
    const size_t rowBytes = (size_t(DecodeWidth) + 1) / 2;
    if (rowBytes == 0) return;
    size_t in = 0;
    // Only rows that fit whole in the room are decoded; a shorter tail of the destination is left
    // untouched.
    for (size_t rowStart = 0; rowStart + rowBytes <= room && in < packed; rowStart += rowBytes) {
        uint8_t* row = destination.data() + rowStart;
        uint32_t count = 0;
        unsigned last = 0;
        const auto put = [&](unsigned pixel) {
            // The sum is kept to its low 4 bits, so deltas wrap: 0 plus -1 gives 15.
            last = pixel & 0x0F;
            if (count >= DecodeWidth) return;
            uint8_t& b = row[count / 2];
            // An even position starts a byte and clears its low nibble; an odd one keeps the high
            // nibble. Pixel 3 of a row goes to the low nibble of byte 1.
            b = count % 2 == 0 ? static_cast<uint8_t>(last << 4) : static_cast<uint8_t>((b & 0xF0) | last);
            ++count;
        };
        while (in < packed && count < DecodeWidth) {
            const unsigned code = source[in++];
            switch (code >> 6) {
            case 0:
                for (unsigned n = code & 0x3F; n > 0 && count < DecodeWidth; --n) put(last);
                break;
            case 1:
                // Three 2-bit indexes are read, highest first: code 0x41 (indexes 0, 0, 1) after a
                // last value of 5 puts 5, 5, 6.
                for (const unsigned shift : {4u, 2u, 0u}) {
                    const unsigned index = (code >> shift) & 3;
                    if (index != 2) put(unsigned(int(last) + kTwoBitDeltas[index]));
                }
                break;
            case 2:
                for (const unsigned shift : {3u, 0u}) {
                    const unsigned index = (code >> shift) & 7;
                    if (index != 4) put(unsigned(int(last) + kThreeBitDeltas[index]));
                }
                break;
            default: put(code & 0x0F); break;
            }
        }
    }
}

} // namespace vermaline
