#pragma once
// TSGIGraphic: SGI image files (sgi, rgb, rgba, bw). One to four planes of 8- or 16-bit
// big-endian samples, stored plane after plane, verbatim or run-length encoded with a table of
// row offsets and lengths; rows are stored bottom row first.
#include <cstdint>
#include <memory>
#include <span>

#include "codecs/sgi_rle_decoder.h"
#include "readers/vantor_graphic.h"

namespace vermaline {

class TSGIGraphic : public TVantorGraphic {
public:
    const char* ClassName() const override { return "TSGIGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TSGIGraphic>(); }
    static bool CanLoad(TStream& stream);
    bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
    void LoadFromStream(TStream& stream) override;

    // Fills each present buffer with row `row` (file order) of channel 0, 1, 2, 3; each buffer
    // holds x size × bytesPerChannel bytes.
    void ReadAndDecode(std::span<uint8_t* const> channels, uint32_t row, uint32_t bytesPerChannel);

private:
    TCardinalArray RowStarts;
    TCardinalArray RowLengths;
    std::unique_ptr<TSGIRLEDecoder> PlaneDecoder;
    std::vector<uint8_t> packedRow_;
};

} // namespace vermaline
