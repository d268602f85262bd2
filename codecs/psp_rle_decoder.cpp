/*
 * Expands PSP run-length packets from packedSize bytes of source; only the destination bounds the
 * output, and decoding goes on until the packed bytes are used up.
 */
#include "codecs/psp_rle_decoder.h"

#include "codecs/run_length_io.h"

namespace vermaline {

void TPSPRLEDecoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                            int64_t /*unpackedSize*/) {
    TPacketSource in(source, packedSize);
    TPacketTarget out(destination);
    while (!in.AtEnd()) {
        const uint8_t h = *in.Take(1);
        if (h < 0x80) {
            const std::span<const uint8_t> literal = in.TakeUpTo(h);
            out.Copy(literal.data(), literal.size());
        } else {
            const uint8_t* value = in.Take(1);
            if (value == nullptr) break;
            // 0x85 repeats the byte 5 times.
            out.Fill(value, h - 0x80u);
        }
    }
}

} // namespace vermaline
