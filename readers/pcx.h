#pragma once
// TPCXGraphic: ZSoft Paintbrush files (and Word's screen captures): monochrome, 2-, 4- and 8-bit
// indexed, 16-colour EGA planes and 24-bit colour in three planes, plain or run-length encoded.
// The whole image is decoded into memory first, then converted row by row into the bitmap.
#include <cstdint>
#include <memory>

#include "readers/vantor_graphic.h"

namespace vermaline {

class TPCXGraphic : public TVantorGraphic {
public:
    const char* ClassName() const override { return "TPCXGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TPCXGraphic>(); }

    // True when more than 128 bytes remain and the header's manufacturer, version and encoding
    // bytes are ones PCX writers use.
    static bool CanLoad(TStream& stream);
    // The 128-byte header.
    bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
    void LoadFromStream(TStream& stream) override;
};

} // namespace vermaline
