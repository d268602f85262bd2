#pragma once
// Device-independent bitmaps inside metafile records: decoding them (through the BMP reader,
// by giving it a BMP file built in memory), taking part of one, and encoding a bitmap as the
// BITMAPINFO and pixel rows the bitmap records carry, streamed row by row.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/byte_view.h"
#include "platform/image/graphics_types.h"

namespace vermaline {

class TBitmap;
class TStream;

struct TDecodedDIB {
    std::shared_ptr<TBitmap> Bitmap;
    bool BottomUp = true;  // source rectangles of DIB transfers count rows from the bottom then
};

// A DIB whose BITMAPINFO (header, masks, colour table) and pixels are stored apart (EMF).
TDecodedDIB DecodeDIB(std::span<const uint8_t> bitmapInfo, std::span<const uint8_t> bits);
// A packed DIB (WMF): the pixels follow the colour table.
TDecodedDIB DecodePackedDIB(std::span<const uint8_t> dib);

// The part srcRect (top-down pixel rows) of a bitmap, mirrored as asked; the bitmap itself
// when nothing changes. srcRect must lie inside the bitmap.
std::shared_ptr<const TBitmap> CropBitmap(const std::shared_ptr<const TBitmap>& bitmap, const TRect& srcRect,
                                          bool mirrorX, bool mirrorY);

// A bitmap as the bitmap records carry it: a BITMAPINFO (40-byte header and colour table) and
// bottom-up rows. 1-, 4-, 8- and 24-bit bitmaps keep their depth; other depths are stored as 24
// bits, alpha bitmaps composited over white since the metafile bitmap transfer has no alpha.
struct TDIBLayout {
    std::vector<uint8_t> Info;
    uint64_t BitsSize = 0;  // the rows' bytes
};
TDIBLayout DIBLayout(const TBitmap& bitmap);
// The rows DIBLayout describes, bottom row first, written straight into the stream: a bitmap
// kept at its own depth is never copied whole.
void WriteDIBRows(const TBitmap& bitmap, TStream& stream);

// The bytes of a metafile being written, with the pixel rows of its DIBs left out: the writer
// appends every other byte and leaves room for each bitmap's rows, which WriteTo then encodes
// into the stream in their place. Sizes and offsets (Size, Patch) count the rows, as in the file.
class TMetafileBytesWriter : private TByteWriter {
public:
    using TByteWriter::Append;
    using TByteWriter::F32LE;
    using TByteWriter::I16LE;
    using TByteWriter::I32LE;
    using TByteWriter::U16LE;
    using TByteWriter::U32LE;
    size_t Size() const { return TByteWriter::Size() + rowBytes_; }
    void PatchU16LE(size_t offset, uint16_t value) { TByteWriter::PatchU16LE(Held(offset), value); }
    void PatchU32LE(size_t offset, uint32_t value) { TByteWriter::PatchU32LE(Held(offset), value); }
    // Leaves room for the bitmap's rows (layout.BitsSize bytes); the bitmap must outlive WriteTo.
    void DIBRows(const TBitmap& bitmap, const TDIBLayout& layout);
    void WriteTo(TStream& stream);

private:
    struct TRows {
        size_t At;  // in the bytes held
        const TBitmap* Bitmap;
        uint64_t Size;
    };
    // Where a file offset outside every bitmap's rows lies in the bytes held.
    size_t Held(size_t offset) const;

    std::vector<TRows> rows_;
    uint64_t rowBytes_ = 0;
};

} // namespace vermaline
