#include "codecs/lzma_decoder.h"

#include <algorithm>

namespace vermaline {
namespace {

// The dictionary a stream may ask for: the largest preset uses 64 MiB.
constexpr uint64_t kMemoryLimit = uint64_t(256) << 20;

} // namespace

TLZMADecoder::~TLZMADecoder() { lzma_end(&stream_); }

void TLZMADecoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                          int64_t unpackedSize) {
    const size_t in = static_cast<size_t>(std::clamp<int64_t>(packedSize, 0, int64_t(source.size())));
    const size_t out = static_cast<size_t>(std::clamp<int64_t>(unpackedSize, 0, int64_t(destination.size())));
    if (lzma_stream_decoder(&stream_, kMemoryLimit, 0) != LZMA_OK) CompressionError(vsLZMAError);
    stream_.next_in = source.data();
    stream_.avail_in = in;
    stream_.next_out = destination.data();
    stream_.avail_out = out;
    // LZMA_FINISH: the chunk holds the whole stream; a stream cut short ends with LZMA_BUF_ERROR.
    lzma_ret result = LZMA_OK;
    while (result == LZMA_OK && stream_.avail_out > 0) result = lzma_code(&stream_, LZMA_FINISH);
    if (result != LZMA_OK && result != LZMA_STREAM_END && result != LZMA_BUF_ERROR) CompressionError(vsLZMAError);
}

void TLZMADecoder::DecodeEnd() { lzma_end(&stream_); }

} // namespace vermaline
