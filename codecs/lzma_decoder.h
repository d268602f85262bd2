#pragma once
// LZMA-compressed TIFF strips and tiles (compression 34925): each chunk is one .xz stream, decoded
// through liblzma.
#include <lzma.h>

#include "codecs/decoder.h"

namespace vermaline {

inline constexpr const char* vsLZMAError = "LZMA decompression error.";

class TLZMADecoder : public TDecoder {
public:
    TLZMADecoder() = default;
    ~TLZMADecoder() override;
    TLZMADecoder(const TLZMADecoder&) = delete;
    TLZMADecoder& operator=(const TLZMADecoder&) = delete;

    // Decodes the stream in at most packedSize bytes of source into at most unpackedSize bytes of
    // destination. Data that ends early leaves the rest of the destination as it was; damaged
    // data raises EGraphicCompression "LZMA decompression error.".
    void Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                int64_t unpackedSize) override;
    void DecodeEnd() override;
    void Encode(std::span<const uint8_t>, std::span<uint8_t>, int64_t, int64_t& bytesStored) override { bytesStored = 0; }

private:
    lzma_stream stream_ = LZMA_STREAM_INIT;
};

} // namespace vermaline
