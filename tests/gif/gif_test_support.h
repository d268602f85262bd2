#pragma once
// Building frames and running the GIF coders on bytes, for the GIF tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/stream.h"
#include "gif/gif_image.h"

namespace vermaline::test {

using Bytes = std::vector<uint8_t>;

// A frame of the image at 0,0 with pixels (width × height) and a local table of colorCount greys.
inline TGIFSubImage& AddFrame(TGIFImage& image, int width, int height, const Bytes& pixels, int colorCount,
                              bool interlaced = false) {
    auto owned = std::make_unique<TGIFSubImage>(image);
    TGIFSubImage& frame = *owned;
    image.Images().Add(std::move(owned));
    frame.DoSetBounds(0, 0, width, height);
    frame.SetInterlaced(interlaced);
    for (int i = 0; i < colorCount; ++i) frame.ColorMap().Add(RGB(uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)));
    std::copy(pixels.begin(), pixels.end(), frame.PixelData());
    return frame;
}

// The image data (minimum code size, sub-blocks, terminator) of pixels with the compression.
inline Bytes Encode(TGIFCompression compression, int width, int height, const Bytes& pixels, int colorCount,
                    bool interlaced = false) {
    TGIFImage image;
    image.Compression = compression;
    TGIFSubImage& frame = AddFrame(image, width, height, pixels, colorCount, interlaced);
    TMemoryStream stream;
    frame.Compress(stream);
    return stream.Bytes();
}

// Decodes image data into a frame of width × height; position receives where the stream stands.
inline Bytes Decode(const Bytes& data, int width, int height, bool interlaced = false, int64_t* position = nullptr,
                    std::vector<std::string>* warnings = nullptr) {
    TGIFImage image;
    if (warnings)
        image.WarningHandler = [warnings](const TGIFPersistent&, TGIFSeverity, const std::string& m) { warnings->push_back(m); };
    TGIFSubImage& frame = AddFrame(image, width, height, {}, 4, interlaced);
    TMemoryStream stream(data);
    frame.Decompress(stream);
    if (position) *position = stream.Position();
    return Bytes(frame.PixelData(), frame.PixelData() + frame.PixelDataSize());
}

// The message of what the action raises; empty when it raises nothing.
inline std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

inline std::string Hex(const Bytes& bytes) {
    std::string s;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X ", v);
        s += b;
    }
    if (!s.empty()) s.pop_back();
    return s;
}

// Pseudo-random bytes below colorCount.
inline Bytes RandomPixels(size_t n, int colorCount, uint32_t seed) {
    Bytes pixels(n);
    for (auto& p : pixels) {
        seed = seed * 1103515245u + 12345u;
        p = uint8_t((seed >> 16) % unsigned(colorCount));
    }
    return pixels;
}

// Pixels with runs of random lengths, as drawings and reduced photographs have.
inline Bytes RunPixels(size_t n, int colorCount, uint32_t seed) {
    Bytes pixels(n);
    size_t k = 0;
    while (k < n) {
        seed = seed * 1103515245u + 12345u;
        const uint8_t value = uint8_t((seed >> 16) % unsigned(colorCount));
        seed = seed * 1103515245u + 12345u;
        const size_t run = 1 + (seed >> 16) % 40;
        for (size_t i = 0; i < run && k < n; ++i) pixels[k++] = value;
    }
    return pixels;
}

} // namespace vermaline::test
