/*
 * Expands PackBits packets from source, cut to packedSize, into destination, cut to unpackedSize;
 * the cursors clip literals and runs to the room left and stop when the packed bytes end.
 */
#include "codecs/packbits_rle_decoder.h"

#include "codecs/run_length_io.h"

namespace vermaline {

void TPackbitsRLEDecoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                                 int64_t unpackedSize) {
    if (unpackedSize <= 0) return;
    TPacketSource in(source, packedSize);
    TPacketTarget out(destination, static_cast<uint64_t>(unpackedSize));
    while (!in.AtEnd() && !out.Full()) {
        const int h = static_cast<int8_t>(*in.Take(1));
        if (h >= 0) {
            const std::span<const uint8_t> literal = in.TakeUpTo(static_cast<size_t>(h) + 1);
            out.Copy(literal.data(), literal.size());
        } else if (h != -128) {
            const uint8_t* value = in.Take(1);
            if (value == nullptr) break;
            // Header −3 repeats the byte 1 − (−3) = 4 times.
            out.Fill(value, static_cast<uint64_t>(1 - h));
        }
    }
}

} // namespace vermaline
