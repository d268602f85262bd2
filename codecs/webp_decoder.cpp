/*
 * Decodes one WebP image per call into the destination's rows through libwebp. The image's width
 * must equal the chunk width and its rows must fit the clamped output size; any mismatch or
 * decoding failure raises the WebP error.
 */
#include "codecs/webp_decoder.h"

#include <webp/decode.h>

#include <algorithm>

namespace vermaline {

void TWebPDecoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                          int64_t unpackedSize) {
    const size_t in = static_cast<size_t>(std::clamp<int64_t>(packedSize, 0, int64_t(source.size())));
    const size_t out = static_cast<size_t>(std::clamp<int64_t>(unpackedSize, 0, int64_t(destination.size())));
    if (samples_ != 3 && samples_ != 4) CompressionError(vsWebPError);
    const size_t stride = size_t(width_) * samples_;
    int width = 0, height = 0;
    // The stride is the chunk width times the sample count. For example, width 100 with 4 samples
    // gives a stride of 400, so a 10-row image needs 4000 bytes of output.
    if (stride == 0 || !WebPGetInfo(source.data(), in, &width, &height) || uint32_t(width) != width_ ||
        size_t(height) * stride > out)
        CompressionError(vsWebPError);
    // Four samples decode as RGBA and three as RGB; libwebp returns null when decoding fails.
    const uint8_t* done = samples_ == 4 ? WebPDecodeRGBAInto(source.data(), in, destination.data(), out, int(stride))
                                        : WebPDecodeRGBInto(source.data(), in, destination.data(), out, int(stride));
    if (done == nullptr) CompressionError(vsWebPError);
}

} // namespace vermaline
