#pragma once
// TPNGGraphic: Portable Network Graphics files. Every colour type at every bit depth the format
// defines, plain or Adam7-interlaced, with the CRC of every chunk it reads checked, gamma from
// gAMA, the background fill from bKGD, and transparency: alpha samples, grey with alpha and tRNS
// (palette alpha or a key colour) give a 32-bit bitmap with an alpha channel. The image data is
// inflated by TLZ77Decoder, unfiltered here and converted into the bitmap by the colour manager.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "codecs/lz77_decoder.h"
#include "base/decoding_limits.h"
#include "platform/system/large_buffer.h"
#include "platform/image/graphics_types.h"
#include "platform/image/palette.h"
#include "readers/png/png_transparency.h"
#include "readers/vantor_graphic.h"

namespace vermaline {

// A chunk header: the data length (in native order) and the four type characters.
struct TPNGChunkHeader {
    uint32_t DataLength = 0;
    std::array<uint8_t, 4> TypeCode{};
};

class TPNGGraphic : public TVantorGraphic {
public:
    const char* ClassName() const override { return "TPNGGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TPNGGraphic>(); }
    // The iCCP chunk's profile (empty: none or unreadable, the colours are then taken as sRGB).
    std::span<const uint8_t> ColorProfile() const override { return profile_; }

    // True when more than 8 bytes remain and they start with the PNG signature.
    static bool CanLoad(TStream& stream);
    // Signature, IHDR and the gAMA chunk, if any.
    bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
    void LoadFromStream(TStream& stream) override;

    // Inflated image data up to this size is inflated in one piece, larger data row by row
    // (tests set 0 to run every file through the row-by-row path).
    uint64_t WholeInflateLimit = kMaxWholeInflateBytes;

private:
    // Inflates the iCCP chunk in ChunkData into profile_; false when it cannot be read.
    bool LoadColorProfile();
    // Chunk access. LoadAndSwapHeader returns false at the end of the stream (fewer than 8
    // bytes left), which ends the chunk list like IEND.
    bool IsChunk(const char* type) const;
    bool LoadAndSwapHeader();
    void ReadDataAndCheckCRC();
    // Appends the loaded chunk's data to data, its CRC checked.
    template <class Bytes>
    void AppendDataAndCheckCRC(Bytes& data);
    void SkipChunk();
    // How far the chunk list has been read, so that a look ahead can return there.
    struct TChunkMark {
        int64_t Position;
        TPNGChunkHeader Header;
        bool Loaded;
        uint32_t CRC;
    };
    TChunkMark Mark() const;
    void ReturnTo(const TChunkMark& mark);
    // Data bytes of the IDAT run starting at the loaded chunk, as its headers state them; the
    // stream and the loaded chunk are left as they were.
    uint64_t IdatRunBytes();

    // Sets up the colour manager for the colour type and depth and returns the bytes of one
    // complete pixel (at least 1).
    uint32_t SetupColorDepth(uint8_t colorType, uint8_t bitDepth);
    void LoadIDAT();
    // Raises the compression error when the IDAT run's zlib stream ends before inflatedBytes;
    // the stream and the loaded chunk are left as they were.
    void CheckStreamFillsImage(uint64_t inflatedBytes);
    // Reads the whole IDAT run and inflates it in one piece: inflatedBytes, with zeros for what
    // a run cut short does not reach.
    std::unique_ptr<TLargeBuffer> InflateIdatRun(uint64_t packedBytes, uint64_t inflatedBytes);
    void ReadRow(std::span<uint8_t> row);
    void LoadBackgroundColor();
    void LoadTransparency();

    std::unique_ptr<TLZ77Decoder> InflateDecoder;
    std::span<const uint8_t> ChunkDataLeft;   // IDAT bytes not yet handed to the decoder
    std::vector<uint8_t> ChunkData;           // data of the chunk read last
    std::vector<uint8_t> profile_;            // iCCP, inflated
    TPNGChunkHeader ChunkHeader;
    bool ChunkLoaded = false;                 // false once the stream has no further chunk
    uint32_t ChunkCRC = 0;
    uint32_t PixelBytes = 1;
    HPALETTE PaletteHandle;
    TColor FillColor = clWhite;

    std::array<uint8_t, 13> Header{};         // the IHDR data
    bool ColorDepthSet = false;
    bool ImageDecoded = false;
    TPixelFormat Format = TPixelFormat::pfDevice;
    TPNGTransparency Transparency;            // grey alpha and tRNS
};

// Decodes the PNG image at the stream's position into bitmap (the PNG entries of icons).
void LoadPngImage(TStream& stream, TBitmap& bitmap);

} // namespace vermaline
