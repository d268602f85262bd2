#pragma once
// Reading of device-independent bitmaps (an information header, its masks and colour table,
// then the pixels), shared by the BMP file reader and the icon reader.
#include <array>
#include <cstdint>
#include <optional>

#include "base/byte_view.h"
#include "platform/image/graphics_types.h"

namespace vermaline {

class TBitmap;
class TStream;

// What a device-independent bitmap's information header (and the bit-field masks after a
// 40-byte one) says, and how its pixels become the bitmap's rows: parsed and checked once for
// the content test and the decoder.
struct TDIBHeader {
    // How the stored pixels become the bitmap's rows.
    enum class TRoute : uint8_t {
        Direct,   // rows copied as they are
        Expand2,  // 2-bit indices widened to 4 bits
        Masks,    // pixels taken apart by bit masks
        Rle8,
        Rle4,
    };
    using TMasks = std::array<uint32_t, 4>;  // red, green, blue, alpha

    uint32_t size = 0;       // of the information header
    int64_t width = 0;
    int64_t height = 0;      // rows of the image, positive (an icon entry's colour and mask rows)
    bool topDown = false;
    int bits = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    TMasks masks{};          // as the header gives them
    int entrySize = 4;       // bytes of one colour-table entry
    TRoute route = TRoute::Direct;
    TPixelFormat format = TPixelFormat::pf24bit;
    bool alphaDefined = false;
    TMasks pixelMasks{};     // the masks the pixels are taken apart by
};

// The information header at the start of bytes, or none unless the format defines its size,
// the image has pixels, and its depth and compression are ones the reader decodes (icon entries
// are never compressed and keep alpha in 32-bit pixels). A view too short for the header it
// announces holds none.
std::optional<TDIBHeader> ParseDIBHeader(const TByteView& bytes, bool iconEntry);
// The 14-byte file header at the start of bytes: the offset of the pixels from the file's start,
// or none unless it starts with "BM".
std::optional<uint32_t> ParseBmpFileHeader(const TByteView& bytes);

// Reads the device-independent bitmap whose information header starts at the stream's
// position; its pixels follow the colour table. Icon entries store twice the image's height
// (the AND mask follows the colour pixels) and keep alpha in the fourth byte of 32-bit pixels
// whatever the header says; for them the stream is left just after the colour pixels.
// Raises EInvalidGraphic for anything malformed or truncated.
void ReadDIB(TStream& stream, TBitmap& bitmap, bool iconEntry);

} // namespace vermaline
