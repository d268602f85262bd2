#pragma once
// TPCXGraphic: ZSoft Paintbrush files (and Word's screen captures): monochrome, 2-, 4- and 8-bit
// indexed, 16-colour EGA planes and 24-bit colour in three planes, plain or run-length encoded.
// The whole image is decoded into memory first, then converted row by row into the bitmap.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "readers/vantor_graphic.h"
#include "base/byte_view.h"

namespace vermaline {

// The 128-byte header, parsed and checked once for the content test, the properties and the
// decoder.
struct TPCXHeader {
    static constexpr size_t kSize = 128;

    uint8_t Version = 0;
    uint8_t Encoding = 0;      // 1: run-length encoded
    uint8_t Bits = 0;          // per pixel and plane
    uint8_t Planes = 0;
    uint32_t Width = 0, Height = 0;
    uint16_t ResolutionX = 0, ResolutionY = 0;
    uint16_t PlaneBytes = 0;   // of one plane line
    uint16_t PaletteInfo = 0;  // 2: grey
    std::array<uint8_t, 48> Palette16{};  // red, green, blue of 16 colours
};

// The header at the start of bytes (at least TPCXHeader::kSize of them), or none unless it is a
// ZSoft header: manufacturer 10, version 0, 2, 3 or 5, encoding 0 or 1, an image window whose
// ends are not before its starts, and plane lines long enough for the width.
std::optional<TPCXHeader> ParsePCXHeader(const TByteView& bytes);

class TPCXGraphic : public TVantorGraphic {
public:
    const char* ClassName() const override { return "TPCXGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TPCXGraphic>(); }

    // True when more than 128 bytes remain and they start with a header ParsePCXHeader accepts.
    static bool CanLoad(TStream& stream);
    // The 128-byte header; false unless ParsePCXHeader accepts it. The stream is left after it.
    bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
    void LoadFromStream(TStream& stream) override;

private:
    TPCXHeader Header;  // the header of the last ReadImageProperties that accepted one
};

} // namespace vermaline
