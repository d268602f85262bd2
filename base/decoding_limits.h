#pragma once
// The limits every reader and decoder applies before it allocates: the largest image, the largest
// buffer, and how far compressed data may expand. Header fields are checked against these, never
// trusted, so a few bytes claiming a huge image cost nothing.
#include <cstdint>

#include "base/exceptions.h"

namespace vermaline {

// Largest image the system allocates (pixels), and the largest pixel buffer (bytes).
inline constexpr uint64_t kMaxImagePixels = uint64_t(1) << 28;
inline constexpr uint64_t kMaxImageBytes = uint64_t(4) << 30;

// Largest inflated image data a reader holds whole beside its bitmap to inflate it in one piece,
// which is about twice as fast as inflating it row by row; larger images go row by row.
inline constexpr uint64_t kMaxWholeInflateBytes = uint64_t(64) << 20;

// Largest output per input byte of the compressions whose expansion the format bounds. A decoder
// whose claimed output exceeds input × ratio is fed a damaged or hostile file.
inline constexpr uint64_t kMaxDeflateExpansion = 1032;   // zlib's ceiling for one stream
inline constexpr uint64_t kMaxRunLengthExpansion = 128;  // a 2-byte packet repeating 1 sample up to 255 times, rounded

// Bytes of one row of width pixels at bitsPerPixel, padded to 4 bytes (bitmap rows), and unpadded
// (file rows).
inline uint64_t PaddedRowBytes(int64_t width, int bitsPerPixel) {
    return ((static_cast<uint64_t>(width) * static_cast<uint64_t>(bitsPerPixel) + 31) / 32) * 4;
}
inline uint64_t PackedRowBytes(int64_t width, int bitsPerPixel) {
    return (static_cast<uint64_t>(width) * static_cast<uint64_t>(bitsPerPixel) + 7) / 8;
}

// True when an image of that size may be allocated at bitsPerPixel.
inline bool ImageSizeAllowed(int64_t width, int64_t height, int bitsPerPixel = 32) {
    if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX || bitsPerPixel < 0 || bitsPerPixel > 128) return false;
    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    return w * h <= kMaxImagePixels && PaddedRowBytes(width, bitsPerPixel) * h <= kMaxImageBytes;
}

// Raises EInvalidGraphic "Image trop grande (%d x %d)." when an image of that size may not be
// allocated at bitsPerPixel.
inline void CheckImageSize(int64_t width, int64_t height, int bitsPerPixel = 32) {
    if (!ImageSizeAllowed(width, height, bitsPerPixel))
        throw EInvalidGraphic(Format(messages::kImageTooLarge, static_cast<int>(width), static_cast<int>(height)));
}

// True when outputBytes can come from inputBytes of data expanding at most ratio times.
inline bool WithinExpansion(uint64_t inputBytes, uint64_t outputBytes, uint64_t ratio) {
    return inputBytes >= (outputBytes + ratio - 1) / ratio;
}

} // namespace vermaline
