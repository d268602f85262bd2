/*
 * Holds the transparency of one PNG image and applies it row by row. Reset takes the colour type
 * and depth and clears earlier state. SetChunk fills either the 256 palette alphas or the one or
 * three key samples from tRNS, and Active reports whether any of it applies. Compose writes each
 * selected pixel's colour from the intermediate row, and takes its alpha through Alpha and Sample,
 * which read the raw samples at the file's own depth, high bits first.
 */
#include "readers/png/png_transparency.h"

#include <algorithm>

#include "base/byte_view.h"
#include "base/decoding_limits.h"

namespace vermaline {

void TPNGTransparency::Reset(uint8_t colorType, uint8_t depth) {
    colorType_ = colorType;
    depth_ = depth;
    paletteAlpha_.fill(255);
    anyPaletteAlpha_ = false;
    key_.clear();
}

void TPNGTransparency::SetChunk(std::span<const uint8_t> data) {
    switch (colorType_) {
    case 3:
        // Entries beyond the chunk's length are opaque.
        paletteAlpha_.fill(255);
        // A chunk shorter than 256 bytes sets only its first entries; a longer one is cut at 256.
        for (size_t i = 0; i < std::min<size_t>(data.size(), paletteAlpha_.size()); ++i) paletteAlpha_[i] = data[i];
        anyPaletteAlpha_ = std::any_of(paletteAlpha_.begin(), paletteAlpha_.end(), [](uint8_t a) { return a != 255; });
        break;
    case 0:
    case 2: {
        const size_t count = colorType_ == 0 ? 1 : 3;
        key_.clear();
        // A depth the format does not have is refused when the image data comes.
        const bool depthKnown = depth_ == 1 || depth_ == 2 || depth_ == 4 || depth_ == 8 || depth_ == 16;
        if (data.size() != 2 * count || !depthKnown) break;
        // Depth 4 gives 15 and depth 16 gives 65535; the shift is done in 32 bits, so shifting by
        // 16 cannot overflow.
        const uint32_t max = (1u << depth_) - 1;
        const TByteView samples(data, TTruncation{}, TByteOrder::boBigEndian);
        for (size_t i = 0; i < count; ++i) key_.push_back(samples.U16(2 * i));
        // A key outside the depth's range matches no pixel.
        if (std::any_of(key_.begin(), key_.end(), [max](uint16_t v) { return v > max; })) key_.clear();
        break;
    }
    default:
        break;  // grey and colour with alpha have their own
    }
}

bool TPNGTransparency::Active() const {
    switch (colorType_) {
    case 4: return true;
    case 3: return anyPaletteAlpha_;
    case 0:
    case 2: return !key_.empty();
    default: return false;
    }
}

size_t TPNGTransparency::IntermediateRowBytes(uint32_t width, uint8_t targetBits) const {
    // Colour keys keep three bytes per pixel; grey and palette pixels are packed at targetBits
    // each, so width 10 at 4 bits goes to PackedRowBytes as 10 fields of 4 bits.
    return colorType_ == 2 ? size_t(width) * 3 : static_cast<size_t>(PackedRowBytes(width, targetBits));
}

unsigned TPNGTransparency::SamplesPerPixel() const { return colorType_ == 2 ? 3 : colorType_ == 4 ? 2 : 1; }

uint32_t TPNGTransparency::Sample(std::span<const uint8_t> samples, uint32_t i, unsigned c) const {
    const uint64_t index = uint64_t(i) * SamplesPerPixel() + c;
    if (depth_ == 16) return TValueRun<uint16_t, TByteOrder::boBigEndian>(samples)[index];
    if (depth_ == 8) return samples[index];
    // Sub-byte depths pack samples from the high bits down: at depth 2, index 5 starts at bit 10,
    // so byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3.
    const uint64_t bit = index * depth_;
    const unsigned shift = 8 - depth_ - static_cast<unsigned>(bit % 8);
    return (samples[bit / 8] >> shift) & ((1u << depth_) - 1);
}

uint8_t TPNGTransparency::Alpha(std::span<const uint8_t> samples, uint32_t i) const {
    switch (colorType_) {
    case 4: {
        const uint32_t a = Sample(samples, i, 1);
        // Sixteen-bit alpha is scaled by truncation, so 65535 gives 255 and 32768 gives 127.
        return depth_ == 16 ? static_cast<uint8_t>(a * 255 / 65535) : static_cast<uint8_t>(a);
    }
    case 3: return paletteAlpha_[Sample(samples, i, 0) & 0xFF];
    default:
        for (unsigned c = 0; c < key_.size(); ++c)
            if (Sample(samples, i, c) != key_[c]) return 255;
        return 0;
    }
}

void TPNGTransparency::Compose(std::span<const uint8_t> row, const uint8_t* intermediate,
                               std::span<const TPaletteEntry> palette, uint8_t targetBits, uint8_t* scanLine,
                               uint32_t width, uint8_t mask) const {
    // The row holds a pixel for each position the mask selects: checked once, read unchecked.
    uint64_t selected = 0;
    // Each position the mask selects among the first eight recurs every eight pixels: with width
    // 10 and mask 0x80, position 0 counts (10 - 1 - 0) / 8 + 1 = 2 pixels, at positions 0 and 8.
    for (uint32_t x = 0; x < std::min<uint32_t>(width, 8); ++x)
        if (mask & (0x80 >> x)) selected += (width - 1 - x) / 8 + 1;
    const std::span<const uint8_t> samples = TByteView(row, TTruncation{}).Bytes(0, PackedRowBytes(selected * SamplesPerPixel(), depth_));
    const unsigned indexMask = (1u << std::min<unsigned>(targetBits, 8)) - 1;
    uint32_t source = 0;
    for (uint32_t x = 0; x < width; ++x) {
        if ((mask & (0x80 >> (x % 8))) == 0) continue;
        uint8_t* out = scanLine + size_t(x) * 4;
        if (colorType_ == 2) {
            std::copy_n(intermediate + size_t(x) * 3, 3, out);
        } else {
            const uint64_t bit = uint64_t(x) * targetBits;
            // Indices are read high bits first, targetBits apiece; an index past the palette's end
            // takes a value-initialised entry.
            const unsigned index = (intermediate[bit / 8] >> (8 - targetBits - bit % 8)) & indexMask;
            const TPaletteEntry entry = index < palette.size() ? palette[index] : TPaletteEntry{};
            out[0] = entry.peBlue;
            out[1] = entry.peGreen;
            out[2] = entry.peRed;
        }
        // source advances only on selected positions, so the row's pixels are consumed in order,
        // one for each selected target.
        out[3] = Alpha(samples, source++);
    }
}

} // namespace vermaline
