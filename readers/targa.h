#pragma once
// Truevision Targa (.tga, .vst, .icb, .vda, .win): colour-mapped, true-colour and grey images,
// plain or run-length encoded, read into a bitmap; a bitmap written as a Targa file. The Targa
// pixel layouts (blue, green, red[, alpha]; 5-5-5 words; 8-bit indices) are the bitmap's own, so
// rows are copied as they are.
#include <string>

#include "readers/vantor_graphic.h"

namespace vermaline {

class TTargaGraphic : public TVantorGraphic {
public:
    const char* ClassName() const override { return "TTargaGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TTargaGraphic>(); }

    // True when more than 18 bytes remain and the header's type, colour-map type, colour-map
    // entry size (or 0 without a colour map) and pixel depth are ones of the format. The stream
    // is left where it was.
    static bool CanLoad(TStream& stream);
    static bool CanLoad(const std::string& fileName) { return CanLoadFile<TTargaGraphic>(fileName); }

    // Reads the 18-byte header (not validated) and leaves the stream after it.
    bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
    void LoadFromStream(TStream& stream) override;
    // Writes the bitmap run-length encoded.
    void SaveToStream(TStream& stream) override { SaveToStream(stream, true); }
    // Writes the bitmap, run-length encoded when compressed is set. 1- and 4-bit bitmaps are
    // converted to 8 bits first; the rows are written top row first.
    void SaveToStream(TStream& stream, bool compressed);
};

} // namespace vermaline
