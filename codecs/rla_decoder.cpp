/*
 * Expands RLA packets from packedSize bytes of source into destination, which alone bounds the
 * output; once the room is full, later packets are still read and dropped.
 */
#include "codecs/rla_decoder.h"

#include "codecs/run_length_io.h"

namespace vermaline {

void TRLADecoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                         int64_t /*unpackedSize*/) {
    TPacketSource in(source, packedSize);
    TPacketTarget out(destination);
    while (!in.AtEnd()) {
        const int h = static_cast<int8_t>(*in.Take(1));
        if (h >= 0) {
            const uint8_t* value = in.Take(1);
            if (value == nullptr) break;
            out.Fill(value, static_cast<uint64_t>(h) + 1);
        } else {
            // Header −3 (0xFD) copies the next 3 bytes, or fewer when the packed bytes run out.
            const std::span<const uint8_t> literal = in.TakeUpTo(static_cast<size_t>(-h));
            out.Copy(literal.data(), literal.size());
        }
    }
}

} // namespace vermaline
