/*
 * Expands PCX run-length bytes into destination until unpackedSize bytes are written or the source
 * buffer ends; the packed size plays no part.
 */
#include "codecs/pcx_rle_decoder.h"

#include "codecs/run_length_io.h"

namespace vermaline {

void TPCXRLEDecoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t /*packedSize*/,
                            int64_t unpackedSize) {
    if (unpackedSize <= 0) return;
    TPacketSource in(source);
    TPacketTarget out(destination, static_cast<uint64_t>(unpackedSize));
    while (!in.AtEnd() && !out.Full()) {
        const uint8_t* h = in.Take(1);
        if (*h < 0xC0) {
            out.Copy(h, 1);
        } else {
            const uint8_t* value = in.Take(1);
            if (value == nullptr) break;
            // 0xC5 repeats the byte 5 times; 0xC0 writes nothing but still uses up its value byte.
            out.Fill(value, *h & 0x3Fu);
        }
    }
}

} // namespace vermaline
