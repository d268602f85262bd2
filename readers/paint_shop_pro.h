#pragma once
// TPSPGraphic: Paint Shop Pro image files (psp) of major version 3 and later. Takes the general
// image attributes, the palette and the first raster layer, whose channels are stored
// uncompressed, run-length encoded or Deflate-compressed, one plane per colour; later layers,
// masks and other blocks are skipped.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/system/stream_bytes.h"
#include "readers/vantor_graphic.h"

namespace vermaline {

class TPSPGraphic : public TVantorGraphic {
public:
    const char* ClassName() const override { return "TPSPGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TPSPGraphic>(); }
    static bool CanLoad(TStream& stream);
    bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
    void LoadFromStream(TStream& stream) override;

private:
    struct TBlockHeader {
        bool Valid = false;  // the identifier starts with "~"
        uint16_t ID = 0;
        int64_t End = 0;     // stream position after the block
    };
    TBlockHeader ReadBlockHeader(TStreamBytes& bytes) const;
    void ReadPalette(TStreamBytes& bytes);
    // Looks through the layer bank for the first raster layer and decodes it; true when found.
    bool ReadLayerBank(TStreamBytes& bytes, int64_t bankEnd);
    // The decoded channels: red or the single channel, green, blue.
    using TPlanes = std::array<std::vector<uint8_t>, 3>;
    void ReadChannels(TStreamBytes& bytes, uint16_t channelCount, uint64_t rowStride, TPlanes& planes);
    void TransferPlanes(const TPlanes& planes, uint64_t rowStride);
};

} // namespace vermaline
