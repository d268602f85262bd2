#include "codecs/targa_rle_decoder.h"

#include <algorithm>
#include <cstring>

#include "codecs/run_length_io.h"

namespace vermaline {

size_t TTargaRLEDecoder::BytesPerPixel(uint32_t pixelDepth) {
    switch (pixelDepth) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
    }
}

int64_t TTargaRLEDecoder::MaxEncodedBytes(uint32_t pixelDepth, int64_t count) {
    // A packet covers at least one pixel: a header and at most one pixel's bytes per pixel. (Long
    // literals cost less, but a literal of one pixel then a run of two costs more than them.)
    if (count <= 0) return 0;
    return count * (1 + static_cast<int64_t>(BytesPerPixel(pixelDepth)));
}

void TTargaRLEDecoder::DecodeInit() { pendingCount_ = 0; }

void TTargaRLEDecoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t /*packedSize*/,
                              int64_t unpackedSize) {
    const size_t b = BytesPerPixel(PixelDepth);
    if (b == 0 || unpackedSize <= 0) return;
    TPacketSource in(source);
    TPacketTarget out(destination, static_cast<uint64_t>(unpackedSize) * b, b);
    uint64_t left = static_cast<uint64_t>(unpackedSize);
    // Pixels of a packet: as many as this call still wants; the rest wait for the next call (a
    // packet that crosses the end of a row goes on in the next row, as the format allows).
    const auto emit = [&](bool run, const uint8_t* pixel, uint64_t n) -> bool {
        const uint64_t now = std::min(n, left);
        if (run) {
            out.Fill(pixel, now);
        } else {
            const std::span<const uint8_t> pixels = in.TakeUpTo(now * b);
            out.Copy(pixels.data(), pixels.size() / b);
            if (pixels.size() < now * b) {
                pendingCount_ = 0;  // the literal's bytes are missing: nothing carries on
                left = 0;
                return false;
            }
        }
        left -= now;
        pendingCount_ = n - now;
        pendingRun_ = run;
        if (run && pendingCount_ > 0 && pixel != pendingPixel_.data()) std::memcpy(pendingPixel_.data(), pixel, b);
        return true;
    };
    if (pendingCount_ > 0 && !emit(pendingRun_, pendingPixel_.data(), pendingCount_)) left = 0;
    while (left > 0 && !in.AtEnd()) {
        const uint8_t header = *in.Take(1);
        const uint64_t n = (header & 0x7Fu) + 1u;
        const uint8_t* pixel = nullptr;
        if (header & 0x80) {
            pixel = in.Take(b);
            if (pixel == nullptr) break;
        }
        if (!emit(pixel != nullptr, pixel, n)) break;
    }
    source = source.subspan(in.Consumed());
}

void TTargaRLEDecoder::Encode(std::span<const uint8_t> source, std::span<uint8_t> destination, int64_t count,
                              int64_t& bytesStored) {
    bytesStored = 0;
    const size_t b = BytesPerPixel(PixelDepth);
    if (b == 0 || count <= 0) return;
    const size_t pixels = std::min(static_cast<size_t>(count), source.size() / b);
    const uint8_t* src = source.data();
    const auto same = [&](size_t i, size_t j) { return std::memcmp(src + i * b, src + j * b, b) == 0; };
    size_t stored = 0;
    const auto emit = [&](uint8_t header, const uint8_t* bytes, size_t length) {
        if (destination.size() - stored < 1 + length) CompressionError("Targa RLE output buffer too small.");
        destination[stored] = header;
        std::memcpy(destination.data() + stored + 1, bytes, length);
        stored += 1 + length;
    };
    for (size_t p = 0; p < pixels;) {
        const size_t r = pixels - p;
        const size_t scan = std::min<size_t>(r, 128);
        // Raw length: pixels before the first pair of adjacent equal pixels.
        size_t d = 0;
        while (d < scan && !(p + d + 1 < pixels && same(p + d, p + d + 1))) ++d;
        if (d > 0) {
            emit(static_cast<uint8_t>(d - 1), src + p * b, d * b);
            p += d;
        } else {
            size_t s = 1;
            while (s < scan && same(p, p + s)) ++s;
            emit(static_cast<uint8_t>((s - 1) | 0x80), src + p * b, b);
            p += s;
        }
    }
    bytesStored = static_cast<int64_t>(stored);
}

} // namespace vermaline
