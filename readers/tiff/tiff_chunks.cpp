// The strips or tiles of a TIFF image: each is read, decoded, spread from data units (subsampled
// YCbCr), un-differenced by the predictor and converted or copied into the image's rows; each row
// is gathered from its planes, cleared of the extra samples the bitmap has no room for, and
// converted into the bitmap.
#include <algorithm>
#include <cstring>

#include "codecs/lz77_decoder.h"
#include "codecs/tiff_lzw_decoder.h"
#include "platform/system/stream_bytes.h"
#include "base/decoding_limits.h"
#include "readers/tiff/tiff.h"
#include "readers/tiff/tiff_samples.h"
#include "readers/tiff/tiff_tags.h"

namespace vermaline {
namespace {

[[noreturn]] void Fail(const char* message) { RaiseGraphicErrorFmt(message, {kTIFFLabel}); }

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

uint8_t ReverseByte(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// 8-bit samples, N (1 to 4) to a pixel: the running sums stay in registers instead of being read
// back from the row a few bytes after they were stored (bytes may alias anything, so an array of
// sums would live in memory too).
template <unsigned N>
void UndoPredictor8(uint8_t* row, uint64_t width) {
    if (width == 0) return;
    unsigned s0 = row[0], s1 = N > 1 ? row[1] : 0, s2 = N > 2 ? row[2] : 0, s3 = N > 3 ? row[3] : 0;
    for (uint8_t *p = row + N, *end = row + width * N; p < end; p += N) {
        p[0] = static_cast<uint8_t>(s0 += p[0]);
        if constexpr (N > 1) p[1] = static_cast<uint8_t>(s1 += p[1]);
        if constexpr (N > 2) p[2] = static_cast<uint8_t>(s2 += p[2]);
        if constexpr (N > 3) p[3] = static_cast<uint8_t>(s3 += p[3]);
    }
}

// 16-bit samples in the file's byte order; one sample to a pixel (separate planes) keeps its
// running sum in a register.
template <TByteOrder Order>
void UndoPredictor16(TValueRun<uint16_t, Order, uint8_t> samples, uint32_t stride) {
    const uint64_t count = samples.Size();
    if (stride == 1 && count > 0) {
        uint16_t sum = samples[0];
        for (uint64_t i = 1; i < count; ++i) samples.Set(i, sum = static_cast<uint16_t>(sum + samples[i]));
        return;
    }
    for (uint64_t i = stride; i < count; ++i) samples.Set(i, static_cast<uint16_t>(samples[i] + samples[i - stride]));
}

// Horizontal differencing undone over one row of width pixels, per sample at its own width
// (16-, 32- and 64-bit samples in the file's byte order; the sum of 64-bit ones carries from the
// low half into the high half), each sample adding the one stride samples before it.
void UndoPredictor(std::span<uint8_t> row, uint64_t width, uint32_t stride, unsigned bits, TByteOrder order) {
    const uint64_t count = width * stride;
    if (bits == 8) {
        if (row.size() < count) Fail(vsInvalidImage);
        switch (stride) {
        case 1: UndoPredictor8<1>(row.data(), width); break;
        case 3: UndoPredictor8<3>(row.data(), width); break;
        case 4: UndoPredictor8<4>(row.data(), width); break;
        default:
            for (uint64_t i = stride; i < count; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - stride]);
        }
        return;
    }
    if (bits != 16 && bits != 32 && bits != 64) return;
    if (row.size() < count * (bits / 8)) Fail(vsInvalidImage);
    const std::span<uint8_t> samples = row.first(static_cast<size_t>(count * (bits / 8)));
    WithByteOrder(order, [&](auto o) {
        constexpr TByteOrder Order = decltype(o)::value;
        if (bits == 16) {
            UndoPredictor16(TValueRun<uint16_t, Order, uint8_t>(samples), stride);
        } else if (bits == 32) {
            const TValueRun<uint32_t, Order, uint8_t> values(samples);
            for (uint64_t i = stride; i < count; ++i) values.Set(i, values[i] + values[i - stride]);
        } else {
            const TValueRun<uint64_t, Order, uint8_t> values(samples);
            for (uint64_t i = stride; i < count; ++i) values.Set(i, values[i] + values[i - stride]);
        }
    });
}

// Subsampled YCbCr as stored: bands of v rows, each a row of data units (h × v luma samples, row
// by row, then one Cb and one Cr), the last unit of a band and the last band padded to whole
// units. Spread into width × height pixels of Y, Cb, Cr, each unit's chroma on all its pixels.
void ExpandDataUnits(const uint8_t* units, uint8_t* pixels, uint64_t width, uint64_t height, unsigned h, unsigned v) {
    const uint64_t across = CeilDiv(width, h);
    const unsigned unitBytes = h * v + 2;
    for (uint64_t band = 0; band * v < height; ++band) {
        const uint8_t* unit = units + band * across * unitBytes;
        for (uint64_t u = 0; u < across; ++u, unit += unitBytes) {
            const uint8_t cb = unit[h * v], cr = unit[h * v + 1];
            const unsigned columns = static_cast<unsigned>(std::min<uint64_t>(h, width - u * h));
            for (unsigned j = 0; j < v && band * v + j < height; ++j) {
                uint8_t* out = pixels + ((band * v + j) * width + u * h) * 3;
                for (unsigned i = 0; i < columns; ++i, out += 3) {
                    out[0] = unit[j * h + i];
                    out[1] = cb;
                    out[2] = cr;
                }
            }
        }
    }
}

bool IsFax(TCompressionType kind) {
    using enum TCompressionType;
    return kind == ctFax3 || kind == ctFax4 || kind == ctFaxRLE || kind == ctFaxRLEW;
}

} // namespace

void TTIFFGraphic::GetChunkPlaces(TStream& stream, TCardinalArray& offsets, TCardinalArray& counts) {
    const bool tiled = ImageProperties.Flags.Contains(TImageOption::ioTiled);
    GetValueList(stream, tiled ? tiff::kTileOffsets : tiff::kStripOffsets, offsets);
    GetValueList(stream, tiled ? tiff::kTileByteCounts : tiff::kStripByteCounts, counts);
    // Some old writers stored the tiles' places under the strip tags.
    if (tiled && offsets.empty()) {
        GetValueList(stream, tiff::kStripOffsets, offsets);
        GetValueList(stream, tiff::kStripByteCounts, counts);
    }
}

std::optional<uint64_t> TTIFFGraphic::DeflateBytesHeld(TStream& stream) {
    TCardinalArray offsets, counts;
    GetChunkPlaces(stream, offsets, counts);
    const int64_t fileEnd = stream.Size();
    uint64_t held = 0;
    for (size_t s = 0; s < offsets.size(); ++s) {
        // A chunk without a byte count runs to the next one or to the end of the file.
        if (s >= counts.size() || counts[s] == 0) return std::nullopt;
        const int64_t position = StartPosition + int64_t(offsets[s]);
        held += std::min<uint64_t>(counts[s], position < fileEnd ? uint64_t(fileEnd - position) : 0);
    }
    return held;
}

void TTIFFGraphic::DecodeImage(TStream& stream, TDecoder* decoder, std::vector<uint8_t>& image, uint64_t planeRowBytes,
                               TProgressPhase& phase) {
    TImageProperties& p = ImageProperties;
    const bool tiled = p.Flags.Contains(TImageOption::ioTiled);
    const TByteOrder order = FileByteOrder();
    const uint32_t planes = p.PlanarLayout == 2 ? StoredSamples : 1;
    const uint32_t planeSamples = StoredSamples / planes;
    const unsigned pixelBits = p.SampleBits * planeSamples;
    const uint64_t width = p.ImageWidth, height = p.ImageHeight;

    TCardinalArray offsets, counts;
    GetChunkPlaces(stream, offsets, counts);

    // A chunk is a strip (the image's width, RowsPerStrip rows) or a tile.
    const uint64_t chunkWidth = tiled ? p.TileSizeX : width;
    const uint64_t chunkHeight = tiled ? p.TileSizeY : std::clamp<uint64_t>(p.StripRowCounts[0], 1, height);
    const uint64_t across = CeilDiv(width, chunkWidth), down = CeilDiv(height, chunkHeight);
    const uint64_t chunkRowBytes = PackedRowBytes(static_cast<int64_t>(chunkWidth), static_cast<int>(pixelBits));
    // A tile may overhang the image, but not by more than a tile of 4096 pixels would: larger
    // ones only make a few bytes claim a huge buffer.
    if (!StoredSizeAllowed(chunkWidth, chunkHeight, pixelBits) ||
        (tiled && (chunkWidth > std::max<uint64_t>(width, 4096) || chunkHeight > std::max<uint64_t>(height, 4096))))
        Fail(vsInvalidImage);
    const uint64_t perPlane = across * down;
    const uint64_t total = std::min<uint64_t>(offsets.size(), perPlane * planes);
    // A chunk whose byte count is missing or 0 runs, as libtiff reads it, up to the next chunk
    // that starts after it, or else to the end of the file.
    std::vector<uint64_t> starts(offsets.begin(), offsets.end());
    std::sort(starts.begin(), starts.end());
    const int64_t fileEnd = stream.Size();
    const auto unknownCount = [&](uint64_t offset) {
        const auto next = std::upper_bound(starts.begin(), starts.end(), offset);
        const uint64_t end = next != starts.end() ? *next + StartPosition : uint64_t(fileEnd);
        return end > offset + StartPosition ? end - offset - StartPosition : 0;
    };
    p.StripTotal = static_cast<uint32_t>(total);
    p.LineBytes = static_cast<uint32_t>(chunkRowBytes);

    // Data units of subsampled YCbCr: a chunk holds bands of unitV rows, decoded as stored and
    // spread into rows of pixels before they go on.
    const bool units = HasDataUnits();
    const unsigned unitH = units ? ColorManager.SubsamplingH() : 1, unitV = units ? ColorManager.SubsamplingV() : 1;
    const uint64_t bandBytes = units ? CeilDiv(chunkWidth, unitH) * (unitH * unitV + 2) : chunkRowBytes;
    const auto storedBytes = [&](uint64_t rows) { return CeilDiv(rows, unitV) * bandBytes; };

    const bool reverse = p.Flags.Contains(TImageOption::ioReversed) && !IsFax(p.CompressionKind);
    const bool predictor = p.PredictorKind == 2 && p.CompressionKind != TCompressionType::ctNone;
    // The floating-point predictor works on the bytes of whole samples.
    const bool floatPredictor = p.PredictorKind == 3 && p.CompressionKind != TCompressionType::ctNone &&
                                SampleFormat == TSampleFormat::sfFloat && p.SampleBits % 8 == 0;
    std::vector<uint8_t> predictorScratch;
    auto* lz77 = dynamic_cast<TLZ77Decoder*>(decoder);
    // Inflate and LZW tell where their output ends: only the rest of the chunk is cleared, after
    // them (a failed whole-stream try of inflate may also have written there).
    const bool endKnown = lz77 != nullptr || dynamic_cast<TTIFFLZWDecoder*>(decoder) != nullptr;
    std::vector<uint8_t> chunk(static_cast<size_t>(storedBytes(chunkHeight)));
    std::vector<uint8_t> pixels(units ? static_cast<size_t>(chunkRowBytes * chunkHeight) : 0);
    std::vector<uint8_t> packed;
    std::vector<uint8_t> scratch;
    const bool direct = image.empty();
    uint64_t converted = 0;  // rows already in the bitmap, when converted strip by strip
    for (uint64_t s = 0; s < total; ++s) {
        const uint64_t plane = s / perPlane, r = s % perPlane;
        const uint64_t y0 = (r / across) * chunkHeight, x0 = (r % across) * chunkWidth;
        const uint64_t rows = tiled ? chunkHeight : std::min(chunkHeight, height - y0);
        const uint64_t decodedBytes = storedBytes(rows);

        const int64_t position = StartPosition + int64_t(offsets[s]);
        const bool counted = s < counts.size() && counts[s] != 0;
        uint64_t wanted = counted ? counts[s] : decoder != nullptr ? unknownCount(offsets[s]) : decodedBytes;
        if (decoder == nullptr) wanted = std::min(wanted, decodedBytes);
        wanted = std::min<uint64_t>(wanted, position < fileEnd ? uint64_t(fileEnd - position) : 0);
        // Uncompressed data is read straight into the chunk (wanted never exceeds it).
        uint8_t* target = decoder == nullptr ? chunk.data() : nullptr;
        if (target == nullptr) {
            packed.resize(static_cast<size_t>(wanted));
            target = packed.data();
        }
        uint64_t got = 0;
        if (wanted > 0) {
            stream.SetPosition(position);
            TStreamBytes in(stream, TIFFTruncation());
            got = in.ReadSome(target, wanted);
        }
        if (reverse)
            for (uint64_t i = 0; i < got; ++i) target[i] = ReverseByte(target[i]);
        // Whatever the data does not reach stays zero.
        if (!endKnown) std::fill(decoder == nullptr ? chunk.begin() + static_cast<std::ptrdiff_t>(got) : chunk.begin(), chunk.end(), 0);

        p.RowCursor = static_cast<uint32_t>(y0);
        p.StripCursor = static_cast<uint32_t>(s);
        if (decoder != nullptr) {
            std::span<const uint8_t> source(packed.data(), static_cast<size_t>(got));
            std::span<uint8_t> destination(chunk.data(), static_cast<size_t>(decodedBytes));
            decoder->Decode(source, destination, static_cast<int64_t>(got), static_cast<int64_t>(decodedBytes));
            if (lz77 != nullptr && lz77->InflateResult() < 0) Fail(vsCompression);
            if (endKnown) std::fill(chunk.begin() + (destination.data() - chunk.data()), chunk.end(), 0);
        }

        if (units) ExpandDataUnits(chunk.data(), pixels.data(), chunkWidth, rows, unitH, unitV);
        uint8_t* const firstRow = units ? pixels.data() : chunk.data();

        const uint64_t rowsInImage = std::min(rows, height - std::min(height, y0));
        const uint64_t xBytes = x0 * pixelBits / 8;
        const uint64_t copyBytes = std::min(chunkRowBytes, planeRowBytes - std::min(planeRowBytes, xBytes));
        for (uint64_t y = 0; y < rowsInImage; ++y) {
            uint8_t* row = firstRow + y * chunkRowBytes;
            if (predictor) UndoPredictor({row, static_cast<size_t>(chunkRowBytes)}, chunkWidth, planeSamples, p.SampleBits, order);
            if (floatPredictor) UndoFloatPredictor(row, chunkWidth * planeSamples, planeSamples, p.SampleBits / 8, order, predictorScratch);
            RemapCodes(row, chunkWidth, static_cast<uint32_t>(plane));
            if (direct) {
                ConvertRow(row, 0, static_cast<uint32_t>(y0 + y), scratch);
                phase.Row(static_cast<uint32_t>(y0 + y), static_cast<uint32_t>(height));
            } else {
                std::memcpy(image.data() + ((plane * height + y0 + y) * planeRowBytes + xBytes), row, static_cast<size_t>(copyBytes));
            }
        }
        if (direct) converted = y0 + rowsInImage;
    }
    // Rows no strip reaches are converted from zero samples, as a short strip's are.
    if (direct && converted < height) {
        std::vector<uint8_t> zeros(static_cast<size_t>(planeRowBytes), 0);
        RemapCodes(zeros.data(), width, 0);
        for (uint64_t y = converted; y < height; ++y) {
            ConvertRow(zeros.data(), 0, static_cast<uint32_t>(y), scratch);
            phase.Row(static_cast<uint32_t>(y), static_cast<uint32_t>(height));
        }
    }
}

void TTIFFGraphic::RemapCodes(uint8_t* row, uint64_t width, uint32_t plane) const {
    if (CodeMaps.empty()) return;
    if (ImageProperties.PlanarLayout == 2) {
        if (plane < 3)
            for (uint64_t x = 0; x < width; ++x) row[x] = CodeMaps[plane][row[x]];
        return;
    }
    for (uint64_t x = 0; x < width; ++x, row += StoredSamples)
        for (size_t k = 0; k < 3; ++k) row[k] = CodeMaps[k][row[k]];
}

void TTIFFGraphic::ConvertRows(const std::vector<uint8_t>& image, uint64_t planeRowBytes, TProgressPhase& phase) {
    const uint32_t height = ImageProperties.ImageHeight;
    std::vector<uint8_t> scratch;
    for (uint32_t y = 0; y < height; ++y) {
        ConvertRow(image.data() + uint64_t(y) * planeRowBytes, uint64_t(height) * planeRowBytes, y, scratch);
        phase.Row(y, height);
    }
}

void TTIFFGraphic::ConvertRow(const uint8_t* stored, uint64_t planeStride, uint32_t y, std::vector<uint8_t>& scratch) {
    const TImageProperties& p = ImageProperties;
    const uint32_t width = p.ImageWidth;
    if (RowRoute == TRowRoute::rrWiden) return WidenRow(stored, planeStride, y, scratch);
    const uint8_t* source = stored;
    if (RowRoute == TRowRoute::rrGather) {
        // Planes and skipped samples are handled whole bytes at a time.
        const uint32_t planes = p.PlanarLayout == 2 ? StoredSamples : 1;
        const uint32_t kept = ColorManager.SourceSamplesPerPixel();
        const unsigned sampleBytes = p.SampleBits / 8;
        scratch.resize(size_t(width) * kept * sampleBytes);
        uint8_t* out = scratch.data();
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t k = 0; k < kept; ++k, out += sampleBytes) {
                const uint64_t at = planes > 1 ? uint64_t(k) * planeStride + uint64_t(x) * sampleBytes
                                               : (uint64_t(x) * StoredSamples + k) * sampleBytes;
                std::memcpy(out, stored + at, sampleBytes);
            }
        source = scratch.data();
    }
    if (CmykProfile) {
        // The samples are cyan, magenta, yellow and black, after any code mapping.
        CmykProfile->Convert(source, ScanLine(static_cast<int>(y)), width);
        return;
    }
    ColorManager.ConvertRow({source}, ScanLine(static_cast<int>(y)), width, 0xFF);
}

void TTIFFGraphic::WidenRow(const uint8_t* stored, uint64_t planeStride, uint32_t y, std::vector<uint8_t>& scratch) {
    const TImageProperties& p = ImageProperties;
    const uint32_t width = p.ImageWidth;
    const bool planar = p.PlanarLayout == 2 && StoredSamples > 1;
    const uint32_t colors = ColorManager.SourceSamplesPerPixel();
    const bool alpha = AlphaSample >= 0;
    const uint32_t n = colors + (alpha ? 1 : 0);
    const bool indexed = ColorManager.SourceColorScheme() == TColorScheme::csIndexed;
    const TSampleLayout layout{p.SampleBits, SampleFormat, FileByteOrder()};
    if (alpha && !AssociatedAlpha && !planar && p.SampleBits == 8 && SampleFormat == TSampleFormat::sfUnsigned &&
        ColorManager.SourceColorScheme() == TColorScheme::csRGB) {
        // The commonest: 8-bit red, green, blue and straight alpha, reordered as they are.
        uint8_t* line = ScanLine(static_cast<int>(y));
        const uint32_t a = static_cast<uint32_t>(AlphaSample);
        const uint8_t* pixel = stored;
        for (uint8_t* end = line + 4 * size_t(width); line < end; line += 4, pixel += StoredSamples) {
            line[0] = pixel[2];
            line[1] = pixel[1];
            line[2] = pixel[0];
            line[3] = pixel[a];
        }
        return;
    }
    // 16-bit levels of the n samples of every pixel; in scratch the 8-bit colour samples, then
    // the converted colours of a row with alpha.
    WideLevels.resize(size_t(width) * n);
    uint16_t* levels = WideLevels.data();
    const size_t colorBytes = size_t(width) * colors;
    scratch.resize(colorBytes + (alpha ? size_t(width) * 3 : 0));
    uint8_t* eight = scratch.data();
    uint8_t* converted = eight + colorBytes;
    // A stored row: one plane's samples, or every sample of the pixels.
    const size_t rowBytes = static_cast<size_t>(PackedRowBytes(width, static_cast<int>(p.SampleBits * (planar ? 1 : StoredSamples))));
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t sample = k < colors ? k : static_cast<uint32_t>(AlphaSample);
        const bool raw = indexed && k < colors;
        if (planar)
            UnpackSamples(layout, {stored + sample * planeStride, rowBytes}, 0, 1, width, levels + k, n, raw);
        else
            UnpackSamples(layout, {stored, rowBytes}, sample, StoredSamples, width, levels + k, n, raw);
    }
    // Associated alpha: the colours were multiplied by it; the bitmap's alpha is straight.
    if (alpha && AssociatedAlpha && !indexed)
        for (uint32_t x = 0; x < width; ++x) {
            uint16_t* pixel = levels + size_t(x) * n;
            const uint32_t a = pixel[colors];
            if (a == 65535) continue;
            const double scale = a == 0 ? 0 : 65535.0 / a;
            for (uint32_t k = 0; k < colors; ++k) pixel[k] = static_cast<uint16_t>(std::min(65535.0, pixel[k] * scale + 0.5));
        }
    // 16-bit levels to 8 bits, rounded; indices stay as they are.
    for (uint32_t x = 0; x < width; ++x)
        for (uint32_t k = 0; k < colors; ++k) {
            const uint32_t v = levels[size_t(x) * n + k];
            eight[size_t(x) * colors + k] = static_cast<uint8_t>(indexed ? std::min<uint32_t>(v, 255) : (v * 255 + 32767) / 65535);
        }
    uint8_t* line = ScanLine(static_cast<int>(y));
    if (!alpha) {
        ColorManager.ConvertRow({eight}, line, width, 0xFF);
        return;
    }
    const uint16_t* alphaLevel = levels + colors;
    if (ColorManager.SourceColorScheme() == TColorScheme::csRGB) {
        // Red, green, blue: only the order changes.
        for (uint32_t x = 0; x < width; ++x, line += 4, eight += 3, alphaLevel += n) {
            line[0] = eight[2];
            line[1] = eight[1];
            line[2] = eight[0];
            line[3] = static_cast<uint8_t>((*alphaLevel * 255u + 32767) / 65535);
        }
        return;
    }
    if (AlphaColors.empty()) ColorManager.ConvertRow({eight}, converted, width, 0xFF);
    for (uint32_t x = 0; x < width; ++x, line += 4, alphaLevel += n) {
        const uint8_t* bgr = AlphaColors.empty() ? converted + 3 * size_t(x) : AlphaColors[eight[x]].data();
        line[0] = bgr[0];
        line[1] = bgr[1];
        line[2] = bgr[2];
        line[3] = static_cast<uint8_t>((*alphaLevel * 255u + 32767) / 65535);
    }
}

} // namespace vermaline
