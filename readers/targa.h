#pragma once
// Truevision Targa (.tga, .vst, .icb, .vda, .win): colour-mapped, true-colour and grey images,
// plain or run-length encoded, read into a bitmap; a bitmap written as a Targa file. The Targa
// pixel layouts (blue, green, red[, alpha]; 5-5-5 words; 8-bit indices) are the bitmap's own, so
// rows are copied as they are.
#include <string>

#include "readers/vantor_graphic.h"
#include "base/byte_view.h"

namespace vermaline {

// The 18-byte header, parsed and checked once for the content test, the properties and the
// decoder.
struct TTargaHeader {
    static constexpr size_t kSize = 18;

    uint8_t IdLength = 0, ColorMapType = 0, ImageType = 0;
    uint16_t ColorMapFirst = 0, ColorMapLength = 0;
    uint8_t ColorMapEntryBits = 0;
    uint16_t Width = 0, Height = 0;
    uint8_t PixelDepth = 0, Descriptor = 0;
    // The load message (its %s the format label) of the first thing the reader cannot decode:
    // an image or colour-map type the format does not define, a pixel depth or an index width
    // without a bitmap format, a colour-map entry size the format does not define. Null for a
    // header the reader decodes.
    const char* Fault = nullptr;

    bool Compressed() const { return ImageType >= 9 && ImageType <= 11; }
    bool Raw() const { return ImageType >= 1 && ImageType <= 3; }
    bool Grey() const { return ImageType == 3 || ImageType == 11; }
    bool Mapped() const { return ImageType == 1 || ImageType == 9; }
    // Grey with alpha: an 8-bit level and an 8-bit alpha per pixel.
    bool GreyAlpha() const { return Grey() && PixelDepth == 16; }
    // 5-5-5 colour words; with an alpha bit (bit 15 set is opaque) when the descriptor declares one.
    bool Color16() const { return !Grey() && !Mapped() && (PixelDepth == 15 || PixelDepth == 16); }
    bool ColorAlpha16() const { return Color16() && PixelDepth == 16 && AlphaBits() != 0; }
    // Pixels the bitmap does not hold as stored: they go through a row of file pixels.
    bool Expanded() const { return GreyAlpha() || Color16(); }
    bool TopRowFirst() const { return (Descriptor & 0x20) != 0; }
    bool RightToLeft() const { return (Descriptor & 0x10) != 0; }
    unsigned AlphaBits() const { return Descriptor & 0x0F; }
    bool KnownEntrySize() const {
        return ColorMapEntryBits == 15 || ColorMapEntryBits == 16 || ColorMapEntryBits == 24 || ColorMapEntryBits == 32;
    }
    uint64_t ColorMapBytes() const { return uint64_t(ColorMapLength) * ((ColorMapEntryBits + 7u) / 8u); }
};

// Parses the header at the start of bytes (at least TTargaHeader::kSize of them).
TTargaHeader ParseTargaHeader(const TByteView& bytes);

class TTargaGraphic : public TVantorGraphic {
public:
    const char* ClassName() const override { return "TTargaGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TTargaGraphic>(); }

    // True when more than 18 bytes remain and the header is one the reader decodes (no Fault).
    // The stream is left where it was.
    static bool CanLoad(TStream& stream);
    static bool CanLoad(const std::string& fileName) { return CanLoadFile<TTargaGraphic>(fileName); }

    // Reads the 18-byte header and leaves the stream after it; the properties follow the header
    // whatever its Fault, which the load raises.
    bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
    void LoadFromStream(TStream& stream) override;
    // Writes the bitmap run-length encoded.
    void SaveToStream(TStream& stream) override { SaveToStream(stream, true); }
    // Writes the bitmap, run-length encoded when compressed is set. 1- and 4-bit bitmaps are
    // converted to 8 bits first; the rows are written top row first.
    void SaveToStream(TStream& stream, bool compressed);

private:
    TTargaHeader Header;  // the header of the last ReadImageProperties
};

} // namespace vermaline
