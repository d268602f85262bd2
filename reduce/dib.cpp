/*
 * Builds the DIB behind TDIBWriter in memory and hands it to the bitmap as a complete BMP stream.
 * The first RowAddress call allocates a header block (info header, plus a 256-entry colour table
 * for 8 bits) and a pixel block. Rows are written in place through the returned pointers. Commit
 * or the destructor then prepends the 14-byte file header and loads the whole file into the
 * bitmap. TDIBReader does no copying: it converts the bitmap to its format once and returns the
 * bitmap's own scan lines.
 */
#include "reduce/dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/byte_view.h"
#include "base/exceptions.h"
#include "platform/system/stream.h"
#include "reduce/dib_helpers.h"
#include "reduce/gif_error.h"

namespace vermaline {

namespace {

constexpr int64_t kInfoHeaderSize = 40;
constexpr int64_t kFileHeaderSize = 14;
constexpr int64_t kColorTableEntries = 256;

} // namespace

// Converting here means every later RowAddress returns scan lines already in the requested layout.
TDIBReader::TDIBReader(TBitmap& bitmap, TPixelFormat format) : TDIB(bitmap, format) {
    bitmap.SetPixelFormat(format);
}

uint8_t* TDIBReader::RowAddress(int y) { return BoundBitmap().ScanLine(y); }

TDIBWriter::TDIBWriter(TBitmap& bitmap, TPixelFormat format, int32_t width, int32_t height, HPALETTE palette)
    : TDIB(bitmap, format) {
    if (format != TPixelFormat::pf8bit && format != TPixelFormat::pf24bit) RaiseGifError(sInvalidPixelFormat);
    // A negative width has no meaning in a DIB header; a negative height is a top-down DIB.
    if (width <= 0 || height == 0) RaiseGifError(sBadDimension);
    targetWidth_ = width;
    targetHeight_ = height;
    sourcePalette_ = std::move(palette);
}

TDIBWriter::~TDIBWriter() {
    try {
        Commit();
    } catch (...) {
        // Only running out of memory can fail here; the bitmap then keeps its old content.
    }
}

// Storing must come before releasing, since StoreIntoBitmap reads both blocks; it returns without
// touching the bitmap when no row was ever requested.
void TDIBWriter::Commit() {
    StoreIntoBitmap();
    ReleaseImage();
}

int TDIBWriter::BitsPerPixel() const { return BoundFormat() == TPixelFormat::pf8bit ? 8 : 24; }

void TDIBWriter::AllocateImage() {
    ReleaseImage();
    try {
        const bool indexed = BoundFormat() == TPixelFormat::pf8bit;
        const int bits = BitsPerPixel();
        // An 8-bit header block is 40 + 4 x 256 = 1064 bytes, and a 24-bit one is 40.
        headerBlockSize_ = indexed ? kInfoHeaderSize + 4 * kColorTableEntries : kInfoHeaderSize;
        // The colour table of an indexed DIB: the palette's entries, the rest black.
        std::vector<uint8_t> table(indexed ? 4 * size_t(kColorTableEntries) : 0, 0);
        unsigned n = 0;
        // Entries beyond 256 are ignored, and the count actually returned is what the header later
        // reports as colours used.
        if (indexed && sourcePalette_) {
            n = std::min<unsigned>(GetPaletteEntryCount(sourcePalette_), unsigned(kColorTableEntries));
            std::vector<TPaletteEntry> entries(n);
            n = GetPaletteEntries(sourcePalette_, 0, n, entries.data());
            for (unsigned i = 0; i < n; ++i) {
                table[4 * i + 0] = entries[i].peRed;
                table[4 * i + 1] = entries[i].peGreen;
                table[4 * i + 2] = entries[i].peBlue;
                table[4 * i + 3] = entries[i].peFlags;
            }
            // The table was filled red, green, blue, flags; the swap turns each used entry into
            // blue, green, red, 0, the order of a DIB colour table.
            SwapRedBlue(std::span<uint8_t>(table.data(), 4 * size_t(n)));
        }
        TByteWriter header;
        header.U32LE(uint32_t(kInfoHeaderSize));
        header.U32LE(uint32_t(targetWidth_));
        // The height is written as given, so a negative height stays negative in the header, and
        // RowAddress addresses the rows to match.
        header.U32LE(uint32_t(targetHeight_));
        header.U16LE(1);
        header.U16LE(uint16_t(bits));
        // Compression (uncompressed RGB), image size and both resolutions are zero.
        for (int i = 0; i < 4; ++i) header.U32LE(0);
        header.U32LE(indexed ? uint32_t(kColorTableEntries) : 0);
        header.U32LE(indexed ? n : 0);
        header.Append(table);
        headerBlock_ = std::move(header.Bytes());
        const int64_t rows = std::abs(int64_t(targetHeight_));
        // Rows are padded to 32 bits: width 3 gives 12 bytes per row at 24 bits and 4 bytes at 8
        // bits.
        pixelBlockSize_ = RowBytes(targetWidth_, bits, 32) * rows;
        // Refuse what the platform could never hold instead of asking for it.
        if (uint64_t(targetWidth_) * uint64_t(rows) > kMaxImagePixels || uint64_t(pixelBlockSize_) > kMaxImageBytes)
            throw EOutOfMemory(sOutOfMemDIB);
        try {
            pixelBlock_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(pixelBlockSize_));
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory(sOutOfMemDIB);
        }
    } catch (...) {
        ReleaseImage();
        throw;
    }
}

void TDIBWriter::ReleaseImage() {
    headerBlock_.clear();
    headerBlock_.shrink_to_fit();
    pixelBlock_.reset();
    headerBlockSize_ = 0;
    pixelBlockSize_ = 0;
}

void TDIBWriter::EnsureImage() {
    if (!pixelBlock_) AllocateImage();
}

uint8_t* TDIBWriter::RowAddress(int y) {
    EnsureImage();
    if (!pixelBlock_) RaiseGifError(sNoDIB);
    const int64_t height = targetHeight_;
    if (y < 0 || y >= std::abs(height)) throw EInvalidGraphicOperation(messages::kScanLineIndex);
    // A positive height is stored bottom-up, so top row 0 of a 10-row image lives at block row 9;
    // with a negative height rows keep their order.
    const int64_t r = height >= 1 ? height - y - 1 : y;
    return pixelBlock_.get() + r * RowBytes(targetWidth_, BitsPerPixel(), 32);
}

void TDIBWriter::StoreIntoBitmap() {
    if (!pixelBlock_) return;
    // The pixel data starts right after the file header and the header block, for 8 bits at 14 +
    // 1064 = 1078.
    const int64_t total = kFileHeaderSize + headerBlockSize_ + pixelBlockSize_;
    TByteWriter file;
    file.Bytes().reserve(static_cast<size_t>(total));
    file.U16LE(19778);  // "BM"
    file.U32LE(uint32_t(total));
    file.U32LE(0);  // reserved
    file.U32LE(uint32_t(kFileHeaderSize + headerBlockSize_));
    file.Append(headerBlock_);
    file.Append(pixelBlock_.get(), static_cast<size_t>(pixelBlockSize_));
    TMemoryStream stream(std::move(file.Bytes()));
    stream.SetPosition(0);
    BoundBitmap().LoadFromStream(stream);
}

} // namespace vermaline
