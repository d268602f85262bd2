#pragma once
// Old-style JPEG in TIFF (compression 6): the reader assembles the image's one JPEG stream (the
// JPEGInterchangeFormat header followed by the strips, or markers made from the JPEGQTables,
// JPEGDCTables and JPEGACTables tags followed by the strips' entropy-coded data); this decoder
// runs it through libjpeg into rows of Y, Cb, Cr samples (or grey), chroma enlarged to every
// pixel but not converted, for the reader's YCbCr conversion with its ReferenceBlackWhite (or
// into red, green and blue for files whose pixels are RGB).
#include <cstdint>
#include <functional>
#include <string>

#include "codecs/decoder.h"

namespace vermaline {

inline constexpr const char* vsOldJPEGSize = "Old-style JPEG stream of another size than the image.";

class TOldJPEGDecoder : public TDecoder {
public:
    // An image of width × height pixels of components (1 or 3) samples; with rgb, three
    // components come out converted to red, green and blue.
    TOldJPEGDecoder(uint32_t width, uint32_t height, uint32_t components, bool rgb)
        : width_(width), height_(height), components_(components), rgb_(rgb) {}

    // Decodes the whole stream in packedSize bytes of source into height rows of width ×
    // components bytes in destination (at most unpackedSize bytes). A stream of another size or
    // component count raises EGraphicCompression; libjpeg's errors raise EInvalidGraphic "JPEG
    // error #%d"; a stream that ends early leaves the rest of the rows as they were and reports
    // "JPEG decompression error. Unexpected end of input." through OnWarning.
    void Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                int64_t unpackedSize) override;
    void Encode(std::span<const uint8_t>, std::span<uint8_t>, int64_t, int64_t& bytesStored) override { bytesStored = 0; }

    std::function<void(const std::string&)> OnWarning;

private:
    uint32_t width_;
    uint32_t height_;
    uint32_t components_;
    bool rgb_;
};

} // namespace vermaline
