#pragma once
// TPSDGraphic: the merged image of Photoshop files (psd, pdd) in bitmap, greyscale, duotone,
// indexed, RGB, multichannel, CMYK and Lab modes, 1, 8 or 16 bits per channel, raw or
// PackBits-compressed. Layers are skipped.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/system/stream_bytes.h"
#include "readers/vantor_graphic.h"

namespace vermaline {

class TPSDGraphic : public TVantorGraphic {
public:
    const char* ClassName() const override { return "TPSDGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TPSDGraphic>(); }
    static bool CanLoad(TStream& stream);
    bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
    void LoadFromStream(TStream& stream) override;
    // The ICC profile of image resource 1039 (a CMYK one has already given the colours).
    std::span<const uint8_t> ColorProfile() const override { return iccProfile_; }

private:
    // Reads the row byte counts and the PackBits rows of the first `planes` channels and
    // decodes them into planes of rowBytes × height bytes each.
    std::vector<uint8_t> ReadPackBitsPlanes(TStreamBytes& bytes, uint32_t planes, uint64_t rowBytes) const;

    std::vector<uint8_t> iccProfile_;
};

} // namespace vermaline
