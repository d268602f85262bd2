#pragma once
// JPEG-compressed TIFF strips and tiles (compression 7) through libjpeg: the JPEGTables stream
// primes the decoder once, then each strip or tile is a JPEG image whose header is checked against
// the TIFF image's properties. Colour strips come out blue, green, red; grey ones one sample.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "codecs/decoder.h"

namespace vermaline {

class TJpegDecompressor;

inline constexpr const char* vsJPEGBogusTableField = "Bogus JPEG tables field.";
inline constexpr const char* vsJPEGStripSize = "Improper JPEG strip/tile size.";
inline constexpr const char* vsJPEGComponentCount = "Improper JPEG component count.";
inline constexpr const char* vsJPEGDataPrecision = "Improper JPEG data precision.";
inline constexpr const char* vsJPEGSamplingFactors = "Improper JPEG sampling factors.";
inline constexpr const char* vsJPEGFractionalLine = "Fractional JPEG scanline unsupported.";
inline constexpr const char* vsJPEGEndOfInput = "JPEG decompression error. Unexpected end of input.";
// The library's fatal errors, with its message code.
inline constexpr const char* vsJPEGLibraryError = "JPEG error #%d";

// The TIFF image whose strips or tiles are decoded, as far as their JPEG headers are checked
// against it. The spans and pointers refer to the reader's own data (not owned), which must
// outlive the decoding: the reader moves through the chunks while the decoder runs, so the last
// four fields point at its cursors and chunk row size, read at each Decode.
struct TTIFFJPEGImage {
    uint32_t ImageWidth = 0;
    uint32_t ImageHeight = 0;
    bool Tiled = false;
    uint32_t TileSizeX = 0;
    uint32_t TileSizeY = 0;
    uint32_t RowsPerStrip = 0;
    uint8_t SampleCount = 0;
    uint8_t SampleBits = 0;
    bool Planar = false;           // separate planes (PlanarConfiguration 2)
    bool YCbCr = false;            // the photometric interpretation: YCbCr
    bool CMYK = false;             // or separated CMYK
    std::span<const uint8_t> ChromaSubsampling;  // YCbCrSubsampling (empty: none)
    std::span<const uint8_t> Tables;             // the JPEGTables stream (empty: none)
    const uint32_t* RowCursor = nullptr;    // the first row of the chunk being decoded
    const uint32_t* StripCursor = nullptr;  // its index among all chunks
    const uint32_t* StripTotal = nullptr;   // the number of chunks, all planes together
    const uint32_t* LineBytes = nullptr;    // bytes of one row of a chunk
};

class TTIFFJPEGDecoder : public TDecoder {
public:
    explicit TTIFFJPEGDecoder(const TTIFFJPEGImage& image);
    ~TTIFFJPEGDecoder() override;
    TTIFFJPEGDecoder(const TTIFFJPEGDecoder&) = delete;
    TTIFFJPEGDecoder& operator=(const TTIFFJPEGDecoder&) = delete;

    // Creates the library's decoder and reads the tables stream; raises EGraphicCompression
    // "Bogus JPEG tables field." when that is not a tables-only stream.
    void DecodeInit() override;
    // Decodes one strip or tile into rows of LineBytes bytes; unpackedSize must be a whole
    // number of rows. Header mismatches raise EGraphicCompression with their message, library
    // errors EInvalidGraphic "JPEG error #%d". Data that ends early is completed with an
    // end-of-image marker after a warning.
    void Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                int64_t unpackedSize) override;
    void DecodeEnd() override;
    void Encode(std::span<const uint8_t>, std::span<uint8_t>, int64_t, int64_t& bytesStored) override { bytesStored = 0; }

    // Receives the end-of-input warning (a batch runs unattended: no message box).
    std::function<void(const std::string&)> OnWarning;

private:
    TTIFFJPEGImage Image;
    std::unique_ptr<TJpegDecompressor> JPEGState;
    uint16_t HSubsampling = 1;
    uint16_t VSubsampling = 1;
    uint32_t RowStride = 0;
};

} // namespace vermaline
