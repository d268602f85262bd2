#include "readers/pcx.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "codecs/pcx_rle_decoder.h"
#include "platform/system/stream_bytes.h"
#include "base/decoding_limits.h"

namespace vermaline {

namespace {

constexpr const char* kInvalidLabel = "PCX ou SCR";
constexpr const char* kColorLabel = "PCX";
constexpr int64_t kPaletteBlock = 769;  // the byte 12 and 256 red, green, blue triples
// A PCX run packet is 2 bytes for at most 63 bytes of image.
constexpr uint64_t kRunExpansion = 32;

[[noreturn]] void InvalidImage() { RaiseGraphicErrorFmt(vsInvalidImage, {kInvalidLabel}); }
[[noreturn]] void InvalidColorFormat() { RaiseGraphicErrorFmt(vsInvalidColorFormat, {kColorLabel}); }
[[noreturn]] void RaiseCompression(const char*) { RaiseGraphicErrorFmt(vsCompression, {kInvalidLabel}); }

// The layouts of planes and bits this reader converts.
enum class TLayout { Mono, Indexed2, Indexed4, Indexed8, EgaPlanes, RgbPlanes };

std::optional<TLayout> LayoutOf(uint8_t planes, uint8_t bits) {
    if (planes == 1 && bits == 1) return TLayout::Mono;
    if (planes == 1 && bits == 2) return TLayout::Indexed2;
    if (planes == 1 && bits == 4) return TLayout::Indexed4;
    if (planes == 1 && bits == 8) return TLayout::Indexed8;
    if (planes == 4 && bits == 1) return TLayout::EgaPlanes;
    // Three colour planes; a fourth (an alpha plane some writers add) is not shown.
    if ((planes == 3 || planes == 4) && bits == 8) return TLayout::RgbPlanes;
    return std::nullopt;
}

// Four 1-bit planes into packed 4-bit pixels, the first pixel in the high nibble: plane k gives
// bit k of each pixel.
void PackEgaPlanes(const uint8_t* row, size_t planeBytes, uint32_t width, uint8_t* target) {
    const uint8_t* plane[4] = {row, row + planeBytes, row + 2 * planeBytes, row + 3 * planeBytes};
    for (uint32_t x = 0; x < width; ++x) {
        const size_t byte = x / 8;
        const unsigned shift = 7 - x % 8;
        unsigned pixel = 0;
        for (int k = 3; k >= 0; --k) pixel = (pixel << 1) | ((plane[k][byte] >> shift) & 1u);
        uint8_t& out = target[x / 2];
        out = (x % 2 == 0) ? uint8_t((out & 0x0F) | (pixel << 4)) : uint8_t((out & 0xF0) | pixel);
    }
}

} // namespace

std::optional<TPCXHeader> ParsePCXHeader(const TByteView& bytes) {
    // ZSoft's manufacturer byte is 10, the only one other readers (Pillow, ImageMagick) accept.
    const uint8_t version = bytes.U8(1);
    if (bytes.U8(0) != 10 || (version != 0 && version != 2 && version != 3 && version != 5) || bytes.U8(2) > 1)
        return std::nullopt;
    const uint16_t xMin = bytes.U16LE(4), yMin = bytes.U16LE(6), xMax = bytes.U16LE(8), yMax = bytes.U16LE(10);
    // The bounds are inclusive; a window that ends before it starts holds no image.
    if (xMax < xMin || yMax < yMin) return std::nullopt;
    TPCXHeader h;
    h.Version = version;
    h.Encoding = bytes.U8(2);
    h.Bits = bytes.U8(3);
    h.Width = uint32_t(xMax) - xMin + 1;
    h.Height = uint32_t(yMax) - yMin + 1;
    h.ResolutionX = bytes.U16LE(12);
    h.ResolutionY = bytes.U16LE(14);
    bytes.Sub(16, 48).Read(h.Palette16.data(), h.Palette16.size());
    h.Planes = bytes.U8(65);
    h.PlaneBytes = bytes.U16LE(66);
    h.PaletteInfo = bytes.U16LE(68);
    // The decoded rows must hold every pixel of the image: a plane line shorter than the width
    // needs is refused rather than read past.
    if (h.PlaneBytes < PackedRowBytes(h.Width, h.Bits)) return std::nullopt;
    return h;
}

bool TPCXGraphic::CanLoad(TStream& stream) {
    TStreamPositionGuard guard(stream);
    if (stream.Size() - stream.Position() <= int64_t(TPCXHeader::kSize)) return false;
    std::array<uint8_t, TPCXHeader::kSize> header{};
    if (stream.Read(header.data(), TPCXHeader::kSize) != int64_t(TPCXHeader::kSize)) return false;
    return ParsePCXHeader(TByteView(header, messages::kStreamRead)).has_value();
}

bool TPCXGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
    TVantorGraphic::ReadImageProperties(stream, imageIndex);
    std::array<uint8_t, TPCXHeader::kSize> bytes{};
    stream.ReadBuffer(bytes.data(), TPCXHeader::kSize);
    const std::optional<TPCXHeader> header = ParsePCXHeader(TByteView(bytes, messages::kStreamRead));
    if (!header) return false;
    Header = *header;
    ImageProperties.ImageWidth = header->Width;
    ImageProperties.ImageHeight = header->Height;
    ImageProperties.SampleCount = header->Planes;
    ImageProperties.SampleBits = header->Bits;
    ImageProperties.PixelBits = static_cast<uint8_t>(header->Planes * header->Bits);
    ImageProperties.Scheme = header->Planes * header->Bits <= 8 ? TColorScheme::csIndexed : TColorScheme::csRGB;
    ImageProperties.CompressionKind = header->Encoding == 1 ? TCompressionType::ctRLE : TCompressionType::ctNone;
    ImageProperties.ResolutionX = header->ResolutionX;
    ImageProperties.ResolutionY = header->ResolutionY;
    return true;
}

void TPCXGraphic::LoadFromStream(TStream& stream) {
    Clear();  // nothing of an earlier image (its palette above all) survives
    StartPosition = stream.Position();
    SourceStream = &stream;
    if (!ReadImageProperties(stream, 0)) InvalidImage();  // the stream is left after the header

    std::optional<TProgressPhase> preparing(std::in_place, *this, vsPreparing, ImageProperties.ImageWidth);
    const TPCXHeader& header = Header;
    const uint8_t version = header.Version, planes = header.Planes, bits = header.Bits;
    const uint16_t paletteInfo = header.PaletteInfo;
    const uint32_t width = header.Width, height = header.Height;
    int64_t dataSize = std::max<int64_t>(stream.Size() - stream.Position(), 0);
    const uint64_t planeBytes = header.PlaneBytes;
    const std::optional<TLayout> layout = LayoutOf(planes, bits);
    if (!layout) InvalidColorFormat();

    // Colour set-up. The EGA planes are packed into 4-bit indices before conversion.
    TPixelFormat format;
    switch (*layout) {
    case TLayout::EgaPlanes:
        SetupColorManager(TColorScheme::csIndexed, 4, 1, TColorScheme::csIndexed, 4, 1, kColorLabel);
        format = TPixelFormat::pf4bit;
        break;
    case TLayout::RgbPlanes:
        SetupColorManager(planes == 4 ? TColorScheme::csRGBA : TColorScheme::csRGB, 8, planes, TColorScheme::csBGR, 8, 3,
                          kColorLabel);
        format = TPixelFormat::pf24bit;
        break;
    default:
        SetupColorManager(TColorScheme::csIndexed, bits, 1, TColorScheme::csIndexed, bits == 2 ? 4 : bits, 1, kColorLabel);
        format = ColorManager.GetPixelFormat(1);
        break;
    }
    ColorManager.SourceFlags = {};
    ColorManager.TargetFlags = {};
    if (format == TPixelFormat::pf8bit) dataSize = std::max<int64_t>(dataSize - kPaletteBlock, 0);

    HPALETTE palette;
    if (format != TPixelFormat::pf24bit) {
        if (version == 3 && format != TPixelFormat::pf1bit) {
            // No palette information: the display's 16 colours.
            std::vector<uint8_t> triples;
            for (const TPaletteEntry& e : SystemPalette16()) triples.insert(triples.end(), {e.peRed, e.peGreen, e.peBlue});
            palette = ColorManager.CreateColorPalette({triples.data()}, TRawPaletteFormat::pfInterlaced8Triple, 16, false);
        } else if (format == TPixelFormat::pf1bit) {
            palette = ColorManager.CreateGrayscalePalette(false);
        } else if (format == TPixelFormat::pf4bit) {
            palette = paletteInfo == 2 ? ColorManager.CreateGrayscalePalette(false)
                                       : ColorManager.CreateColorPalette({header.Palette16.data()},
                                                                         TRawPaletteFormat::pfInterlaced8Triple, 16, false);
        } else {
            const int64_t resume = stream.Position();
            std::array<uint8_t, kPaletteBlock> block{};
            if (stream.Size() - StartPosition >= int64_t(TPCXHeader::kSize) + kPaletteBlock) {
                stream.SetPosition(stream.Size() - kPaletteBlock);
                stream.ReadBuffer(block.data(), kPaletteBlock);
            }
            if (block[0] == 12)
                palette = ColorManager.CreateColorPalette({block.data() + 1}, TRawPaletteFormat::pfInterlaced8Triple, 256,
                                                          false);
            else if (paletteInfo == 2)
                palette = ColorManager.CreateGrayscalePalette(false);
            stream.SetPosition(resume);
        }
    }
    // The image data, row bytes × height. Only what the data can produce is decoded; rows beyond
    // it are zero (index 0, black). Run-length data too short to fill the image even at the
    // largest expansion of its packets is a damaged file.
    const uint64_t rowBytes = planeBytes * planes;
    const bool rle = header.Encoding == 1;
    std::optional<TPixelData> data;
    if (rle) data = TPixelData{uint64_t(dataSize), kMaxRunLengthExpansion, rowBytes, TTruncation{vsCompression, RaiseCompression}};
    PrepareBitmap(format, width, height, data);
    if (palette) SetPalette(palette);
    SetAlphaChannel(false);

    const uint64_t imageBytes = rowBytes * height;
    if (imageBytes > kMaxImageBytes)
        throw EInvalidGraphic(Format(messages::kImageTooLarge, static_cast<int>(width), static_cast<int>(height)));
    const uint64_t readBytes = std::min<uint64_t>(uint64_t(dataSize), rle ? 2 * imageBytes : imageBytes);
    std::vector<uint8_t> packed(static_cast<size_t>(readBytes));
    stream.ReadBuffer(packed.data(), static_cast<int64_t>(readBytes));
    std::vector<uint8_t> image;
    if (rle) {
        image.assign(static_cast<size_t>(std::min(imageBytes, readBytes * kRunExpansion)), 0);
        std::span<const uint8_t> source(packed);
        std::span<uint8_t> destination(image);
        TPCXRLEDecoder().Decode(source, destination, static_cast<int64_t>(readBytes), static_cast<int64_t>(image.size()));
        packed = {};
    } else {
        image = std::move(packed);
    }
    preparing.reset();

    TProgressPhase transfering(*this, vsTransfering, width);
    std::vector<uint8_t> partial(static_cast<size_t>(rowBytes), 0);
    for (uint32_t y = 0; y < height; ++y) {
        const uint64_t start = uint64_t(y) * rowBytes;
        const uint8_t* row;
        if (start + rowBytes <= image.size()) {
            row = image.data() + start;
        } else {
            // A row the data only partly holds, or not at all.
            std::fill(partial.begin(), partial.end(), uint8_t(0));
            if (start < image.size()) std::copy(image.begin() + std::ptrdiff_t(start), image.end(), partial.begin());
            row = partial.data();
        }
        uint8_t* target = ScanLine(static_cast<int>(y));
        switch (*layout) {
        case TLayout::EgaPlanes:
            PackEgaPlanes(row, static_cast<size_t>(planeBytes), width, target);
            break;
        case TLayout::RgbPlanes:
            if (planes == 4)
                ColorManager.ConvertRow({row, row + planeBytes, row + 2 * planeBytes, row + 3 * planeBytes}, target, width, 0xFF);
            else
                ColorManager.ConvertRow({row, row + planeBytes, row + 2 * planeBytes}, target, width, 0xFF);
            break;
        default:
            ColorManager.ConvertRow({row}, target, width, 0xFF);
            break;
        }
        transfering.Row(y, height);
    }
}

} // namespace vermaline
