#pragma once
// TPCDGraphic: Kodak Photo-CD image packs at the Base resolution (768 x 512). The luminance plane
// and the two chroma planes at half resolution are read uncompressed, the chroma planes are
// doubled, PhotoYCC is converted to blue-green-red, and the pack's rotation code is applied.
#include <cstdint>
#include <memory>
#include <span>

#include "readers/vantor_graphic.h"

namespace vermaline {

class TPCDGraphic : public TVantorGraphic {
public:
    const char* ClassName() const override { return "TPCDGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TPCDGraphic>(); }

    // More than 6144 bytes remain and either the first 7 bytes are "PCD_OPA" (an overview file)
    // or bytes 2048..2050 are "PCD".
    static bool CanLoad(TStream& stream);
    // imageIndex is the resolution step, clamped to 5 (0: 192 x 128 … 2: Base … 5: 6144 x 4096).
    // Reads the 6144-byte header area; a shorter stream raises the platform's read error.
    bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
    // Loads the Base image of a pack (the first thumbnail of an overview file); a stream that is
    // no Photo-CD file leaves the bitmap empty without an error.
    void LoadFromStream(TStream& stream) override;
};

// Doubles a chroma plane in place: w x h samples at the top-left of a buffer whose rows are
// stride bytes apart become 2w x 2h, averaging neighbours.
void UpsampleChroma(std::span<uint8_t> plane, uint32_t w, uint32_t h, uint32_t stride);

} // namespace vermaline
