#pragma once
// Zstandard-compressed TIFF strips and tiles (compression 50000): each chunk is one Zstandard
// frame, decoded through libzstd.
#include <zstd.h>

#include <memory>

#include "codecs/decoder.h"

namespace vermaline {

inline constexpr const char* vsZstdError = "Zstandard decompression error.";

class TZstdDecoder : public TDecoder {
public:
    // Decodes the frame in at most packedSize bytes of source into at most unpackedSize bytes of
    // destination. Data that ends early leaves the rest of the destination as it was; damaged
    // data raises EGraphicCompression "Zstandard decompression error.".
    void Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                int64_t unpackedSize) override;
    void Encode(std::span<const uint8_t>, std::span<uint8_t>, int64_t, int64_t& bytesStored) override { bytesStored = 0; }

private:
    struct TContextFree {
        void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
    };
    std::unique_ptr<ZSTD_DCtx, TContextFree> context_;
};

} // namespace vermaline
