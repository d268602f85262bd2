#pragma once
// TRLAGraphic: Alias/Wavefront run-length files (rla, rpf). A 740-byte big-endian header, a table
// of row offsets, and per row each channel as a byte count and run-length bytes: the colour
// channels, then the mattes. Rows are stored bottom row first when the window's bottom is below
// its top.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "readers/vantor_graphic.h"
#include "base/byte_view.h"

namespace vermaline {

// The fields of the 740-byte header this reader uses, converted from big-endian; parsed and
// checked once for the content test, the properties and the decoder.
struct TRLAHeader {
    static constexpr size_t kSize = 740;

    int16_t Left = 0, Right = 0, Bottom = 0, Top = 0;  // the active window
    int16_t ColorChannels = 0;
    int16_t MatteChannels = 0;
    uint16_t Revision = 0;
    std::string Gamma;
    std::string Space;  // the channel space name, lower case
    int16_t ChannelBits = 0;
    int16_t MatteBits = 0;
};

// The header at the start of bytes (at least TRLAHeader::kSize of them), or none unless the
// revision word is 0xFFFE and the channel space is "rgb" or "xyz" in any case.
std::optional<TRLAHeader> ParseRLAHeader(const TByteView& bytes);

class TRLAGraphic : public TVantorGraphic {
public:
    const char* ClassName() const override { return "TRLAGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TRLAGraphic>(); }

    // More than 740 bytes remain and they start with a header ParseRLAHeader accepts.
    static bool CanLoad(TStream& stream);
    // False for a header ParseRLAHeader refuses, or one this reader cannot show (a channel
    // layout other than one or three colour channels, more than 16 bits per sample, an empty
    // window).
    bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
    // A header that ReadImageProperties refuses leaves the bitmap empty without an error.
    void LoadFromStream(TStream& stream) override;

private:
    TRLAHeader Header;  // the header of the last ReadImageProperties that accepted one
};

} // namespace vermaline
