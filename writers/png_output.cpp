#include "writers/png_output.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "base/byte_view.h"
#include "platform/image/bitmap.h"
#include "base/exceptions.h"
#include "platform/system/stream.h"
#include "writers/finished_picture.h"
#include "writers/target_size.h"

namespace vermaline {

namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The image data is split into IDAT chunks of at most this size (any split is valid; a reader
// that checks each chunk's CRC as it goes need not hold more).
constexpr size_t kIdatChunkSize = size_t(1) << 20;

enum class TPngColorType : uint8_t { pcRGB = 2, pcPalette = 3, pcRGBA = 6 };

// The five row filters of filter method 0.
enum class TPngRowFilter : uint8_t { rfNone, rfSub, rfUp, rfAverage, rfPaeth };

void WriteChunk(TStream& stream, const char (&type)[5], std::span<const uint8_t> data) {
    uint8_t head[8];
    StoreU32BE(head, static_cast<uint32_t>(data.size()));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    // (zlib's crc32 of a null buffer is its initial value, not the CRC so far: empty data is skipped.)
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    uint8_t tail[4];
    StoreU32BE(tail, static_cast<uint32_t>(crc));
    stream.WriteBuffer(head, sizeof head);
    if (!data.empty()) stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    stream.WriteBuffer(tail, sizeof tail);
}

// ---- Pixel layouts ------------------------------------------------------------------------

struct TPngLayout {
    TPngColorType ColorType = TPngColorType::pcRGB;
    int BitDepth = 8;
    int PixelBytes = 3;                     // bytes a pixel for filtering (1 for palette images)
    std::vector<TPaletteEntry> Palette;     // palette images only
};

unsigned IndexAt(const uint8_t* row, int x, int bits) {
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
    default: return row[x];
    }
}

// The palette written for an indexed bitmap: its own colours (or the fixed palette of its depth
// when it has none), extended with black when a pixel uses an index beyond them, so that every
// pixel names an entry.
std::vector<TPaletteEntry> WrittenPalette(const TBitmap& bitmap) {
    std::span<const TPaletteEntry> own = bitmap.PaletteEntries();
    if (own.empty()) own = DefaultPaletteFor(bitmap.PixelFormat());
    const int bits = bitmap.BitsPerPixel();
    std::vector<TPaletteEntry> palette(own.begin(), own.begin() + std::min<size_t>(own.size(), size_t(1) << bits));
    unsigned highest = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) highest = std::max(highest, IndexAt(row, x, bits));
    }
    if (highest >= palette.size()) palette.resize(highest + 1);
    return palette;
}

bool HasTranslucentPixel(const TBitmap& bitmap) {
    if (!bitmap.AlphaChannel()) return false;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            if (row[static_cast<size_t>(x) * 4 + 3] != 255) return true;
    }
    return false;
}

TPngLayout LayoutOf(const TBitmap& bitmap) {
    TPngLayout layout;
    if (IsIndexed(bitmap.PixelFormat())) {
        layout.ColorType = TPngColorType::pcPalette;
        layout.Palette = WrittenPalette(bitmap);
        const size_t colours = layout.Palette.size();
        layout.BitDepth = colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
        layout.PixelBytes = 1;
    } else if (HasTranslucentPixel(bitmap)) {
        layout.ColorType = TPngColorType::pcRGBA;
        layout.PixelBytes = 4;
    }
    return layout;
}

size_t RowBytes(const TPngLayout& layout, int width) {
    if (layout.ColorType == TPngColorType::pcPalette) return (static_cast<size_t>(width) * layout.BitDepth + 7) / 8;
    return static_cast<size_t>(width) * layout.PixelBytes;
}

// Fills out with row y in the layout's sample order.
class TRowSource {
public:
    TRowSource(const TBitmap& bitmap, const TPngLayout& layout) : bitmap_(bitmap), layout_(layout) {
        const TPixelFormat format = bitmap.PixelFormat();
        if (layout.ColorType == TPngColorType::pcRGB && format != TPixelFormat::pf24bit && format != TPixelFormat::pfDevice)
            bgra_.resize(static_cast<size_t>(bitmap.Width()) * 4);
    }

    void Read(int y, uint8_t* out) {
        const int width = bitmap_.Width();
        const uint8_t* row = bitmap_.ScanLine(y);
        switch (layout_.ColorType) {
        case TPngColorType::pcPalette: ReadIndices(row, width, out); return;
        case TPngColorType::pcRGBA:
            for (int x = 0; x < width; ++x, row += 4, out += 4) {
                out[0] = row[2];
                out[1] = row[1];
                out[2] = row[0];
                out[3] = row[3];
            }
            return;
        case TPngColorType::pcRGB: {
            size_t step = 3;
            if (!bgra_.empty()) {
                bitmap_.ReadRowBGRA(y, bgra_.data());
                row = bgra_.data();
                step = 4;
            }
            for (int x = 0; x < width; ++x, row += step, out += 3) {
                out[0] = row[2];
                out[1] = row[1];
                out[2] = row[0];
            }
            return;
        }
        }
    }

private:
    // Bitmap rows and PNG rows both pack indices most significant bits first: at the same depth
    // the bytes are copied (the unused low bits of the last byte cleared), else repacked.
    void ReadIndices(const uint8_t* row, int width, uint8_t* out) const {
        const int from = bitmap_.BitsPerPixel(), to = layout_.BitDepth;
        const size_t bytes = RowBytes(layout_, width);
        if (from == to) {
            std::memcpy(out, row, bytes);
            if (const int used = (width * to) % 8) out[bytes - 1] &= static_cast<uint8_t>(0xFF00 >> used);
            return;
        }
        std::memset(out, 0, bytes);
        const int perByte = 8 / to;
        for (int x = 0; x < width; ++x) {
            const int shift = 8 - to * (x % perByte + 1);
            out[x / perByte] |= static_cast<uint8_t>(IndexAt(row, x, from) << shift);
        }
    }

    const TBitmap& bitmap_;
    const TPngLayout& layout_;
    std::vector<uint8_t> bgra_;
};

// ---- Row filters --------------------------------------------------------------------------

// The neighbour (left a, above b, upper left c) nearest to a + b - c, ties in that order. Written
// without branches: on photographs the choice changes from byte to byte.
inline uint8_t PaethPredictor(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    const int bc = pb <= pc ? b : c;
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : bc);
}

// The filtered byte's weight in the choice: its magnitude as a signed byte.
inline unsigned Magnitude(uint8_t v) { return static_cast<unsigned>(std::abs(static_cast<int8_t>(v))); }

template <TPngRowFilter Filter>
inline uint8_t Predicted(int a, int b, int c) {
    if constexpr (Filter == TPngRowFilter::rfSub) return static_cast<uint8_t>(a);
    if constexpr (Filter == TPngRowFilter::rfUp) return static_cast<uint8_t>(b);
    if constexpr (Filter == TPngRowFilter::rfAverage) return static_cast<uint8_t>((a + b) >> 1);
    if constexpr (Filter == TPngRowFilter::rfPaeth) return PaethPredictor(a, b, c);
    return 0;
}

// Filters row (n bytes, bpp bytes a pixel) against prior (the row above; zeros for the first)
// into out and returns the sum of the magnitudes of the output. The first pixel has no left
// neighbour: a and c count as 0 there.
template <TPngRowFilter Filter>
uint64_t FilterRow(const uint8_t* row, const uint8_t* prior, size_t n, size_t bpp, uint8_t* out) {
    uint64_t sum = 0;
    const size_t first = std::min(bpp, n);
    for (size_t i = 0; i < first; ++i) {
        out[i] = static_cast<uint8_t>(row[i] - Predicted<Filter>(0, prior[i], 0));
        sum += Magnitude(out[i]);
    }
    for (size_t i = first; i < n; ++i) {
        out[i] = static_cast<uint8_t>(row[i] - Predicted<Filter>(row[i - bpp], prior[i], prior[i - bpp]));
        sum += Magnitude(out[i]);
    }
    return sum;
}

// Writes the filter type byte and the filtered row to out (n + 1 bytes): unfiltered for palette
// images, else the filter of the smallest sum of magnitudes (the first of equal ones).
class TRowFilter {
public:
    TRowFilter(size_t rowBytes, size_t pixelBytes, bool adaptive)
        : n_(rowBytes), bpp_(pixelBytes), adaptive_(adaptive), zeros_(rowBytes, 0), candidates_(adaptive ? 4 * rowBytes : 0) {}

    void Filter(const uint8_t* row, const uint8_t* prior, uint8_t* out) {
        if (!prior) prior = zeros_.data();
        out[0] = static_cast<uint8_t>(TPngRowFilter::rfNone);
        if (!adaptive_) {
            std::memcpy(out + 1, row, n_);
            return;
        }
        uint64_t best = 0;
        for (size_t i = 0; i < n_; ++i) best += Magnitude(row[i]);
        const uint8_t* chosen = row;
        uint8_t* candidate = candidates_.data();
        const auto consider = [&](TPngRowFilter filter, uint64_t sum) {
            if (sum < best) {
                best = sum;
                chosen = candidate;
                out[0] = static_cast<uint8_t>(filter);
            }
            candidate += n_;
        };
        consider(TPngRowFilter::rfSub, FilterRow<TPngRowFilter::rfSub>(row, prior, n_, bpp_, candidate));
        consider(TPngRowFilter::rfUp, FilterRow<TPngRowFilter::rfUp>(row, prior, n_, bpp_, candidate));
        consider(TPngRowFilter::rfAverage, FilterRow<TPngRowFilter::rfAverage>(row, prior, n_, bpp_, candidate));
        consider(TPngRowFilter::rfPaeth, FilterRow<TPngRowFilter::rfPaeth>(row, prior, n_, bpp_, candidate));
        std::memcpy(out + 1, chosen, n_);
    }

private:
    size_t n_, bpp_;
    bool adaptive_;
    std::vector<uint8_t> zeros_;
    std::vector<uint8_t> candidates_;
};

// ---- Compression --------------------------------------------------------------------------

struct TCompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// The zlib stream of data at the level.
std::vector<uint8_t> Deflate(std::span<const uint8_t> data, int level) {
    std::unique_ptr<libdeflate_compressor, TCompressorDeleter> compressor(libdeflate_alloc_compressor(level));
    if (!compressor) throw EOutOfMemory(messages::kOutOfMemory);
    std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    const size_t size = libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size());
    if (size == 0) throw EOutOfMemory(messages::kOutOfMemory);
    out.resize(size);
    return out;
}

} // namespace

void CheckPngLevel(int level) {
    if (level < kMinPngLevel || level > kMaxPngLevel) throw EInvalidGraphicOperation(Format(messages::kInvalidPngLevel, level));
}

namespace {

// A picture's rows in the PNG layout, filtered, each behind its filter type byte: the data that
// is deflated. The bitmap is no longer needed once they are made.
struct TFilteredImage {
    int Width = 0;
    int Height = 0;
    TPngLayout Layout;
    std::vector<uint8_t> Rows;
};

TFilteredImage FilterRows(const TBitmap& bitmap) {
    TFilteredImage image{bitmap.Width(), bitmap.Height(), LayoutOf(bitmap), {}};
    const size_t rowBytes = RowBytes(image.Layout, image.Width);
    image.Rows.resize(static_cast<size_t>(image.Height) * (rowBytes + 1));
    TRowSource source(bitmap, image.Layout);
    TRowFilter filter(rowBytes, static_cast<size_t>(image.Layout.PixelBytes),
                      image.Layout.ColorType != TPngColorType::pcPalette);
    std::vector<uint8_t> current(rowBytes), prior(rowBytes);
    for (int y = 0; y < image.Height; ++y) {
        source.Read(y, current.data());
        filter.Filter(current.data(), y > 0 ? prior.data() : nullptr, &image.Rows[static_cast<size_t>(y) * (rowBytes + 1)]);
        std::swap(current, prior);
    }
    return image;
}

// The PNG stream of the filtered rows, which are let go once deflated.
void WritePng(TFilteredImage image, TStream& stream, int level) {
    const std::vector<uint8_t> compressed = Deflate(image.Rows, level);
    image.Rows = {};

    stream.WriteBuffer(kSignature.data(), kSignature.size());
    uint8_t header[13];
    StoreU32BE(header, static_cast<uint32_t>(image.Width));
    StoreU32BE(header + 4, static_cast<uint32_t>(image.Height));
    header[8] = static_cast<uint8_t>(image.Layout.BitDepth);
    header[9] = static_cast<uint8_t>(image.Layout.ColorType);
    header[10] = 0;   // deflate
    header[11] = 0;   // filter method 0
    header[12] = 0;   // not interlaced
    WriteChunk(stream, "IHDR", header);
    if (image.Layout.ColorType == TPngColorType::pcPalette) {
        std::vector<uint8_t> palette;
        palette.reserve(image.Layout.Palette.size() * 3);
        for (const TPaletteEntry& e : image.Layout.Palette) palette.insert(palette.end(), {e.peRed, e.peGreen, e.peBlue});
        WriteChunk(stream, "PLTE", palette);
    }
    for (size_t at = 0; at < compressed.size(); at += kIdatChunkSize)
        WriteChunk(stream, "IDAT", std::span(compressed).subspan(at, std::min(kIdatChunkSize, compressed.size() - at)));
    WriteChunk(stream, "IEND", {});
}

} // namespace

void SavePngToStream(const TBitmap& bitmap, TStream& stream, int level) {
    CheckPngLevel(level);
    CheckTargetSize({bitmap.Width(), bitmap.Height()});   // PNG has no empty image
    WritePng(FilterRows(bitmap), stream, level);
}

void WritePngOutput(TFinishedPicture& picture, int level, TStream& stream) {
    CheckPngLevel(level);
    TFilteredImage image = FilterRows(*picture.Bitmap);
    picture.Bitmap.reset();
    WritePng(std::move(image), stream, level);
}

} // namespace vermaline
