#pragma once
// TSGIGraphic: SGI image files (sgi, rgb, rgba, bw). One to four planes of 8- or 16-bit
// big-endian samples, stored plane after plane, verbatim or run-length encoded with a table of
// row offsets and lengths; rows are stored bottom row first.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "codecs/sgi_rle_decoder.h"
#include "readers/vantor_graphic.h"
#include "base/byte_view.h"

namespace vermaline {

// The 512-byte header (big-endian), parsed and checked once for the content test, the properties
// and the decoder.
struct TSGIHeader {
    static constexpr size_t kSize = 512;

    uint8_t Storage = 0;          // 0 verbatim, 1 run-length
    uint8_t BytesPerChannel = 0;  // 1 or 2
    uint16_t Dimension = 0;
    uint16_t XSize = 0;
    uint16_t YSize = 0;
    uint8_t Channels = 0;         // the low byte of the z size
};

// The header at the start of bytes (at least 12 of them), or none unless the magic is 474, the
// storage verbatim or run-length, the samples of 1 or 2 bytes, the dimension 1 to 3, and the
// image has pixels and channels.
std::optional<TSGIHeader> ParseSGIHeader(const TByteView& bytes);

class TSGIGraphic : public TVantorGraphic {
public:
    const char* ClassName() const override { return "TSGIGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TSGIGraphic>(); }
    // More than 512 bytes remain and they start with a header ParseSGIHeader accepts.
    static bool CanLoad(TStream& stream);
    // False unless ParseSGIHeader accepts the header; the stream is left after it.
    bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
    void LoadFromStream(TStream& stream) override;

    // Fills each present buffer with row `row` (file order) of channel 0, 1, 2, 3; each buffer
    // holds x size × bytesPerChannel bytes.
    void ReadAndDecode(std::span<uint8_t* const> channels, uint32_t row, uint32_t bytesPerChannel);

private:
    TSGIHeader Header;  // the header of the last ReadImageProperties that accepted one
    TCardinalArray RowStarts;
    TCardinalArray RowLengths;
    std::unique_ptr<TSGIRLEDecoder> PlaneDecoder;
    std::vector<uint8_t> packedRow_;
};

} // namespace vermaline
