#pragma once
// TRLAGraphic: Alias/Wavefront run-length files (rla, rpf). A 740-byte big-endian header, a table
// of row offsets, and per row each channel as a byte count and run-length bytes: the colour
// channels, then the mattes. Rows are stored bottom row first when the window's bottom is below
// its top.
#include <memory>

#include "readers/vantor_graphic.h"

namespace vermaline {

class TRLAGraphic : public TVantorGraphic {
public:
    const char* ClassName() const override { return "TRLAGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TRLAGraphic>(); }

    // More than 740 bytes remain, the revision word is 0xFFFE and the channel space is "rgb" or
    // "xyz" in any case.
    static bool CanLoad(TStream& stream);
    // False for a header this reader cannot show (another channel space, a channel layout other
    // than one or three colour channels, more than 16 bits per sample, an empty window).
    bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
    // A header that ReadImageProperties refuses leaves the bitmap empty without an error.
    void LoadFromStream(TStream& stream) override;
};

} // namespace vermaline
