#pragma once
// TCUTGraphic: Dr. Halo cut files. Width, height and a reserved word, then one run-length record
// per row, top row first. The colours live in a palette file of the same name with the extension
// ".pal"; without one the image is shown as a grey ramp.
#include <memory>
#include <optional>
#include <string>

#include "readers/vantor_graphic.h"
#include "base/byte_view.h"

namespace vermaline {

// The 6-byte header (little-endian width, height and a reserved word), parsed and checked once
// for the properties and the decoder.
struct TCUTHeader {
    static constexpr size_t kSize = 6;

    uint16_t Width = 0;
    uint16_t Height = 0;
};

// The header at the start of bytes (at least TCUTHeader::kSize of them), or none for an image
// without pixels. The format has no signature, so any other header is one.
std::optional<TCUTHeader> ParseCUTHeader(const TByteView& bytes);

class TCUTGraphic : public TVantorGraphic {
public:
    const char* ClassName() const override { return "TCUTGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TCUTGraphic>(); }

    // The format has no signature: never recognised by content.
    static bool CanLoad(TStream& stream);
    // Width and height from the first two words; false when either is 0. The stream is left
    // after the 6-byte header.
    bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
    void LoadFromStream(TStream& stream) override;
    // Remembers the palette file beside the file (".pal", or ".PAL" when only that exists), then
    // loads the file.
    void LoadFromFile(const std::string& fileName) override;

    // The palette file read by the next LoadFromStream; empty for none.
    std::string PaletteFileName;

private:
    TCUTHeader Header;  // the header of the last ReadImageProperties that accepted one
    // The palette file's colours, or a grey ramp when there is no Dr. Halo palette file.
    HPALETTE LoadPalette() const;
};

} // namespace vermaline
