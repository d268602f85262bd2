#include "codecs/zstd_decoder.h"

#include <algorithm>

namespace vermaline {

void TZstdDecoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                          int64_t unpackedSize) {
    const size_t in = static_cast<size_t>(std::clamp<int64_t>(packedSize, 0, int64_t(source.size())));
    const size_t out = static_cast<size_t>(std::clamp<int64_t>(unpackedSize, 0, int64_t(destination.size())));
    if (!context_) {
        context_.reset(ZSTD_createDCtx());
        if (!context_) CompressionError(vsZstdError);
        // Windows above 128 MiB are refused rather than allocated.
        ZSTD_DCtx_setParameter(context_.get(), ZSTD_d_windowLogMax, 27);
    }
    ZSTD_DCtx_reset(context_.get(), ZSTD_reset_session_only);
    ZSTD_inBuffer input{source.data(), in, 0};
    ZSTD_outBuffer output{destination.data(), out, 0};
    while (output.pos < output.size) {
        const size_t result = ZSTD_decompressStream(context_.get(), &output, &input);
        if (ZSTD_isError(result)) CompressionError(vsZstdError);
        // The frame is complete, or the input is used up and nothing more comes out.
        if (result == 0 || (input.pos == input.size && output.pos < output.size)) break;
    }
}

} // namespace vermaline
