#include "readers/targa.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "codecs/targa_rle_decoder.h"
#include "platform/system/stream_bytes.h"
#include "base/decoding_limits.h"

namespace vermaline {
namespace {

// The label of the system's load messages for this format.
constexpr const char* kLabel = "TGA";
constexpr size_t kHeaderBytes = 18;

// A short Targa file is reported by the platform's stream read error.
[[noreturn]] void RaiseReadError(const char* message) { throw EReadError(message); }
const TTruncation kTruncation{messages::kStreamRead, RaiseReadError};

TTargaHeader ReadHeader(TStreamBytes& in) {
    std::array<uint8_t, kHeaderBytes> bytes;
    in.Read(bytes.data(), bytes.size());
    return ParseTargaHeader(TByteView(bytes, kTruncation));
}

// The bitmap's side of a file's colour scheme.
TColorScheme TargetScheme(TColorScheme source) {
    switch (source) {
    case TColorScheme::csIndexed:
    case TColorScheme::csG: return source;
    case TColorScheme::csRGB: return TColorScheme::csBGR;
    default: return TColorScheme::csBGRA;
    }
}

// A 5-bit sample widened to 8 bits as Pillow and ImageMagick widen it (31 is white, 255).
inline uint8_t Widen5(unsigned v) { return static_cast<uint8_t>(v * 255 / 31); }

// The colour map as a palette: entry k of the map is colour ColorMapFirst + k; colours below
// the first entry are black.
HPALETTE ReadColorMap(const TTargaHeader& header, TStreamBytes& in, const TColorManager& colors) {
    const size_t entryBytes = (header.ColorMapEntryBits + 7u) / 8u;
    const size_t first = header.ColorMapFirst;
    std::vector<uint8_t> map = in.ReadBlock(header.ColorMapBytes());
    const size_t count = std::min(first + header.ColorMapLength, kMaxPaletteEntries);
    if (entryBytes == 2) {
        const TByteView words(map, kTruncation);
        std::vector<TPaletteEntry> entries(count);
        for (size_t i = first; i < count; ++i) {
            const unsigned w = words.U16LE((i - first) * 2);
            entries[i] = TPaletteEntry{Widen5((w >> 10) & 0x1F), Widen5((w >> 5) & 0x1F), Widen5(w & 0x1F), 0};
        }
        return CreatePalette(entries);
    }
    map.insert(map.begin(), first * entryBytes, 0);
    const TRawPaletteFormat format = entryBytes == 3 ? TRawPaletteFormat::pfInterlaced8Triple : TRawPaletteFormat::pfInterlaced8Quad;
    return colors.CreateColorPalette({map.data()}, format, static_cast<uint32_t>(count), true);
}

// Pixels of unitBytes bytes in reverse order (rows stored right to left).
void ReverseRow(uint8_t* row, size_t width, size_t unitBytes) {
    for (size_t a = 0, b = width; a + 1 < b; ++a, --b)
        std::swap_ranges(row + a * unitBytes, row + (a + 1) * unitBytes, row + (b - 1) * unitBytes);
}

// Grey level and alpha pairs as blue, green, red, alpha pixels.
void ExpandGreyAlpha(std::span<const uint8_t> source, uint8_t* target, size_t width) {
    const TByteView pairs(source, kTruncation);
    for (size_t x = 0; x < width; ++x, target += 4) {
        target[0] = target[1] = target[2] = pairs.U8(2 * x);
        target[3] = pairs.U8(2 * x + 1);
    }
}

// 5-5-5 words as blue, green, red pixels, each sample × 255 / 31; with alpha, bit 15 gives it.
template <bool Alpha>
void ExpandColor16(std::span<const uint8_t> source, uint8_t* target, size_t width) {
    const TByteView words(source, kTruncation);
    for (size_t x = 0; x < width; ++x, target += Alpha ? 4 : 3) {
        const unsigned w = words.U16LE(2 * x);
        target[0] = Widen5(w & 0x1F);
        target[1] = Widen5((w >> 5) & 0x1F);
        target[2] = Widen5((w >> 10) & 0x1F);
        if constexpr (Alpha) target[3] = (w & 0x8000) ? 255 : 0;
    }
}

// 5-6-5 words as the 5-5-5 words the format stores.
void To555(std::span<const uint8_t> source, uint8_t* target, size_t width) {
    const TByteView words(source, kTruncation);
    for (size_t x = 0; x < width; ++x) {
        const unsigned w = words.U16LE(2 * x);
        StoreU16LE(target + 2 * x, static_cast<uint16_t>(((w >> 1) & 0x7FE0) | (w & 0x1F)));
    }
}

} // namespace

TTargaHeader ParseTargaHeader(const TByteView& bytes) {
    TTargaHeader h;
    h.IdLength = bytes.U8(0);
    h.ColorMapType = bytes.U8(1);
    h.ImageType = bytes.U8(2);
    h.ColorMapFirst = bytes.U16LE(3);
    h.ColorMapLength = bytes.U16LE(5);
    h.ColorMapEntryBits = bytes.U8(7);
    h.Width = bytes.U16LE(12);
    h.Height = bytes.U16LE(14);
    h.PixelDepth = bytes.U8(16);
    h.Descriptor = bytes.U8(17);
    const uint8_t d = h.PixelDepth;
    if ((h.ImageType != 0 && !h.Raw() && !h.Compressed()) || h.ColorMapType > 1)
        h.Fault = vsInvalidImage;
    else if (d != 8 && d != 15 && d != 16 && d != 24 && d != 32)
        h.Fault = vsInvalidColorFormat;
    else if (h.Mapped() && d != 8)  // indices wider than a byte have no bitmap format
        h.Fault = vsInvalidColorFormat;
    else if (!h.KnownEntrySize() && !(h.ColorMapType == 0 && h.ColorMapEntryBits == 0))
        h.Fault = vsInvalidPalette;  // writers put 0 in the entry size of an image without a colour map
    return h;
}

bool TTargaGraphic::CanLoad(TStream& stream) {
    TStreamPositionGuard guard(stream);
    TStreamBytes in(stream, kTruncation);
    if (in.Remaining() <= kHeaderBytes) return false;
    return ReadHeader(in).Fault == nullptr;
}

bool TTargaGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
    TVantorGraphic::ReadImageProperties(stream, imageIndex);
    TStreamBytes in(stream, kTruncation);
    Header = ReadHeader(in);
    const TTargaHeader& header = Header;
    TImageProperties& p = ImageProperties;
    p.ImageWidth = header.Width;
    p.ImageHeight = header.Height;
    p.SampleBits = 8;
    switch (header.PixelDepth) {
    case 8:
        p.Scheme = header.Grey() ? TColorScheme::csG : TColorScheme::csIndexed;
        p.SampleCount = 1;
        break;
    case 15:
    case 16:
        if (header.GreyAlpha()) {
            p.Scheme = TColorScheme::csGA; // one sample at a time, as the row converters take grey with alpha
            p.SampleCount = 1;
        } else {
            p.Scheme = TColorScheme::csRGB;
            p.SampleBits = 5;
            p.SampleCount = 3;
        }
        break;
    case 24:
        p.Scheme = TColorScheme::csRGB;
        p.SampleCount = 3;
        break;
    case 32:
        p.Scheme = TColorScheme::csRGBA;
        p.SampleCount = 4;
        break;
    default: break;
    }
    p.PixelBits = header.GreyAlpha() ? 16 : static_cast<uint8_t>(p.SampleCount * p.SampleBits);
    p.CompressionKind = header.Compressed() ? TCompressionType::ctRLE : TCompressionType::ctNone;
    return true;
}

void TTargaGraphic::LoadFromStream(TStream& stream) {
    Clear();
    StartPosition = stream.Position();
    ReadImageProperties(stream, 0);  // the stream is left after the header
    const TImageProperties& p = ImageProperties;
    const TTargaHeader& header = Header;
    TStreamBytes in(stream, kTruncation);

    std::optional<TProgressPhase> phase(std::in_place, *this, vsPreparing, p.ImageWidth);
    in.Skip(header.IdLength);
    if (header.Fault != nullptr) RaiseGraphicErrorFmt(header.Fault, {kLabel});
    const uint8_t targetSamples = p.Scheme == TColorScheme::csGA ? 4 : p.SampleCount;
    SetupColorManager(p.Scheme, p.SampleBits, p.SampleCount, TargetScheme(p.Scheme), p.SampleBits, targetSamples, kLabel);
    const TPixelFormat format = header.ColorAlpha16() ? TPixelFormat::pf32bit
                                : header.Color16()      ? TPixelFormat::pf24bit
                                                        : ColorManager.GetPixelFormat(1);

    HPALETTE palette;
    if (header.Grey()) {
        palette = ColorManager.CreateGrayscalePalette(false);
        if (header.ColorMapType == 1) in.Skip(header.ColorMapBytes()); // a grey image's map is not used
    } else if (header.ColorMapType == 1) {
        palette = ReadColorMap(header, in, ColorManager);
    }

    // Bytes of one pixel and one row in the file, and in the bitmap.
    const size_t fileBytes = header.GreyAlpha() ? 2 : TTargaRLEDecoder::BytesPerPixel(header.PixelDepth);
    const size_t bitmapBytes = vermaline::BitsPerPixel(format) / 8;
    const size_t width = header.Width, height = header.Height;
    const size_t rowBytes = width * fileBytes;
    // The header's size is only believed when the data could hold it.
    std::optional<TPixelData> data;
    if (header.ImageType != 0)
        data = TPixelData{in.Remaining(), header.Raw() ? 1 : kMaxRunLengthExpansion, rowBytes, kTruncation};
    // The palette before the size, so that rows the data leaves unfilled are white.
    SetPixelFormat(format);
    if (palette) SetPalette(palette);
    PrepareBitmap(format, header.Width, header.Height, data);
    // Alpha only where the descriptor declares alpha bits; without them the pixels are opaque.
    SetAlphaChannel(header.GreyAlpha() || header.ColorAlpha16() || (header.PixelDepth == 32 && header.AlphaBits() != 0));

    phase.emplace(*this, vsTransfering, p.ImageWidth);
    if (header.ImageType == 0 || width == 0 || height == 0) return;
    std::vector<uint8_t> stored(header.Expanded() ? rowBytes : 0);
    const auto expand = header.GreyAlpha()      ? ExpandGreyAlpha
                        : header.ColorAlpha16() ? ExpandColor16<true>
                                                : ExpandColor16<false>;
    const auto fileRow = [&](size_t i) {
        return header.Expanded() ? stored.data() : ScanLine(static_cast<int>(header.TopRowFirst() ? i : height - 1 - i));
    };
    const auto finishRow = [&](size_t i) {
        uint8_t* line = ScanLine(static_cast<int>(header.TopRowFirst() ? i : height - 1 - i));
        if (header.Expanded()) expand(stored, line, width);
        if (header.RightToLeft()) ReverseRow(line, width, bitmapBytes);
        phase->Row(static_cast<uint32_t>(i), static_cast<uint32_t>(height));
    };

    if (header.Raw()) {
        for (size_t i = 0; i < height; ++i) {
            in.Read(fileRow(i), rowBytes);
            finishRow(i);
        }
        return;
    }

    // Run-length rows are decoded from a window over the stream that always holds the longest a
    // row's packets can be (one packet per pixel, the last crossing the row end) while data
    // remains; the stream is left just after the last packet used. A packet that crosses the end
    // of a row goes on into the next row.
    TTargaRLEDecoder decoder(header.PixelDepth);
    decoder.DecodeInit();
    const size_t rowPackets = width * (1 + fileBytes) + 128 * fileBytes;
    std::vector<uint8_t> window(std::max<size_t>(2 * rowPackets, 256 * 1024));
    size_t begin = 0, end = 0;
    bool dataLeft = true;
    for (size_t i = 0; i < height; ++i) {
        if (dataLeft && end - begin < rowPackets) {
            std::memmove(window.data(), window.data() + begin, end - begin);
            end -= begin;
            begin = 0;
            const size_t wanted = window.size() - end;
            const size_t got = static_cast<size_t>(in.ReadSome(window.data() + end, wanted));
            end += got;
            dataLeft = got == wanted;
        }
        std::span<const uint8_t> source(window.data() + begin, end - begin);
        std::span<uint8_t> row(fileRow(i), rowBytes);
        // What short data leaves of an expanded row is white, as the bitmap's unfilled rows are,
        // never the row before.
        if (header.Expanded()) std::fill(row.begin(), row.end(), uint8_t(0xFF));
        decoder.Decode(source, row, static_cast<int64_t>(2 * rowBytes), static_cast<int64_t>(width));
        begin = end - source.size();
        finishRow(i);
    }
    stream.Seek(-static_cast<int64_t>(end - begin), TSeekOrigin::soCurrent);
}

void TTargaGraphic::SaveToStream(TStream& stream, bool compressed) {
    std::optional<TProgressPhase> phase(std::in_place, *this, vsPreparing, static_cast<uint32_t>(Width()));
    size_t bytesPerPixel;
    switch (PixelFormat()) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
        SetPixelFormat(TPixelFormat::pf8bit);
        bytesPerPixel = 1;
        break;
    case TPixelFormat::pf8bit: bytesPerPixel = 1; break;
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit: bytesPerPixel = 2; break;
    case TPixelFormat::pf32bit: bytesPerPixel = 4; break;
    default: bytesPerPixel = 3; break; // 24-bit and the 24-bit screen format
    }
    if (Empty()) return;
    if (Width() > 0xFFFF || Height() > 0xFFFF) throw EInvalidGraphic(Format(messages::kImageTooLarge, Width(), Height()));

    const bool indexed = bytesPerPixel == 1;
    std::array<uint8_t, kHeaderBytes> header{};
    header[1] = indexed ? 1 : 0;
    header[2] = static_cast<uint8_t>((indexed ? 1 : 2) + (compressed ? 8 : 0));
    StoreU16LE(&header[5], 256);
    header[7] = 24;
    StoreU16LE(&header[12], static_cast<uint16_t>(Width()));
    StoreU16LE(&header[14], static_cast<uint16_t>(Height()));
    header[16] = static_cast<uint8_t>(8 * bytesPerPixel);
    // Rows are written top row first; a bitmap with an alpha channel says its alpha is 8 bits.
    header[17] = static_cast<uint8_t>(0x20 | (bytesPerPixel == 4 && AlphaChannel() ? 8 : 0));
    stream.WriteBuffer(header.data(), header.size());
    if (indexed) {
        std::array<uint8_t, 768> map{};
        const std::span<const TPaletteEntry> entries = PaletteEntries();
        for (size_t i = 0; i < std::min<size_t>(entries.size(), 256); ++i) {
            map[3 * i] = entries[i].peBlue;
            map[3 * i + 1] = entries[i].peGreen;
            map[3 * i + 2] = entries[i].peRed;
        }
        stream.WriteBuffer(map.data(), map.size());
    }

    phase.emplace(*this, vsTransfering, static_cast<uint32_t>(Width()));
    const size_t width = static_cast<size_t>(Width());
    const size_t rowBytes = width * bytesPerPixel;
    const bool from565 = PixelFormat() == TPixelFormat::pf16bit;
    std::vector<uint8_t> converted(from565 ? rowBytes : 0);
    std::vector<uint8_t> packed(compressed ? 2 * rowBytes : 0);
    TTargaRLEDecoder encoder(static_cast<uint32_t>(8 * bytesPerPixel));
    for (int y = 0; y < Height(); ++y) {
        const uint8_t* row = ScanLine(y);
        if (from565) {
            To555({row, rowBytes}, converted.data(), width);
            row = converted.data();
        }
        if (compressed) {
            int64_t stored = 0;
            encoder.Encode({row, rowBytes}, packed, static_cast<int64_t>(width), stored);
            stream.WriteBuffer(packed.data(), stored);
        } else {
            stream.WriteBuffer(row, static_cast<int64_t>(rowBytes));
        }
        phase->Row(static_cast<uint32_t>(y), static_cast<uint32_t>(Height()));
    }
}

} // namespace vermaline
