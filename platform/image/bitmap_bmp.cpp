// The BMP file format: reading every variant of the format (OS/2 1.x and 2.x headers, Windows
// headers v1 to v5, 1 to 32 bits per pixel, RLE4 and RLE8, bit-field masks, top-down rows)
// and writing an uncompressed file with a 40-byte information header.
#include "platform/image/bitmap_bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "platform/system/stream_bytes.h"
#include "platform/image/bitmap.h"
#include "base/exceptions.h"
#include "platform/system/stream.h"

namespace vermaline {

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;
constexpr int64_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kLargestHeader = 124;

using Masks = TDIBHeader::TMasks;
using Route = TDIBHeader::TRoute;
constexpr Masks kMasks555 = {0x7C00, 0x03E0, 0x001F, 0};
constexpr Masks kMasks565 = {0xF800, 0x07E0, 0x001F, 0};
constexpr Masks kMasks888 = {0xFF0000, 0x00FF00, 0x0000FF, 0};
constexpr Masks kMasks8888 = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000};

[[noreturn]] void Invalid() { throw EInvalidGraphic(messages::kInvalidBitmap); }

// Short data is a damaged bitmap, like any other fault of the file.
TStreamBytes BitmapBytes(TStream& stream) { return TStreamBytes(stream, messages::kInvalidBitmap); }

bool IsWindowsHeaderSize(uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

bool IsHeaderSize(uint32_t size) { return size == kCoreHeaderSize || IsWindowsHeaderSize(size) || (size >= 16 && size <= 64); }

// How the pixels of a header become the bitmap's rows; false for a depth and compression the
// reader does not decode.
bool PlanDecoding(TDIBHeader& h, bool iconEntry) {
    switch (h.compression) {
    case kBiRgb:
        switch (h.bits) {
        case 1: h.format = TPixelFormat::pf1bit; break;
        case 2: h.format = TPixelFormat::pf4bit; h.route = Route::Expand2; break;
        case 4: h.format = TPixelFormat::pf4bit; break;
        case 8: h.format = TPixelFormat::pf8bit; break;
        case 16: h.format = TPixelFormat::pf15bit; break;
        case 24: h.format = TPixelFormat::pf24bit; break;
        case 32: h.format = TPixelFormat::pf32bit; h.alphaDefined = iconEntry; break;
        default: return false;
        }
        return true;
    case kBiRle8:
        // Icon images are stored uncompressed; a compressed one could claim any size in a few bytes.
        if (h.bits != 8 || iconEntry) return false;
        h.format = TPixelFormat::pf8bit;
        h.route = Route::Rle8;
        return true;
    case kBiRle4:
        if (h.bits != 4 || iconEntry) return false;
        h.format = TPixelFormat::pf4bit;
        h.route = Route::Rle4;
        return true;
    case kBiBitfields:
    case kBiAlphaBitfields: {
        Masks m = h.masks;
        if ((m[0] | m[1] | m[2]) == 0) {
            // No colour masks at all: the depth's ordinary layout.
            if (h.bits == 16) m = kMasks555;
            else if (h.bits == 24 || h.bits == 32) m = kMasks888;
        }
        if (h.bits == 24 || h.bits == 16) {
            // Bits above the pixel cannot be set.
            const uint32_t limit = h.bits == 16 ? 0xFFFFu : 0xFFFFFFu;
            for (auto& mask : m) mask &= limit;
        } else if (h.bits != 32) {
            return false;
        }
        h.pixelMasks = m;
        h.alphaDefined = m[3] != 0 || (iconEntry && h.bits == 32);
        if (h.bits == 16 && m == kMasks555) h.format = TPixelFormat::pf15bit;
        else if (h.bits == 16 && m == kMasks565) h.format = TPixelFormat::pf16bit;
        else if (h.bits == 24 && m == kMasks888) h.format = TPixelFormat::pf24bit;
        else if (h.bits == 32 && (m == kMasks888 || m == kMasks8888)) h.format = TPixelFormat::pf32bit;
        else {
            h.route = Route::Masks;
            h.format = m[3] != 0 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
        }
        return true;
    }
    default: return false;
    }
}

// Bytes of the bit-field masks that follow a 40-byte information header with that compression.
uint32_t TrailingMaskBytes(uint32_t size, uint32_t compression) {
    if (size != kInfoHeaderSize) return 0;
    return compression == kBiBitfields ? 12 : compression == kBiAlphaBitfields ? 16 : 0;
}

// Reads the information header at the stream's position (and the masks after it) and parses it;
// anything the reader cannot decode is a damaged bitmap.
TDIBHeader ReadDIBHeader(TStreamBytes& in, bool iconEntry) {
    std::vector<uint8_t> storage(4);
    in.Read(storage.data(), 4);
    const uint32_t size = TByteView(storage, messages::kInvalidBitmap).U32LE(0);
    if (!IsHeaderSize(size)) Invalid();
    storage.resize(size);
    in.Read(storage.data() + 4, size - 4);
    const uint32_t compression = size >= 20 ? TByteView(storage, messages::kInvalidBitmap).U32LE(16) : kBiRgb;
    const uint32_t masks = TrailingMaskBytes(size, compression);
    storage.resize(size + masks);
    in.Read(storage.data() + size, masks);
    const std::optional<TDIBHeader> h = ParseDIBHeader(TByteView(storage, messages::kInvalidBitmap), iconEntry);
    if (!h) Invalid();
    return *h;
}

} // namespace

std::optional<TDIBHeader> ParseDIBHeader(const TByteView& bytes, bool iconEntry) {
    if (!bytes.Has(0, 4)) return std::nullopt;
    TDIBHeader h;
    h.size = bytes.U32LE(0);
    if (!IsHeaderSize(h.size) || !bytes.Has(0, h.size)) return std::nullopt;
    if (h.size == kCoreHeaderSize) {
        // OS/2 1.x: 16-bit unsigned sizes, no compression, 3-byte colour entries.
        h.width = bytes.U16LE(4);
        h.height = bytes.U16LE(6);
        h.bits = bytes.U16LE(10);
        h.entrySize = 3;
    } else {
        // OS/2 2.x headers may stop after any field from the bit count on; what is left out is 0.
        std::array<uint8_t, kLargestHeader> padded{};
        bytes.Sub(0, std::min(h.size, kLargestHeader)).Read(padded.data(), std::min(h.size, kLargestHeader));
        const TByteView raw(padded, bytes.Truncation());
        const bool os2 = !IsWindowsHeaderSize(h.size);
        const auto width = raw.I32LE(4);
        const auto height = raw.I32LE(8);
        h.width = width;
        if (height == std::numeric_limits<int32_t>::min()) return std::nullopt;
        h.topDown = height < 0;
        h.height = height < 0 ? -int64_t(height) : height;
        h.bits = raw.U16LE(14);
        h.compression = raw.U32LE(16);
        h.colorsUsed = raw.U32LE(32);
        // In OS/2 2.x headers 3 is Huffman 1D and 4 is RLE24, both unsupported here.
        if (os2 && h.compression > kBiRle4) return std::nullopt;
        const bool bitfields = h.compression == kBiBitfields || h.compression == kBiAlphaBitfields;
        if (bitfields) {
            const uint32_t trailing = TrailingMaskBytes(h.size, h.compression);
            if (trailing != 0) {
                if (!bytes.Has(h.size, trailing)) return std::nullopt;
                for (uint32_t i = 0; i < trailing / 4; ++i) h.masks[i] = bytes.U32LE(h.size + 4 * i);
            } else {
                for (uint32_t i = 0; i < 3; ++i) h.masks[i] = raw.U32LE(40 + 4 * i);
                if (h.size >= 56) h.masks[3] = raw.U32LE(52);
            }
        }
    }
    // An icon entry's height counts its colour rows and its mask rows.
    const int64_t rows = iconEntry ? h.height / 2 : h.height;
    if (h.width <= 0 || rows <= 0 || !PlanDecoding(h, iconEntry)) return std::nullopt;
    return h;
}

std::optional<uint32_t> ParseBmpFileHeader(const TByteView& bytes) {
    if (!bytes.Has(0, kFileHeaderSize) || bytes.U8(0) != 'B' || bytes.U8(1) != 'M') return std::nullopt;
    return bytes.U32LE(10);
}

namespace {

// Scales one masked field of a pixel to 8 bits: narrow fields repeat their bits (all ones give
// 255), as the bitmap widens its 5-5-5 and 5-6-5 layouts; wider fields are rounded.
class FieldScaler {
public:
    explicit FieldScaler(uint32_t mask) {
        if (mask == 0) return;
        shift_ = std::countr_zero(mask);
        int width = std::bit_width(mask >> shift_);
        if (width > 16) {  // the low bits cannot reach an 8-bit sample
            shift_ += width - 16;
            width = 16;
        }
        mask_ = mask;
        table_.resize(size_t(1) << width);
        const uint32_t top = uint32_t(table_.size() - 1);
        for (uint32_t v = 0; v <= top; ++v) {
            if (width > 8) {
                table_[v] = uint8_t((v * 255 + top / 2) / top);
                continue;
            }
            uint32_t repeated = 0;
            int filled = 0;
            for (; filled < 8; filled += width) repeated = (repeated << width) | v;
            table_[v] = uint8_t(repeated >> (filled - 8));
        }
    }
    uint8_t operator()(uint32_t pixel) const {
        if (table_.empty()) return 0;
        const uint32_t v = (pixel & mask_) >> shift_;
        return table_[std::min<size_t>(v, table_.size() - 1)];
    }

private:
    uint32_t mask_ = 0;
    int shift_ = 0;
    std::vector<uint8_t> table_;
};

void DecodeMaskedRow(const uint8_t* in, uint8_t* out, int width, int bytesPerPixel, const std::array<FieldScaler, 4>& f,
                     bool withAlpha) {
    const int outBytes = withAlpha ? 4 : 3;
    for (int x = 0; x < width; ++x, in += bytesPerPixel, out += outBytes) {
        uint32_t pixel = in[0] | (uint32_t(in[1]) << 8);
        if (bytesPerPixel > 2) pixel |= uint32_t(in[2]) << 16;
        if (bytesPerPixel > 3) pixel |= uint32_t(in[3]) << 24;
        out[0] = f[2](pixel);
        out[1] = f[1](pixel);
        out[2] = f[0](pixel);
        if (withAlpha) out[3] = f[3](pixel);
    }
}

void ExpandTwoBitRow(const uint8_t* in, uint8_t* out, int width) {
    for (int x = 0; x < width; x += 2) {
        const unsigned a = (in[x >> 2] >> (6 - 2 * (x & 3))) & 3;
        const unsigned b = x + 1 < width ? (in[(x + 1) >> 2] >> (6 - 2 * ((x + 1) & 3))) & 3 : 0;
        out[x >> 1] = uint8_t((a << 4) | b);
    }
}

// Expands RLE8 or RLE4 data into the rows of an indexed bitmap. Pixels that a delta or an early
// end of line or of bitmap skips keep index 0; runs past the end of a row are cut there.
void DecodeRle(std::span<const uint8_t> data, TBitmap& bitmap, bool rle4, bool topDown) {
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    for (int y = 0; y < height; ++y) std::memset(bitmap.ScanLine(y), 0, bitmap.RowStride());
    int64_t row = 0;
    int64_t x = 0;
    uint8_t* line = bitmap.ScanLine(topDown ? 0 : height - 1);
    const auto put = [&](unsigned index) {
        if (x >= width) return;
        if (rle4) line[x >> 1] = uint8_t(line[x >> 1] | (index << ((x & 1) ? 0 : 4)));
        else line[x] = uint8_t(index);
        ++x;
    };
    const auto moveTo = [&](int64_t newRow) {
        row = newRow;
        if (row < height) line = bitmap.ScanLine(static_cast<int>(topDown ? row : height - 1 - row));
    };
    size_t i = 0;
    while (true) {
        if (data.size() - i < 2) Invalid();  // the data ends before the end-of-bitmap escape
        const unsigned count = data[i];
        const unsigned value = data[i + 1];
        i += 2;
        if (count != 0) {
            for (unsigned k = 0; k < count && x < width; ++k) put(rle4 ? ((k & 1) ? value & 15 : value >> 4) : value);
        } else if (value == 0) {  // end of line
            x = 0;
            moveTo(row + 1);
            if (row >= height) return;
        } else if (value == 1) {  // end of bitmap
            return;
        } else if (value == 2) {  // delta: move right and up (down the stored rows)
            if (data.size() - i < 2) Invalid();
            const int64_t right = data[i];
            const int64_t down = data[i + 1];
            i += 2;
            if (row + down >= height) Invalid();
            x = std::min<int64_t>(x + right, width);
            moveTo(row + down);
        } else {  // absolute run of 'value' pixels, padded to a 16-bit boundary
            const size_t bytes = rle4 ? (value + 1) / 2 : value;
            if (data.size() - i < bytes) Invalid();
            for (unsigned k = 0; k < value && x < width; ++k)
                put(rle4 ? ((k & 1) ? data[i + k / 2] & 15 : data[i + k / 2] >> 4) : data[i + k]);
            i += bytes + (bytes & 1);
            i = std::min(i, data.size());
        }
    }
}

bool AnyAlpha(const TBitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            if (row[4 * x + 3] != 0) return true;
    }
    return false;
}

// Reads the bitmap after its information header; pixelOffset < 0 means the pixels follow the
// colour table, else it is the absolute stream position the file header gives for them.
void ReadBitmapBody(TStream& stream, TBitmap& bitmap, int64_t pixelOffset, bool iconEntry) {
    TStreamBytes in = BitmapBytes(stream);
    TDIBHeader h = ReadDIBHeader(in, iconEntry);
    if (iconEntry) h.height /= 2;
    const int64_t headerEnd = stream.Position();

    // The colour table: as many entries as the header says, no more than the depth can index.
    int64_t entries = h.bits <= 8 ? (h.colorsUsed != 0 ? int64_t(h.colorsUsed) : int64_t(1) << h.bits) : h.colorsUsed;
    int64_t kept = h.bits <= 8 ? std::min<int64_t>(entries, int64_t(1) << h.bits) : 0;
    int64_t pixels = headerEnd + entries * h.entrySize;
    if (pixelOffset >= 0) {
        if (pixelOffset < headerEnd) Invalid();
        // An offset just past the header forgets the colour table that must follow it.
        if (!(pixelOffset == headerEnd && h.bits <= 8)) {
            kept = std::min<int64_t>(kept, (pixelOffset - headerEnd) / h.entrySize);
            pixels = pixelOffset;
        }
    }
    std::vector<TPaletteEntry> palette(static_cast<size_t>(kept));
    if (kept > 0) {
        std::vector<uint8_t> table(static_cast<size_t>(kept * h.entrySize));
        in.Read(table.data(), table.size());
        for (size_t i = 0; i < palette.size(); ++i) {
            const uint8_t* e = &table[i * h.entrySize];
            palette[i] = {e[2], e[1], e[0], 0};
        }
    }

    CheckImageSize(h.width, h.height, BitsPerPixel(h.format));
    const int64_t streamSize = stream.Size();
    if (pixels > streamSize) Invalid();
    const int64_t available = streamSize - pixels;
    const size_t fileStride = BytesPerScanLine(h.width, h.bits);
    const size_t rowBytes = static_cast<size_t>((h.width * h.bits + 7) / 8);
    const bool rle = h.route == Route::Rle8 || h.route == Route::Rle4;
    // Uncompressed rows must all be there (the last one may lack its padding).
    if (!rle && static_cast<uint64_t>(available) < uint64_t(fileStride) * uint64_t(h.height - 1) + rowBytes) Invalid();
    stream.SetPosition(pixels);

    const int width = static_cast<int>(h.width);
    const int height = static_cast<int>(h.height);
    bitmap.Reset(width, height, h.format, palette);
    if (rle) {
        const std::vector<uint8_t> data = in.ReadBlock(static_cast<uint64_t>(available));
        DecodeRle(data, bitmap, h.route == Route::Rle4, h.topDown);
    } else if (h.route == Route::Direct) {
        for (int i = 0; i < height; ++i) {
            uint8_t* row = bitmap.ScanLine(h.topDown ? i : height - 1 - i);
            in.Read(row, rowBytes);
            std::memset(row + rowBytes, 0, bitmap.RowStride() - rowBytes);
            if (i + 1 < height) in.Skip(fileStride - rowBytes);
        }
    } else {
        std::vector<uint8_t> buffer(fileStride);
        const std::array<FieldScaler, 4> fields = {FieldScaler(h.pixelMasks[0]), FieldScaler(h.pixelMasks[1]),
                                                   FieldScaler(h.pixelMasks[2]), FieldScaler(h.pixelMasks[3])};
        for (int i = 0; i < height; ++i) {
            in.Read(buffer.data(), i + 1 < height ? fileStride : rowBytes);
            uint8_t* row = bitmap.ScanLine(h.topDown ? i : height - 1 - i);
            if (h.route == Route::Expand2) ExpandTwoBitRow(buffer.data(), row, width);
            else DecodeMaskedRow(buffer.data(), row, width, h.bits / 8, fields, h.format == TPixelFormat::pf32bit);
        }
    }
    if (h.format == TPixelFormat::pf32bit && h.alphaDefined) bitmap.SetAlphaChannel(AnyAlpha(bitmap));
    if (iconEntry && !rle) stream.SetPosition(pixels + static_cast<int64_t>(fileStride) * height);
}

} // namespace

void ReadDIB(TStream& stream, TBitmap& bitmap, bool iconEntry) {
    ReadBitmapBody(stream, bitmap, -1, iconEntry);
}

void TBitmap::LoadFromStream(TStream& stream) {
    const int64_t start = stream.Position();
    std::array<uint8_t, kFileHeaderSize> header;
    BitmapBytes(stream).Read(header.data(), kFileHeaderSize);
    const std::optional<uint32_t> offBits = ParseBmpFileHeader(TByteView(header, messages::kInvalidBitmap));
    if (!offBits) Invalid();
    ReadBitmapBody(stream, *this, *offBits == 0 ? -1 : start + int64_t(*offBits), false);
    Changed();
}

void TBitmap::SaveToStream(TStream& stream) {
    if (Empty()) return;
    int bits;
    uint32_t compression = kBiRgb;
    size_t masksSize = 0;
    switch (format_) {
    case TPixelFormat::pf1bit: bits = 1; break;
    case TPixelFormat::pf4bit: bits = 4; break;
    case TPixelFormat::pf8bit: bits = 8; break;
    case TPixelFormat::pf15bit: bits = 16; break;
    case TPixelFormat::pf16bit: bits = 16; compression = kBiBitfields; masksSize = 12; break;
    case TPixelFormat::pf32bit: bits = 32; break;
    default: bits = 24; break;
    }
    const size_t colors = IsIndexed(format_) ? palette_.size() : 0;
    const uint64_t imageSize = uint64_t(stride_) * uint64_t(height_);
    const uint64_t offBits = kFileHeaderSize + kInfoHeaderSize + masksSize + 4 * colors;
    const uint64_t fileSize = offBits + imageSize;
    if (fileSize > std::numeric_limits<uint32_t>::max()) throw EInvalidGraphic(Format(messages::kImageTooLarge, width_, height_));

    std::vector<uint8_t> head(static_cast<size_t>(offBits), 0);
    head[0] = 'B';
    head[1] = 'M';
    StoreU32LE(&head[2], static_cast<uint32_t>(fileSize));
    StoreU32LE(&head[10], static_cast<uint32_t>(offBits));
    uint8_t* info = &head[kFileHeaderSize];
    StoreU32LE(info, kInfoHeaderSize);
    StoreU32LE(info + 4, static_cast<uint32_t>(width_));
    StoreU32LE(info + 8, static_cast<uint32_t>(height_));  // positive: bottom-up rows
    StoreU16LE(info + 12, 1);
    StoreU16LE(info + 14, static_cast<uint16_t>(bits));
    StoreU32LE(info + 16, compression);
    StoreU32LE(info + 20, static_cast<uint32_t>(imageSize));
    // Resolution fields stay 0: the bitmap holds no resolution of its own.
    StoreU32LE(info + 32, static_cast<uint32_t>(colors));
    uint8_t* tail = info + kInfoHeaderSize;
    if (masksSize != 0) {
        StoreU32LE(tail, kMasks565[0]);
        StoreU32LE(tail + 4, kMasks565[1]);
        StoreU32LE(tail + 8, kMasks565[2]);
        tail += masksSize;
    }
    for (size_t i = 0; i < colors; ++i) {
        tail[4 * i] = palette_[i].peBlue;
        tail[4 * i + 1] = palette_[i].peGreen;
        tail[4 * i + 2] = palette_[i].peRed;
    }
    stream.WriteBuffer(head.data(), static_cast<int64_t>(head.size()));

    // Rows bottom-up, with zero padding whatever the bitmap's padding bytes hold.
    const size_t rowBytes = (static_cast<size_t>(width_) * bits + 7) / 8;
    const std::array<uint8_t, 4> zeros{};
    for (int y = height_ - 1; y >= 0; --y) {
        stream.WriteBuffer(ScanLine(y), static_cast<int64_t>(rowBytes));
        stream.WriteBuffer(zeros.data(), static_cast<int64_t>(stride_ - rowBytes));
    }
}

} // namespace vermaline
