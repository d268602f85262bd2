#include "readers/sgi.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/stream_bytes.h"
#include "base/decoding_limits.h"

namespace vermaline {

namespace {

constexpr const char* kLabel = "sgi, bw ou rgb(a)";
constexpr uint16_t kMagic = 474;
constexpr int64_t kHeaderSize = 512;

struct TSGIHeader {
    uint8_t Storage = 0;          // 0 verbatim, 1 run-length
    uint8_t BytesPerChannel = 0;  // 1 or 2
    uint16_t Dimension = 0;
    uint16_t XSize = 0;
    uint16_t YSize = 0;
    uint16_t ZSize = 0;
};

TSGIHeader ParseHeader(const uint8_t* p) {
    return {p[2], p[3], LoadU16BE(p + 4), LoadU16BE(p + 6), LoadU16BE(p + 8), LoadU16BE(p + 10)};
}

// The planes a scheme converts: red, green, blue (and alpha), or the first plane alone for grey
// files of one or two channels and files of more than four.
uint32_t PlanesUsed(TColorScheme scheme) {
    switch (scheme) {
    case TColorScheme::csRGB: return 3;
    case TColorScheme::csRGBA: return 4;
    default: return 1;
    }
}

// A run-length row never needs more than two bytes per sample (runs of one) and a closing
// header; a longer claim is cut there, so a row cannot make the reader read the whole file.
uint64_t MaxPackedRow(uint64_t rowBytes, uint32_t bytesPerChannel) { return 2 * rowBytes + 2 * bytesPerChannel; }

[[noreturn]] void RaiseTruncated(const char*) { RaiseGraphicErrorFmt(vsStreamReadError, {kLabel}); }

} // namespace

bool TSGIGraphic::CanLoad(TStream& stream) {
    TStreamPositionGuard guard(stream);
    if (stream.Size() - stream.Position() <= kHeaderSize) return false;
    std::array<uint8_t, 12> head{};
    if (stream.Read(head.data(), head.size()) != static_cast<int64_t>(head.size())) return false;
    const TSGIHeader header = ParseHeader(head.data());
    return LoadU16BE(head.data()) == kMagic && (header.BytesPerChannel == 1 || header.BytesPerChannel == 2) &&
           header.Dimension >= 1 && header.Dimension <= 3;
}

bool TSGIGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
    TVantorGraphic::ReadImageProperties(stream, imageIndex);
    std::array<uint8_t, kHeaderSize> head{};
    if (stream.Read(head.data(), kHeaderSize) != kHeaderSize || LoadU16BE(head.data()) != kMagic) return false;
    const TSGIHeader header = ParseHeader(head.data());
    // Only 8- and 16-bit samples exist; an image needs at least one plane and one pixel.
    if (header.BytesPerChannel != 1 && header.BytesPerChannel != 2) return false;
    const uint8_t channels = static_cast<uint8_t>(header.ZSize);
    if (channels == 0 || header.XSize == 0 || header.YSize == 0) return false;

    TImageProperties& p = ImageProperties;
    p.Flags = {TImageOption::ioBigEndian};
    p.SampleBits = static_cast<uint8_t>(header.BytesPerChannel * 8);
    p.ImageWidth = header.XSize;
    p.ImageHeight = header.YSize;
    p.SampleCount = channels;
    p.Scheme = channels == 3 ? TColorScheme::csRGB : channels == 4 ? TColorScheme::csRGBA : TColorScheme::csIndexed;
    p.PixelBits = static_cast<uint8_t>(p.SampleBits * p.SampleCount);
    p.CompressionKind = header.Storage == 1 ? TCompressionType::ctRLE : TCompressionType::ctNone;
    return true;
}

void TSGIGraphic::LoadFromStream(TStream& stream) {
    Clear();
    SourceStream = &stream;
    StartPosition = stream.Position();
    if (!ReadImageProperties(stream, 0)) RaiseGraphicErrorFmt(vsInvalidImage, {kLabel});
    const TImageProperties& p = ImageProperties;
    const uint32_t width = p.ImageWidth, height = p.ImageHeight;
    const uint32_t bytesPerChannel = p.SampleBits / 8;
    const uint32_t planes = PlanesUsed(p.Scheme);
    {
        TProgressPhase preparing(*this, vsPreparing, width);
        TStreamBytes bytes(stream, vsStreamReadError, RaiseTruncated);
        bytes.Seek(StartPosition + kHeaderSize);
        PlaneDecoder.reset();
        RowStarts.clear();
        RowLengths.clear();
        if (p.CompressionKind == TCompressionType::ctRLE) {
            const uint64_t entries = uint64_t(height) * p.SampleCount;
            const std::vector<uint8_t> table = bytes.ReadBlock(entries * 8);
            RowStarts.resize(entries);
            RowLengths.resize(entries);
            for (uint64_t i = 0; i < entries; ++i) {
                RowStarts[i] = LoadU32BE(table.data() + 4 * i);
                RowLengths[i] = LoadU32BE(table.data() + 4 * (entries + i));
            }
            PlaneDecoder = std::make_unique<TSGIRLEDecoder>(p.SampleBits);
        }
        // Grey files (one plane, or grey and alpha, or more than four planes) convert their first
        // plane alone into a grey ramp; 16-bit samples are scaled to 8 bits like the colour planes.
        const TColorScheme source = planes == 1 ? TColorScheme::csIndexed : p.Scheme;
        const TColorScheme target = planes == 3 ? TColorScheme::csBGR : planes == 4 ? TColorScheme::csBGRA : TColorScheme::csIndexed;
        ColorManager.SourceFlags = {TConvertOption::coNeedByteSwap};
        SetupColorManager(source, p.SampleBits, static_cast<uint8_t>(planes), target, 8, static_cast<uint8_t>(planes), kLabel);
        PrepareBitmap(ColorManager.GetPixelFormat(1), width, height);
        SetAlphaChannel(planes == 4);
        if (planes == 1) SetPalette(ColorManager.CreateGrayscalePalette(false));
    }

    TProgressPhase transferring(*this, vsTransfering, width);
    const uint64_t rowBytes = uint64_t(width) * bytesPerChannel;
    std::vector<uint8_t> rows(planes * rowBytes);
    std::array<uint8_t*, 4> channelRows{};
    std::array<const void*, 4> sources{};
    for (uint32_t c = 0; c < planes; ++c) {
        channelRows[c] = rows.data() + c * rowBytes;
        sources[c] = channelRows[c];
    }
    for (uint32_t r = 0; r < height; ++r) {
        ReadAndDecode(std::span<uint8_t* const>(channelRows.data(), planes), r, bytesPerChannel);
        ColorManager.ConvertRow(TSourceRow(sources.data(), planes), ScanLine(static_cast<int>(height - 1 - r)), width, 255);
        transferring.Row(r, height);
    }
}

void TSGIGraphic::ReadAndDecode(std::span<uint8_t* const> channels, uint32_t row, uint32_t bytesPerChannel) {
    const TImageProperties& p = ImageProperties;
    const uint64_t rowBytes = uint64_t(p.ImageWidth) * bytesPerChannel;
    TStreamBytes bytes(*SourceStream, vsStreamReadError, RaiseTruncated);
    for (uint32_t c = 0; c < channels.size(); ++c) {
        uint8_t* target = channels[c];
        if (target == nullptr) continue;
        const uint64_t index = uint64_t(c) * p.ImageHeight + row;
        if (!PlaneDecoder) {
            bytes.Seek(StartPosition + kHeaderSize + static_cast<int64_t>(index * rowBytes));
            bytes.Read(target, rowBytes);
            continue;
        }
        // A run-length row decodes what the file holds of it; what it does not fill stays black.
        std::memset(target, 0, rowBytes);
        const int64_t start = StartPosition + static_cast<int64_t>(RowStarts[index]);
        if (start >= bytes.Size()) continue;
        bytes.Seek(start);
        const uint64_t wanted = std::min(uint64_t(RowLengths[index]) * bytesPerChannel, MaxPackedRow(rowBytes, bytesPerChannel));
        packedRow_.resize(wanted);
        packedRow_.resize(bytes.ReadSome(packedRow_.data(), wanted));
        std::span<const uint8_t> source(packedRow_);
        std::span<uint8_t> destination(target, rowBytes);
        PlaneDecoder->Decode(source, destination, static_cast<int64_t>(packedRow_.size()), static_cast<int64_t>(rowBytes));
    }
}

} // namespace vermaline
