/*
 * Decodes metafile DIBs by putting a 14-byte BMP file header in front of them and loading the
 * result through TBitmap's BMP reader, mapping its stream and invalid-bitmap errors to the
 * invalid-metafile error. For writing, DIBLayout builds a 40-byte header and colour table.
 * TMetafileBytesWriter records where each bitmap's rows belong and counts their bytes in Size and
 * the Patch offsets without holding them. WriteTo later interleaves the held bytes with the rows
 * WriteDIBRows produces.
 */
#include "platform/metafile/metafile_dib.h"

#include <cstring>
#include <string>

#include "platform/image/bitmap.h"
#include "base/exceptions.h"
#include "platform/metafile/metafile_bytes.h"
#include "platform/system/stream.h"

namespace vermaline {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr int32_t kPixelsPerMetre96Dpi = 3780;

// Whether rows are stored bottom-up: the BITMAPCOREHEADER (12 bytes) always is, the others
// unless their height is negative.
bool IsBottomUp(const TByteView& info) {
    // The header size is at offset 0, and the height of the larger headers is at offset 8.
    const uint32_t headerSize = info.U32LE(0);
    // A header smaller than the core header cannot hold the fields read here.
    if (headerSize < 12) RaiseInvalidMetafile();
    if (headerSize == 12) return true;
    return info.I32LE(8) >= 0;
}

// offBits 0 tells the BMP reader that the pixels follow the colour table.
TDecodedDIB DecodeBmp(std::span<const uint8_t> info, std::span<const uint8_t> bits, uint32_t offBits) {
    TDecodedDIB result;
    result.BottomUp = IsBottomUp(MetafileBytes(info));
    // The sum is taken in 64 bits because the BMP header stores the file size in 32.
    const uint64_t fileSize = kFileHeaderSize + uint64_t(info.size()) + bits.size();
    if (fileSize > UINT32_MAX) RaiseInvalidMetafile();
    std::vector<uint8_t> file;
    file.reserve(static_cast<size_t>(fileSize));
    TByteWriter header;
    header.U16LE(0x4D42);  // "BM"
    header.U32LE(static_cast<uint32_t>(fileSize));
    header.U32LE(0);
    // For DecodeDIB this is 14 plus the info size, which places the pixels right after the info.
    header.U32LE(offBits);
    file = std::move(header.Bytes());
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), bits.begin(), bits.end());
    auto bitmap = std::make_shared<TBitmap>();
    try {
        TMemoryStream stream(std::move(file));
        bitmap->LoadFromStream(stream);
    } catch (const EStreamError&) {
        RaiseInvalidMetafile();
    } catch (const EInvalidGraphic& e) {
        // A malformed DIB is a malformed metafile; a DIB too large to allocate keeps its message.
        if (std::string(e.what()) == messages::kInvalidBitmap) RaiseInvalidMetafile();
        throw;
    }
    // The bitmap records copy colours; a fourth byte is never alpha for them.
    bitmap->SetAlphaChannel(false);
    result.Bitmap = std::move(bitmap);
    return result;
}

} // namespace

TDecodedDIB DecodeDIB(std::span<const uint8_t> bitmapInfo, std::span<const uint8_t> bits) {
    return DecodeBmp(bitmapInfo, bits, static_cast<uint32_t>(kFileHeaderSize + bitmapInfo.size()));
}

TDecodedDIB DecodePackedDIB(std::span<const uint8_t> dib) { return DecodeBmp(dib, {}, 0); }

std::shared_ptr<const TBitmap> CropBitmap(const std::shared_ptr<const TBitmap>& bitmap, const TRect& srcRect,
                                          bool mirrorX, bool mirrorY) {
    // When nothing changes, the same shared bitmap is returned without copying.
    if (srcRect == Rect(0, 0, bitmap->Width(), bitmap->Height()) && !mirrorX && !mirrorY) return bitmap;
    // Only the rows of the part are converted: the DIB may be far larger than the part drawn.
    auto part = std::make_shared<TBitmap>(srcRect.Width(), srcRect.Height(), TPixelFormat::pf24bit);
    // The buffer holds one whole source row as BGRA, 4 bytes per pixel.
    std::vector<uint8_t> row(size_t(bitmap->Width()) * 4);
    for (int y = 0; y < srcRect.Height(); ++y) {
        // With mirrorY, output row 0 reads the rectangle's bottom row, srcRect.Top + Height - 1.
        bitmap->ReadRowBGRA(srcRect.Top + (mirrorY ? srcRect.Height() - 1 - y : y), row.data());
        uint8_t* out = part->ScanLine(y);
        for (int x = 0; x < srcRect.Width(); ++x) {
            const int sourceX = srcRect.Left + (mirrorX ? srcRect.Width() - 1 - x : x);
            // Copies blue, green and red and drops the fourth byte.
            std::memcpy(out + size_t(x) * 3, &row[size_t(sourceX) * 4], 3);
        }
    }
    return part;
}

namespace {

// 1-, 4- and 8-bit bitmaps keep their depth, every other one is stored as 24 bits.
int DIBBitsPerPixel(const TBitmap& bitmap) {
    switch (bitmap.PixelFormat()) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    default: return 24;
    }
}

} // namespace

TDIBLayout DIBLayout(const TBitmap& bitmap) {
    const int bits = DIBBitsPerPixel(bitmap);
    // Rows are padded to the scan-line size. The product is taken in 64 bits, then stored
    // truncated to 32 bits in the header.
    const uint64_t bitsSize = uint64_t(BytesPerScanLine(bitmap.Width(), bits)) * uint64_t(bitmap.Height());
    TByteWriter info;
    info.U32LE(kInfoHeaderSize);
    info.I32LE(bitmap.Width());
    info.I32LE(bitmap.Height());
    info.U16LE(1);
    info.U16LE(static_cast<uint16_t>(bits));
    info.U32LE(0);  // BI_RGB
    info.U32LE(static_cast<uint32_t>(bitsSize));
    info.I32LE(kPixelsPerMetre96Dpi);
    info.I32LE(kPixelsPerMetre96Dpi);
    // 1-bit gives 2 entries, 4-bit 16 and 8-bit 256. 24 bits has no table.
    const size_t colors = bits <= 8 ? size_t(1) << bits : 0;
    info.U32LE(static_cast<uint32_t>(colors));
    info.U32LE(0);
    // The palette's colours, the rest of the table black.
    const std::span<const TPaletteEntry> palette = bitmap.PaletteEntries();
    for (size_t i = 0; i < colors; ++i) {
        uint8_t quad[4] = {0, 0, 0, 0};
        if (i < palette.size()) {
            quad[0] = palette[i].peBlue;
            quad[1] = palette[i].peGreen;
            quad[2] = palette[i].peRed;
        }
        info.Append(quad);
    }
    return {std::move(info.Bytes()), bitsSize};
}

void WriteDIBRows(const TBitmap& bitmap, TStream& stream) {
    const int bits = DIBBitsPerPixel(bitmap);
    const TBitmap* source = &bitmap;
    std::unique_ptr<TBitmap> converted;
    // Composites over white as (c * a + 255 * (255 - a) + 127) / 255: black at alpha 128 gives
    // (32385 + 127) / 255 = 127.
    if (bitmap.AlphaChannel()) {
        converted = std::make_unique<TBitmap>(bitmap.Width(), bitmap.Height(), TPixelFormat::pf24bit);
        std::vector<uint8_t> row(size_t(bitmap.Width()) * 4);
        for (int y = 0; y < bitmap.Height(); ++y) {
            bitmap.ReadRowBGRA(y, row.data());
            uint8_t* out = converted->ScanLine(y);
            for (int x = 0; x < bitmap.Width(); ++x) {
                const uint8_t* p = &row[size_t(x) * 4];
                for (int c = 0; c < 3; ++c)
                    out[x * 3 + c] = static_cast<uint8_t>((p[c] * p[3] + 255 * (255 - p[3]) + 127) / 255);
            }
        }
        source = converted.get();
    } else if (bitmap.BitsPerPixel() != bits) {
        converted = std::make_unique<TBitmap>();
        converted->Assign(bitmap);
        converted->SetPixelFormat(TPixelFormat::pf24bit);
        source = converted.get();
    }
    const auto stride = static_cast<int64_t>(BytesPerScanLine(source->Width(), bits));
    // Written bottom-up, last scan line first, matching the layout's BitsSize.
    for (int y = source->Height() - 1; y >= 0; --y) stream.WriteBuffer(source->ScanLine(y), stride);
}

void TMetafileBytesWriter::DIBRows(const TBitmap& bitmap, const TDIBLayout& layout) {
    // At is the count of bytes held at this moment, not the file offset.
    rows_.push_back({TByteWriter::Size(), &bitmap, layout.BitsSize});
    rowBytes_ += layout.BitsSize;
}

// Subtracts the sizes of the row blocks that end before the offset. With one block at 100 of size
// 1000, file offset 50 stays 50 and file offset 1200 becomes 200.
size_t TMetafileBytesWriter::Held(size_t offset) const {
    uint64_t skipped = 0;
    for (const TRows& rows : rows_) {
        if (offset < rows.At + skipped + rows.Size) break;
        skipped += rows.Size;
    }
    return static_cast<size_t>(offset - skipped);
}

// Writes the held bytes up to each block's position, then that bitmap's rows, and finally the
// remaining held bytes.
void TMetafileBytesWriter::WriteTo(TStream& stream) {
    const std::vector<uint8_t>& bytes = Bytes();
    size_t from = 0;
    for (const TRows& rows : rows_) {
        stream.WriteBuffer(bytes.data() + from, static_cast<int64_t>(rows.At - from));
        WriteDIBRows(*rows.Bitmap, stream);
        from = rows.At;
    }
    stream.WriteBuffer(bytes.data() + from, static_cast<int64_t>(bytes.size() - from));
}

} // namespace vermaline
