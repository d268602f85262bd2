#pragma once
// Truevision Targa run-length packets: a header byte h, n = (h & 0x7F) + 1 pixels, a run (h bit 7
// set: one pixel repeated n times) or a literal (n pixels). Pixels are 1, 2, 3 or 4 bytes, copied
// in file order. The only codec that also encodes: the Targa writer uses it.
#include <array>

#include "codecs/decoder.h"

namespace vermaline {

class TTargaRLEDecoder : public TDecoder {
public:
    // pixelDepth: 8, 15, 16, 24 or 32 bits; any other depth decodes and encodes nothing.
    explicit TTargaRLEDecoder(uint32_t pixelDepth) : PixelDepth(pixelDepth) {}

    // Decodes unpackedSize pixels (the packed size is not used) and narrows source to what
    // follows the bytes consumed. A packet that holds more pixels than the call wants carries its
    // remaining pixels into the next call (a packet may cross the end of a row); DecodeInit
    // forgets them.
    void DecodeInit() override;
    void Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                int64_t unpackedSize) override;
    // Encodes count pixels, one packet per pass, packets of at most 128 pixels; two equal adjacent
    // pixels always start a run. Raises EGraphicCompression when destination cannot hold the
    // packets (MaxEncodedBytes gives the room that always suffices).
    void Encode(std::span<const uint8_t> source, std::span<uint8_t> destination, int64_t count,
                int64_t& bytesStored) override;

    // Bytes of one pixel: 8 → 1, 15 and 16 → 2, 24 → 3, 32 → 4, anything else 0.
    static size_t BytesPerPixel(uint32_t pixelDepth);
    // Room that always holds the encoding of count pixels.
    static int64_t MaxEncodedBytes(uint32_t pixelDepth, int64_t count);

    uint32_t PixelDepth;

private:
    uint64_t pendingCount_ = 0;             // pixels of the last packet not yet delivered
    bool pendingRun_ = false;               // a run (its pixel kept) or a literal (bytes in the source)
    std::array<uint8_t, 4> pendingPixel_{};
};

} // namespace vermaline
