#pragma once
// WebP-compressed TIFF strips and tiles (compression 50001): each chunk is one WebP image of
// 8-bit RGB or RGBA samples, decoded through libwebp into the chunk's rows.
#include <cstdint>

#include "codecs/decoder.h"

namespace vermaline {

inline constexpr const char* vsWebPError = "WebP decompression error.";

class TWebPDecoder : public TDecoder {
public:
    // Chunks width pixels wide of samples (3 or 4) 8-bit samples a pixel.
    TWebPDecoder(uint32_t width, uint32_t samples) : width_(width), samples_(samples) {}

    // Decodes the image in at most packedSize bytes of source into the rows of unpackedSize bytes
    // of destination. An image of another width, taller than the rows or that libwebp cannot
    // decode raises EGraphicCompression "WebP decompression error.".
    void Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                int64_t unpackedSize) override;
    void Encode(std::span<const uint8_t>, std::span<uint8_t>, int64_t, int64_t& bytesStored) override { bytesStored = 0; }

private:
    uint32_t width_;
    uint32_t samples_;
};

} // namespace vermaline
