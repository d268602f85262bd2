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
const TTruncation kTruncation{vsStreamReadError, RaiseTruncated};

// The header at the stream's position, or none.
std::optional<TSGIHeader> ReadHeader(TStreamBytes& bytes) {
    std::array<uint8_t, TSGIHeader::kSize> head;
    bytes.Read(head.data(), head.size());
    return ParseSGIHeader(TByteView(head, kTruncation));
}

} // namespace

std::optional<TSGIHeader> ParseSGIHeader(const TByteView& bytes) {
    TSGIHeader h{bytes.U8(2), bytes.U8(3), bytes.U16BE(4), bytes.U16BE(6), bytes.U16BE(8), bytes.U8(11)};
    // Only 8- and 16-bit samples exist; an image needs at least one plane and one pixel.
    if (bytes.U16BE(0) != kMagic || h.Storage > 1 || (h.BytesPerChannel != 1 && h.BytesPerChannel != 2) ||
        h.Dimension < 1 || h.Dimension > 3 || h.Channels == 0 || h.XSize == 0 || h.YSize == 0)
        return std::nullopt;
    return h;
}

bool TSGIGraphic::CanLoad(TStream& stream) {
    TStreamPositionGuard guard(stream);
    TStreamBytes bytes(stream, kTruncation);
    return bytes.Remaining() > TSGIHeader::kSize && ReadHeader(bytes).has_value();
}

bool TSGIGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
    TVantorGraphic::ReadImageProperties(stream, imageIndex);
    TStreamBytes bytes(stream, kTruncation);
    if (bytes.Remaining() < TSGIHeader::kSize) return false;
    const std::optional<TSGIHeader> parsed = ReadHeader(bytes);
    if (!parsed) return false;
    Header = *parsed;
    const TSGIHeader& header = Header;
    TImageProperties& p = ImageProperties;
    p.Flags = {TImageOption::ioBigEndian};
    p.SampleBits = static_cast<uint8_t>(header.BytesPerChannel * 8);
    p.ImageWidth = header.XSize;
    p.ImageHeight = header.YSize;
    p.SampleCount = header.Channels;
    p.Scheme = header.Channels == 3 ? TColorScheme::csRGB : header.Channels == 4 ? TColorScheme::csRGBA : TColorScheme::csIndexed;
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
        TStreamBytes bytes(stream, kTruncation);  // after the header
        PlaneDecoder.reset();
        RowStarts.clear();
        RowLengths.clear();
        if (Header.Storage == 1) {
            const uint64_t entries = uint64_t(height) * p.SampleCount;
            std::vector<uint8_t> storage;
            const TByteView table = bytes.ReadView(entries * 8, storage);
            RowStarts.resize(entries);
            RowLengths.resize(entries);
            for (uint64_t i = 0; i < entries; ++i) {
                RowStarts[i] = table.U32BE(4 * i);
                RowLengths[i] = table.U32BE(4 * (entries + i));
            }
            PlaneDecoder = std::make_unique<TSGIRLEDecoder>(p.SampleBits);
        }
        // The rows of the planes used, verbatim or run-length encoded, must fit in what follows.
        const TPixelData data{bytes.Remaining(), PlaneDecoder ? kMaxRunLengthExpansion : 1,
                              uint64_t(planes) * width * bytesPerChannel, kTruncation};
        // Grey files (one plane, or grey and alpha, or more than four planes) convert their first
        // plane alone into a grey ramp; 16-bit samples are scaled to 8 bits like the colour planes.
        const TColorScheme source = planes == 1 ? TColorScheme::csIndexed : p.Scheme;
        const TColorScheme target = planes == 3 ? TColorScheme::csBGR : planes == 4 ? TColorScheme::csBGRA : TColorScheme::csIndexed;
        ColorManager.SourceFlags = {TConvertOption::coNeedByteSwap};
        SetupColorManager(source, p.SampleBits, static_cast<uint8_t>(planes), target, 8, static_cast<uint8_t>(planes), kLabel);
        PrepareBitmap(ColorManager.GetPixelFormat(1), width, height, data);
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
    TStreamBytes bytes(*SourceStream, kTruncation);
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
