#pragma once
// TAutodeskGraphic: Autodesk Animator cel and pic files. A 32-byte little-endian header (magic
// 0x9119, width, height, offsets, 8 bits per pixel, no compression), a palette of 256 entries of
// 6-bit red, green and blue, then the rows of 8-bit indices, top row first.
#include <memory>

#include "readers/vantor_graphic.h"

namespace vermaline {

class TAutodeskGraphic : public TVantorGraphic {
public:
    const char* ClassName() const override { return "TAutodeskGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TAutodeskGraphic>(); }

    // More than 32 bytes remain, the magic is 0x9119, 8 bits per pixel and no compression.
    static bool CanLoad(TStream& stream);
    // False unless the magic is 0x9119.
    bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
    void LoadFromStream(TStream& stream) override;
};

} // namespace vermaline
