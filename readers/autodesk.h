#pragma once
// TAutodeskGraphic: Autodesk Animator cel and pic files. A 32-byte little-endian header (magic
// 0x9119, width, height, offsets, 8 bits per pixel, no compression), a palette of 256 entries of
// 6-bit red, green and blue, then the rows of 8-bit indices, top row first.
#include <memory>
#include <optional>

#include "readers/vantor_graphic.h"
#include "base/byte_view.h"

namespace vermaline {

// The 32-byte header, parsed and checked once for the content test, the properties and the
// decoder.
struct TAutodeskHeader {
    static constexpr size_t kSize = 32;

    uint16_t Width = 0;
    uint16_t Height = 0;
};

// The header at the start of bytes (at least TAutodeskHeader::kSize of them), or none unless the
// magic is 0x9119, the pixels are 8-bit indices without compression and the image has pixels.
std::optional<TAutodeskHeader> ParseAutodeskHeader(const TByteView& bytes);

class TAutodeskGraphic : public TVantorGraphic {
public:
    const char* ClassName() const override { return "TAutodeskGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TAutodeskGraphic>(); }

    // More than 32 bytes remain and they start with a header ParseAutodeskHeader accepts.
    static bool CanLoad(TStream& stream);
    // False unless ParseAutodeskHeader accepts the header; the stream is left after it.
    bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
    void LoadFromStream(TStream& stream) override;

private:
    TAutodeskHeader Header;  // the header of the last ReadImageProperties that accepted one
};

} // namespace vermaline
