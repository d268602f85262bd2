/*
 * Decodes one CUT row of repeat and literal packets into the destination, then moves the caller's
 * source past every byte it read.
 */
#include "codecs/cut_rle_decoder.h"

#include "codecs/run_length_io.h"

namespace vermaline {

void TCUTRLEDecoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t /*packedSize*/,
                            int64_t /*unpackedSize*/) {
    TPacketSource in(source);
    TPacketTarget out(destination);
    // The leading 16-bit count is skipped unread, and the packets begin after it.
    if (in.Take(2) != nullptr) {
        while (const uint8_t* header = in.Take(1)) {
            const uint8_t h = *header;
            if (h == 0) break;
            const size_t n = h & 0x7F;
            if (h & 0x80) {
                const uint8_t* value = in.Take(1);
                if (value == nullptr) break;
                out.Fill(value, n);
            } else {
                const std::span<const uint8_t> literal = in.TakeUpTo(n);
                out.Copy(literal.data(), literal.size());
            }
        }
    }
    // The source is narrowed by what was taken, so the next call starts at the following row.
    source = source.subspan(in.Consumed());
}

} // namespace vermaline
