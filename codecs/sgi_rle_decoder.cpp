/*
 * Expands SGI run-length channel data in units of one sample, two bytes when SampleWidth is 16 and
 * one otherwise; both sizes are unused, so the source and destination buffers are the only bounds,
 * and a header whose count is zero ends the decoding.
 */
#include "codecs/sgi_rle_decoder.h"

#include "codecs/run_length_io.h"
#include "base/byte_view.h"

namespace vermaline {

void TSGIRLEDecoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t /*packedSize*/,
                            int64_t /*unpackedSize*/) {
    const size_t b = SampleWidth == 16 ? 2 : 1;
    TPacketSource in(source);
    TPacketTarget out(destination, destination.size(), b);
    while (!out.Full()) {
        const uint8_t* header = in.Take(b);
        if (header == nullptr) break;
        // A 16-bit header is big-endian, as every SGI value is.
        const unsigned h = b == 2 ? TByteView(std::span<const uint8_t>(header, 2), TTruncation{}).U16BE(0) : *header;
        const size_t n = h & 0x7F;
        if (n == 0) break;
        if (h & 0x80) {
            const std::span<const uint8_t> literal = in.TakeUpTo(n * b);
            // Only whole samples are copied: with 5 bytes left for a literal of three 16-bit
            // samples, 5 / 2 = 2 samples are written and decoding stops.
            out.Copy(literal.data(), literal.size() / b);
            if (literal.size() < n * b) break;
        } else {
            const uint8_t* value = in.Take(b);
            if (value == nullptr) break;
            out.Fill(value, n);
        }
    }
}

} // namespace vermaline
