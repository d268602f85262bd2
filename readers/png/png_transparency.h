#pragma once
// TPNGTransparency: the transparency of PNG images that carry no alpha samples of their own
// pixels' layout as the bitmap holds it — grey with alpha (colour type 4), palette alpha and
// grey or colour key samples from tRNS. Such images are decoded into a 32-bit bitmap with an
// alpha channel: the colour manager converts each row into an intermediate row (grey or palette
// indices, or blue, green, red), and Compose turns it into blue, green, red, alpha pixels, taking
// the alpha from the row's samples as the file stores them, so that a 16-bit key matches only
// the samples it names.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/image/palette.h"
#include "base/byte_view.h"

namespace vermaline {

class TPNGTransparency {
public:
    // Forgets an earlier image; the colour type and depth come from IHDR.
    void Reset(uint8_t colorType, uint8_t depth);
    // The data of a tRNS chunk: alpha of palette entries, or the key sample(s). A chunk that
    // does not fit the colour type says nothing.
    void SetChunk(std::span<const uint8_t> data);
    // Whether the image has transparency, so that it is decoded through Compose.
    bool Active() const;

    // Bytes of the intermediate row of width pixels whose pixels hold targetBits per sample
    // (indices) or 3 bytes (colour).
    size_t IntermediateRowBytes(uint32_t width, uint8_t targetBits) const;
    // Writes the pixels that mask selects (bit 7 - x mod 8 selects target position x; source
    // pixels fill the selected positions in order) of one row into the 32-bit scan line: colour
    // from the intermediate row at the same position (through palette for indices of
    // targetBits bits), alpha from the unfiltered samples.
    void Compose(std::span<const uint8_t> samples, const uint8_t* intermediate, std::span<const TPaletteEntry> palette,
                 uint8_t targetBits, uint8_t* scanLine, uint32_t width, uint8_t mask) const;

private:
    unsigned SamplesPerPixel() const;
    // Sample c of pixel i of an unfiltered row (big-endian, as PNG stores 16-bit samples); the
    // row holds it.
    uint32_t Sample(std::span<const uint8_t> samples, uint32_t i, unsigned c) const;
    uint8_t Alpha(std::span<const uint8_t> samples, uint32_t i) const;

    uint8_t colorType_ = 0;
    uint8_t depth_ = 8;
    std::array<uint8_t, 256> paletteAlpha_{};  // colour type 3: alpha of each index
    bool anyPaletteAlpha_ = false;
    std::vector<uint16_t> key_;                // colour types 0 and 2: the key samples
};

} // namespace vermaline
