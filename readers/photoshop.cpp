#include "readers/photoshop.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/packbits_rle_decoder.h"
#include "platform/system/stream_bytes.h"
#include "base/decoding_limits.h"
#include "color/color_profile.h"

namespace vermaline {

namespace {

constexpr const char* kLabel = "PSD ou PDD";
constexpr int64_t kHeaderSize = 26;
constexpr size_t kIndexedColorData = 768;  // 256 red, 256 green, 256 blue

enum TPSDMode : uint16_t {
    pmBitmap = 0,
    pmGrayscale = 1,
    pmIndexed = 2,
    pmRGB = 3,
    pmCMYK = 4,
    pmMultichannel = 7,
    pmDuotone = 8,
    pmLab = 9,
};

enum TPSDCompression : uint16_t { pcRaw = 0, pcPackBits = 1 };

// The planes a scheme converts, taken from the first channels of the file; further channels
// (alpha of grey images, spot colours) are neither buffered nor used.
uint32_t PlanesUsed(TColorScheme scheme) {
    switch (scheme) {
    case TColorScheme::csRGB:
    case TColorScheme::csCIELab: return 3;
    case TColorScheme::csRGBA:
    case TColorScheme::csCMYK: return 4;
    default: return 1;
    }
}

// Whether the file's depth is one the mode allows: bitmap mode 1 bit, indexed 8 bits, the
// others 8 or 16 bits.
bool DepthFits(const TImageProperties& p) {
    if (p.Scheme == TColorScheme::csG && p.Flags.Contains(TImageOption::ioMinIsWhite)) return p.SampleBits == 1;
    if (p.Scheme == TColorScheme::csIndexed) return p.SampleBits == 8;
    return p.SampleBits == 8 || p.SampleBits == 16;
}

TColorScheme TargetScheme(TColorScheme source) {
    switch (source) {
    case TColorScheme::csIndexed:
    case TColorScheme::csG: return source;
    case TColorScheme::csRGBA: return TColorScheme::csBGRA;
    default: return TColorScheme::csBGR;
    }
}

[[noreturn]] void RaiseTruncated(const char*) { RaiseGraphicErrorFmt(vsStreamReadError, {kLabel}); }

// Every value of the format is big-endian.
TByteView PSDBytes(std::span<const uint8_t> bytes) {
    return TByteView(bytes, TTruncation{vsStreamReadError, RaiseTruncated}, TByteOrder::boBigEndian);
}

// The merged image of a file with transparency is stored already composited over white: its
// colours are shown as they are, not blended again. Only what is wholly transparent stays so,
// so that it takes the background it is drawn on.
void KeepMergedColors(uint8_t* line, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x)
        if (line[4 * x + 3] != 0) line[4 * x + 3] = 255;
}

// The ICC profile among the image resources: blocks of "8BIM", a 16-bit identifier, a Pascal
// name padded to an even length, a 32-bit size and the data padded to an even length. Empty
// when there is none; a block running past the section ends the search.
std::vector<uint8_t> IccProfileResource(const std::vector<uint8_t>& resources) {
    constexpr uint16_t kIccProfileId = 1039;
    const TByteView view(resources, vsStreamReadError, RaiseTruncated);
    uint64_t at = 0;
    while (at + 7 <= resources.size() && std::memcmp(&resources[at], "8BIM", 4) == 0) {
        const uint16_t id = view.U16BE(at + 4);
        const uint64_t nameBytes = (uint64_t(view.U8(at + 6)) + 2) & ~uint64_t(1);
        const uint64_t sizeAt = at + 6 + nameBytes;
        if (sizeAt + 4 > resources.size()) break;
        const uint64_t size = view.U32BE(sizeAt);
        const uint64_t dataAt = sizeAt + 4;
        if (size > resources.size() - dataAt) break;
        if (id == kIccProfileId) return {resources.begin() + dataAt, resources.begin() + dataAt + size};
        at = dataAt + ((size + 1) & ~uint64_t(1));
    }
    return {};
}

} // namespace

bool TPSDGraphic::CanLoad(TStream& stream) {
    TStreamPositionGuard guard(stream);
    if (stream.Size() - stream.Position() <= kHeaderSize) return false;
    std::array<uint8_t, 6> head{};
    if (stream.Read(head.data(), head.size()) != static_cast<int64_t>(head.size())) return false;
    for (int i = 0; i < 4; ++i)
        if (std::toupper(head[i]) != "8BPS"[i]) return false;
    return PSDBytes(head).U16(4) == 1;
}

bool TPSDGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
    TVantorGraphic::ReadImageProperties(stream, imageIndex);
    std::array<uint8_t, kHeaderSize> head{};
    if (stream.Read(head.data(), kHeaderSize) != kHeaderSize || std::memcmp(head.data(), "8BPS", 4) != 0) return false;
    const TByteView header = PSDBytes(head);
    // Version 2 (large documents) has wider length fields; reading it as version 1 would fail
    // later with a misleading message.
    if (header.U16(4) != 1) return false;
    // An image has at least one pixel.
    if (header.U32(14) == 0 || header.U32(18) == 0) return false;
    const uint16_t channels = header.U16(12);
    const uint16_t depth = header.U16(22);
    const uint16_t mode = header.U16(24);

    TImageProperties& p = ImageProperties;
    p.Flags = {TImageOption::ioBigEndian};
    p.SampleBits = static_cast<uint8_t>(std::min<uint16_t>(depth, 255));
    p.ChannelCount = static_cast<uint8_t>(std::min<uint16_t>(channels, 255));
    p.ImageHeight = header.U32(14);
    p.ImageWidth = header.U32(18);
    switch (mode) {
    case pmBitmap:
        p.Scheme = TColorScheme::csG;
        p.Flags.Include(TImageOption::ioMinIsWhite);
        break;
    case pmGrayscale:
    case pmDuotone: p.Scheme = TColorScheme::csG; break;
    case pmIndexed: p.Scheme = TColorScheme::csIndexed; break;
    case pmRGB: p.Scheme = channels == 3 ? TColorScheme::csRGB : TColorScheme::csRGBA; break;
    // Multichannel documents of fewer than three channels show their first channel in grey.
    case pmMultichannel:
        p.Scheme = channels < 3 ? TColorScheme::csG : channels == 3 ? TColorScheme::csRGB : TColorScheme::csRGBA;
        break;
    case pmCMYK: p.Scheme = TColorScheme::csCMYK; break;
    case pmLab: p.Scheme = TColorScheme::csCIELab; break;
    default: p.Scheme = TColorScheme::csUnknown; break;
    }
    p.SampleCount = p.Scheme == TColorScheme::csUnknown ? 0 : static_cast<uint8_t>(PlanesUsed(p.Scheme));
    p.PixelBits = static_cast<uint8_t>(p.SampleCount * p.SampleBits);

    // Colour mode data, image resources, layers and masks, then the compression of the merged image.
    TStreamBytes bytes(stream, vsStreamReadError, RaiseTruncated);
    for (int section = 0; section < 3; ++section) bytes.Skip(bytes.ReadU32BE());
    p.CompressionKind = bytes.ReadU16BE() == pcPackBits ? TCompressionType::ctPackedBits : TCompressionType::ctNone;
    return true;
}

void TPSDGraphic::LoadFromStream(TStream& stream) {
    Clear();
    StartPosition = stream.Position();
    if (!ReadImageProperties(stream, 0)) RaiseGraphicErrorFmt(vsInvalidImage, {kLabel});
    const TImageProperties& p = ImageProperties;
    const uint32_t width = p.ImageWidth, height = p.ImageHeight;
    const uint32_t planes = PlanesUsed(p.Scheme);
    if (p.Scheme == TColorScheme::csUnknown || !DepthFits(p) || p.ChannelCount < planes)
        RaiseGraphicErrorFmt(vsInvalidColorFormat, {kLabel});
    const bool wide = p.SampleBits == 16;
    const bool cmyk = p.Scheme == TColorScheme::csCMYK;
    // L*a*b* rows are converted from 8-bit samples: 16-bit L*a*b* keeps each sample's high byte.
    const bool lab = p.Scheme == TColorScheme::csCIELab;
    TStreamBytes bytes(stream, vsStreamReadError, RaiseTruncated);
    uint16_t compression = pcRaw;
    {
        TProgressPhase preparing(*this, vsPreparing, width);
        bytes.Seek(StartPosition + kHeaderSize);
        // 16-bit CMYK planes are put into native order below, as the CMYK conversion reads them so.
        ColorManager.SourceFlags = {TConvertOption::coNeedByteSwap};
        if (cmyk) ColorManager.SourceFlags = {};
        if (lab) ColorManager.SourceFlags = {TConvertOption::coLabByteRange, TConvertOption::coLabChromaOffset};
        SetupColorManager(p.Scheme, lab ? 8 : p.SampleBits, static_cast<uint8_t>(planes), TargetScheme(p.Scheme),
                          wide ? 8 : p.SampleBits, static_cast<uint8_t>(cmyk ? 3 : planes), kLabel);
        PrepareBitmap(ColorManager.GetPixelFormat(1), width, height);
        SetAlphaChannel(p.Scheme == TColorScheme::csRGBA);

        // Colour mode data: the palette of indexed images (its first 768 bytes when longer);
        // grey images get a ramp; every mode then continues after the data.
        const uint32_t colorDataLength = bytes.ReadU32BE();
        uint32_t colorDataUsed = 0;
        if (p.Scheme == TColorScheme::csIndexed) {
            colorDataUsed = static_cast<uint32_t>(std::min<size_t>(colorDataLength, kIndexedColorData));
            const std::vector<uint8_t> table = bytes.ReadBlock(colorDataUsed);
            const uint32_t entries = colorDataUsed / 3;
            if (entries > 0)
                SetPalette(ColorManager.CreateColorPalette({table.data(), table.data() + entries, table.data() + 2 * entries},
                                                           TRawPaletteFormat::pfPlane8Triple, entries, false));
        } else if (p.Scheme == TColorScheme::csG) {
            SetPalette(ColorManager.CreateGrayscalePalette(p.Flags.Contains(TImageOption::ioMinIsWhite)));
        }
        bytes.Skip(colorDataLength - colorDataUsed);
        iccProfile_ = IccProfileResource(bytes.ReadBlock(bytes.ReadU32BE()));
        bytes.Skip(bytes.ReadU32BE());  // layer and mask information
        compression = bytes.ReadU16BE();
        if (compression != pcRaw && compression != pcPackBits)
            RaiseGraphicErrorFmt(vsUnsupportedFeature, {vsCompressionScheme, kLabel});
    }

    // The planes used, decoded whole: plane k holds channel k, rows of rowBytes one after the other.
    const uint64_t rowBytes = PackedRowBytes(width, p.SampleBits);
    const uint64_t planeBytes = rowBytes * height;
    std::vector<uint8_t> buffer;
    {
        TProgressPhase loading(*this, vsLoadingData, width);
        buffer = compression == pcPackBits ? ReadPackBitsPlanes(bytes, planes, rowBytes) : bytes.ReadBlock(planes * planeBytes);
    }

    TProgressPhase transferring(*this, vsTransfering, width);
    // CMYK files store 255 − value (65535 − value: every byte inverted).
    if (cmyk) {
        for (uint8_t& b : buffer) b = static_cast<uint8_t>(~b);
        if (wide) SwapShortArray(buffer.data(), buffer.size() / 2);
    }
    uint64_t rowStride = rowBytes;
    if (lab && wide) {
        for (uint64_t k = 0; k < planes; ++k) {
            uint8_t* plane = buffer.data() + k * planeBytes;
            for (uint64_t i = 0; i < uint64_t(width) * height; ++i) plane[i] = plane[2 * i];
        }
        rowStride = width;
    }
    // CMYK takes its colours from its profile, when it has one, instead of ink arithmetic (the
    // samples are now ink, in the machine's byte order).
    const TCmykToSrgb cmykProfile(cmyk ? std::span<const uint8_t>(iccProfile_) : std::span<const uint8_t>{}, false, wide);
    const size_t sampleBytes = wide ? 2 : 1;
    std::vector<uint8_t> inks(cmykProfile.Valid() ? size_t(width) * 4 * sampleBytes : 0);
    std::array<const void*, 4> sources{};
    for (uint32_t y = 0; y < height; ++y) {
        if (cmykProfile.Valid()) {
            for (uint32_t x = 0; x < width; ++x)
                for (uint32_t k = 0; k < 4; ++k)
                    std::memcpy(&inks[(4 * size_t(x) + k) * sampleBytes], &buffer[k * planeBytes + y * rowStride + x * sampleBytes],
                                sampleBytes);
            cmykProfile.Convert(inks.data(), ScanLine(static_cast<int>(y)), width);
            transferring.Row(y, height);
            continue;
        }
        for (uint32_t k = 0; k < planes; ++k) sources[k] = buffer.data() + k * planeBytes + y * rowStride;
        uint8_t* line = ScanLine(static_cast<int>(y));
        ColorManager.ConvertRow(TSourceRow(sources.data(), planes), line, width, 255);
        if (AlphaChannel()) KeepMergedColors(line, width);
        transferring.Row(y, height);
    }
}

std::vector<uint8_t> TPSDGraphic::ReadPackBitsPlanes(TStreamBytes& bytes, uint32_t planes, uint64_t rowBytes) const {
    const TImageProperties& p = ImageProperties;
    // One byte count per row of every channel, channel after channel; the planes used are the
    // first ones, so only their rows are read and decoded.
    std::vector<uint8_t> storage;
    const TByteView counts = PSDBytes(bytes.ReadView(2 * uint64_t(p.ImageHeight) * p.ChannelCount, storage).All());
    const uint64_t rows = uint64_t(p.ImageHeight) * planes;
    uint64_t packedTotal = 0;
    for (uint64_t i = 0; i < rows; ++i) packedTotal += counts.U16(2 * i);
    if (!WithinExpansion(packedTotal, rows * rowBytes, kMaxRunLengthExpansion)) RaiseGraphicErrorFmt(vsCompression, {kLabel});
    const std::vector<uint8_t> packed = bytes.ReadBlock(packedTotal);
    std::vector<uint8_t> planesData(rows * rowBytes);
    TPackbitsRLEDecoder decoder;
    uint64_t offset = 0;
    for (uint64_t i = 0; i < rows; ++i) {
        const uint16_t count = counts.U16(2 * i);
        std::span<const uint8_t> source(packed.data() + offset, count);
        std::span<uint8_t> destination(planesData.data() + i * rowBytes, rowBytes);
        decoder.Decode(source, destination, count, static_cast<int64_t>(rowBytes));
        offset += count;
    }
    return planesData;
}

} // namespace vermaline
